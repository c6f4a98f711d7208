#include "KvSql.h"

#include "KvConnection.h"
#include "KvLockConflict.h"
#include "KvLostConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace KvSql {

namespace {

QSqlDatabase connection(const QSqlDatabase& db) {
  QSqlDatabase c = db.isValid() ? db : qqoKvGlobConn();
  KvEnsureOpen(c);  // back after a lost connection
  return c;
}

// Name of the connection a query runs on.
QString connectionOf(const QSqlQuery& query) {
  for (const QString& name : QSqlDatabase::connectionNames())
    if (QSqlDatabase::database(name, false).driver() == query.driver()) return name;
  return {};
}

// A prepared and executed query, or why not.
KvStatus run(QSqlQuery& q, const QString& sql, const Params& params) {
  if (!q.prepare(sql)) return Failure(q);
  for (const auto& [name, value] : params)
    q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
  if (!q.exec()) return Failure(q);
  return {};
}

}  // namespace

QString EngineText(const QSqlQuery& query) {
  const QSqlError e = query.lastError();
  const QString engine = e.databaseText().trimmed();
  return engine.isEmpty() ? e.text().trimmed() : engine;
}

KvFailure Failure(const QSqlQuery& query) {
  const QString engine = EngineText(query);
  if (KvIsConnectionLost(engine)) {
    // Closed, not opened again here: a transaction of the caller's is gone
    // with it, and nothing more of its work may run outside it. The driver
    // forgets that transaction only through a rollback before the close.
    if (const QString name = connectionOf(query); !name.isEmpty()) {
      QSqlDatabase db = QSqlDatabase::database(name, false);
      db.rollback();
      db.close();
    }
    return KvFail(KvLostConnectionText(false), engine);
  }
  if (KvIsLockConflict(engine)) return KvFail(KvLockConflictText(), engine);
  return KvFail(QStringLiteral("Operazione sul database non riuscita."), engine);
}

KvStatus Exec(const QString& sql, const Params& params, QSqlDatabase db) {
  QSqlQuery q(connection(db));
  return run(q, sql, params);
}

KvResult<QVariant> Scalar(const QString& sql, const Params& params, QSqlDatabase db) {
  const KvResult<QVariantList> row = FirstRow(sql, params, db);
  if (!row) return row.failure();
  return row->isEmpty() ? QVariant() : row->first();
}

KvResult<QVariantList> FirstRow(const QString& sql, const Params& params, QSqlDatabase db) {
  QSqlQuery q(connection(db));
  q.setForwardOnly(true);
  if (KvStatus s = run(q, sql, params); !s) return s.failure();
  QVariantList values;
  if (q.next())
    for (int i = 0; i < q.record().count(); ++i) values << q.value(i);
  if (q.lastError().isValid()) return Failure(q);
  return values;
}

KvStatus Rows(const QString& sql, const Params& params, const std::function<void(const QSqlQuery&)>& row,
              QSqlDatabase db) {
  QSqlQuery q(connection(db));
  q.setForwardOnly(true);
  if (KvStatus s = run(q, sql, params); !s) return s;
  while (q.next()) row(q);
  if (q.lastError().isValid()) return Failure(q);
  return {};
}

}  // namespace KvSql
