#pragma once

#include <QStringList>

#include <functional>

class QTextStream;

// The command line of pux: the database commands and the program's start.
// Returns the process exit code (0 done, 1 failed, 2 bad usage).
int PuxRigaComando(int argc, char** argv);

QString PuxTestoAiuto();

// A command of a subsystem above the shell ("pux smtp-test --to ..."): it
// gets the arguments after its name and the program's output and error
// streams, and returns the exit code.
struct PuxComandoRiga {
  QString uso;  // usage line shown by --help, without "pux "
  std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> esegui;
  // The command draws (prints to PDF): it runs in a graphical application,
  // offscreen when there is no display.
  bool grafica = false;
};
void PuxRegistraComandoRiga(const QString& nome, PuxComandoRiga comando);
