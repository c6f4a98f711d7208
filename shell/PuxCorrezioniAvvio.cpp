/*
 * Applies data fix-ups when the program starts, all on the global connection. PuxCorrezioniAvvio
 * runs the steps in a fixed order and stops at the first failure. A step is either one update, or
 * several statements inside one transaction so they apply together. Some steps touch only rows
 * still needing the fix, so repeating them does nothing. When the caller passes a list, the run
 * then collects warnings about procedure numbers that are not made only of digits. Clessidra shows
 * the wait cursor during the longer steps.
 */
#include "PuxCorrezioniAvvio.h"

#include "KvConnection.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "PuxContesto.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Hourglass while a long fix-up runs (only with a user interface).
class Clessidra {
 public:
  // The cursor changes only in a QGuiApplication; the destructor restores it only when it was set,
  // so the override stays balanced.
  Clessidra() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (m_on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~Clessidra() {
    if (m_on) QGuiApplication::restoreOverrideCursor();
  }

 private:
  bool m_on;
};

// Runs the statements in order on the global connection; the first failure stops the rest.
KvStatus exec(std::initializer_list<QString> statements) {
  // Statements already done are not undone here; only inTransaction makes a group all or nothing.
  for (const QString& sql : statements)
    if (KvStatus done = KvSql::Exec(sql); !done) return done;
  return {};
}

// Runs statements in one transaction on the global connection: all or nothing.
KvStatus inTransaction(const std::function<KvStatus()>& body) {
  return KvInTransaction(qqoKvGlobConn(), body);
}

// A number typed by hand that is not made of digits counts as none: it
// cannot be converted, and it must not stop the start.
const char* kNumeroMancante =
    "UPDATE TPre_Preventivi pre SET sPreCod = lpad((SELECT MAX(CASE WHEN TRIM(pre_s.sPreCod) SIMILAR TO "
    "'[0-9]+' THEN CAST(TRIM(pre_s.sPreCod) AS INTEGER) ELSE 0 END) + 1 FROM tpre_preventivi pre_s WHERE "
    "pre_s.idwgid = pre.idwgid AND pre_s.IPREESERCIZIOFIN = pre.IPREESERCIZIOFIN), 5, '0') WHERE ltrim(sPreCod) = ''";

}  // namespace

namespace PuxCorrezioni {

KvStatus FornitoreDurc() {
  // Fills the supplier of the rows with iTccdId = 3 and no iBenId, taking the first supplier
  // linked to the row through iCcdId_durc in movements, warehouse movements, offers, warehouse
  // orders, type 0 vouchers or inventory documents. A row with no such link stays null.
  return exec({QStringLiteral(
      "UPDATE TCcd_CigCupDurc ccd SET ccd.iBenId = (SELECT FIRST 1 DISTINCT iBenId FROM TBen_Beneficiari "
      "ben WHERE iBenId IN (SELECT mov.ibenid FROM TMov_Movimenti mov WHERE (mov.iCcdId_durc = "
      "ccd.iCcdId)) OR iBenId IN (SELECT mgm.iBenId FROM TMgm_MovMagazzino mgm WHERE (mgm.iCcdId_durc = "
      "ccd.iCcdId)) OR iBenId IN (SELECT pb.iBenId FROM TOff_Offerte off INNER JOIN TPreBen pb ON "
      "off.iPreBenId = pb.iPreBenId WHERE (off.iCcdId_durc = ccd.iCcdId)) OR iBenId IN (SELECT omg.iBenId "
      "FROM TOmg_OrdiniMagaz omg WHERE (omg.iCcdId_durc = ccd.iCcdId)) OR iBenId IN (SELECT buo.iBenId "
      "FROM TBuo_Buoni buo WHERE buo.iBuoTipo = 0 AND (buo.iCcdId_durc = ccd.iCcdId)) OR iBenId IN "
      "(SELECT idc.iBenId FROM TIdc_InvDoc idc WHERE (idc.iCcdId_durc = ccd.iCcdId))) WHERE "
      "(ccd.iTccdId = 3) AND (iBenId IS NULL)")});
}

KvStatus NumeriPreventivi() {
  // One procedure at a time: a single update would give every blank
  // procedure of the same institute and year the same number.
  QList<QVariant> ids;
  const KvStatus read =
      KvSql::Rows(QStringLiteral("SELECT IPREID FROM TPRE_PREVENTIVI WHERE ltrim(sPreCod) = '' ORDER BY IPREID"), {},
                  [&](const QSqlQuery& q) { ids << q.value(0); });
  // With no blank number it returns success without opening a transaction.
  if (!read || ids.isEmpty()) return read;
  return inTransaction([&]() -> KvStatus {
    // The query gives the procedure the highest all-digit number of its institute and year plus
    // one, padded to five characters with zeros; numbers with other characters count as 0.
    // Example: "00007", "12" and "A1" give "00013".
    const QString sql = QString::fromLatin1(kNumeroMancante) + QStringLiteral(" AND pre.IPREID = :IPREID");
    // Walking in IPREID order, each update sees the numbers given before it in the same
    // transaction: two blank procedures of a year whose highest number is 12 get "00013" and
    // "00014".
    for (const QVariant& id : ids)
      if (KvStatus done = KvSql::Exec(sql, {{QStringLiteral("IPREID"), id}}); !done) return done;
    return {};
  });
}

KvResult<QStringList> NumeriNonUtilizzabili() {
  QStringList righe;
  // Blank numbers are left out, since NumeriPreventivi fills those.
  const KvStatus read = KvSql::Rows(
      QStringLiteral("SELECT sPreCod, iPreEsercizioFin, sPreDescS FROM TPRE_PREVENTIVI WHERE ltrim(sPreCod) <> '' "
                     "AND NOT (TRIM(sPreCod) SIMILAR TO '[0-9]+') ORDER BY iPreEsercizioFin, sPreCod, iPreId"),
      {}, [&](const QSqlQuery& q) {
        righe << QStringLiteral("Il Preventivo Numero \"%1\" dell'esercizio %2 (%3) ha un numero non utilizzabile: "
                                "il numero deve essere composto da sole cifre.")
                     .arg(q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString().trimmed());
      });
  if (!read) return read.failure();
  return righe;
}

KvStatus MigrazioneAvcp() {
  bool marker = false;
  bool marked = false;
  const KvStatus read = KvSql::Rows(QStringLiteral("SELECT * FROM TYXar_XmlArchivio WHERE iYXarId = 30001"), {},
                                    [&](const QSqlQuery& q) {
                                      marker = true;
                                      // The step counts as done once BYXARXMLFILE is not null.
                                      marked = !q.value(q.record().indexOf(QStringLiteral("BYXARXMLFILE"))).isNull();
                                    });
  if (!read) return read;
  // Without the row the copy never runs; once it is marked, later starts skip it.
  if (!marker || marked) return {};  // no marker row: never runs; marked: done before
  Clessidra clessidra;
  // The copy and its mark go together, so that a failure half-way can
  // neither leave a partial copy nor run the copy twice.
  return inTransaction([&] {
    // The order matters: the first insert tags each copied procedure with "INSERT AUTO: " and its
    // id, the second finds that row by the tag to attach the offers' award data, and the mark
    // comes last.
    return exec({QStringLiteral(
                     "INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, ISCRID, IDWGID, IAVCESERCIZIOFIN, DAVCDATA, SAVCLDESC, "
                     "DAVCDATAPUBBAVCP, SAVCIMPORTDA) SELECT (SELECT l_icntid FROM PYSetGetId('TAVC_AVCP', 1)), "
                     "iCcdId_cig, iScrId, iDwgId, iPreEsercizioFin, dPreData, sPreDescS, dPreDataPubbAvcp, 'INSERT "
                     "AUTO: ' || CAST(iPreId AS VARCHAR(7)) FROM TPre_Preventivi"),
                 QStringLiteral(
                     "INSERT INTO TAAG_AVCPAGGIUDIC (IAAGID, IAVCID, IBENID, LAAGAGGIUDIC, FAAGIMPAGGIUDIC, "
                     "FAAGIMPLIQUIDATO, DAAGDATAINIZIOLAV, DAAGDATAFINELAV) SELECT (SELECT l_icntid FROM "
                     "PYSetGetId('TAAG_AVCPAGGIUDIC', 1)), (SELECT iAvcId FROM TAvc_Avcp WHERE SAVCIMPORTDA = 'INSERT "
                     "AUTO: ' || CAST(pb.iPreId AS VARCHAR(7))), iBenId, iOffMarcato, fOffImpAggiudic, "
                     "fOffImpLiquidato, dOffDataInizioLav, dOffDataFineLav FROM TOff_Offerte off INNER JOIN TPreBen pb "
                     "ON off.iPreBenId = pb.iPreBenId"),
                 QStringLiteral("UPDATE TYXar_XmlArchivio SET bYXarXmlFile = '1' WHERE iYXarId = 30001")});
  });
}

KvStatus IstitutoAvcp() {
  Clessidra clessidra;
  // Only rows with neither institute nor year change: they get the institute of the latest row
  // that has one (highest iAvcId) and the year of their own date.
  return exec({QStringLiteral(
      "UPDATE TAvc_Avcp SET iDwgId = (SELECT FIRST 1 iDwgId FROM TAvc_Avcp WHERE iDwgId IS NOT NULL ORDER "
      "BY iAvcId DESC), iAvcEsercizioFin = EXTRACT(YEAR FROM dAvcData) WHERE iDwgId IS NULL AND "
      "iAvcEsercizioFin IS NULL")});
}

KvStatus Provincia() {
  const KvResult<QVariant> provincia = KvSql::Scalar(
      QStringLiteral("SELECT cc.iProId FROM TSedInf_SedeInfo sedinf INNER JOIN TDwgSed ds ON sedinf.iSedId = "
                     "ds.iSedId INNER JOIN VComCap cc ON sedinf.iComCapId = cc.iComCapId WHERE ds.iDwgId IS NULL"));
  if (!provincia) return provincia.failure();
  // A null value leaves Contesto.Provincia as it was.
  if (!provincia->isNull()) Contesto.Provincia = provincia->toInt();
  return {};
}

KvStatus SceltaContraente2019() {
  Clessidra clessidra;
  return inTransaction([&] {
    // A code from 1 to 18 becomes 19 to 36, outside the WHERE range, so a later start does not
    // shift it again.
    return exec(
        {QStringLiteral("UPDATE TAvc_Avcp SET iScrId = iScrId + 18 WHERE iScrId < 19 AND iAvcEsercizioFin >= 2019"),
         QStringLiteral(
             "UPDATE TPre_Preventivi SET iScrId = iScrId + 18 WHERE iScrId < 19 AND iPreEsercizioFin >= 2019")});
  });
}

}  // namespace PuxCorrezioni

KvStatus PuxCorrezioniAvvio(QStringList* avvisi) {
  using namespace PuxCorrezioni;
  // If a step fails, its error is returned and the remaining steps are skipped.
  for (auto step : {FornitoreDurc, NumeriPreventivi, MigrazioneAvcp, IstitutoAvcp, Provincia, SceltaContraente2019})
    if (KvStatus done = step(); !done) return done;
  // Warnings are gathered only when the caller passes a list; a failed read is still returned as
  // an error.
  if (avvisi) {
    const KvResult<QStringList> numeri = NumeriNonUtilizzabili();
    if (!numeri) return numeri.failure();
    if (!numeri->isEmpty())
      *avvisi << QStringLiteral("Attenzione!") << *numeri
              << QStringLiteral("Correggere il numero nella finestra Preventivi: finché resta, non si possono numerare "
                                "i nuovi preventivi di quell'esercizio.");
  }
  return {};
}
