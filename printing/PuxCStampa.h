#pragma once

#include <QStringList>

class QTextStream;

// "pux print --database DB --report ID [--param NOME=VALORE ...] --out FILE.pdf":
// one template printed to a PDF file without a window, for the yearly jobs.
// Exit 0 printed, 1 failed (an Italian message on err), 2 bad usage.
int PuxComandoStampa(const QStringList& args, QTextStream& out, QTextStream& err);

// Registers "print" among the command-line commands of pux.
void PuxStampaRegistraComando();
