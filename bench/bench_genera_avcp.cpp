// Figures of the bulk generation of publication records from warehouse
// orders: the list of candidate CIGs, and the generation of every one of
// them as a contract with its suppliers (each supplier with two orders and a
// payment order), one transaction per contract.
// Usage: bench_genera_avcp [contracts] [suppliers per contract]
#include "BenchSupport.h"
#include "PuxContesto.h"
#include "PuxUGeneraAvcp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using BenchSupport::exec;

constexpr int kFornitori = 60;

bool dati(int contratti, int perContratto) {
  // Supplier k of contract c is MOD(c*7+k, 60)+1. Consecutive k therefore give distinct suppliers
  // within a contract as long as there are at most 60 of them.
  bool ok = exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (:I, 'Fornitore ' || :I); "
                                "I = I + 1; END END")
                     .arg(kFornitori));
  // CIG c: assigned in 2026, ordered from perContratto suppliers, two orders
  // each, one payment order each with its paid share.
  ok = ok && exec(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE C INTEGER = 1; DECLARE K INTEGER; DECLARE B INTEGER; "
                      "DECLARE N INTEGER = 0; BEGIN WHILE (C <= %1) DO BEGIN "
                      "INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
                      "(:C, 1, 'Z' || LPAD(:C, 9, '0'), 'Fornitura numero ' || :C, DATEADD(MOD(:C, 300) DAY TO "
                      "DATE '2026-01-01')); K = 0; WHILE (K < %2) DO BEGIN B = MOD(:C * 7 + :K, %3) + 1; N = N + 1; "
                      "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, IOMGESERCIZIOFIN, DOMGDATAORDINE, IBENID, "
                      "ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) VALUES (:N * 2, 1, 2026, DATE '2026-02-01', "
                      ":B, 1, 1, 100 + :K, :C); "
                      "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, IOMGESERCIZIOFIN, DOMGDATAORDINE, IBENID, "
                      "ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) VALUES (:N * 2 + 1, 1, 2026, DATE "
                      "'2026-09-01', :B, 3, 1, 50.25, :C); "
                      "INSERT INTO TMOV_MOVIMENTI (IMOVID, IMOVESERCIZIOFIN, ITPMID, ISTMVID, ICORID, ICPRID, "
                      "IMOVTIPOMOV, DSTART, IBENID, ICCDID_CIG) VALUES (:N, 2026, 4, 1, 1, 10, 0, DATE "
                      "'2026-10-01', :B, :C); "
                      "INSERT INTO TLKM_LINKMOV (ILKMID, IMOVID) VALUES (:N, :N); "
                      "INSERT INTO TMOVLKM (IMOVLKMID, ILKMID, FMOVLKMPAGATO) VALUES (:N, :N, 150.25); "
                      "K = K + 1; END C = C + 1; END END")
                      .arg(contratti)
                      .arg(perContratto)
                      .arg(kFornitori));
  // ok turns false at the first failing statement; the && skips the second block if the first
  // fails.
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // atoi gives 0 for non-numeric text, which max raises to 1.
  const int contratti = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
  // The clamp keeps each contract's suppliers distinct in the data above.
  const int perContratto = argc > 2 ? std::clamp(atoi(argv[2]), 1, kFornitori) : 5;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path())) return 1;
  if (!dati(contratti, perContratto)) return 1;
  // Workgroup 1 and year 2026 match the orders and payment orders that dati creates.
  Contesto.DwgId = 1;
  Contesto.EsercizioFin = 2026;
  using PuxGeneraAvcp::Fonte;

  double lista = 1e99, genera = 1e99;
  int generati = 0;
  for (int run = 0; run < 3; ++run) {
    // Participants and records are deleted, participants first, before every run, so each run
    // generates all contracts from scratch.
    exec(QStringLiteral("DELETE FROM TAAG_AVCPAGGIUDIC"));
    exec(QStringLiteral("DELETE FROM TAVC_AVCP"));
    QElapsedTimer t;
    t.start();
    const KvResult<QList<PuxGeneraAvcp::Candidato>> candidati = PuxGeneraAvcp::Candidati(Fonte::Ordini, 2026);
    lista = std::min(lista, t.nsecsElapsed() / 1e6);
    // The list must hold exactly one candidate per CIG that dati created.
    if (!candidati || candidati->size() != contratti) {
      std::fprintf(stderr, "candidates: %s\n", candidati ? "wrong count" : qPrintable(candidati.failure().text));
      return 1;
    }
    t.restart();
    const KvResult<PuxGeneraAvcp::Esito> esito = PuxGeneraAvcp::Genera(Fonte::Ordini, *candidati);
    genera = std::min(genera, t.nsecsElapsed() / 1e6);
    if (!esito) {
      std::fprintf(stderr, "generation: %s %s\n", qPrintable(esito.failure().text), qPrintable(esito.failure().detail));
      return 1;
    }
    // The count comes from the last run; the times keep the best of the three.
    generati = esito->generati;
  }
  QSqlQuery q(qqoKvGlobConn());
  q.exec(QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC"));
  // -1 when the count query returns no row.
  const int righe = q.next() ? q.value(0).toInt() : -1;
  std::printf("bulk generation from orders, embedded, best of 3\n");
  std::printf("  candidate list (%d CIGs):                 %8.1f ms\n", contratti, lista);
  std::printf("  generation (%d contracts, %d participants): %8.1f ms  (aim: under 3000 ms)\n", generati, righe,
              genera);
  // max(1, ...) avoids a division by zero when nothing was generated.
  std::printf("  per contract:                              %8.2f ms\n", genera / std::max(1, generati));
  return 0;
}
