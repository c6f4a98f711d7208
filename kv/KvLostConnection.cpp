#include "KvLostConnection.h"

#include <QStringList>

bool KvIsConnectionLost(const QString& engineText) {
  static const QStringList signs = {
      QStringLiteral("Error writing data to the connection"),
      QStringLiteral("Error reading data from the connection"),
      QStringLiteral("connection shutdown"),
      QStringLiteral("connection lost"),
      QStringLiteral("Unable to complete network request"),
      QStringLiteral("invalid database handle"),
      QStringLiteral("no active connection"),
  };
  for (const QString& s : signs)
    if (engineText.contains(s, Qt::CaseInsensitive)) return true;
  return false;
}

bool KvReconnect(QSqlDatabase db) {
  if (!db.isValid()) return false;
  // Closed first even when it is not open: the driver keeps the handle of a
  // failed attach, and only a close clears it.
  db.close();
  return db.open();
}

bool KvEnsureOpen(QSqlDatabase db) {
  if (!db.isValid()) return false;
  if (db.isOpen()) return true;
  // Only a connection that was open once (it has a database to go back to).
  if (db.databaseName().isEmpty()) return false;
  return KvReconnect(db);
}

QString KvLostConnectionText(bool reconnected) {
  const QString lost =
      QStringLiteral("La connessione al database è stata interrotta: l'operazione non è stata completata e "
                     "non è stato salvato nulla.");
  return lost + QLatin1Char('\n') +
         (reconnected ? QStringLiteral("La connessione è stata ripristinata: ripetere l'operazione.")
                      : QStringLiteral("Il server del database non risponde: riprovare appena è di nuovo "
                                       "raggiungibile, senza chiudere il programma."));
}
