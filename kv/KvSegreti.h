#pragma once

#include "KvResult.h"

#include <QString>

// Passwords the program must remember (the outgoing-mail login, the
// database server's password). A settings file never holds one: it holds a
// reference that stands for it. The secret goes into the desktop's secret
// store; where there is none, it is kept in the settings file enciphered
// with a key of its own, written in a separate file readable by the user
// alone (next to the program's settings), so that a copy of the settings
// file does not give the password away.
namespace KvSegreti {

// Stores the secret under the name and returns the reference to keep in
// place of it. An empty secret gives an empty reference.
KvResult<QString> Salva(const QString& nome, const QString& segreto);

// The secret a reference stands for. An empty reference gives an empty
// secret; a value that is no reference (typed by hand) is returned as it is.
KvResult<QString> Leggi(const QString& nome, const QString& riferimento);

// Whether the value is a reference written by Salva.
bool EUnRiferimento(const QString& valore);

// The file holding the key of the enciphered references.
QString FileChiave();

// The secret store is skipped (enciphered references only) when the
// environment says PUX_SECRET_STORE=file.

}  // namespace KvSegreti
