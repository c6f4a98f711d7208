/*
 * Turns the CIGs of a financial year, taken from orders, commitments, invoices or quotes, into
 * contract rows of TAVC_AVCP, each with participant rows in TAAG_AVCPAGGIUDIC. Candidati lists the
 * CIGs with activity between InizioRange and FineRange that have no contract yet in the year. The
 * caller picks some of them and hands them to Genera. Genera builds the per-supplier query for the
 * source with TestoFornitori, prepares the inserts once inside a single transaction, and calls
 * generaContratto for each chosen CIG under a savepoint. Every query runs on the given connection
 * or, when that handle is invalid, on the global one.
 */
#include "PuxUGeneraAvcp.h"

#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "PuxContesto.h"

#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace PuxGeneraAvcp {

namespace {

// A null of the given type, so the bound parameter keeps the column's type instead of being an
// untyped invalid QVariant.
QVariant nullo(QMetaType::Type t) { return QVariant(QMetaType(t)); }

// Callers pass a default-constructed QSqlDatabase to mean the global connection; any valid handle
// is used as given.
QSqlDatabase conn(const QSqlDatabase& db) { return db.isValid() ? db : qqoKvGlobConn(); }

// Shared tail of the candidate lists: CIGs already published in the year are left out.
const char* const kNonPubblicati =
    "cig.iCcdId NOT IN (SELECT iCcdId_cig FROM TAvc_Avcp WHERE iAvcEsercizioFin = :iAvcEsercizioFin "
    "AND iCcdId_cig IS NOT NULL)";
// Every cig column selected in kColonneCig is listed here, so the source's aggregates sum per CIG.
const char* const kGruppoCig =
    " GROUP BY cig.iCcdId, cig.sCcdCodice, cig.sCcdLDesc, cig.dCcdDataAssegn, cig.dCcdDataScad";
// A CIG with no assignment date sorts as if it had been assigned on :dStart.
const char* const kOrdine = " ORDER BY COALESCE(cig.dCcdDataAssegn, :dStart) DESC";
// Column 3 is a constant that Candidati skips; each source then adds fImporto as column 6 and
// iScrId as column 7.
const char* const kColonneCig =
    "SELECT cig.iCcdId, cig.sCcdCodice, cig.sCcdLDesc, 0 AS CHECKED, cig.dCcdDataAssegn, cig.dCcdDataScad, ";

// A credit note (document kind 2) lowers the amounts of its supplier: its
// taxable amount, and what was paid on it, count negative whatever sign it
// was recorded with.
const char* const kImponibileFatture =
    "SUM(CASE WHEN idc.iTidId = 2 THEN -ABS(idc.fIdcImponibile) ELSE idc.fIdcImponibile END)";

// Paid shares of the payment orders on a CIG (and supplier, when given).
QString pagatoDaMandati(const QString& cig, const QString& fornitore) {
  // fornitore is pasted into the SQL text, not bound: callers pass a column name such as
  // ben.iBenId so the sum correlates with the outer row. An empty fornitore sums the payments of
  // every supplier of the CIG.
  return QStringLiteral(
             "(SELECT SUM(ml.fMovLkmPagato) FROM TMov_Movimenti mov_p INNER JOIN TLkm_LinkMov lkm ON mov_p.iMovId = "
             "lkm.iMovId INNER JOIN TMovLkm ml ON lkm.iLkmId = ml.iLkmId WHERE mov_p.iCcdId_cig = %1%2 AND "
             "(mov_p.iTpmId = 4) AND (mov_p.iStmvId <= 4) AND COALESCE(mov_p.iMovTipoMov, 0) <> 5) AS fImpPagato")
      .arg(cig, fornitore.isEmpty() ? QString() : QStringLiteral(" AND mov_p.iBenId = ") + fornitore);
}

// SQL NULL becomes an invalid QDate, which later makes generaContratto store a NULL date.
QDate data(const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); }

}  // namespace

// The row is picked by the enumerator's integer value. The last field is appended to "INSERT DA "
// to record the source of each generated contract. Quotes have no total caption.
const DatiFonte& Dati(Fonte fonte) {
  static const DatiFonte dati[] = {
      {QStringLiteral("Inserisci dati dagli ordini"), QStringLiteral("Inserisci dati dagli Ordini"),
       QStringLiteral("Totale"), QStringLiteral("ORDINE")},
      {QStringLiteral("Inserisci dati dagli impegni"), QStringLiteral("Inserisci dati dagli Impegni"),
       QStringLiteral("Totale Impegnato"), QStringLiteral("IMPEGNO")},
      {QStringLiteral("Inserisci dati dalle fatture"), QStringLiteral("Inserisci dati dalle Fatture"),
       QStringLiteral("Totale"), QStringLiteral("FATTURA")},
      {QStringLiteral("Inserisci dati dai preventivi"), QStringLiteral("Inserisci dati dai Preventivi"), QString(),
       QStringLiteral("PREVENTIVO")},
  };
  return dati[static_cast<int>(fonte)];
}

// The range starts one month before the year. For esercizio 2024 it runs from 2023-12-01 to
// 2024-12-31, and the BETWEEN of the queries includes both ends.
QDate InizioRange(int esercizio) { return QDate(esercizio - 1, 12, 1); }
QDate FineRange(int esercizio) { return QDate(esercizio, 12, 31); }

// The choice stored when a candidate has none: years from 2019 give 31, and 2018 or earlier give
// 13.
int SceltaPredefinita(int esercizio) { return esercizio > 2018 ? 31 : 13; }

// Every branch groups by CIG. Quotes also group by their choice, so a CIG quoted under two choices
// yields two candidates with the same iCcdId.
QString TestoCandidati(Fonte fonte) {
  const QString coda = QString::fromLatin1(kGruppoCig);
  switch (fonte) {
    case Fonte::Ordini:
      return QString::fromLatin1(kColonneCig) +
             QStringLiteral("SUM(omg.fOmgImportoNetto) AS fImporto, NULL AS iScrId FROM TOmg_OrdiniMagaz omg "
                            "INNER JOIN TCcd_CigCupDurc cig ON omg.iCcdId_cig = cig.iCcdId WHERE omg.dOmgDataOrdine "
                            "BETWEEN :dStart AND :dEnd AND omg.iCorId = 1 AND ") +
             QString::fromLatin1(kNonPubblicati) + QStringLiteral(" AND omg.iStoId <> 5") + coda +
             QString::fromLatin1(kOrdine);
    case Fonte::Impegni:
      return QString::fromLatin1(kColonneCig) +
             QStringLiteral("SUM(CASE WHEN COALESCE(mov.fMovImpNetto, 0) > 0 THEN mov.fMovImpNetto ELSE "
                            "mov.fMovImpTotale END) AS fImporto, NULL AS iScrId FROM TMov_Movimenti mov INNER JOIN "
                            "TCcd_CigCupDurc cig ON mov.iCcdId_cig = cig.iCcdId WHERE mov.dStart BETWEEN :dStart AND "
                            ":dEnd AND mov.iTpmId = 3 AND mov.iCorId = 1 AND ") +
             QString::fromLatin1(kNonPubblicati) + coda + QString::fromLatin1(kOrdine);
    case Fonte::Fatture:
      return QString::fromLatin1(kColonneCig) + QString::fromLatin1(kImponibileFatture) +
             QStringLiteral(" AS fImporto, NULL AS iScrId FROM TIdc_InvDoc idc INNER JOIN TCcd_CigCupDurc cig ON "
                            "idc.iCcdId_cig = cig.iCcdId WHERE idc.dIdcData BETWEEN :dStart AND :dEnd AND ") +
             QString::fromLatin1(kNonPubblicati) + coda + QString::fromLatin1(kOrdine);
    case Fonte::Preventivi:
      return QString::fromLatin1(kColonneCig) +
             QStringLiteral("NULL AS fImporto, pre.iScrId FROM TPre_Preventivi pre INNER JOIN TCcd_CigCupDurc cig ON "
                            "pre.iCcdId_cig = cig.iCcdId WHERE pre.dPreData BETWEEN :dStart AND :dEnd AND ") +
             QString::fromLatin1(kNonPubblicati) + coda + QStringLiteral(", pre.iScrId") +
             QString::fromLatin1(kOrdine);
  }
  // Reached only for a value outside the four enumerators.
  return QString();
}

// Binds the year's range, and the year itself for kNonPubblicati. A query failure returns the
// failure and drops any rows already read.
KvResult<QList<Candidato>> Candidati(Fonte fonte, int esercizio, QSqlDatabase db) {
  QList<Candidato> lista;
  const KvStatus letto = KvSql::Rows(
      TestoCandidati(fonte),
      {{QStringLiteral("dStart"), InizioRange(esercizio)},
       {QStringLiteral("dEnd"), FineRange(esercizio)},
       {QStringLiteral("iAvcEsercizioFin"), esercizio}},
      [&](const QSqlQuery& q) {
        Candidato c;
        c.iCcdId = q.value(0).toInt();
        c.sCcdCodice = q.value(1).toString();
        c.sCcdLDesc = q.value(2).toString();
        c.dCcdDataAssegn = data(q.value(4));
        c.dCcdDataScad = data(q.value(5));
        // Amount and choice stay QVariant so SQL NULL remains distinct from zero; generaContratto
        // replaces a NULL choice with the default.
        c.fImporto = q.value(6);
        c.iScrId = q.value(7);
        lista.append(c);
      },
      conn(db));
  if (!letto) return letto.failure();
  return lista;
}

// Builds, for one source, the per-supplier query that is run once per CIG with :iCcdId, :dStart
// and :dEnd. Its columns, in the order generaContratto reads them, are supplier id, name, first
// and last date, amount, awardee flag and amount paid. Only the invoice branch queries the
// database, hence the KvResult.
KvResult<QString> TestoFornitori(Fonte fonte, int esercizio, QSqlDatabase db) {
  switch (fonte) {
    case Fonte::Ordini:
      // Here, and for commitments and invoices, every supplier with rows on the CIG in the range
      // is marked as an awardee (lMarcato 1).
      return QStringLiteral(
                 "SELECT ben.iBenId, ben.sBenRagSoc, MIN(omg.dOmgDataOrdine) AS dDataInizioLav, "
                 "MAX(omg.dOmgDataOrdine) AS dDataFineLav, SUM(omg.fOmgImportoNetto) AS fImporto, 1 AS lMarcato, ") +
             pagatoDaMandati(QStringLiteral("omg.iCcdId_cig"), QStringLiteral("ben.iBenId")) +
             QStringLiteral(" FROM TOmg_OrdiniMagaz omg INNER JOIN TBen_Beneficiari ben ON omg.iBenId = ben.iBenId "
                            "WHERE omg.iCcdId_cig = :iCcdId AND omg.iCorId = 1 AND omg.dOmgDataOrdine BETWEEN "
                            ":dStart AND :dEnd AND omg.iStoId <> 5 GROUP BY ben.iBenId, ben.sBenRagSoc, "
                            "omg.iCcdId_cig");
    case Fonte::Impegni:
      // The committed amount is summed over all commitments of the CIG and supplier with no date
      // condition, while the first and last dates come only from those in the range.
      return QStringLiteral(
                 "SELECT ben.iBenId, ben.sBenRagSoc, MIN(mov.dStart) AS dDataInizioLav, MAX(mov.dStart) AS "
                 "dDataFineLav, (SELECT SUM(CASE WHEN COALESCE(mov_s.fMovImpNetto, 0) > 0 THEN mov_s.fMovImpNetto "
                 "ELSE mov_s.fMovImpTotale END) FROM TMov_Movimenti mov_s WHERE mov_s.iCcdId_cig = mov.iCcdId_cig "
                 "AND mov_s.iBenId = ben.iBenId AND mov_s.iTpmId = 3 AND mov_s.iCorId = 1) AS fImporto, 1 AS "
                 "lMarcato, ") +
             pagatoDaMandati(QStringLiteral("mov.iCcdId_cig"), QStringLiteral("ben.iBenId")) +
             QStringLiteral(" FROM TMov_Movimenti mov INNER JOIN TBen_Beneficiari ben ON mov.iBenId = ben.iBenId "
                            "WHERE mov.iCcdId_cig = :iCcdId AND mov.dStart BETWEEN :dStart AND :dEnd AND mov.iCorId "
                            "= 1 AND mov.iTpmId = 3 GROUP BY ben.iBenId, ben.sBenRagSoc, mov.iCcdId_cig");
    case Fonte::Fatture: {
      // With no movement of the accounting program in the year, what was
      // paid is what was recorded on the invoices themselves.
      const KvResult<QVariant> contabilita = KvSql::Scalar(
          QStringLiteral("SELECT FIRST 1 iMovId FROM TMov_Movimenti WHERE iCprId <> 10 AND iMovEsercizioFin = :anno"),
          {{QStringLiteral("anno"), esercizio}}, conn(db));
      if (!contabilita) return contabilita.failure();
      // Scalar gives NULL when no movement of the year has iCprId other than 10. In that case the
      // paid amount is the sum of the invoices' own payment rows, with credit notes negative;
      // otherwise it is the payment orders' paid shares.
      const QString pagato =
          contabilita->isNull()
              ? QStringLiteral("(SELECT SUM(CASE WHEN idc_s.iTidId = 2 THEN -ABS(im.fIdcMovImportoMan) ELSE "
                               "im.fIdcMovImportoMan END) FROM TIdcMov im INNER JOIN TIdc_InvDoc idc_s ON "
                               "idc_s.iIdcId = im.iIdcId WHERE idc_s.iCcdId_cig = idc.iCcdId_cig AND idc_s.iBenId = "
                               "ben.iBenId) AS fImpPagato")
              : pagatoDaMandati(QStringLiteral("idc.iCcdId_cig"), QStringLiteral("ben.iBenId"));
      return QStringLiteral("SELECT ben.iBenId, ben.sBenRagSoc, MIN(idc.dIdcData) AS dDataInizioLav, "
                            "MAX(idc.dIdcData) AS dDataFineLav, ") +
             QString::fromLatin1(kImponibileFatture) + QStringLiteral(" AS fImporto, 1 AS lMarcato, ") + pagato +
             QStringLiteral(" FROM TIdc_InvDoc idc INNER JOIN TBen_Beneficiari ben ON idc.iBenId = ben.iBenId WHERE "
                            "idc.iCcdId_cig = :iCcdId AND idc.dIdcData BETWEEN :dStart AND :dEnd GROUP BY "
                            "ben.iBenId, ben.sBenRagSoc, idc.iCcdId_cig");
    }
    // There is no GROUP BY here, so each offer is its own row: a supplier with two offers on the
    // CIG gives two participant rows. An offer counts as awarded when it, or any of its articles,
    // is marked. The paid amount is the whole CIG's, not the supplier's.
    case Fonte::Preventivi:
      return QStringLiteral(
                 "SELECT ben.iBenId, ben.sBenRagSoc, COALESCE(off.dOffDataInizioLav, off.dOffData) AS "
                 "dDataInizioLav, COALESCE(off.dOffDataFineLav, off.dOffData) AS dDataFineLav, off.fOffImporto AS "
                 "fImporto, CASE WHEN ((COALESCE(off.iOffMarcato, 0) = 1) OR ((SELECT SUM(oa.fOffArtImporto) FROM "
                 "TOffArt oa WHERE (oa.iOffId = off.iOffId) AND (COALESCE(oa.iOffArtMarcato, 0) = 1)) IS NOT NULL)) "
                 "THEN 1 ELSE 0 END AS lMarcato, ") +
             pagatoDaMandati(QStringLiteral("pre.iCcdId_cig"), QString()) +
             QStringLiteral(" FROM TPre_Preventivi pre INNER JOIN TPreBen pb ON pre.iPreId = pb.iPreId INNER JOIN "
                            "TOff_Offerte off ON off.iPreBenId = pb.iPreBenId INNER JOIN TBen_Beneficiari ben ON "
                            "pb.iBenId = ben.iBenId WHERE pre.iCcdId_cig = :iCcdId AND pre.dPreData BETWEEN :dStart "
                            "AND :dEnd");
  }
  return QString();
}

namespace {

const char* const kInsAvcp =
    "INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, ISCRID, IDWGID, IAVCESERCIZIOFIN, DAVCDATA, SAVCLDESC, "
    "SAVCIMPORTDA) VALUES (:IAVCID, :ICCDID_CIG, :ISCRID, :IDWGID, :IAVCESERCIZIOFIN, :DAVCDATA, :SAVCLDESC, "
    ":SAVCIMPORTDA)";
const char* const kInsAggiudic =
    "INSERT INTO TAAG_AVCPAGGIUDIC (IAAGID, IAVCID, IBENID, LAAGAGGIUDIC, FAAGIMPAGGIUDIC, FAAGIMPLIQUIDATO, "
    "DAAGDATAINIZIOLAV, DAAGDATAFINELAV) VALUES (:IAAGID, :IAVCID, :IBENID, :LAAGAGGIUDIC, :FAAGIMPAGGIUDIC, "
    ":FAAGIMPLIQUIDATO, :DAAGDATAINIZIOLAV, :DAAGDATAFINELAV)";

// Columns 0 and 2 to 6 of the supplier query, kept as QVariant so NULLs reach the insert
// unchanged; the name in column 1 is not stored.
struct Partecipante {
  QVariant iBenId, dInizio, dFine, fImporto, lMarcato, fPagato;
};

// The statements of one generation, prepared once inside its transaction.
struct Statement {
  QSqlQuery q;
  // A failed prepare stores its failure in pronto, and later statements skip preparing. pronto
  // therefore keeps the first failure, and Genera stops before using any statement.
  Statement(const QSqlDatabase& db, const QString& sql, KvStatus& pronto) : q(db) {
    q.setForwardOnly(true);
    if (pronto && !q.prepare(sql)) pronto = KvSql::Failure(q);
  }
  // Names come without the colon and gain it here. A statement with no placeholders, like the
  // savepoint ones, takes an empty list.
  KvStatus Esegui(const KvSql::Params& params) {
    for (const auto& [nome, valore] : params) q.bindValue(QLatin1Char(':') + nome, valore);
    if (!q.exec()) return KvSql::Failure(q);
    return {};
  }
};

// One contract with all its suppliers; on failure the caller undoes what
// this wrote.
KvResult<int> generaContratto(Fonte fonte, Statement& insAvcp, Statement& fornitori, Statement& insAggiudic,
                              const Candidato& c, int esercizio, const QSqlDatabase& db) {
  // Ids are drawn on the same connection as the inserts that use them.
  const KvResult<int> id = NuovoIdSu(QStringLiteral("TAVC_AVCP"), db);
  if (!id) return id.failure();
  // A missing choice takes SceltaPredefinita, and a missing assignment date stores NULL. The
  // description is cut to 255 characters, and SAVCIMPORTDA records the source, e.g. "INSERT DA
  // FATTURA".
  if (KvStatus s = insAvcp.Esegui(
          {{QStringLiteral("IAVCID"), *id},
           {QStringLiteral("ICCDID_CIG"), c.iCcdId},
           {QStringLiteral("ISCRID"), c.iScrId.isNull() ? SceltaPredefinita(esercizio) : c.iScrId.toInt()},
           {QStringLiteral("IDWGID"), Contesto.DwgId},
           {QStringLiteral("IAVCESERCIZIOFIN"), esercizio},
           {QStringLiteral("DAVCDATA"), c.dCcdDataAssegn.isValid() ? QVariant(c.dCcdDataAssegn)
                                                                    : nullo(QMetaType::QDate)},
           {QStringLiteral("SAVCLDESC"), c.sCcdLDesc.left(255)},
           {QStringLiteral("SAVCIMPORTDA"), QStringLiteral("INSERT DA ") + Dati(fonte).origine}});
      !s)
    return s.failure();
  if (KvStatus s = fornitori.Esegui({{QStringLiteral("iCcdId"), c.iCcdId},
                                     {QStringLiteral("dStart"), InizioRange(esercizio)},
                                     {QStringLiteral("dEnd"), FineRange(esercizio)}});
      !s)
    return s.failure();
  // All supplier rows are read before any insert, because the same prepared query is executed
  // again for the next contract; finish then releases its result set.
  QList<Partecipante> righe;
  while (fornitori.q.next())
    righe.append({fornitori.q.value(0), fornitori.q.value(2), fornitori.q.value(3), fornitori.q.value(4),
                  fornitori.q.value(5), fornitori.q.value(6)});
  // next() returning false means either the end of the rows or a fetch error; a valid lastError
  // tells the two apart.
  if (fornitori.q.lastError().isValid()) return KvSql::Failure(fornitori.q);
  fornitori.q.finish();
  for (const Partecipante& p : righe) {
    const KvResult<int> idRiga = NuovoIdSu(QStringLiteral("TAAG_AVCPAGGIUDIC"), db);
    if (!idRiga) return idRiga.failure();
    // Only awardees carry amounts and dates; the others get typed NULLs. A quote supplier with
    // lMarcato 0 is therefore stored as a participant only.
    const bool aggiudicatario = p.lMarcato.toInt() != 0;
    if (KvStatus s = insAggiudic.Esegui(
            {{QStringLiteral("IAAGID"), *idRiga},
             {QStringLiteral("IAVCID"), *id},
             {QStringLiteral("IBENID"), p.iBenId},
             {QStringLiteral("LAAGAGGIUDIC"), p.lMarcato.toInt()},
             {QStringLiteral("FAAGIMPAGGIUDIC"), aggiudicatario ? p.fImporto : nullo(QMetaType::Double)},
             {QStringLiteral("FAAGIMPLIQUIDATO"), aggiudicatario ? p.fPagato : nullo(QMetaType::Double)},
             {QStringLiteral("DAAGDATAINIZIOLAV"), aggiudicatario ? p.dInizio : nullo(QMetaType::QDate)},
             {QStringLiteral("DAAGDATAFINELAV"), aggiudicatario ? p.dFine : nullo(QMetaType::QDate)}});
        !s)
      return s.failure();
  }
  // The new contract's id, which Genera keeps as ultimoId.
  return *id;
}

}  // namespace

KvResult<Esito> Genera(Fonte fonte, const QList<Candidato>& scelti, QSqlDatabase db,
                       const std::function<void()>& passo, Esito* scritti) {
  // Cleared at once, so on any failure before the commit the caller sees zero contracts.
  if (scritti) *scritti = Esito();
  const QSqlDatabase c = conn(db);
  const int esercizio = Contesto.EsercizioFin;
  Esito esito;
  // An empty selection returns a zero result without touching the database.
  if (scelti.isEmpty()) return esito;
  // Built once, before the transaction. For invoices, its choice of paid-amount formula holds for
  // the whole run.
  const KvResult<QString> testo = TestoFornitori(fonte, esercizio, c);
  if (!testo) return testo.failure();
  // One transaction for the whole run, a savepoint for each contract: a
  // contract is stored whole or not at all, a failure keeps the contracts
  // before it, and the run pays for one commit instead of one a contract.
  std::optional<KvFailure> errore;
  // Returning a failure from the lambda fails the whole run; returning success lets the contracts
  // stored so far reach the commit.
  const KvStatus scritto = KvInTransaction(c, [&]() -> KvStatus {
    KvStatus pronto;
    Statement insAvcp(c, QString::fromLatin1(kInsAvcp), pronto);
    Statement fornitori(c, *testo, pronto);
    Statement insAggiudic(c, QString::fromLatin1(kInsAggiudic), pronto);
    // The same savepoint name is set again before each contract, so rolling back to it reaches
    // only to the start of the current contract.
    Statement salva(c, QStringLiteral("SAVEPOINT GENERA_CONTRATTO"), pronto);
    Statement annulla(c, QStringLiteral("ROLLBACK TO SAVEPOINT GENERA_CONTRATTO"), pronto);
    if (!pronto) return pronto;
    for (const Candidato& cand : scelti) {
      if (KvStatus s = salva.Esegui({}); !s) return s;
      const KvResult<int> id = generaContratto(fonte, insAvcp, fornitori, insAggiudic, cand, esercizio, c);
      // Example: with three chosen CIGs and a failure on the second, the second's rows are rolled
      // back to the savepoint, and the error names its code with 1 generated. The lambda still
      // returns success, so the first contract is committed and the third is never tried.
      if (!id) {
        if (KvStatus s = annulla.Esegui({}); !s) return s;
        errore = KvFail(QStringLiteral("Generazione interrotta al CIG %1 (contratti generati: %2). %3")
                            .arg(cand.sCcdCodice)
                            .arg(esito.generati)
                            .arg(id.failure().text),
                        id.failure().detail);
        return {};  // what came before is stored
      }
      ++esito.generati;
      esito.ultimoId = *id;
      // Called once for each stored contract, before the commit.
      if (passo) passo();
    }
    return {};
  });
  // Reached when a prepare, a savepoint, a rollback to the savepoint or the transaction itself
  // fails; the message then reports that no contract was generated.
  if (!scritto) {
    return KvFail(QStringLiteral("Generazione non riuscita: nessun contratto è stato generato. %1")
                      .arg(scritto.failure().text),
                  scritto.failure().detail);
  }
  // Set only after the commit. On a partial run the caller gets the failure as the result, and the
  // stored count and last id through scritti.
  if (scritti) *scritti = esito;
  if (errore) return *errore;
  return esito;
}

}  // namespace PuxGeneraAvcp
