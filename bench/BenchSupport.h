#pragma once

#include "DbSchema.h"
#include "KvConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

// Small helpers shared by the benchmarks.
namespace BenchSupport {

// Runs a statement on the global connection; prints the error and returns
// false when it fails.
inline bool exec(const QString& sql) {
  QSqlQuery q(qqoKvGlobConn());
  if (q.exec(sql)) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(60)), qPrintable(q.lastError().text()));
  return false;
}

// Creates an empty database with the schema in dir and opens the global
// connection on it; prints the reason and returns false when it cannot.
// With PUX_BENCH_SERVER ("127.0.0.1/3050") and PUX_BENCH_SERVER_DIR (a folder
// the server can write) the database is made on that server instead.
inline bool openScratchDatabase(const QString& dir) {
  KvDatabaseTarget t;
  t.database = dir + QStringLiteral("/bench.fdb");
  if (const QString server = qEnvironmentVariable("PUX_BENCH_SERVER"); !server.isEmpty()) {
    t.database = QStringLiteral("%1:%2/bench-%3.fdb")
                     .arg(server, qEnvironmentVariable("PUX_BENCH_SERVER_DIR"))
                     .arg(QCoreApplication::applicationPid());
    t.password = qEnvironmentVariable("PUX_BENCH_SERVER_PASSWORD", QStringLiteral("masterkey"));
  }
  KvStatus ready = DbSchema::Create(t, false);
  if (ready) ready = TdmKvConnection::OpenConnection(t);
  if (ready) return true;
  std::fprintf(stderr, "database: %s\n", qPrintable(ready.error()));
  return false;
}

// Best of three runs, in milliseconds.
inline double best(const std::function<void()>& work) {
  double ms = 1e99;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    work();
    ms = std::min(ms, t.nsecsElapsed() / 1e6);
  }
  return ms;
}

}  // namespace BenchSupport
