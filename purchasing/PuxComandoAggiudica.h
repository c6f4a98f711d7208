#pragma once

#include <QStringList>

class QTextStream;

// "pux award --database DATABASE --procedure ID [--explain]": runs the
// automatic award of one procedure, in the mode the comparison chart would
// choose, and prints the winner of each requested article (or the winning
// offer of a global comparison); --explain adds how each award was reached.
// Exit 0 when the award was written, 1 when it could not be (unknown
// procedure, no offer received, database error: nothing is written then),
// 2 for a malformed command line.
int PuxComandoAggiudica(const QStringList& args, QTextStream& out, QTextStream& err);

// Registers the command with the program's command line.
void PuxRegistraComandoAggiudica();
