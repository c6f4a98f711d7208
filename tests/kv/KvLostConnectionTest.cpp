/*
 * Runs against a private database server that the test can stop and restart. It checks that a
 * connection lost in the middle of writing leaves no partial write, and that the same program
 * writes again once the server is back. It first posts a row through a TKvQueryCollection whose
 * insert runs two statements, stopping the server just before the second. It then does the same
 * with two statements inside KvInTransaction. In both cases the row counts of the two tables show
 * that either all or nothing was written.
 */
#include "KvConnection.h"
#include "KvFbAdmin.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "KvTestResult.h"
#include "KvTransaction.h"
#include "PuxPrivateServer.h"
#include "PuxTestDb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

// The server stopped in the middle of a save: nothing of it is written, the
// clerk is told in Italian, and the same program saves again once the
// server is back.
TEST(KvLostConnection, ServerStoppedInTheMiddleOfASaveWritesNothingAndTheProgramGoesOn) {
  // A private server exists only in server mode; the embedded engine has no server to stop.
  if (!PuxTestDb::ServerMode()) GTEST_SKIP() << "needs the Firebird server";
  PuxPrivateServer server;
  ASSERT_FALSE(server.target.database.isEmpty()) << "the private server did not start";
  ASSERT_TRUE(KvOk(KvCreateDatabase(server.target)));
  const QString name = QStringLiteral("kvtest-fault");
  ASSERT_TRUE(KvOk(KvOpenNamedConnection(name, server.target)));
  QSqlDatabase db = QSqlDatabase::database(name, false);
  for (const char* ddl : {"CREATE TABLE T_DOC (ID INTEGER NOT NULL PRIMARY KEY, DESCR VARCHAR(40))",
                          "CREATE TABLE T_RIGA (ID INTEGER NOT NULL PRIMARY KEY, IDDOC INTEGER, DESCR VARCHAR(40))"})
    ASSERT_TRUE(KvOk(KvSql::Exec(QString::fromUtf8(ddl), {}, db)));
  {
    TKvQueryCollection docs;
    docs.SetConnectionName(name);
    docs.SetCommandText(QStringLiteral("SELECT ID, DESCR FROM T_DOC"));
    docs.SQLInsert() << QStringLiteral("INSERT INTO T_DOC (ID, DESCR) VALUES (:ID, :DESCR)")
                     << QStringLiteral("INSERT INTO T_RIGA (ID, IDDOC, DESCR) VALUES (:ID, :ID, :DESCR)");
    bool stopAtSecond = true;
    // Called before each insert statement; Index 1 is the second one, into T_RIGA. The flag stops
    // the server only on the first try, so the retry runs both statements.
    docs.KvBeforeExec = [&](TKvQueryProp& p) {
      if (p.Index == 1 && stopAtSecond) {
        stopAtSecond = false;
        ASSERT_TRUE(server.Stop());
      }
    };
    ASSERT_TRUE(KvOk(docs.Open()));
    ASSERT_TRUE(docs.Append());
    docs.SetFieldValue(QStringLiteral("ID"), 1);
    docs.SetFieldValue(QStringLiteral("DESCR"), QStringLiteral("Carta A4"));
    const QString lost = docs.Post().error();
    EXPECT_TRUE(lost.startsWith(QStringLiteral("La connessione al database è stata interrotta"))) << lost.toStdString();
    EXPECT_EQ(docs.GetState(), KvState::Insert);  // the typed row is kept for the next try
    EXPECT_EQ(docs.FieldValue(QStringLiteral("DESCR")).toString(), QStringLiteral("Carta A4"));

    ASSERT_TRUE(server.Restart());
    // The retry after the restart posts the kept row; the counts 1/1 show the failed attempt wrote
    // to neither table.
    ASSERT_TRUE(KvOk(docs.Post()));
    ASSERT_TRUE(KvOk(docs.Refresh()));
    EXPECT_EQ(docs.RecordCount(), 1);
    const KvResult<QVariant> rows = KvSql::Scalar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM T_DOC) || '/' || (SELECT COUNT(*) FROM T_RIGA) FROM RDB$DATABASE"),
        {}, db);
    ASSERT_TRUE(KvOk(rows));
    EXPECT_EQ(rows->toString(), QStringLiteral("1/1"));

    // Work of several statements in one transaction: the same.
    const auto twoRows = [&](bool stop) {
      return KvInTransaction(db, [&]() -> KvStatus {
        if (KvStatus s = KvSql::Exec(QStringLiteral("INSERT INTO T_DOC (ID, DESCR) VALUES (2, 'Toner')"), {}, db); !s)
          return s;
        if (stop && !server.Stop()) return KvFail(QStringLiteral("server not stopped"));
        return KvSql::Exec(QStringLiteral("INSERT INTO T_RIGA (ID, IDDOC, DESCR) VALUES (2, 2, 'Toner')"), {}, db);
      });
    };
    const QString lostAgain = twoRows(true).error();
    EXPECT_TRUE(lostAgain.startsWith(QStringLiteral("La connessione al database è stata interrotta")))
        << lostAgain.toStdString();
    ASSERT_TRUE(server.Restart());
    // Retrying with the same key 2 succeeds and gives 2/2, which could not happen had the first
    // insert of the failed transaction been kept.
    ASSERT_TRUE(KvOk(twoRows(false)));
    const KvResult<QVariant> after = KvSql::Scalar(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM T_DOC) || '/' || (SELECT COUNT(*) FROM T_RIGA) FROM RDB$DATABASE"),
        {}, db);
    ASSERT_TRUE(KvOk(after));
    EXPECT_EQ(after->toString(), QStringLiteral("2/2"));
  }
  db.close();
  // Every QSqlDatabase handle must be released before removeDatabase, or Qt reports the connection
  // as still in use.
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

}  // namespace
