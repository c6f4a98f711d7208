// Figures of the automatic award of a procedure with 200 requested articles,
// 20 offers and a criterion of 5 details, in each of the three modes: the
// award as the chart runs it (read in a few statements, written in one
// transaction, the wait window shown), the award computed and explained
// without writing, one article's explanation, and for comparison the same
// award run statement by statement with a commit per statement.
// Usage: bench_aggiudicazione [articles] [offers] [--no-baseline]
#include "BenchSupport.h"
#include "PuxUAcquisti.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using BenchSupport::exec;

// Number of criterion details. dati gives detail d the weight d, so the five weights sum to 15;
// main also prints this number in the header.
constexpr int kDettagli = 5;

// Procedure 1: per article, no criterion; 2: per article with the
// criterion; 3: global. Prices spread pseudo-randomly, one in eleven not
// quoted; marks 0 to 10.
bool dati(int articoli, int offerte) {
  // Criterion 1, with weight 2, serves procedures 2 and 3; procedure 1 gets NULL as its criterion
  // in the loop below.
  bool ok = exec(QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, FCRCPESO) VALUES (1, 'QP', 2)"));
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE D INTEGER = 1; BEGIN WHILE (D <= %1) DO BEGIN "
                                 "INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, FDECPESO) VALUES "
                                 "(:D, 1, 'D' || :D, :D); D = D + 1; END END")
                      .arg(kDettagli));
  // Article codes are the id padded to seven digits by LPAD, e.g. 42 becomes 0000042. All three
  // procedures request this same set of articles.
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                 "INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (:I, LPAD(:I, 7, '0'), "
                                 "'Articolo ' || :I); I = I + 1; END END")
                      .arg(articoli));
  // One supplier per offer: supplier b takes part in each procedure through the TPREBEN row
  // p*1000+b.
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                 "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (:I, 'Fornitore ' || :I); "
                                 "I = I + 1; END END")
                      .arg(offerte));
  for (int p = 1; p <= 3; ++p) {
    // The procedure code repeats its id. LOFFTIPOCOMP is 1 only for procedure 3, which is the
    // value globalePerStatement's query filters on.
    ok = ok && exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, ICRCID, "
                                   "LOFFTIPOCOMP) VALUES (%1, 1, 2026, '%1', %2, %3)")
                        .arg(p)
                        .arg(p == 1 ? QStringLiteral("NULL") : QStringLiteral("1"))
                        .arg(p == 3 ? 1 : 0));
    // Ids are built from the procedure number so the three procedures keep apart while articles
    // and offers stay below 1000: for p=2, b=3, a=5 the requested article is 200005, the offer
    // 2003 and the offer article 2003005, and marks count up from 20000000. Procedure 3 gets marks
    // on whole offers and no offer articles. In procedures 1 and 2 the price is 0 when a+b is a
    // multiple of 11 (a=5, b=6); otherwise a=1, b=1 gives 10 + 41 + 0.25 = 51.25. Only procedure 2
    // adds five marks per offer article.
    ok = ok && exec(QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE A INTEGER; DECLARE B INTEGER = 1; DECLARE D INTEGER; "
                        "DECLARE P INTEGER = %1; DECLARE PTO INTEGER; BEGIN PTO = P * 10000000; "
                        "A = 1; WHILE (A <= %2) DO BEGIN INSERT INTO TPREART (IPREARTID, IPREID, IARTID) VALUES "
                        "(:P * 100000 + :A, :P, :A); A = A + 1; END "
                        "WHILE (B <= %3) DO BEGIN "
                        "INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (:P * 1000 + :B, :P, :B); "
                        "INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, FOFFIMPORTO) VALUES (:P * 1000 + :B, "
                        ":P * 1000 + :B, 1000 + MOD(:B * 71, 23) * 10); "
                        "IF (:P = 3) THEN BEGIN D = 1; WHILE (D <= %4) DO BEGIN PTO = PTO + 1; "
                        "INSERT INTO TPTO_PUNTIOFFERTA (IPTOID, IOFFID, IDECID, FPTOPUNTEGGIO) VALUES (:PTO, "
                        ":P * 1000 + :B, :D, MOD(:B * 3 + :D * 7, 10) + :B * 0.01); D = D + 1; END END "
                        "ELSE BEGIN A = 1; WHILE (A <= %2) DO BEGIN "
                        "INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, FOFFARTIMPORTO) VALUES "
                        "((:P * 1000 + :B) * 1000 + :A, :P * 100000 + :A, :P * 1000 + :B, "
                        "IIF(MOD(:A + :B, 11) = 0, 0, 10 + MOD(:A * 37 + :B * 101, 97) + MOD(:B, 3) * 0.25)); "
                        "IF (:P = 2) THEN BEGIN D = 1; WHILE (D <= %4) DO BEGIN PTO = PTO + 1; "
                        "INSERT INTO TPTO_PUNTIOFFERTA (IPTOID, IOFFID, IDECID, IOFFARTID, FPTOPUNTEGGIO) VALUES "
                        "(:PTO, :P * 1000 + :B, :D, (:P * 1000 + :B) * 1000 + :A, MOD(:A * :B + :D * 7, 11) + "
                        "MOD(:A, 2) * 0.5); D = D + 1; END END "
                        "A = A + 1; END END "
                        "B = B + 1; END END")
                        .arg(p)
                        .arg(articoli)
                        .arg(offerte)
                        .arg(kDettagli));
  }
  // From the first failing statement on, ok is false and the && skips every later statement, so
  // main exits with 1 instead of timing partial data.
  return ok;
}

// The same award statement by statement, each statement its own commit:
// the way to compare the award with.
QSqlQuery prepara(const QString& sql) {
  QSqlQuery q(qqoKvGlobConn());
  // Each result is read once, from first row to last.
  q.setForwardOnly(true);
  // A failed prepare is only printed; the query is still returned to the caller.
  if (!q.prepare(sql)) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return q;
}
// The update is prepared again on every call. Passing a null Int QVariant writes NULL into the
// mark.
void marca(int iOffArtId, const QVariant& valore) {
  QSqlQuery u = prepara(QStringLiteral("UPDATE TOFFART AOFF SET AOFF.IOFFARTMARCATO = :IMARCATO WHERE AOFF.IOFFARTID = "
                                       ":IOFFARTID"));
  u.bindValue(QStringLiteral(":IMARCATO"), valore);
  u.bindValue(QStringLiteral(":IOFFARTID"), iOffArtId);
  u.exec();
}
// Converts a price to integer millionths, e.g. 51.25 becomes 51250000, so that equal prices
// compare exactly in prezzi.indexOf further down.
PuxMilionesimi milionesimi(const QVariant& v) { return std::llround(v.toDouble() * 1000000.0); }

void prezzoMinimoPerStatement(int iPreId) {
  // Rows come sorted by article, then by price. Left joins keep requested articles that have no
  // offer.
  QSqlQuery q = prepara(QStringLiteral(
      "SELECT BPRE.IBENID, APRE.IARTID, AOFF.IOFFID, COALESCE(AOFF.FOFFARTIMPORTO,0) AS FOFFARTIMPORTO, "
      "AOFF.IOFFARTID FROM TPREART APRE LEFT JOIN TOFFART AOFF ON AOFF.IPREARTID = APRE.IPREARTID LEFT JOIN "
      "TOFF_OFFERTE OFF ON OFF.IOFFID = AOFF.IOFFID LEFT JOIN TPREBEN BPRE ON BPRE.IPREBENID = OFF.IPREBENID WHERE "
      "APRE.IPREID = :IPREID ORDER BY APRE.IARTID, AOFF.FOFFARTIMPORTO"));
  q.bindValue(QStringLiteral(":IPREID"), iPreId);
  q.exec();
  // ultimo holds the last article already given a winner; -1 matches no article id.
  int ultimo = -1;
  while (q.next()) {
    const int art = q.value(1).toInt();
    // The first row with a positive price in a new article gets mark 1, and every other row gets
    // NULL. For prices 0, 12.5 and 14 on one article: the 0 row is cleared without setting ultimo,
    // 12.5 is marked, and 14 is cleared because ultimo already holds that article.
    if (art != ultimo && q.value(3).toDouble() > 0) {
      marca(q.value(4).toInt(), 1);
      ultimo = art;
    } else {
      marca(q.value(4).toInt(), QVariant(QMetaType(QMetaType::Int)));
    }
  }
}

void perArticoloPerStatement(int iPreId) {
  QSqlQuery articoli = prepara(QStringLiteral("SELECT APRE.IARTID FROM TPREART APRE WHERE APRE.IPREID = :IPREID AND "
                                              "iArtId IS NOT NULL"));
  articoli.bindValue(QStringLiteral(":IPREID"), iPreId);
  articoli.exec();
  // The ids are read in full before the per-article queries start.
  QList<int> ids;
  while (articoli.next()) ids << articoli.value(0).toInt();
  for (int art : ids) {
    // All offer rows of the article are read, so their marks can be cleared and its prices
    // collected.
    QSqlQuery righe = prepara(QStringLiteral(
        "SELECT BPRE.IBENID, APRE.IARTID, AOFF.IOFFID, AOFF.IOFFARTID, coalesce(AOFF.FOFFARTIMPORTO,0) as "
        "FOFFARTIMPORTO FROM TPREART APRE LEFT JOIN TOFFART AOFF ON AOFF.IPREARTID = APRE.IPREARTID LEFT JOIN "
        "TOFF_OFFERTE OFF ON OFF.IOFFID = AOFF.IOFFID LEFT JOIN TPREBEN BPRE ON BPRE.IPREBENID = OFF.IPREBENID WHERE "
        "APRE.IPREID = :IPREID AND APRE.IARTID = :IARTID ORDER BY APRE.IARTID, AOFF.FOFFARTIMPORTO"));
    righe.bindValue(QStringLiteral(":IPREID"), iPreId);
    righe.bindValue(QStringLiteral(":IARTID"), art);
    righe.exec();
    QList<PuxMilionesimi> prezzi;
    QList<int> daAzzerare;
    while (righe.next()) {
      daAzzerare << righe.value(3).toInt();
      prezzi << milionesimi(righe.value(4));
    }
    // Every mark of the article is cleared before a winner is chosen, so a winner from an earlier
    // run does not remain.
    for (int id : daAzzerare) marca(id, QVariant(QMetaType(QMetaType::Int)));
    // The votes are computed from all the article's prices, including the zeros of unquoted
    // offers.
    const PuxVotiPrezzo voti = VotiPrezzo(prezzi);
    QSqlQuery candidati = prepara(QStringLiteral(
        "SELECT APRE.IARTID, AOFF.IOFFID, AOFF.IOFFARTID, AOFF.FOFFARTIMPORTO, CRC.FCRCPESO, SUM(DECC.FDECPESO * "
        "PTO.FPTOPUNTEGGIO) AS PUNTEGGIO FROM TPREART APRE LEFT JOIN TOFFART AOFF ON AOFF.IPREARTID = "
        "APRE.IPREARTID LEFT JOIN TPTO_PUNTIOFFERTA PTO ON PTO.IOFFARTID = AOFF.IOFFARTID LEFT JOIN "
        "TDEC_DETTCRITERI DECC ON DECC.IDECID = PTO.IDECID LEFT JOIN TCRC_CRITERICOMP CRC ON CRC.ICRCID = "
        "DECC.ICRCID WHERE APRE.IPREID = :IPREID AND APRE.IARTID = :IARTID AND AOFF.FOFFARTIMPORTO > 0 GROUP BY "
        "APRE.IARTID, AOFF.IOFFID, AOFF.IOFFARTID, AOFF.FOFFARTIMPORTO, CRC.FCRCPESO ORDER BY APRE.IARTID, "
        "AOFF.FOFFARTIMPORTO"));
    candidati.bindValue(QStringLiteral(":IPREID"), iPreId);
    candidati.bindValue(QStringLiteral(":IARTID"), art);
    candidati.exec();
    // The start value is below any total that non-negative weights and votes can give, so the
    // first candidate always replaces it.
    qint64 migliore = -10000;
    int vincitore = 0;
    while (candidati.next()) {
      const PuxMilionesimi prezzo = milionesimi(candidati.value(3));
      // The vote is looked up at the position of this price in prezzi, so equal prices share the
      // vote of the first one.
      const int voto = voti.voti.value(static_cast<int>(prezzi.indexOf(prezzo)));
      // The total is scaled by 10000 into an integer: weight 2, score 35.5 and vote 7 give 710000
      // + 70000 = 780000.
      const qint64 totale = std::llround(candidati.value(4).toDouble() * candidati.value(5).toDouble() * 10000.0) +
                            voto * 10000LL;
      // Strict > means that on a tie the earlier candidate, the cheaper one, keeps the win.
      if (totale > migliore) {
        migliore = totale;
        vincitore = candidati.value(2).toInt();
      }
    }
    // vincitore stays 0 when the article has no quoted offer, and then nothing is marked.
    if (vincitore) marca(vincitore, 1);
  }
}

void globalePerStatement(int iPreId) {
  // Picks the single offer with the highest sum of detail weight times mark. Only procedures with
  // LOFFTIPOCOMP 1 and a positive sum qualify.
  QSqlQuery q = prepara(QStringLiteral(
      "SELECT FIRST 1 PREBEN.IBENID, PTO.IOFFID, (SUM(DET.FDECPESO * PTO.FPTOPUNTEGGIO)) AS PUNTEGGIO FROM "
      "TPTO_PUNTIOFFERTA PTO INNER JOIN TOFF_OFFERTE OFF ON PTO.IOFFID = OFF.IOFFID INNER JOIN TDEC_DETTCRITERI DET "
      "ON DET.IDECID = PTO.IDECID INNER JOIN TPREBEN PREBEN ON PREBEN.IPREBENID = OFF.IPREBENID INNER JOIN "
      "TPRE_PREVENTIVI PRE ON PRE.IPREID = PREBEN.IPREID WHERE PREBEN.IPREID = :IPREID AND PRE.LOFFTIPOCOMP = 1 "
      "GROUP BY PREBEN.IBENID, PTO.IOFFID HAVING SUM(DET.FDECPESO * PTO.FPTOPUNTEGGIO) > 0 ORDER BY "
      "(SUM(DET.FDECPESO * PTO.FPTOPUNTEGGIO)) DESC"));
  q.bindValue(QStringLiteral(":IPREID"), iPreId);
  q.exec();
  // 0 when no offer qualifies.
  const int vincitore = q.next() ? q.value(1).toInt() : 0;
  // Sets the mark of every marked offer of the procedure to 0, then the next update sets the
  // winner's mark to 1. With vincitore 0 that update matches no offer that dati creates.
  QSqlQuery azzera = prepara(QStringLiteral(
      "UPDATE TOFF_OFFERTE O SET O.IOFFMARCATO = 0 WHERE O.IOFFID IN ( SELECT PTO.IOFFID FROM TPTO_PUNTIOFFERTA PTO "
      "INNER JOIN TOFF_OFFERTE OFF ON PTO.IOFFID = OFF.IOFFID INNER JOIN TPREBEN PREBEN ON PREBEN.IPREBENID = "
      "OFF.IPREBENID INNER JOIN TPRE_PREVENTIVI PRE ON PRE.IPREID = PREBEN.IPREID WHERE PREBEN.IPREID = :IPREID )"));
  azzera.bindValue(QStringLiteral(":IPREID"), iPreId);
  azzera.exec();
  QSqlQuery segna = prepara(QStringLiteral("UPDATE TOFF_OFFERTE OFF SET OFF.IOFFMARCATO = 1 WHERE OFF.IOFFID = :IOFFID"));
  segna.bindValue(QStringLiteral(":IOFFID"), vincitore);
  segna.exec();
}

// Every award mark of the procedure set to value ("NULL" after a reset,
// "1" for the worst case where every row must be rewritten).
void azzera(int iPreId, const char* valore) {
  // valore is pasted into the SQL text, so it must be a literal such as NULL or 1.
  exec(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = %2 WHERE IPREARTID IN (SELECT IPREARTID FROM TPREART WHERE "
                      "IPREID = %1)")
           .arg(iPreId)
           .arg(QLatin1String(valore)));
  exec(QStringLiteral("UPDATE TOFF_OFFERTE SET IOFFMARCATO = %2 WHERE IPREBENID IN (SELECT IPREBENID FROM TPREBEN "
                      "WHERE IPREID = %1)")
           .arg(iPreId)
           .arg(QLatin1String(valore)));
}

// Best of three runs of work in milliseconds, each after prepare (not timed).
double migliore(const std::function<void()>& prepare, const std::function<void()>& work) {
  // The start value is above any real time, so the first run sets the minimum; prepare runs
  // outside the timer.
  double ms = 1e99;
  for (int run = 0; run < 3; ++run) {
    prepare();
    QElapsedTimer t;
    t.start();
    work();
    ms = std::min(ms, t.nsecsElapsed() / 1e6);
  }
  return ms;
}

// Winners written by the last award, to tell that both ways agree.
QString vincitori(int iPreId) {
  QSqlQuery q(qqoKvGlobConn());
  // Returns one row per table: the count and the id sum of marked offer articles, then of marked
  // offers. Two equal strings mean the two ways agree on count and id sum.
  q.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(AOFF.IOFFARTID), 0) FROM TOFFART AOFF JOIN TPREART APRE ON "
                        "APRE.IPREARTID = AOFF.IPREARTID WHERE APRE.IPREID = %1 AND AOFF.IOFFARTMARCATO = 1 UNION ALL "
                        "SELECT COUNT(*), COALESCE(SUM(OFF.IOFFID), 0) FROM TOFF_OFFERTE OFF JOIN TPREBEN B ON "
                        "B.IPREBENID = OFF.IPREBENID WHERE B.IPREID = %1 AND OFF.IOFFMARCATO = 1")
             .arg(iPreId));
  QString out;
  while (q.next()) out += QStringLiteral("%1/%2 ").arg(q.value(0).toInt()).arg(q.value(1).toLongLong());
  return out.trimmed();
}

}  // namespace

int main(int argc, char** argv) {
  // Sets the offscreen platform unless one is already chosen, so QApplication starts without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A non-numeric argument gives 0 through toInt.
  const int articoli = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
  const int offerte = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20;
  // --no-baseline is recognised only as the third argument.
  const bool confronto = !(argc > 3 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("--no-baseline"));
  QTemporaryDir dir;
  // dir deletes the scratch database folder when main returns.
  if (!BenchSupport::openScratchDatabase(dir.path()) || !dati(articoli, offerte)) return 1;

  std::printf("award of a procedure with %d articles, %d offers, %d criterion details (embedded database)\n", articoli,
              offerte, kDettagli);
  std::printf("award ms: marks reset before; rewrite ms: every mark stale before; compute: computed and explained\n"
              "without writing; 1 explain: one article's explanation; per stmt: one statement and one commit at a\n"
              "time (one run, marks reset before); ratio = per stmt / award\n");
  std::printf("%-22s %9s %10s %9s %10s %12s %7s  %s\n", "mode", "award ms", "rewrite ms", "compute", "1 explain",
              "per stmt ms", "ratio", "same winners");
  // Each entry pairs an award mode with its procedure from dati and with its
  // statement-by-statement version.
  const struct {
    const char* nome;
    int modo;
    int iPreId;
    void (*perStatement)(int);
  } modi[] = {{"0 lowest price", AggiudicaPrezzoMinimo, 1, prezzoMinimoPerStatement},
              {"1 weighted per article", AggiudicaPerArticolo, 2, perArticoloPerStatement},
              {"2 global", AggiudicaGlobale, 3, globalePerStatement}};
  bool tutto = true;
  for (const auto& m : modi) {
    bool ok = true;
    // ok is captured by reference; once it is false, the && skips the remaining award calls.
    const auto aggiudica = [&] { ok = ok && CalcolaProspetto(m.modo, m.iPreId).ok(); };
    // The rewrite time is measured first, with every mark at 1, then the award time with the marks
    // at NULL. scritti is read after the last award run.
    const double riscrive = migliore([&] { azzera(m.iPreId, "1"); }, aggiudica);
    const double award = migliore([&] { azzera(m.iPreId, "NULL"); }, aggiudica);
    const QString scritti = vincitori(m.iPreId);
    const double calcolo = BenchSupport::best([&] { ok = ok && CalcolaAggiudicazione(m.modo, m.iPreId).ok(); });
    // Uses the requested-article id of the middle article, e.g. 200100 for procedure 2 with 200
    // articles; the global mode passes 0.
    const int unArticolo = m.modo == AggiudicaGlobale ? 0 : m.iPreId * 100000 + articoli / 2;
    const double spiega =
        BenchSupport::best([&] { ok = ok && SpiegaAggiudicazione(m.modo, m.iPreId, unArticolo).ok(); });
    // The marks are reset so the baseline starts from the same state as the timed award, and its
    // winners can then be compared with scritti.
    azzera(m.iPreId, "NULL");
    QElapsedTimer t;
    t.start();
    if (confronto) m.perStatement(m.iPreId);
    // Without the baseline the timer covers no work, so per stmt and ratio come out near zero.
    const double baseline = t.nsecsElapsed() / 1e6;
    const bool stessi = vincitori(m.iPreId) == scritti;
    tutto = tutto && ok;
    std::printf("%-22s %9.1f %10.1f %9.1f %10.1f %12.1f %6.0fx  %s%s\n", m.nome, award, riscrive, calcolo, spiega,
                baseline, baseline / award, stessi ? "yes" : "NO", ok ? "" : "  (award failed)");
  }
  // The exit code depends only on failed awards; differing winners are printed as NO but do not
  // change it.
  return tutto ? 0 : 1;
}
