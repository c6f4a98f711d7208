#include "KvTransaction.h"

#include "KvLostConnection.h"

#include <QSqlError>

namespace {

// A failure of the transaction; after a lost connection (the body's
// statements close it) the connection is opened again and the user told so.
KvFailure failed(QSqlDatabase& db, const QString& text, const QString& detail = {}) {
  if (db.isOpen() && !KvIsConnectionLost(text) && !KvIsConnectionLost(detail)) return KvFail(text, detail);
  return KvFail(KvLostConnectionText(KvReconnect(db)), detail.isEmpty() ? text : detail);
}

}  // namespace

KvStatus KvInTransaction(QSqlDatabase db, const std::function<KvStatus()>& body) {
  KvEnsureOpen(db);
  if (!db.transaction()) {
    // Nothing has run yet: after a lost connection it is safe to attach again and start over.
    const QString why = db.lastError().text();
    const bool lost = !db.isOpen() || KvIsConnectionLost(why);
    if (!lost) return KvFail(why);
    if (!KvReconnect(db) || !db.transaction()) return failed(db, why);
  }
  if (KvStatus done = body(); !done) {
    db.rollback();
    if (!db.isOpen() || KvIsConnectionLost(done.error()) || KvIsConnectionLost(done.detail()))
      return failed(db, done.error(), done.detail());
    return done;
  }
  if (!db.commit()) {
    const QString why = db.lastError().text();
    db.rollback();
    return failed(db, why);
  }
  return {};
}
