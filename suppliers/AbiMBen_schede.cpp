// The detail rows of a supplier: offices and their types, telephones,
// e-mail, web sites, legal data, substitutions, representatives, account
// delegates and payees, the DURC list. Each collection's rows belong to the
// owner its list was opened for (its parameter), so a row is never written
// to another supplier, office or account than the one shown.

#include "AbiMBen.h"

#include "AbiUComCap.h"
#include "AbiUSchede.h"
#include "FenUDatabase.h"
#include "KvQueryCollection.h"
#include "KvSql.h"

#include <QDate>
#include <QDateTime>

#include <memory>

namespace {

// ---- statements -----------------------------------------------------------

const QString kSelSedi = QStringLiteral(
    "SELECT SEB.ISEBID, SEB.IBENID, SEB.ICOMCAPID, SEB.SSEBINDIRIZZO, SEB.LSEBRIFERIMENTO, SEB.DSTART, "
    "COM.SCOMDESC, SRPC.ISRPCID, PRO.SPROSIGLA, CAP.ICAPID, CAP.SCAPVALUE, FRA.IFRAQUAID, FRA.SFRAQUADESC, "
    "SRPC.ISTAID "
    "FROM TSEB_SEDIBEN SEB LEFT JOIN TCOMCAP CC ON (CC.ICOMCAPID = SEB.ICOMCAPID) "
    "LEFT JOIN TSRPC SRPC ON (SRPC.ISRPCID = CC.ISRPCID) LEFT JOIN TCOM_COMUNI COM ON (COM.ICOMID = SRPC.ICOMID) "
    "LEFT JOIN TPRO_PROVINCE PRO ON (PRO.IPROID = SRPC.IPROID) LEFT JOIN TCAP CAP ON (CAP.ICAPID = CC.ICAPID) "
    "LEFT JOIN TFRAQUA FRA ON (FRA.IFRAQUAID = CC.IFRAQUAID) "
    "WHERE (SEB.IBENID = :IBENID) AND (SEB.DDELETE IS NULL) ORDER BY SEB.ISEBID");
// The hook below adds IBENID, LSEBRIFERIMENTO and ICOMCAPID to the values, so the owner, the
// reference mark and the place are set by its checks. DSTART is the server's timestamp, and ISEBID
// is the generated key that the after-hook reads back as KVGENID.
const QString kInsSedi = QStringLiteral(
    "INSERT INTO TSEB_SEDIBEN (ISEBID, IBENID, ICOMCAPID, SSEBINDIRIZZO, LSEBRIFERIMENTO, DSTART) "
    "VALUES (:KVGENID, :IBENID, :ICOMCAPID, :SSEBINDIRIZZO, :LSEBRIFERIMENTO, CURRENT_TIMESTAMP)");
// Neither IBENID nor DSTART is written here, so an office keeps the supplier and start time it was
// inserted with.
const QString kUpdSedi = QStringLiteral(
    "UPDATE TSEB_SEDIBEN SET ICOMCAPID = :ICOMCAPID, SSEBINDIRIZZO = :SSEBINDIRIZZO, "
    "LSEBRIFERIMENTO = :LSEBRIFERIMENTO WHERE ISEBID = :KVCURRID");
// Bound with LSEBRIFERIMENTO = 1 and the supplier, this clears the mark from every office of that
// supplier that has it. It runs before the office's own statement writes its mark, so only the row
// being stored ends up marked.
const QString kTogliRiferimento = QStringLiteral(
    "UPDATE TSEB_SEDIBEN SET TSEB_SEDIBEN.LSEBRIFERIMENTO = NULL WHERE TSEB_SEDIBEN.LSEBRIFERIMENTO = "
    ":LSEBRIFERIMENTO AND TSEB_SEDIBEN.IBENID = :IBENID");

// Lists the live types of one office, found by its ISEBID parameter and joined to their long and
// short descriptions.
const QString kSelTipoSede = QStringLiteral(
    "SELECT SEBTPS.ISEBTPSID, SEBTPS.ITPSID, SEBTPS.ISEBID, TPS.STPSDESCL, TPS.STPSDESCS "
    "FROM TSEBTPS SEBTPS LEFT JOIN TTPS_TIPOSEDE TPS ON (TPS.ITPSID = SEBTPS.ITPSID) "
    "WHERE (SEBTPS.ISEBID = :ISEBID) AND (SEBTPS.DDELETE IS NULL) ORDER BY SEBTPS.ISEBTPSID");
// An insert list only: the hook refuses any update before it could run.
const QString kInsTipoSede =
    QStringLiteral("INSERT INTO TSEBTPS (ISEBTPSID, ITPSID, ISEBID) VALUES (:KVGENID, :ITPSID, :ISEBID)");

// Lists the supplier's live telephones in key order. The filter means DDELETE, although selected,
// is always null here.
const QString kSelTelefoni = QStringLiteral(
    "SELECT ITEBID, IBENID, STEBTELEFONO, STEBDESC, DDELETE, LTEBVIEW, CAST(NULL AS INTEGER) AS VUOTO "
    "FROM TTEB_TELEFONO WHERE (IBENID = :IBENID) AND (DDELETE IS NULL) ORDER BY ITEBID");
const QString kInsTelefoni = QStringLiteral(
    "INSERT INTO TTEB_TELEFONO (ITEBID, IBENID, STEBTELEFONO, STEBDESC, LTEBVIEW) "
    "VALUES (:KVGENID, :IBENID, :STEBTELEFONO, :STEBDESC, :LTEBVIEW)");
// The WHERE uses only the row key and IBENID is not set, so a number never moves to another
// supplier. E-mail and web sites follow the same pattern.
const QString kUpdTelefoni = QStringLiteral(
    "UPDATE TTEB_TELEFONO SET STEBTELEFONO = :STEBTELEFONO, STEBDESC = :STEBDESC, LTEBVIEW = :LTEBVIEW "
    "WHERE ITEBID = :KVCURRID");

const QString kSelEmail = QStringLiteral(
    "SELECT IEMBID, IBENID, SEMBEMAIL, DDELETE, LEMBVIEW FROM TEMB_EMAIL "
    "WHERE (IBENID = :IBENID) AND (DDELETE IS NULL) ORDER BY IEMBID");
const QString kInsEmail = QStringLiteral(
    "INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL, LEMBVIEW) VALUES (:KVGENID, :IBENID, :SEMBEMAIL, :LEMBVIEW)");
const QString kUpdEmail =
    QStringLiteral("UPDATE TEMB_EMAIL SET SEMBEMAIL = :SEMBEMAIL, LEMBVIEW = :LEMBVIEW WHERE IEMBID = :KVCURRID");

const QString kSelWeb = QStringLiteral(
    "SELECT ISWBID, IBENID, SSWBSITO, DDELETE FROM TSWB_SITIWEB WHERE (IBENID = :IBENID) AND (DDELETE IS NULL) "
    "ORDER BY ISWBID");
const QString kInsWeb =
    QStringLiteral("INSERT INTO TSWB_SITIWEB (ISWBID, IBENID, SSWBSITO) VALUES (:KVGENID, :IBENID, :SSWBSITO)");
const QString kUpdWeb = QStringLiteral("UPDATE TSWB_SITIWEB SET SSWBSITO = :SSWBSITO WHERE ISWBID = :KVCURRID");

// Lists the supplier's live legal data. DEND is read, but neither the insert nor the update writes
// it.
const QString kSelDatiLegali = QStringLiteral(
    "SELECT ILEGID, IBENID, SLEGNUMCCIA, ILEGSRPCCCIA, SLEGNUMTRIBUN, ILEGSRPCTRIBUN, SLEGNUMPREFETT, "
    "ILEGSRPCPREFETT, ILEGANNOFATT, FLEGFATTURATO, DSTART, DEND, SLEGPOSIZINPS, SLEGCODDITTAINAIL "
    "FROM TLEG_DATILEGALI WHERE (IBENID = :IBENID) AND (DDELETE IS NULL) ORDER BY ILEGID");
// The three ILEGSRPC... values reach this statement through nulloSeNonPositivo in the hook, so an
// unset or zero place is stored as NULL.
const QString kInsDatiLegali = QStringLiteral(
    "INSERT INTO TLEG_DATILEGALI (ILEGID, IBENID, SLEGNUMCCIA, ILEGSRPCCCIA, SLEGNUMTRIBUN, ILEGSRPCTRIBUN, "
    "SLEGNUMPREFETT, ILEGSRPCPREFETT, ILEGANNOFATT, FLEGFATTURATO, SLEGPOSIZINPS, SLEGCODDITTAINAIL, DSTART) "
    "VALUES (:KVGENID, :IBENID, :SLEGNUMCCIA, :ILEGSRPCCCIA, :SLEGNUMTRIBUN, :ILEGSRPCTRIBUN, :SLEGNUMPREFETT, "
    ":ILEGSRPCPREFETT, :ILEGANNOFATT, :FLEGFATTURATO, :SLEGPOSIZINPS, :SLEGCODDITTAINAIL, CURRENT_TIMESTAMP)");
const QString kUpdDatiLegali = QStringLiteral(
    "UPDATE TLEG_DATILEGALI SET SLEGNUMCCIA = :SLEGNUMCCIA, ILEGSRPCCCIA = :ILEGSRPCCCIA, "
    "SLEGNUMTRIBUN = :SLEGNUMTRIBUN, ILEGSRPCTRIBUN = :ILEGSRPCTRIBUN, SLEGNUMPREFETT = :SLEGNUMPREFETT, "
    "ILEGSRPCPREFETT = :ILEGSRPCPREFETT, ILEGANNOFATT = :ILEGANNOFATT, FLEGFATTURATO = :FLEGFATTURATO, "
    "SLEGPOSIZINPS = :SLEGPOSIZINPS, SLEGCODDITTAINAIL = :SLEGCODDITTAINAIL WHERE ILEGID = :KVCURRID");

// The shown supplier is IBENID_P, and the joined name, fiscal code and VAT number belong to
// SOS.IBENID, the supplier taking its place.
const QString kSelSostituente = QStringLiteral(
    "SELECT SOS.ISOSID, SOS.IBENID, SOS.IBENID_P, SOS.DSTART, SOS.DEND, BEN.SBENRAGSOC, BEN.SBENCODFISCALE, "
    "BEN.SBENPARTITAIVA FROM TSOS_SOSTITUZIONI SOS LEFT JOIN TBEN_BENEFICIARI BEN ON (BEN.IBENID = SOS.IBENID) "
    "WHERE (SOS.IBENID_P = :IBENID) AND (SOS.DDELETE IS NULL) ORDER BY SOS.ISOSID");
// DSTART comes from the edited row. IBENID_P is added by the hook from the list's parameter.
const QString kInsSostituente = QStringLiteral(
    "INSERT INTO TSOS_SOSTITUZIONI (ISOSID, IBENID, IBENID_P, DSTART) VALUES (:KVGENID, :IBENID, :IBENID_P, "
    ":DSTART)");
// Updating can change who substitutes and from when, but not whom: IBENID_P is not written.
const QString kUpdSostituente =
    QStringLiteral("UPDATE TSOS_SOSTITUZIONI SET IBENID = :IBENID, DSTART = :DSTART WHERE ISOSID = :KVCURRID");
// The reverse view: rows where the shown supplier is the substitute (SOS.IBENID), joined to the
// supplier substituted. Because of the inner join, a row whose substituted supplier is absent is
// not listed. Rows are ordered by start date, then by key.
const QString kSelSostituito = QStringLiteral(
    "SELECT BEN.IBENID, BEN.SBENRAGSOC, BEN.SBENCODFISCALE, BEN.SBENPARTITAIVA, SOS.ISOSID, SOS.IBENID_P, "
    "SOS.DSTART, SOS.DEND FROM TSOS_SOSTITUZIONI SOS INNER JOIN TBEN_BENEFICIARI BEN ON (BEN.IBENID = "
    "SOS.IBENID_P) WHERE (SOS.IBENID = :IBENID) AND (SOS.DDELETE IS NULL) ORDER BY SOS.DSTART, SOS.ISOSID");

// Same shape as substitutions: IBENID_P is the represented supplier, the one shown, and the joined
// data is the representative's (RPS.IBENID).
const QString kSelRappresentanti = QStringLiteral(
    "SELECT RPS.IRPSID, RPS.IBENID, RPS.IBENID_P, RPS.DSTART, RPS.DEND, BEN.SBENRAGSOC, BEN.SBENCODFISCALE, "
    "BEN.SBENPARTITAIVA FROM TRPS_RAPPR RPS LEFT JOIN TBEN_BENEFICIARI BEN ON (BEN.IBENID = RPS.IBENID) "
    "WHERE (RPS.IBENID_P = :IBENID) AND (RPS.DDELETE IS NULL) ORDER BY RPS.IRPSID");
const QString kInsRappresentanti = QStringLiteral(
    "INSERT INTO TRPS_RAPPR (IRPSID, IBENID, IBENID_P, DSTART) VALUES (:KVGENID, :IBENID, :IBENID_P, :DSTART)");
const QString kUpdRappresentanti =
    QStringLiteral("UPDATE TRPS_RAPPR SET IBENID = :IBENID, DSTART = :DSTART WHERE IRPSID = :KVCURRID");

// There is no DDELETE filter: delegates of the account given by ISPRBENID are removed by
// kDelDelegati, not marked. Rows are sorted by surname, then name.
const QString kSelDelegati = QStringLiteral(
    "SELECT IDEGID, ISPRBENID, SDEGCOGNOME, SDEGNOME, SDEGCODFISCALE, DSTART, DEND FROM TDEG_DELEGATI "
    "WHERE ISPRBENID = :ISPRBENID ORDER BY SDEGCOGNOME, SDEGNOME");
const QString kInsDelegati = QStringLiteral(
    "INSERT INTO TDEG_DELEGATI (IDEGID, SDEGCOGNOME, SDEGNOME, SDEGCODFISCALE, DSTART, DEND, ISPRBENID) "
    "VALUES (:KVGENID, :SDEGCOGNOME, :SDEGNOME, :SDEGCODFISCALE, :DSTART, :DEND, :ISPRBENID)");
// ISPRBENID is not written, so a delegate stays on the account it was inserted for.
const QString kUpdDelegati = QStringLiteral(
    "UPDATE TDEG_DELEGATI SET SDEGCOGNOME = :SDEGCOGNOME, SDEGNOME = :SDEGNOME, SDEGCODFISCALE = :SDEGCODFISCALE, "
    "DSTART = :DSTART, DEND = :DEND WHERE IDEGID = :KVCURRID");
const QString kDelDelegati = QStringLiteral("DELETE FROM TDEG_DELEGATI WHERE IDEGID = :KVCURRID");

// Uses the same chain of joins as the offices statement: a payee with no or a partial ICOMCAPID
// still appears, with null place columns.
const QString kSelQuietanzanti = QStringLiteral(
    "SELECT QUI.IQUIID, QUI.ISPRBENID, QUI.SQUINOMINATIVO, QUI.SQUICODICEFISCALE, QUI.SQUIINDIRIZZO, "
    "QUI.ICOMCAPID, SRPC.ISRPCID, COM.SCOMDESC, PRO.SPROSIGLA, CAP.ICAPID, CAP.SCAPVALUE, FRA.IFRAQUAID, "
    "FRA.SFRAQUADESC, SRPC.ISTAID "
    "FROM TQUI_QUIETANZANTE QUI LEFT JOIN TCOMCAP CC ON (CC.ICOMCAPID = QUI.ICOMCAPID) "
    "LEFT JOIN TSRPC SRPC ON (SRPC.ISRPCID = CC.ISRPCID) LEFT JOIN TCOM_COMUNI COM ON (COM.ICOMID = SRPC.ICOMID) "
    "LEFT JOIN TPRO_PROVINCE PRO ON (PRO.IPROID = SRPC.IPROID) LEFT JOIN TCAP CAP ON (CAP.ICAPID = CC.ICAPID) "
    "LEFT JOIN TFRAQUA FRA ON (FRA.IFRAQUAID = CC.IFRAQUAID) "
    "WHERE QUI.ISPRBENID = :ISPRBENID ORDER BY QUI.SQUINOMINATIVO");
const QString kInsQuietanzanti = QStringLiteral(
    "INSERT INTO TQUI_QUIETANZANTE (IQUIID, SQUINOMINATIVO, SQUICODICEFISCALE, SQUIINDIRIZZO, ICOMCAPID, "
    "ISPRBENID) VALUES (:KVGENID, :SQUINOMINATIVO, :SQUICODICEFISCALE, :SQUIINDIRIZZO, :ICOMCAPID, :ISPRBENID)");
// As with delegates, the account (ISPRBENID) is not written on update, while ICOMCAPID is
// rewritten each time from QuietanzanteComCap.
const QString kUpdQuietanzanti = QStringLiteral(
    "UPDATE TQUI_QUIETANZANTE SET SQUINOMINATIVO = :SQUINOMINATIVO, SQUICODICEFISCALE = :SQUICODICEFISCALE, "
    "SQUIINDIRIZZO = :SQUIINDIRIZZO, ICOMCAPID = :ICOMCAPID WHERE IQUIID = :KVCURRID");
const QString kDelQuietanzanti = QStringLiteral("DELETE FROM TQUI_QUIETANZANTE WHERE IQUIID = :KVCURRID");

// The DURC codes named by anything of the supplier: a warehouse movement, an
// accounting movement, a warehouse order, or an offer (its own supplier, or
// one of the supplier's invitations).
const QString kSelDurc = QStringLiteral(
    "SELECT DISTINCT CCD.ICCDID, CCD.SCCDCODICE, CCD.SCCDLDESC, CCD.DCCDDATAASSEGN, CCD.DCCDDATASCAD "
    "FROM TCCD_CIGCUPDURC CCD WHERE (CCD.ITCCDID = 3) AND ("
    "EXISTS (SELECT 1 FROM TMGM_MOVMAGAZZINO MGM WHERE MGM.ICCDID_DURC = CCD.ICCDID AND MGM.IBENID = :IBENID) "
    "OR EXISTS (SELECT 1 FROM TMOV_MOVIMENTI MOV WHERE MOV.ICCDID_DURC = CCD.ICCDID AND MOV.IBENID = :IBENID) "
    "OR EXISTS (SELECT 1 FROM TOMG_ORDINIMAGAZ OMG WHERE OMG.ICCDID_DURC = CCD.ICCDID AND OMG.IBENID = :IBENID) "
    "OR EXISTS (SELECT 1 FROM TOFF_OFFERTE OFF INNER JOIN TPREBEN PB ON (PB.IPREBENID = OFF.IPREBENID) "
    "WHERE OFF.ICCDID_DURC = CCD.ICCDID AND PB.IBENID = :IBENID)) "
    "ORDER BY CCD.DCCDDATAASSEGN, CCD.SCCDCODICE");

// Tables that keep their rows: a removal marks them.
QString cancellazioneLogica(const char* tabella, const char* chiave) {
  // Example: ("TSEBTPS", "ISEBTPSID") gives "UPDATE TSEBTPS SET DDELETE = CURRENT_TIMESTAMP WHERE
  // ISEBTPSID = :KVCURRID". The select statements filter on DDELETE IS NULL, so a marked row drops
  // out the next time the list opens.
  return QStringLiteral("UPDATE %1 SET DDELETE = CURRENT_TIMESTAMP WHERE %2 = :KVCURRID")
      .arg(QString::fromLatin1(tabella), QString::fromLatin1(chiave));
}

// ---- helpers ----------------------------------------------------------------

QVariant nulloSeNonPositivo(const QVariant& v) {
  // A null input skips toInt, so ok stays false and the result is null.
  bool ok = false;
  // Non-numeric text fails toInt, so ok becomes false.
  const int k = v.isNull() ? 0 : v.toInt(&ok);
  // The result is a typed integer null, not an invalid QVariant. Examples: -1 (an unset
  // SedeComCap.iComCapId) or 0 give NULL, 42 gives 42, and text gives NULL.
  return ok && k > 0 ? QVariant(k) : QVariant(QMetaType(QMetaType::Int));
}

// The owner a list was opened for: its parameter, -1 when none.
int proprietario(const TKvQueryCollection& c, const QString& parametro) {
  // Examples: a list opened with 17 gives 17; with -1, 0, null or text it gives -1. Every hook
  // that checks "< 0" relies on this mapping.
  bool ok = false;
  const QVariant v = c.Param(parametro);
  const int k = v.isNull() ? -1 : v.toInt(&ok);
  return ok && k > 0 ? k : -1;
}

// Turns automatic statement building off before setting the select, key and table. Insert, update
// and delete lists are then added explicitly; qcdSostituito and xqcDurc get none.
void prepara(TKvQueryCollection* c, const QString& select, const QString& chiave, const QString& tabella) {
  c->SetAutoBuildSQL(false);
  c->SetCommandText(select);
  c->SetKeyField(chiave);
  c->SetTableName(tabella);
}

// The refusal text used by every supplier-owned table when its list was opened with no supplier.
QString testoSenzaBeneficiario() {
  return QStringLiteral("Attenzione!\r\nNessun beneficiario selezionato.");
}

// The supplier represents somebody: its category row 4, once.
KvStatus assicuraCategoriaRappresentante(int iBenId) {
  // Looks for a live category-4 row of the supplier. If one exists, nothing is written, so
  // repeated posts do not duplicate it.
  const KvResult<QVariant> c = KvSql::Scalar(
      QStringLiteral("SELECT FIRST 1 IBENBCAID FROM TBENBCA WHERE IBENID = :IBENID AND IBCAID = 4 AND DDELETE IS NULL"),
      {{QStringLiteral("IBENID"), iBenId}});
  if (!c) return c.failure();
  if (!c->isNull()) return {};
  // The new key comes from NuovoIdSu for TBENBCA. Its failure, like a query failure above, is
  // returned and never turned into an insert.
  const KvResult<int> id = NuovoIdSu(QStringLiteral("TBENBCA"), QSqlDatabase());
  if (!id) return id.failure();
  return KvSql::Exec(QStringLiteral("INSERT INTO TBENBCA (IBENBCAID, IBENID, IBCAID, DSTART) VALUES (:ID, :IBENID, 4, CURRENT_TIMESTAMP)"),
                     {{QStringLiteral("ID"), *id}, {QStringLiteral("IBENID"), iBenId}});
}

// The supplier represents nobody any more: its category row 4 goes.
KvStatus togliCategoriaSeLibero(int iBenId) {
  // A non-positive id is the "no former representative" value that the representatives hooks store
  // (for example -1 on an insert), so nothing is done.
  if (iBenId <= 0) return {};
  // While the supplier still represents anyone through a live link, its category row stays.
  const KvResult<QVariant> altri = KvSql::Scalar(
      QStringLiteral("SELECT FIRST 1 IRPSID FROM TRPS_RAPPR WHERE IBENID = :IBENID AND DDELETE IS NULL"),
      {{QStringLiteral("IBENID"), iBenId}});
  if (!altri) return altri.failure();
  if (!altri->isNull()) return {};
  // Unlike the check above, the delete has no DDELETE condition: it removes every category-4 row
  // of the supplier, marked ones included.
  return KvSql::Exec(QStringLiteral("DELETE FROM TBENBCA WHERE IBENID = :IBENID AND IBCAID = :IBCAID"),
                     {{QStringLiteral("IBENID"), iBenId}, {QStringLiteral("IBCAID"), 4}});
}

// Joins the failure's text and detail on a newline. For example, text "Errore" with detail "lock"
// gives "Errore\nlock"; with an empty detail it gives the text alone.
void rifiuta(TKvQueryProp& p, const KvFailure& f) {
  p.Refuse(f.text + (f.detail.isEmpty() ? QString() : QLatin1Char('\n') + f.detail));
}

}  // namespace

// Each table is bound to its statements, and its KvBeforeExec hook checks the row and adds the
// owner taken from the list's parameter. Some tables also set KvAfterExec or OnNewRecord.
void TdmBeneficiari::PreparaSchede() {
  // Captured by value into the lambdas below; they run long after this method returns.
  const QString IBENID = QStringLiteral("IBENID");

  // ---- offices ----
  prepara(xqcSedi, kSelSedi, QStringLiteral("ISEBID"), QStringLiteral("TSEB_SEDIBEN"));
  xqcSedi->SQLInsert() << kInsSedi;
  xqcSedi->SQLUpdate() << kUpdSedi;
  xqcSedi->SQLDelete() << cancellazioneLogica("TSEB_SEDIBEN", "ISEBID");
  xqcSedi->KvBeforeExec = [this, IBENID](TKvQueryProp& p) {
    // The owner comes from the list's parameter, not from the row, so an office is always written
    // to the supplier whose list is open.
    const int ben = proprietario(*xqcSedi, IBENID);
    const int sede = ChiaveRiga(*xqcSedi, QStringLiteral("ISEBID"));
    const bool riferimento = xqcSedi->FieldValue(QStringLiteral("LSEBRIFERIMENTO")).toInt() == 1;
    // Only a reference office is checked on delete. If the supplier has other live offices it is
    // refused; if it is the last office, the removal goes ahead.
    if (p.QueryKind == TKvQueryProp::Delete) {
      if (!riferimento) return;
      // The row itself is excluded, so the query finds only other live offices of the same
      // supplier.
      const KvResult<QVariant> altre = KvSql::Scalar(
          QStringLiteral("SELECT FIRST 1 ISEBID FROM TSEB_SEDIBEN WHERE IBENID = :IBENID AND ISEBID <> :ISEBID AND "
                         "DDELETE IS NULL"),
          {{IBENID, ben}, {QStringLiteral("ISEBID"), sede}});
      if (!altre) return rifiuta(p, altre.failure());
      if (!altre->isNull()) p.Refuse(TestoCancellaSedeRiferimento());
      return;
    }
    // Inserts and updates are refused when the list was opened for no supplier (-1).
    if (ben < 0) return p.Refuse(testoSenzaBeneficiario());
    if (const auto r = ControllaSede(*xqcSedi)) return p.Refuse(r->testo);
    // A typed null when the row is not marked, so the column is stored as NULL rather than 0.
    QVariant marchio = riferimento ? QVariant(1) : QVariant(QMetaType(QMetaType::Int));
    // On update, the stored mark is read before anything is written.
    if (p.QueryKind == TKvQueryProp::Update) {
      const KvResult<QVariant> era = KvSql::Scalar(
          QStringLiteral("SELECT LSEBRIFERIMENTO FROM TSEB_SEDIBEN WHERE ISEBID = :ISEBID"),
          {{QStringLiteral("ISEBID"), sede}});
      if (!era) return rifiuta(p, era.failure());
      // A reference office cannot lose its mark by an edit alone; the mark moves only when another
      // office of the supplier is stored marked.
      if (era->toInt() == 1 && !riferimento) return p.Refuse(TestoNessunaSedeRiferimento());
    } else if (!riferimento) {
      // The first office of a supplier is its reference office.
      const KvResult<QVariant> altre = KvSql::Scalar(
          QStringLiteral("SELECT FIRST 1 ISEBID FROM TSEB_SEDIBEN WHERE IBENID = :IBENID AND DDELETE IS NULL"),
          {{IBENID, ben}});
      if (!altre) return rifiuta(p, altre.failure());
      // A supplier with no live office gets its first office as reference even if the clerk did
      // not mark it. For example, zero offices gives a null result, so marchio becomes 1.
      if (altre->isNull()) marchio = 1;
    }
    p.FieldValues->Add(IBENID, ben);
    p.FieldValues->Add(QStringLiteral("LSEBRIFERIMENTO"), marchio);
    p.FieldValues->Add(QStringLiteral("ICOMCAPID"), nulloSeNonPositivo(SedeComCap.iComCapId));
    // Only the office being stored stays the reference one, of this
    // supplier only. The mark of the row decides, not a flag left from an
    // earlier save, which would strip the mark from every office.
    NuovaSedeRiferimento = marchio.toInt() == 1;
    // The clearing runs inside the hook, before the office's own statement. On an update of the
    // reference office itself, its mark is cleared and then written back as 1.
    if (NuovaSedeRiferimento) {
      if (const KvStatus tolto = KvSql::Exec(kTogliRiferimento, {{QStringLiteral("LSEBRIFERIMENTO"), 1}, {IBENID, ben}});
          !tolto)
        return rifiuta(p, tolto.failure());
    }
  };
  // Deletes are skipped. For inserts and updates, the id of the office just written is left in
  // SedeComCap.iId.
  xqcSedi->KvAfterExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    // An insert's key is the generated KVGENID; an update's is KVCURRID. Either one becomes -1 if
    // null.
    const QVariant id = p.QueryKind == TKvQueryProp::Insert ? p.FieldValues->Value(QStringLiteral("KVGENID"))
                                                            : p.FieldValues->Value(QStringLiteral("KVCURRID"));
    SedeComCap.iId = id.isNull() ? -1 : id.toInt();
  };
  // ---- office types: added and removed, never changed ----
  prepara(xqcTipoSede, kSelTipoSede, QStringLiteral("ISEBTPSID"), QStringLiteral("TSEBTPS"));
  xqcTipoSede->SQLInsert() << kInsTipoSede;
  xqcTipoSede->SQLDelete() << cancellazioneLogica("TSEBTPS", "ISEBTPSID");
  // Types are only added or removed: an update is refused with a message asking to delete and
  // re-insert.
  xqcTipoSede->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    if (p.QueryKind == TKvQueryProp::Update) return p.Refuse(QStringLiteral("Attenzione!\r\nUna tipologia di sede "
                                                                           "non si modifica: eliminarla e inserire "
                                                                           "quella corretta."));
    // A new office's types need a saved office: a list opened with -1 or 0 refuses the insert.
    const int sede = proprietario(*xqcTipoSede, QStringLiteral("ISEBID"));
    if (sede < 0) return p.Refuse(QStringLiteral("Attenzione!\r\nSalvare prima la sede."));
    if (const auto r = ControllaTipoSede(*xqcTipoSede)) return p.Refuse(r->testo);
    p.FieldValues->Add(QStringLiteral("ISEBID"), sede);
  };

  // ---- contacts ----
  struct Contatto {
    TKvQueryCollection* c;
    QString select, chiave, tabella, ins, upd, campo, caption;
  };
  const Contatto contatti[] = {
      {xqcTelefoni, kSelTelefoni, QStringLiteral("ITEBID"), QStringLiteral("TTEB_TELEFONO"), kInsTelefoni,
       kUpdTelefoni, QStringLiteral("STEBTELEFONO"), QStringLiteral("Numero telefonico")},
      {xqcEmail, kSelEmail, QStringLiteral("IEMBID"), QStringLiteral("TEMB_EMAIL"), kInsEmail, kUpdEmail,
       QStringLiteral("SEMBEMAIL"), QStringLiteral("Indirizzo E-Mail")},
      {xqcWeb, kSelWeb, QStringLiteral("ISWBID"), QStringLiteral("TSWB_SITIWEB"), kInsWeb, kUpdWeb,
       QStringLiteral("SSWBSITO"), QStringLiteral("Sito Web")},
  };
  // Each contact table gets the same setup and hook, differing only by the values in its entry.
  for (const Contatto& k : contatti) {
    prepara(k.c, k.select, k.chiave, k.tabella);
    k.c->SQLInsert() << k.ins;
    k.c->SQLUpdate() << k.upd;
    // The same logical delete that cancellazioneLogica builds, written here from the entry's
    // QString table and key.
    k.c->SQLDelete() << QStringLiteral("UPDATE %1 SET DDELETE = CURRENT_TIMESTAMP WHERE %2 = :KVCURRID")
                            .arg(k.tabella, k.chiave);
    // Each entry's collection, field and caption are copied into the lambda, so each hook checks
    // its own table. E-mail is validated by ControllaEmail, and the other two only require their
    // field.
    k.c->KvBeforeExec = [this, c = k.c, campo = k.campo, caption = k.caption, IBENID](TKvQueryProp& p) {
      if (p.QueryKind == TKvQueryProp::Delete) return;
      const int ben = proprietario(*c, IBENID);
      if (ben < 0) return p.Refuse(testoSenzaBeneficiario());
      if (const auto r = c == xqcEmail ? ControllaEmail(*c) : ControllaObbligatorio(*c, campo, caption))
        return p.Refuse(r->testo);
      p.FieldValues->Add(IBENID, ben);
    };
  }

  // ---- legal data: one row per supplier ----
  prepara(xqcDatiLegali, kSelDatiLegali, QStringLiteral("ILEGID"), QStringLiteral("TLEG_DATILEGALI"));
  xqcDatiLegali->SQLInsert() << kInsDatiLegali;
  xqcDatiLegali->SQLUpdate() << kUpdDatiLegali;
  xqcDatiLegali->SQLDelete() << cancellazioneLogica("TLEG_DATILEGALI", "ILEGID");
  // A new legal-data row starts with ILEGANNOFATT set to the current year.
  xqcDatiLegali->OnNewRecord = [](TKvQueryCollection& c) {
    c.SetFieldValue(QStringLiteral("ILEGANNOFATT"), QDate::currentDate().year());
  };
  xqcDatiLegali->KvBeforeExec = [this, IBENID](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    const int ben = proprietario(*xqcDatiLegali, IBENID);
    if (ben < 0) return p.Refuse(testoSenzaBeneficiario());
    if (const auto r = ControllaDatiLegali(*xqcDatiLegali)) return p.Refuse(r->testo);
    // The one-row-per-supplier rule is checked only on insert; updating the existing row is
    // allowed.
    if (p.QueryKind == TKvQueryProp::Insert) {
      const KvResult<QVariant> gia = KvSql::Scalar(
          QStringLiteral("SELECT FIRST 1 ILEGID FROM TLEG_DATILEGALI WHERE IBENID = :IBENID AND DDELETE IS NULL"),
          {{IBENID, ben}});
      if (!gia) return rifiuta(p, gia.failure());
      if (!gia->isNull())
        return p.Refuse(QStringLiteral("Attenzione!\r\nI dati legali del beneficiario sono già presenti."));
    }
    p.FieldValues->Add(IBENID, ben);
    // Each of the three place ids is passed through nulloSeNonPositivo, so 0 or -1 is stored as
    // NULL.
    for (const char* campo : {"ILEGSRPCCCIA", "ILEGSRPCTRIBUN", "ILEGSRPCPREFETT"})
      p.FieldValues->Add(QString::fromLatin1(campo),
                         nulloSeNonPositivo(xqcDatiLegali->FieldValue(QString::fromLatin1(campo))));
  };

  // ---- substitutions: at most one substitute ----
  prepara(xqcSostituente, kSelSostituente, QStringLiteral("ISOSID"), QStringLiteral("TSOS_SOSTITUZIONI"));
  xqcSostituente->SQLInsert() << kInsSostituente;
  xqcSostituente->SQLUpdate() << kUpdSostituente;
  xqcSostituente->SQLDelete() << cancellazioneLogica("TSOS_SOSTITUZIONI", "ISOSID");
  // The shown supplier is always written as IBENID_P, and the substitute comes from the row.
  xqcSostituente->KvBeforeExec = [this, IBENID](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    const int ben = proprietario(*xqcSostituente, IBENID);
    if (ben < 0) return p.Refuse(testoSenzaBeneficiario());
    if (const auto r = ControllaSostituzione(*xqcSostituente, ben)) return p.Refuse(r->testo);
    // At most one live substitute per supplier, checked on insert; an update may change the
    // substitute of the existing row.
    if (p.QueryKind == TKvQueryProp::Insert) {
      const KvResult<QVariant> gia = KvSql::Scalar(
          QStringLiteral("SELECT FIRST 1 ISOSID FROM TSOS_SOSTITUZIONI WHERE IBENID_P = :IBENID AND DDELETE IS NULL"),
          {{IBENID, ben}});
      if (!gia) return rifiuta(p, gia.failure());
      if (!gia->isNull())
        return p.Refuse(QStringLiteral("Attenzione!\r\nIl beneficiario ha già un sostituente."));
    }
    p.FieldValues->Add(QStringLiteral("IBENID_P"), ben);
  };
  // A read-only list: no statements and no hooks, only the select, key and table.
  prepara(qcdSostituito, kSelSostituito, QStringLiteral("ISOSID"), QStringLiteral("TSOS_SOSTITUZIONI"));

  // ---- representatives, with the category row of whoever represents ----
  prepara(xqcRappresentanti, kSelRappresentanti, QStringLiteral("IRPSID"), QStringLiteral("TRPS_RAPPR"));
  xqcRappresentanti->SQLInsert() << kInsRappresentanti;
  xqcRappresentanti->SQLUpdate() << kUpdRappresentanti;
  xqcRappresentanti->SQLDelete() << cancellazioneLogica("TRPS_RAPPR", "IRPSID");
  // A new link starts now; the update list can change DSTART later.
  xqcRappresentanti->OnNewRecord = [](TKvQueryCollection& c) {
    c.SetFieldValue(QStringLiteral("DSTART"), QDateTime::currentDateTime());
  };
  // Shared between the two hooks so that the before-hook can hand the former representative to the
  // after-hook. It is reset to -1 on every post, so an insert carries no former representative.
  auto rappresentantePrima = std::make_shared<int>(-1);
  xqcRappresentanti->KvBeforeExec = [this, IBENID, rappresentantePrima](TKvQueryProp& p) {
    *rappresentantePrima = -1;
    // On delete, the former representative is the one in the row being removed, and nothing else
    // is checked.
    if (p.QueryKind == TKvQueryProp::Delete) {
      *rappresentantePrima = ChiaveRiga(*xqcRappresentanti, IBENID);
      return;
    }
    const int ben = proprietario(*xqcRappresentanti, IBENID);
    if (ben < 0) return p.Refuse(testoSenzaBeneficiario());
    if (const auto r = ControllaRappresentante(*xqcRappresentanti, ben)) return p.Refuse(r->testo);
    // The stored representative is read before the update writes the new one.
    if (p.QueryKind == TKvQueryProp::Update) {
      // A link moved to another representative: the former one may be
      // left representing nobody.
      const KvResult<QVariant> era =
          KvSql::Scalar(QStringLiteral("SELECT IBENID FROM TRPS_RAPPR WHERE IRPSID = :IRPSID"),
                        {{QStringLiteral("IRPSID"), ChiaveRiga(*xqcRappresentanti, QStringLiteral("IRPSID"))}});
      if (!era) return rifiuta(p, era.failure());
      *rappresentantePrima = era->isNull() ? -1 : era->toInt();
    }
    p.FieldValues->Add(QStringLiteral("IBENID_P"), ben);
  };
  xqcRappresentanti->KvAfterExec = [this, IBENID, rappresentantePrima](TKvQueryProp& p) {
    // After an insert or update, the representative in the row gets its category-4 row if it lacks
    // one.
    if (p.QueryKind != TKvQueryProp::Delete) {
      if (const KvStatus s = assicuraCategoriaRappresentante(ChiaveRiga(*xqcRappresentanti, IBENID)); !s)
        return rifiuta(p, s.failure());
    }
    // Example: an update moving a link from 10 to 12 stores 10 first, then ensures category 4 for
    // 12; since 10 differs from 12, 10 loses its row if it has no other live link. On delete, the
    // row's own representative is checked. On insert the stored value is -1, so
    // togliCategoriaSeLibero returns at once.
    if (*rappresentantePrima != ChiaveRiga(*xqcRappresentanti, IBENID) || p.QueryKind == TKvQueryProp::Delete) {
      if (const KvStatus s = togliCategoriaSeLibero(*rappresentantePrima); !s) return rifiuta(p, s.failure());
    }
  };

  // ---- account delegates and payees: rows of the account shown, deleted for good ----
  const QString ISPRBENID = QStringLiteral("ISPRBENID");
  // Delegates are deleted for good through kDelDelegati.
  prepara(xqcDelegatiConto, kSelDelegati, QStringLiteral("IDEGID"), QStringLiteral("TDEG_DELEGATI"));
  xqcDelegatiConto->SQLInsert() << kInsDelegati;
  xqcDelegatiConto->SQLUpdate() << kUpdDelegati;
  xqcDelegatiConto->SQLDelete() << kDelDelegati;
  xqcDelegatiConto->KvBeforeExec = [this, ISPRBENID](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto r = ControllaDelegato(*xqcDelegatiConto)) return p.Refuse(r->testo);
    // The account is added only on insert, matching kUpdDelegati, which does not write ISPRBENID;
    // an update needs no account check.
    if (p.QueryKind != TKvQueryProp::Insert) return;
    const int conto = proprietario(*xqcDelegatiConto, ISPRBENID);
    if (conto < 0) return p.Refuse(QStringLiteral("Attenzione!\r\nNessun conto selezionato."));
    p.FieldValues->Add(ISPRBENID, conto);
  };

  prepara(xqcQuietanzante, kSelQuietanzanti, QStringLiteral("IQUIID"), QStringLiteral("TQUI_QUIETANZANTE"));
  xqcQuietanzante->SQLInsert() << kInsQuietanzanti;
  xqcQuietanzante->SQLUpdate() << kUpdQuietanzanti;
  xqcQuietanzante->SQLDelete() << kDelQuietanzanti;
  // Payees are checked and get ICOMCAPID from QuietanzanteComCap (NULL when its id is not
  // positive) on both insert and update. The account is added and required only on insert.
  xqcQuietanzante->KvBeforeExec = [this, ISPRBENID](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto r = ControllaQuietanzante(*xqcQuietanzante)) return p.Refuse(r->testo);
    p.FieldValues->Add(QStringLiteral("ICOMCAPID"), nulloSeNonPositivo(QuietanzanteComCap.iComCapId));
    if (p.QueryKind != TKvQueryProp::Insert) return;
    const int conto = proprietario(*xqcQuietanzante, ISPRBENID);
    if (conto < 0) return p.Refuse(QStringLiteral("Attenzione!\r\nNessun conto selezionato."));
    p.FieldValues->Add(ISPRBENID, conto);
  };
  // ---- DURC list ----
  prepara(xqcDurc, kSelDurc, QStringLiteral("ICCDID"), QStringLiteral("TCCD_CIGCUPDURC"));
}
