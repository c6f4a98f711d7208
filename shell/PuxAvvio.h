#pragma once

#include "KvConnection.h"

#include <QString>
#include <QStringList>

// How the program finds its database and reads the working context.

// The database chosen for this run: the command line, else PUX_DATABASE,
// else the setting "database/path", else the embedded demo database in the
// data folder. Credentials: PUX_DB_USER / PUX_DB_PASSWORD, else the
// settings "database/user" and "database/password"; the latter holds a
// reference to the secret store (a password found there in clear is moved
// into the store and replaced by its reference).
struct PuxDatabaseChoice {
  KvDatabaseTarget target;
  bool isDefault = false;  // nothing configured: the embedded demo database
  QString passwordError;   // the stored password could not be read
};
PuxDatabaseChoice PuxScegliDatabase(const QString& fromCommandLine, const QString& user = {},
                                    const QString& password = {});

// The default embedded database file under the data folder.
QString PuxDatabasePredefinito();

// Opens the global connection on the chosen database, first creating the
// demo database when nothing is configured and it does not exist yet, and
// bringing an older schema up to date.
KvStatus PuxApriDatabase(const PuxDatabaseChoice& choice);

// The folders an installation needs: the installation root when it was
// configured or the program is installed, the spreadsheet templates of an
// installed program, and the data folder (made when missing). Empty when
// all is there, else one message naming every missing folder.
QString PuxControllaCartelle();

// Reads the working institute, year and preferences from the parameters and
// computes the year's range.
void PuxLeggiContesto();
void PuxCalcolaDateEsercizio();
// Takes the working institute and year, with the range just computed, as the
// year of the codes archive and its prints.
void PuxFissaAnnoFen();
