/*
 * Keeps the SQL for a supplier's accounts and runs the one-time IBAN recomputation over every
 * supplier that is not deleted. RicalcolaIbanBeneficiari reads the suppliers, computes each
 * account's coordinates through CalcolaIban, and writes them inside a single transaction,
 * reporting progress through a callback. AggiornaIbanBeneficiari wraps that run in a wait window
 * and writes a log of the failed suppliers with scriviLog, then opens the log through the shell.
 * OffriRicalcoloIban asks for the run only while marker row 5002 is unlocked, and locks the marker
 * after a run that succeeds, so the offer is made until one run completes.
 */
#include "AbiUConti.h"

#include "AbiCBankClass.h"
#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvSql.h"
#include "TKvAttShell.h"
#include "TfmKvWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

QString SqlContiBeneficiario() {
  return QStringLiteral(
      "SELECT SB.ISPRBENID, SB.IBENID, SB.IMPGID, SB.ISPRID, SB.SSPRBENNUMCC, SB.SSPRBENCIN, SB.SSPRBENCININT, "
      "SB.SSPRBENSTATO, SB.SSPRBENIBAN, SB.LSPRBENBANESTERA, SB.LSPRBENCNTDED, SB.SSPRBENBIC, SB.SSPRBENQUIETANZ, "
      "SB.DSTART, SB.DEND, SB.DDELETE, MPG.SMPGDESCL, MPG.LMPGRISC, MPG.LMPGPAG, PMPG.TIPOLOGIA, "
      "BAN.IBANID, BAN.SBANABI, BAN.SBANDESCS, SPR.SSPRINDIRIZZO, SPR.SSPRCAB, SPR.SSPRDESCS "
      "FROM TSPRBEN SB "
      "INNER JOIN PFEN_MODPAGAM PMPG ON (PMPG.IMPGID = SB.IMPGID) "
      "LEFT JOIN TMPG_MODPAGAM MPG ON (MPG.IMPGID = SB.IMPGID) "
      "LEFT JOIN TSPR_SPORTELLICAB SPR ON (SPR.ISPRID = SB.ISPRID) "
      "LEFT JOIN TBAN_BANCHE BAN ON (BAN.IBANID = SPR.IBANID) "
      "WHERE SB.IBENID = :IBENID AND SB.DDELETE IS NULL "
      "ORDER BY SB.ISPRBENID");
}

// The new account's start is the database's CURRENT_TIMESTAMP, not a value from the client. Its id
// comes in as :KVGENID.
QString SqlInserisciConto() {
  return QStringLiteral(
      "INSERT INTO TSPRBEN (ISPRBENID, IBENID, IMPGID, ISPRID, SSPRBENNUMCC, SSPRBENCIN, SSPRBENCININT, "
      "SSPRBENSTATO, SSPRBENIBAN, LSPRBENBANESTERA, LSPRBENCNTDED, SSPRBENBIC, DSTART, DEND) "
      "VALUES (:KVGENID, :IBENID, :IMPGID, :ISPRID, :SSPRBENNUMCC, :SSPRBENCIN, :SSPRBENCININT, :SSPRBENSTATO, "
      ":SSPRBENIBAN, :LSPRBENBANESTERA, :LSPRBENCNTDED, :SSPRBENBIC, CURRENT_TIMESTAMP, :DEND)");
}

QString SqlAggiornaConto() {
  return QStringLiteral(
      "UPDATE TSPRBEN SET IMPGID = :IMPGID, ISPRID = :ISPRID, SSPRBENNUMCC = :SSPRBENNUMCC, "
      "SSPRBENCIN = :SSPRBENCIN, SSPRBENCININT = :SSPRBENCININT, SSPRBENSTATO = :SSPRBENSTATO, "
      "SSPRBENIBAN = :SSPRBENIBAN, LSPRBENBANESTERA = :LSPRBENBANESTERA, LSPRBENCNTDED = :LSPRBENCNTDED, "
      "SSPRBENBIC = :SSPRBENBIC, DEND = :DEND WHERE ISPRBENID = :KVCURRID");
}

// Deletion is logical: the row keeps its data and gets the server's time in DDELETE.
// SqlContiBeneficiario filters on DDELETE IS NULL, so the row drops out of the list.
QString SqlCancellaConto() {
  return QStringLiteral(
      "UPDATE TSPRBEN SET DDELETE = (SELECT SERVERDATE FROM PYGETSERVERTIMESTAMP) WHERE ISPRBENID = :KVCURRID");
}

namespace {

// The accounts whose IBAN can be computed: a bank, a branch, an account number.
bool calcolabile(const QVariant& iBanId, const QVariant& iSprId, const QString& numero) {
  // A zero id counts the same as a null one. Example: a branch id of 0 or an account number of
  // blanks (already trimmed by the caller) makes the account not computable.
  return !iBanId.isNull() && iBanId.toInt() != 0 && !iSprId.isNull() && iSprId.toInt() != 0 && !numero.isEmpty();
}

}  // namespace

KvResult<TEsitoRicalcoloIban> RicalcolaIbanBeneficiari(
    const std::function<void(int, int, const QString&)>& avanzamento) {
  // One transaction for the whole run: a run broken off half way writes
  // nothing, and its marker stays unset, so the question comes back.
  QSqlDatabase db = qqoKvGlobConn();
  // If the transaction cannot start, nothing has been read or written, so the failure returns
  // directly without a rollback.
  if (!db.transaction()) return KvFail(QStringLiteral("Operazione sul database non riuscita."), db.lastError().text());
  // Every failure after the transaction has started must pass through this lambda. It rolls back
  // and then hands the failure on unchanged.
  const auto fallita = [&db](const KvFailure& why) -> KvResult<TEsitoRicalcoloIban> {
    db.rollback();
    return why;
  };

  // All suppliers are read before the loop so that the total is known for the first progress call.
  QList<QPair<int, QString>> beneficiari;
  const KvStatus letti = KvSql::Rows(
      QStringLiteral("SELECT B.IBENID, B.SBENRAGSOC FROM TBEN_BENEFICIARI B WHERE B.DDELETE IS NULL "
                     "ORDER BY B.IBENID"),
      {},
      [&](const QSqlQuery& q) {
        beneficiari.append({q.value(0).toInt(), q.value(1).toString()});
      },
      db);
  if (!letti) return fallita(letti.failure());

  QSqlQuery conti(db);
  conti.setForwardOnly(true);
  // Both statements are prepared once and re-bound for each supplier and account.
  if (!conti.prepare(SqlContiBeneficiario())) return fallita(KvSql::Failure(conti));
  QSqlQuery scrivi(db);
  if (!scrivi.prepare(QStringLiteral("UPDATE TSPRBEN SET SSPRBENNUMCC = :SSPRBENNUMCC, SSPRBENCIN = :SSPRBENCIN, "
                                     "SSPRBENSTATO = :SSPRBENSTATO, SSPRBENCININT = :SSPRBENCININT, "
                                     "sSprBenIBAN = :sSprBenIBAN WHERE ISPRBENID = :ISPRBENID")))
    return fallita(KvSql::Failure(scrivi));

  TEsitoRicalcoloIban esito;
  const int totale = static_cast<int>(beneficiari.size());
  // Calling with 0 done signals the start: AggiornaIbanBeneficiari uses it to size the progress
  // bar.
  if (avanzamento) avanzamento(0, totale, QString());
  for (const auto& [iBenId, ragSoc] : beneficiari) {
    // Every account of the supplier is computed before any is written, so an
    // account that cannot be computed leaves the supplier's rows as they were.
    bool errore = false;
    QList<QPair<int, TCoordinateIban>> calcolati;
    conti.bindValue(QStringLiteral(":IBENID"), iBenId);
    if (conti.exec()) {
      while (conti.next()) {
        const QString numero = conti.value(QStringLiteral("SSPRBENNUMCC")).toString().trimmed();
        // Accounts lacking a bank, a branch or a number are skipped silently. They are neither
        // written nor counted as errors.
        if (!calcolabile(conti.value(QStringLiteral("IBANID")), conti.value(QStringLiteral("ISPRID")), numero))
          continue;
        const KvResult<TCoordinateIban> iban =
            CalcolaIban(conti.value(QStringLiteral("SBANABI")).toString().trimmed(),
                        conti.value(QStringLiteral("SSPRCAB")).toString().trimmed(), numero);
        // Each computed account keeps its ISPRBENID, so the write below can target its row.
        if (iban)
          calcolati.append({conti.value(QStringLiteral("ISPRBENID")).toInt(), *iban});
        else
          errore = true;
      }
      // A fetch error ending the loop early counts as a failure for this supplier.
      errore = errore || conti.lastError().isValid();
      // finish releases the result set so the same prepared query can run again for the next
      // supplier.
      conti.finish();
    } else {
      errore = true;
    }
    for (const auto& [iSprBenId, iban] : calcolati) {
      // Once a write fails, the supplier's remaining accounts are not written.
      if (errore) break;
      scrivi.bindValue(QStringLiteral(":SSPRBENNUMCC"), iban.conto);
      scrivi.bindValue(QStringLiteral(":SSPRBENCIN"), iban.cin);
      scrivi.bindValue(QStringLiteral(":SSPRBENSTATO"), iban.stato);
      scrivi.bindValue(QStringLiteral(":SSPRBENCININT"), iban.cinInt);
      scrivi.bindValue(QStringLiteral(":sSprBenIBAN"), iban.iban);
      scrivi.bindValue(QStringLiteral(":ISPRBENID"), iSprBenId);
      if (scrivi.exec())
        ++esito.conti;
      else
        errore = true;
    }
    // A supplier is named once, however many of its accounts failed. esito.conti counts only rows
    // actually written, while esito.beneficiari counts every supplier visited.
    if (errore) esito.errori.append(ragSoc);
    ++esito.beneficiari;
    if (avanzamento) avanzamento(esito.beneficiari, totale, ragSoc);
  }
  // Nothing from the whole run is stored until this commit succeeds.
  if (!db.commit())
    return fallita(KvFail(QStringLiteral("Operazione sul database non riuscita."), db.lastError().text()));
  return esito;
}

QString FileErroriIban(const QDate& giorno) {
  // Year and month on two digits, then the day.
  return KvSuiteWritePath(QStringLiteral("var\\log\\fen\\ErrorBenIBAN") + giorno.toString(QStringLiteral("yyMMdd")) +
                          QStringLiteral(".txt"));
}

namespace {

KvStatus scriviLog(const QString& file, const QStringList& nomi) {
  // The log folder is created when missing, with any missing parents.
  if (!QDir().mkpath(QFileInfo(file).absolutePath()))
    return KvFail(QStringLiteral("Impossibile creare la cartella del file %1.").arg(QDir::toNativeSeparators(file)));
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any earlier log intact.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
    return KvFail(QStringLiteral("Impossibile scrivere il file %1.").arg(QDir::toNativeSeparators(file)),
                  out.errorString());
  // One UTF-8 line per supplier name.
  for (const QString& nome : nomi) out.write((nome + QLatin1Char('\n')).toUtf8());
  if (!out.commit())
    return KvFail(QStringLiteral("Impossibile scrivere il file %1.").arg(QDir::toNativeSeparators(file)),
                  out.errorString());
  return {};
}

}  // namespace

KvStatus AggiornaIbanBeneficiari(TKvAttShell& shell) {
  // Starts as a failure so it can be declared outside the block below and assigned inside it.
  KvResult<TEsitoRicalcoloIban> esito = KvFail(QString());
  {
    TfmKvWait wait(QStringLiteral("Aggiornamento IBAN dei Beneficiari. Attendere..."));
    QElapsedTimer ultimo;
    esito = RicalcolaIbanBeneficiari([&](int fatti, int totale, const QString&) {
      if (fatti == 0) {
        wait.InitProgressBar(0, totale);
        ultimo.start();
        return;
      }
      // The text of the supplier under way, as often as the eye can follow.
      if (fatti == totale || ultimo.elapsed() >= 40) {
        wait.SetOperazione(QStringLiteral("Calcolo IBAN del Beneficiario: %1 di %2").arg(fatti).arg(totale));
        ultimo.restart();
      }
      wait.StepProgressBar();
    });
  }
  if (!esito) return esito.failure();
  if (esito->errori.isEmpty()) {
    KvMessageDlg(QStringLiteral("Operazione terminata!"), TMsgDlgType::mtInformation, mbOK);
    return {};
  }
  const QString file = FileErroriIban(QDate::currentDate());
  const KvStatus scritto = scriviLog(file, esito->errori);
  const QString testo = QStringLiteral(
      "Operazione terminata con errori!\r\nControllare i Beneficiari nell'elenco, perchè non è stato possibile "
      "calcolare l'IBAN.");
  // The recomputation is already committed, so an unwritable log still counts as success. Only the
  // way the names are shown changes.
  if (!scritto) {
    // The names must reach the clerk even when the log cannot be written.
    KvMessageDlg(testo + QStringLiteral("\r\n\r\n") + esito->errori.join(QStringLiteral("\r\n")),
                 TMsgDlgType::mtWarning, mbOK);
    KvShowFailure(scritto.failure());
    return {};
  }
  KvMessageDlg(testo, TMsgDlgType::mtWarning, mbOK);
  // The log is handed to the shell to open once the clerk has read the warning.
  shell.SetFileName(file);
  KvReport(shell.Execute());
  return {};
}

bool OffriRicalcoloIban(TKvAttShell& shell) {
  const KvResult<QVariantList> marcatore =
      KvSql::FirstRow(QStringLiteral("SELECT X.IYXARID, X.ILOCKED FROM TYXAR_XMLARCHIVIO X WHERE X.IYXARID = 5002"));
  // A missing marker row, a failed read or a non-null ILOCKED all mean there is nothing to offer.
  if (!marcatore || marcatore->isEmpty() || !marcatore->at(1).isNull()) return false;
  if (KvMessageDlg(QStringLiteral("Eseguire il calcolo automatico dell'IBAN per tutti i Beneficiari?"),
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return false;
  // When the run fails, the marker stays unset and the question is asked again next time.
  if (!KvReport(AggiornaIbanBeneficiari(shell))) return false;
  // A failure to set the marker is reported, but the run has already happened, so the function
  // still returns true.
  KvReport(KvSql::Exec(QStringLiteral("UPDATE TYXAR_XMLARCHIVIO X SET X.ILOCKED = 1 WHERE X.IYXARID = 5002")));
  return true;
}
