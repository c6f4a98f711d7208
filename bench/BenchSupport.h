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

// One procedure (id 1, institute 1, year 2026) with a criterion of 5
// details, the given number of requested articles and of invited suppliers,
// each with an offer pricing and marking every article: the comparison
// chart's and its print's benchmarks share it.
inline bool proceduraGrande(int articoli, int fornitori) {
  bool ok = exec(QStringLiteral(
      "INSERT INTO TUNM_UNITAMISURA (IUNMID, SUNMCOD, SUNMDESCS, FUNMFATTOREPROP) VALUES (1, 'PZ', 'Pezzi', 1)"));
  ok = ok && exec(QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, SCRCDESCL, FCRCPESO, ILOCKED) "
                                 "VALUES (1, 'OEPV', 'Qualita e prezzo', 2, 1)"));
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 5) DO BEGIN "
                                 "INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, SDECDESCL, FDECPESO) VALUES "
                                 "(:I, 1, 'D' || :I, 'Dettaglio ' || :I, :I); I = I + 1; END END"));
  ok = ok && exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, "
                                 "SPREDESCS, ICRCID, LOFFTIPOCOMP) VALUES (1, 1, 2026, '00001', '2026-03-01', "
                                 "'Procedura grande', 1, 0)"));
  ok = ok && exec(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                      "INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (:I, LPAD(:I, 7, '0'), "
                      "'Articolo ' || :I); "
                      "INSERT INTO TGIA_GIACENZE (IGIAID, IARTID, IDWGID, IGIAESERCIZIOFIN, IUNMID) VALUES (:I, :I, 1, "
                      "2026, 1); "
                      "INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (:I, "
                      "1, :I, 10, 10); I = I + 1; END END")
                      .arg(articoli));
  ok = ok && exec(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE B INTEGER = 1; DECLARE A INTEGER; DECLARE R INTEGER = 0; "
                      "DECLARE D INTEGER; DECLARE P INTEGER = 0; BEGIN WHILE (B <= %2) DO BEGIN "
                      "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (:B, 'Fornitore ' || :B); "
                      "INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (:B, 1, :B); "
                      "INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, DOFFDATA, FOFFIMPORTO, IDWGID, IOFFESERCIZIOFIN) "
                      "VALUES (:B, :B, '2026-03-05', 1000, 1, 2026); A = 1; WHILE (A <= %1) DO BEGIN R = R + 1; "
                      "INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, FOFFARTIMPORTO) VALUES (:R, :A, :B, "
                      "10 + MOD(:A * 7 + :B * 13, 50) / 10.0); D = 1; WHILE (D <= 5) DO BEGIN P = P + 1; "
                      "INSERT INTO TPTO_PUNTIOFFERTA (IPTOID, IOFFID, IDECID, IOFFARTID, FPTOPUNTEGGIO) VALUES (:P, :B, "
                      ":D, :R, MOD(:A + :B + :D, 11)); D = D + 1; END A = A + 1; END B = B + 1; END END")
                      .arg(articoli)
                      .arg(fornitori));
  return ok;
}

}  // namespace BenchSupport
