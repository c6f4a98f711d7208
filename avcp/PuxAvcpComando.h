#pragma once

#include <QStringList>

class QTextStream;

// "pux avcp-export": the yearly publication without a window, with the
// checks, log and limits of the export wizard. Exit code 0 done, 1 the
// export failed or was refused (the log's lines on the error stream), 2 bad usage.
int PuxAvcpComandoExport(const QStringList& args, QTextStream& out, QTextStream& err);
QString PuxAvcpUsoExport();
