// Figure of the one-time IBAN recomputation over 5,000 suppliers with two
// accounts each, run as the supplier window runs it: the wait window with
// its progress bar, every account read through the accounts statement and
// rewritten. Usage: bench_iban [suppliers]
#include "AbiUConti.h"
#include "BenchSupport.h"
#include "KvMessageDlg.h"
#include "KvSql.h"
#include "TKvAttShell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using BenchSupport::exec;

// Spoils every account's coordinates, so that each run rewrites them all.
bool guasta() {
  return exec(
      QStringLiteral("UPDATE TSPRBEN SET SSPRBENNUMCC = TRIM(LEADING '0' FROM SSPRBENNUMCC), "
                     "SSPRBENCIN = NULL, SSPRBENCININT = NULL, SSPRBENSTATO = NULL, SSPRBENIBAN = NULL"));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int beneficiari = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path())) return 1;
  qputenv("PUX_ROOT", dir.path().toUtf8());
  QElapsedTimer timer;
  timer.start();
  bool ok =
      exec(QStringLiteral("INSERT INTO TMPG_MODPAGAM (IMPGID, SMPGDESCL, SMPGDESCS, LMPGRISC, LMPGPAG) "
                          "VALUES (3, 'Bonifico bancario', 'Bonifico', 1, 1)"));
  ok = ok && exec(QStringLiteral("INSERT INTO TMPG_MODPAGAM (IMPGID, SMPGDESCL, SMPGDESCS, LMPGRISC, LMPGPAG) "
                                 "VALUES (10, 'Accreditamento su conto corrente postale', 'C/c postale', 1, 1)"));
  // Fifty banks with twenty branches each; every supplier a bank transfer
  // account and a postal one, numbers of every width up to twelve.
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE B INTEGER = 1; DECLARE S INTEGER; BEGIN "
                                 "WHILE (B <= 50) DO BEGIN "
                                 "INSERT INTO TBAN_BANCHE (IBANID, SBANABI, SBANDESCS) "
                                 "VALUES (:B, LPAD(:B * 137, 5, '0'), 'Banca ' || :B); S = 1; "
                                 "WHILE (S <= 20) DO BEGIN "
                                 "INSERT INTO TSPR_SPORTELLICAB (ISPRID, IBANID, SSPRCAB, SSPRDESCS) "
                                 "VALUES (:B * 100 + :S, :B, LPAD(:S * 311, 5, '0'), 'Sportello ' || :S); "
                                 "S = S + 1; END B = B + 1; END END"));
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                 "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (:I, 'Fornitore ' || :I); "
                                 "INSERT INTO TSPRBEN (ISPRBENID, IBENID, IMPGID, ISPRID, SSPRBENNUMCC) VALUES "
                                 "(:I * 2, :I, 3, (MOD(:I, 50) + 1) * 100 + MOD(:I, 20) + 1, "
                                 "SUBSTRING(CAST(:I * 7919 AS VARCHAR(20)) || 'AB12' FROM 1 FOR MOD(:I, 12) + 1)); "
                                 "INSERT INTO TSPRBEN (ISPRBENID, IBENID, IMPGID, ISPRID, SSPRBENNUMCC) VALUES "
                                 "(:I * 2 + 1, :I, 10, (MOD(:I + 7, 50) + 1) * 100 + MOD(:I + 3, 20) + 1, "
                                 "LPAD(:I, 12, '0')); "
                                 "I = I + 1; END END")
                      .arg(beneficiari));
  if (!ok) return 1;
  std::printf("data: %d suppliers with 2 accounts each, built in %lld ms\n", beneficiari, timer.elapsed());

  KvMessageScript::Begin();  // "Operazione terminata!" would otherwise wait for a person
  TKvAttShell shell;
  double best = 1e99;
  for (int run = 0; run < 3; ++run) {
    if (!guasta()) return 1;
    timer.restart();
    const KvStatus fatto = AggiornaIbanBeneficiari(shell);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!fatto) {
      std::fprintf(stderr, "recomputation failed: %s %s\n", qPrintable(fatto.error()), qPrintable(fatto.detail()));
      return 1;
    }
    best = std::min(best, ms);
  }
  const QString fine = KvMessageScript::Texts().value(0);
  std::printf(
      "bulk IBAN recomputation with its progress window: %.0f ms (best of 3; %s; %s accounts with IBAN)\n", best,
      qPrintable(fine.left(40)),
      qPrintable(KvSql::Scalar(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE SSPRBENIBAN STARTING WITH 'IT'"))
                     .value_or(QVariant())
                     .toString()));
  KvMessageScript::End();
  return 0;
}
