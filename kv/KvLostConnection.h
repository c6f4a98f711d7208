#pragma once

#include <QSqlDatabase>
#include <QString>

// A connection the server dropped (server stopped or restarted, network
// gone). Such a connection is closed at once, so that nothing more runs on
// it outside its transaction, and opened again with its own settings as
// soon as the server answers, so the program goes on without a restart.

// True when an engine or driver text says the connection was lost.
bool KvIsConnectionLost(const QString& engineText);
// Closes db after a loss and tries to open it again; true when it is open.
bool KvReconnect(QSqlDatabase db);
// Opens again a connection closed after a loss; true when db is open.
bool KvEnsureOpen(QSqlDatabase db);
// The message for the user: the work was not saved, and whether the
// connection is back.
QString KvLostConnectionText(bool reconnected);
