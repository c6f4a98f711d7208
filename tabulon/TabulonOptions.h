#pragma once

#include "KvDataPacket.h"  // KvResult, the one result type

#include <QString>
#include <QStringList>

#include <map>

// The command line as the program reads it: each option's value keyed by the
// option's own text ("--source"); a flag has the value "1".
struct TabulonOptions {
  std::map<QString, QString> table;

  bool has(const QString& option) const { return table.count(option) > 0; }
  QString value(const QString& option) const;
};

// Reads the arguments (without the program's own name). Options match exactly
// and in letter case; an option with a value takes the next argument whatever
// it is, and an empty or missing one leaves the option unset; a later
// occurrence replaces an earlier one; any other argument is skipped.
TabulonOptions TabulonReadCommandLine(const QStringList& arguments);

// The files of a "--source" value: every piece before a ";", even an empty
// one; the piece after the last ";" only when not empty.
QStringList TabulonSourceList(const QString& value);

// Seconds after which the program ends once an error was reported; 0: never.
int TabulonTimeoutSeconds(const TabulonOptions& options);

// The help text, with the error that made it show, if any.
QString TabulonHelpText(const QString& programFile, const QString& error = QString());

// What the checks on the command line decide.
struct TabulonCheck {
  enum Outcome { Help, Error, Ready } outcome = Ready;
  QString error;  // for Error: the text shown under the help
};
TabulonCheck TabulonCheckOptions(const TabulonOptions& options);

// The name a data file gives its data set: the file name up to its extension
// ("avcp.xml" -> "avcp"); empty for a file without extension.
QString TabulonDataSetName(const QString& file);

// Fills the template into the target file. A failure's text ends with the
// step under way: three line feeds and "CURRENT OPERATION: " + the step.
KvStatus TabulonFill(const TabulonOptions& options);
