/*
 * Feeds report prints with three queries: the codes of one kind assigned within a period, the
 * movements linked to the current code, and the active beneficiaries whose kind-3 records have all
 * expired before a check date or who carry the not-in-order flag. PreparaDati chooses the query by
 * report number and asks for dates through a dialog when Interattivo is set, otherwise taking
 * PeriodoDal/PeriodoAl or defaults. Every open or move of the codes query reopens the movements
 * query for the current code. Valore hands the chosen dates to the report as dd/MM/yyyy text.
 */
#include "FenMCcdRpt.h"

#include "FenFSceltaDate.h"
#include "FenUCodici.h"
#include "KvConnection.h"
#include "KvSql.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"

#include <QSqlQuery>

namespace {

// A null QVariant typed as QDate, so an empty parameter still binds as a date.
QVariant nullDate() {
  return QVariant(QMetaType(QMetaType::QDate));
}

QString testoData(const QDate& d) {
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Beneficiaries with dEnd and dDelete null qualify either by the flag being 1, or by having no
// kind-3 record expiring on or after dData while having at least one that expired before it. The
// two subselects give the latest expiry before dData and that record's code; equal expiries are
// settled by the highest iCcdId.
const QString kBenefNonRegola = QStringLiteral(
    "SELECT ben.iBenId, ben.sBenRagSoc, ben.sBenCodFiscale, ben.sBenPartitaIva, ben.lBenAdempFiscNoRegola, "
    "ben.dBenAdempFiscData, ben.sBenRagSoc AS per_ordinamento, "
    "(SELECT MAX(sc.dCcdDataScad) FROM TCcd_CigCupDurc sc WHERE sc.iTccdId = 3 AND sc.iBenId = ben.iBenId "
    "AND sc.dCcdDataScad < :dData) AS dCcdDataScad, "
    "(SELECT FIRST 1 cc.sCcdCodice FROM TCcd_CigCupDurc cc WHERE cc.iTccdId = 3 AND cc.iBenId = ben.iBenId "
    "AND cc.dCcdDataScad < :dData ORDER BY cc.dCcdDataScad DESC, cc.iCcdId DESC) AS sCcdCodice "
    "FROM TBen_Beneficiari ben "
    "WHERE ben.dEnd IS NULL AND ben.dDelete IS NULL AND ("
    "(NOT EXISTS (SELECT 1 FROM TCcd_CigCupDurc va WHERE va.iTccdId = 3 AND va.iBenId = ben.iBenId "
    "AND va.dCcdDataScad >= :dData) "
    "AND EXISTS (SELECT 1 FROM TCcd_CigCupDurc sc WHERE sc.iTccdId = 3 AND sc.iBenId = ben.iBenId "
    "AND sc.dCcdDataScad < :dData)) "
    "OR ben.lBenAdempFiscNoRegola = 1) "
    "ORDER BY ben.sBenRagSoc");

}  // namespace

TdmFenCcdRpt::TdmFenCcdRpt(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dmFenCcdRpt"));
  cdsCcd = new TKvQueryCollection(this);
  cdsCcd->setObjectName(QStringLiteral("cdsCcd"));
  quMovColl = new TKvQueryCollection(this);
  quMovColl->setObjectName(QStringLiteral("quMovColl"));
  cdsBenefNonRegola = new TKvQueryCollection(this);
  cdsBenefNonRegola->setObjectName(QStringLiteral("cdsBenefNonRegola"));
  // All three queries run on the application connection with hand-written SQL.
  for (TKvQueryCollection* c : {cdsCcd, quMovColl, cdsBenefNonRegola}) {
    c->SetConnectionName(TdmKvConnection::ConnectionName());
    c->SetAutoBuildSQL(false);
  }
  impostaCodici();
  quMovColl->SetCommandText(SqlMovimentiCollegati());
  // 0 stands for the id until a code becomes current.
  quMovColl->SetParam(QStringLiteral("iCcdId"), 0);
  cdsBenefNonRegola->SetCommandText(kBenefNonRegola);
  cdsBenefNonRegola->SetParam(QStringLiteral("dData"), nullDate());
  // The movements follow the current code both on moves and when the codes query opens.
  connect(cdsCcd, &TKvQueryCollection::currentChanged, this, [this] { seguiCodice(); });
  connect(cdsCcd, &TKvQueryCollection::opened, this, [this] { seguiCodice(); });
}

TdmFenCcdRpt::~TdmFenCcdRpt() = default;

QList<TdmFenCcdRpt::DataSetReport> TdmFenCcdRpt::DataSetsReport() const {
  return {{QStringLiteral("frdCcd"), cdsCcd},
          {QStringLiteral("frdMovColl"), quMovColl},
          {QStringLiteral("frdBenefNonRegola"), cdsBenefNonRegola}};
}

void TdmFenCcdRpt::SetNumeroReport(int idModello) {
  m_numeroReport = idModello;
}

int TdmFenCcdRpt::ModelloReport(int idReport) {
  // Ids below 1,000,000 are templates in their own right. Larger ones are custom reports, mapped
  // through TYRpc_RptCustom to their template; a missing row or a null value gives -1.
  if (idReport < 1000000) return idReport;
  const QVariant modello =
      KvSql::Scalar(QStringLiteral("SELECT iYRptId FROM TYRpc_RptCustom WHERE iYRpcId = :iYRpcId"),
                    {{QStringLiteral("iYRpcId"), idReport}})
          .value_or(QVariant());
  return modello.isNull() ? -1 : modello.toInt();
}

void TdmFenCcdRpt::impostaCodici() {
  // The totals are counted through the column of the kind printed; the paid
  // total as the code dialog shows it.
  cdsCcd->SetCommandText(
      QStringLiteral("SELECT ccd.iCcdId, ccd.iTccdId, ccd.sCcdCodice, ccd.sCcdLDesc, ccd.dCcdDataAssegn, "
                     "ccd.dCcdDataScad, ccd.iBenId, ben.sBenRagSoc, ccd.fCcdImporto, %1 "
                     "FROM TCcd_CigCupDurc ccd LEFT JOIN TBen_Beneficiari ben ON ben.iBenId = ccd.iBenId "
                     "WHERE ccd.iTccdId = :iTccdId AND (ccd.dCcdDataAssegn IS NULL OR "
                     "ccd.dCcdDataAssegn BETWEEN :dStart AND :dEnd) "
                     "ORDER BY ccd.dCcdDataAssegn, ccd.sCcdCodice")
          .arg(SqlTotaliCodice(m_tipo, TotaliCodice::Stampa)));
  cdsCcd->SetParam(QStringLiteral("iTccdId"), m_tipo);
  // With both bounds null, BETWEEN yields unknown, so only codes without an assignment date are
  // kept.
  cdsCcd->SetParam(QStringLiteral("dStart"), m_dStart.isValid() ? QVariant(m_dStart) : nullDate());
  cdsCcd->SetParam(QStringLiteral("dEnd"), m_dEnd.isValid() ? QVariant(m_dEnd) : nullDate());
}

void TdmFenCcdRpt::seguiCodice() {
  // With the query closed or no current row, 0 is bound.
  const QVariant id =
      cdsCcd->Active() && cdsCcd->RecNo() >= 0 ? cdsCcd->FieldValue(QStringLiteral("ICCDID")) : QVariant();
  quMovColl->Close();
  quMovColl->SetParam(QStringLiteral("iCcdId"), id.isNull() ? 0 : id.toInt());
  // Called from signals, so a failed open is reported here, not returned.
  KvReport(quMovColl->Open());
}

KvStatus TdmFenCcdRpt::ApriCodici(QWidget* parent) {
  if (!Interattivo) {
    // Without a person to ask, the period is PeriodoDal/PeriodoAl, each defaulting to the current
    // calendar year's first or last day.
    const int anno = QDate::currentDate().year();
    return ApriCodiciPeriodo(PeriodoDal.isValid() ? PeriodoDal : QDate(anno, 1, 1),
                             PeriodoAl.isValid() ? PeriodoAl : QDate(anno, 12, 31));
  }
  TfmFenSceltaDate dialogo(parent);
  if (dialogo.exec() == QDialog::Accepted) return ApriCodiciPeriodo(dialogo.Dal(), dialogo.Al());
  // A cancelled dialog still reopens, with kind 0, no period and empty date texts.
  return ApriCodiciPeriodo(QDate(), QDate());
}

KvStatus TdmFenCcdRpt::ApriCodiciPeriodo(const QDate& dal, const QDate& al) {
  if (dal.isValid() && al.isValid()) {
    m_dStart = dal;
    m_dEnd = al;
    m_testoInizio = testoData(m_dStart);
    m_testoFine = testoData(m_dEnd);
    const int numero = NumeroReport();
    // 5108 gives CcdCig, 5109 CcdCup, 5110 CcdDurc; any other report gives kind 0.
    m_tipo = numero == 5108 ? CcdCig : numero == 5109 ? CcdCup : numero == 5110 ? CcdDurc : 0;
  } else {
    m_dStart = QDate();
    m_dEnd = QDate();
    m_tipo = 0;
    m_testoInizio.clear();
    m_testoFine.clear();
  }
  cdsCcd->Close();
  impostaCodici();
  return cdsCcd->Open();
}

KvStatus TdmFenCcdRpt::ApriBenefNonRegola(QWidget* parent) {
  if (!Interattivo) return ApriBenefNonRegolaAl(PeriodoAl.isValid() ? PeriodoAl : QDate::currentDate());
  TfmFenSceltaDate dialogo(parent);
  dialogo.setWindowTitle(QStringLiteral("Data del Controllo"));
  dialogo.SetSoloAl(true);
  dialogo.SetControlloIntervallo(false);
  dialogo.SetIntervallo(QDate(), QDate::currentDate());
  // The progress window is hidden while the dialog waits, then shown again.
  if (MostraAvanzamento) MostraAvanzamento(false);
  const bool scelta = dialogo.exec() == QDialog::Accepted;
  if (MostraAvanzamento) MostraAvanzamento(true);
  return ApriBenefNonRegolaAl(scelta ? dialogo.Al() : QDate());
}

KvStatus TdmFenCcdRpt::ApriBenefNonRegolaAl(const QDate& giorno) {
  cdsBenefNonRegola->Close();
  // Without a day, the query stays closed and a failure with an empty message is returned.
  if (!giorno.isValid()) {
    m_dData = QDate();
    cdsBenefNonRegola->SetParam(QStringLiteral("dData"), nullDate());
    return KvFail(QString());
  }
  m_dData = giorno;
  // Only DFINE takes the check date; DINIZIO keeps whatever text it held.
  m_testoFine = testoData(m_dData);
  cdsBenefNonRegola->SetParam(QStringLiteral("dData"), m_dData);
  return cdsBenefNonRegola->Open();
}

KvStatus TdmFenCcdRpt::PreparaDati(QWidget* parent) {
  switch (NumeroReport()) {
    case 5108:
    case 5109:
    case 5110:
      return ApriCodici(parent);
    case 5134:
      return ApriBenefNonRegola(parent);
    default:
      // Other reports succeed without opening anything.
      return {};
  }
}

// Each query is opened and closed in turn; the first failure stops the loop and is returned.
KvStatus TdmFenCcdRpt::ApriChiudiTutti() {
  for (TKvQueryCollection* c : {cdsCcd, quMovColl, cdsBenefNonRegola}) {
    const KvStatus opened = c->Open();
    c->Close();
    if (!opened) return opened;
  }
  return {};
}

void TdmFenCcdRpt::ChiudiTutti() {
  for (TKvQueryCollection* c : {cdsCcd, quMovColl, cdsBenefNonRegola}) c->Close();
}

bool TdmFenCcdRpt::Valore(const QString& variabile, QVariant& valore) const {
  // Names are trimmed and upper-cased, so " dInizio" matches; unknown names return false and leave
  // valore untouched.
  const QString nome = variabile.trimmed().toUpper();
  if (nome == QLatin1String("DINIZIO")) {
    valore = m_testoInizio;
    return true;
  }
  if (nome == QLatin1String("DFINE")) {
    valore = m_testoFine;
    return true;
  }
  return false;
}
