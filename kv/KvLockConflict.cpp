/*
 * Recognises the database engine's lock-conflict errors by a case-insensitive search for known
 * phrases, and supplies the Italian message shown in their place.
 */
#include "KvLockConflict.h"

#include <QStringList>

bool KvIsLockConflict(const QString& engineText) {
  static const QStringList signs = {
      QStringLiteral("deadlock"),
      QStringLiteral("update conflicts with concurrent update"),
      QStringLiteral("lock conflict on no wait transaction"),
      QStringLiteral("lock time-out on wait transaction"),
  };
  // Any one phrase anywhere in the text is enough; an empty text matches none.
  for (const QString& s : signs)
    if (engineText.contains(s, Qt::CaseInsensitive)) return true;
  return false;
}

QString KvLockConflictText() {
  return QStringLiteral(
      "Il record è in modifica da parte di un altro utente: riprovare tra poco.\n"
      "Non è stato salvato nulla.");
}
