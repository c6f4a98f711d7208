/*
 * Supplies the data of the quote-request prints. TDatiStampa reads one statement into memory rows,
 * optionally keeping only rows whose field matches a list of values. TDatiRiga gives a one-row
 * record computed when read. TdmPuxStampe owns the procedures, details and school data sets; their
 * parameters come from the current row of a master chosen per template. It also caches offer
 * cells, marks and supplier codes per procedure. PrimaDellaStampa prepares everything,
 * SelezionaDatiStampa asks its questions, Collega hands the sets to the report and DopoLaStampa
 * closes them.
 */
#include "PuxMStampe.h"

#include "FenMCcdRpt.h"
#include "FenUDatabase.h"
#include "KvColumn.h"
#include "KvConnection.h"
#include "KvQueryCollection.h"
#include "KvReport.h"
#include "KvReportStore.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "TfmKvWait.h"
#include "TfmPuxSelectStampe.h"
#include "mbaUStampeContestuali.h"

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <utility>

// ---------------------------------------------------------------- TDatiStampa

TDatiStampa::TDatiStampa(QString nome, QString sql, Parametri parametri)
    : m_nome(std::move(nome)), m_sql(std::move(sql)), m_parametri(std::move(parametri)) {}

// Closing here makes the next Open read again instead of serving rows kept under the old filter.
void TDatiStampa::SetFiltro(const QString& campo, QList<QVariant> valori) {
  Chiudi();
  m_campoFiltro = campo;
  m_valoriFiltro = std::move(valori);
}

void TDatiStampa::ClearFiltro() {
  Chiudi();
  m_campoFiltro.clear();
  m_valoriFiltro.clear();
}

KvStatus TDatiStampa::Open() {
  // Without a parameter function the statement runs with no parameters. A failing parameter
  // function is returned before anything is closed, so rows already read stay.
  auto parametri = m_parametri ? m_parametri() : KvResult<KvSql::Params>(KvSql::Params{});
  if (!parametri) return parametri.failure();
  // Opened again for the same row of its master (the suppliers of the
  // procedure under each of its articles): the rows already read serve.
  if (m_aperto && m_sqlLetta == m_sql && m_parametriLetti == *parametri) {
    m_corrente = m_righe.isEmpty() ? -1 : 0;
    return {};
  }
  Chiudi();
  // An empty connection name means the program's global connection.
  const QSqlDatabase db = m_connessione.isEmpty() ? qqoKvGlobConn() : QSqlDatabase::database(m_connessione);
  // -2 means no row has come yet, so field names are unknown; -1 means no filtering; any other
  // value is the column of the filter field. For example, filter field "ipreid" over columns
  // IPREID, SPRECOD gives 0.
  int filtro = -2;
  QList<QVariantList> righe;
  QStringList campi;
  KvStatus letto = KvSql::Rows(
      m_sql, *parametri,
      [&](const QSqlQuery& q) {
        const QSqlRecord rec = q.record();
        if (campi.isEmpty()) {
          for (int i = 0; i < rec.count(); ++i) campi << rec.fieldName(i).toUpper();
          // Names are upper-cased and the filter column is looked up once, on the first row. A
          // filter field absent from the columns gives -1, so every row is kept until the check
          // after reading refuses the whole result.
          filtro = m_campoFiltro.isEmpty() ? -1 : int(campi.indexOf(m_campoFiltro.toUpper()));
        }
        QVariantList riga;
        riga.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
          QVariant v = q.value(i);
          // Long texts come as bytes from the driver.
          if (v.typeId() == QMetaType::QByteArray) v = QString::fromUtf8(v.toByteArray());
          riga << v;
        }
        if (filtro >= 0) {
          const QVariant chiave = riga.at(filtro);
          bool tenuta = false;
          // Keys and filter values are compared as text, so an int 12 in the filter matches a
          // column holding 12 in any numeric type. A null key is never kept. With filter {12, 15},
          // a row with 15 is kept and one with 13 is dropped.
          for (const QVariant& valore : m_valoriFiltro)
            if (!chiave.isNull() && chiave.toString() == valore.toString()) tenuta = true;
          if (!tenuta) return;
        }
        righe << std::move(riga);
      },
      db);
  if (!letto) return letto.failure();
  if (filtro == -2) {
    // No row came: the names of the fields are known once the statement ran
    // (a template reading an empty data set prints empty fields).
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A failing prepare or exec leaves the field list empty, so the data opens with no fields and
    // no rows.
    if (q.prepare(m_sql)) {
      for (const auto& [nome, valore] : *parametri)
        q.bindValue(nome.startsWith(QLatin1Char(':')) ? nome : QLatin1Char(':') + nome, valore);
      if (q.exec()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) campi << rec.fieldName(i).toUpper();
      }
    }
  }
  // The check needs field names; with no rows and no field list, an unknown filter field goes
  // unnoticed.
  if (!m_campoFiltro.isEmpty() && !campi.isEmpty() && !campi.contains(m_campoFiltro.toUpper()))
    return KvFail(QStringLiteral("Il campo %1 non esiste nei dati %2.").arg(m_campoFiltro, m_nome));
  m_campi = std::move(campi);
  m_righe = std::move(righe);
  m_corrente = m_righe.isEmpty() ? -1 : 0;
  m_aperto = true;
  m_sqlLetta = m_sql;
  // Statement and parameters are remembered so that a later Open with equal ones reuses these
  // rows.
  m_parametriLetti = *parametri;
  return {};
}

void TDatiStampa::Chiudi() {
  m_righe.clear();
  m_corrente = -1;
  m_aperto = false;
}

// The name is upper-cased to match the stored names; an absent one gives -1, which Value turns
// into an empty variant.
int TDatiStampa::FieldIndex(const QString& name) const { return int(m_campi.indexOf(name.toUpper())); }

QVariant TDatiStampa::Value(int row, int field) const {
  // A row or field out of range gives an empty variant rather than a failure.
  if (row < 0 || row >= m_righe.size()) return {};
  const QVariantList& riga = m_righe.at(row);
  return field >= 0 && field < riga.size() ? riga.at(field) : QVariant();
}

KvStatus TDatiStampa::Enter(int row) {
  // A row outside the rows read leaves the current row unchanged and still reports success.
  if (row >= 0 && row < m_righe.size()) m_corrente = row;
  return {};
}

int TDatiStampa::CurrentRow() const { return m_corrente; }

// With no rows the current row is -1, so every field reads as empty.
QVariant TDatiStampa::Corrente(const QString& campo) const { return Value(m_corrente, FieldIndex(campo)); }

// ---------------------------------------------------------------- TDatiRiga

int TDatiRiga::FieldIndex(const QString& name) const {
  // Unlike TDatiStampa, names are compared here case-insensitively as given, without upper-casing
  // the stored list.
  for (int i = 0; i < m_campi.size(); ++i)
    if (m_campi.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TDatiRiga::Value(int row, int field) const {
  // Only row 0 exists; Riga() is called for each value read, so the values follow whatever it
  // reads at that moment.
  if (row != 0) return {};
  const QVariantList riga = Riga();
  return field >= 0 && field < riga.size() ? riga.at(field) : QVariant();
}

// ---------------------------------------------------------------- TdmPuxStampe

namespace {

// The procedures of the working institute and year, the highest code first.
const QString kPreventivi = QStringLiteral(
    "SELECT PRE.IPREID, PRE.SPRECOD, PRE.SPREDESCS, PRE.SPRENOTE, PRE.SPRENUMPROT, PRE.DPREDATA, "
    "PRE.DPREDATASCADENZA, PRE.ILOCKED, PRE.ICRCID, CIG.SCCDCODICE AS CIG, PRE.SPRENOTECOMP, "
    "CUP.SCCDCODICE AS CUP, PRE.LOFFTIPOCOMP "
    "FROM TPRE_PREVENTIVI PRE "
    "LEFT JOIN TCCD_CIGCUPDURC CIG ON CIG.ICCDID = PRE.ICCDID_CIG "
    "LEFT JOIN TCCD_CIGCUPDURC CUP ON CUP.ICCDID = PRE.ICCDID_CUP "
    "WHERE PRE.IDWGID = :IDWGID AND PRE.IPREESERCIZIOFIN = :IPREESERCIZIOFIN "
    "ORDER BY PRE.SPRECOD DESC");

// An article requested keeps its row when the working year has no stock
// row for it: only its unit of measure is then missing.
const QString kArticoli = QStringLiteral(
    "SELECT TPREART.IPREARTID, TPREART.FPREARTQUANTITA, TPREART.FPREARTQTAFINALE, TART_ARTICOLI.IARTID, "
    "TART_ARTICOLI.SARTCOD, TART_ARTICOLI.SARTCODCOSTRUT, TART_ARTICOLI.SARTCODISO, TART_ARTICOLI.SARTDESCS, "
    "TART_ARTICOLI.SARTDESCL, TPREART.IPREID, TPREART.ILOCKED, TUNM_UNITAMISURA.SUNMDESCS, TPREART.SPREARTNOTE "
    "FROM TPREART "
    "INNER JOIN TART_ARTICOLI ON TART_ARTICOLI.IARTID = TPREART.IARTID "
    "LEFT JOIN TGIA_GIACENZE ON TGIA_GIACENZE.IARTID = TPREART.IARTID AND TGIA_GIACENZE.IDWGID = :IDWGID "
    "AND TGIA_GIACENZE.IGIAESERCIZIOFIN = :IESFIN "
    "LEFT JOIN TUNM_UNITAMISURA ON TUNM_UNITAMISURA.IUNMID = TGIA_GIACENZE.IUNMID "
    "WHERE TPREART.IPREID = :IPREID ");

// A negative :IBENID keeps every invited supplier, and an id keeps only that one. The left join
// keeps suppliers without an offer, with a null BOFFNOTE.
const QString kFornitori = QStringLiteral(
    "SELECT TPREBEN.IPREBENID, TPREBEN.IPREID, TPREBEN.IBENID, BEN.SBENRAGSOC, BEN.SBENPARTITAIVA, "
    "BEN.SBENCODFISCALE, OFFE.BOFFNOTE "
    "FROM TPREBEN "
    "INNER JOIN TBEN_BENEFICIARI BEN ON BEN.IBENID = TPREBEN.IBENID "
    "LEFT JOIN TOFF_OFFERTE OFFE ON OFFE.IPREBENID = TPREBEN.IPREBENID "
    "WHERE TPREBEN.IPREID = :IPREID AND (:IBENID < 0 OR TPREBEN.IBENID = :IBENID) "
    "ORDER BY TPREBEN.IPREBENID");

const QString kCondizioni = QStringLiteral(
    "SELECT TPRECDF.IPRECDFID, TPRECDF.ICDFID, CDF.SCDFDESCL "
    "FROM TPRECDF INNER JOIN TCDF_CONDFORNITURA CDF ON CDF.ICDFID = TPRECDF.ICDFID "
    "WHERE TPRECDF.IPREID = :IPREID ORDER BY TPRECDF.IPRECDFID");

// Only the supplier's reference seat that is not deleted. The inner joins leave it out when its
// municipality, postcode or province row is deleted.
const QString kIndirizzo = QStringLiteral(
    "SELECT SEB.SSEBINDIRIZZO, CAP.SCAPVALUE, COM.SCOMDESC, PRO.SPROSIGLA "
    "FROM TSEB_SEDIBEN SEB "
    "INNER JOIN TCOMCAP CC ON CC.ICOMCAPID = SEB.ICOMCAPID AND CC.DDELETE IS NULL "
    "INNER JOIN TCAP CAP ON CAP.ICAPID = CC.ICAPID AND CAP.DDELETE IS NULL "
    "INNER JOIN TSRPC SR ON SR.ISRPCID = CC.ISRPCID "
    "INNER JOIN TCOM_COMUNI COM ON COM.ICOMID = SR.ICOMID AND COM.DDELETE IS NULL "
    "INNER JOIN TPRO_PROVINCE PRO ON PRO.IPROID = SR.IPROID AND PRO.DDELETE IS NULL "
    "WHERE SEB.IBENID = :IBENID AND SEB.LSEBRIFERIMENTO = 1 AND SEB.DDELETE IS NULL");

const QString kTelefoni = QStringLiteral(
    "SELECT STEBDESC, STEBTELEFONO FROM TTEB_TELEFONO WHERE IBENID = :IBENID AND DDELETE IS NULL ORDER BY ITEBID");

const QString kEMail = QStringLiteral(
    "SELECT SEMBEMAIL FROM TEMB_EMAIL WHERE IBENID = :IBENID AND DDELETE IS NULL ORDER BY IEMBID");

// The details of the procedure's criterion, given by the master's ICRCID.
const QString kCriteri = QStringLiteral(
    "SELECT IDECID, SDECDESCS, SDECDESCL, FDECPESO FROM TDEC_DETTCRITERI WHERE ICRCID = :ICRCID ORDER BY IDECID");

// The school itself: name, address and municipality of its main seat.
const QString kComuneIstituto = QStringLiteral(
    "SELECT CC.SCOMDESC, SED.SSEDNOMLDESC, SED.SSEDINFINDIRIZZO, SED.SSEDINFCIVICO, CC.SCAPVALUE, CC.SPROSIGLA, "
    "SED.SSEDINFTELEFONO, SED.SSEDINFEMAIL, SED.SSEDINFPEC, SED.SSEDMECCOD, SED.SSEDNOMCODICEFISC "
    "FROM VSED_SEDI SED INNER JOIN VCOMCAP CC ON CC.ICOMCAPID = SED.ICOMCAPID AND CC.DDELETE IS NULL "
    "WHERE SED.IDWGID = :IDWGID AND SED.LDWGSEDMAIN = 1 AND SED.DDELETE IS NULL");

// The offer cells of every supplier and article of a procedure, read at once
// (the cell statement of the comparison chart for the whole procedure).
const QString kCelle = QStringLiteral(
    "SELECT TPREBEN.IPREBENID, TOFFART.IOFFARTID, TOFFART.IOFFARTTIPOART, TOFFART.FOFFARTIMPORTO, TPREART.IPREARTID, "
    "TART_ARTICOLI.IARTID, TART_ARTICOLI.SARTCOD, TART_ARTICOLI.SARTCODCOSTRUT, TART_ARTICOLI.SARTCODISO, "
    "TART_ARTICOLI.SARTDESCS, TOFFART.IOFFARTMARCATO, TPRE_PREVENTIVI.LOFFTIPOCOMP, TOFF_OFFERTE.IOFFMARCATO, "
    "TOFF_OFFERTE.IOFFID, TOFF_OFFERTE.FOFFIMPORTO FROM TPREBEN "
    "INNER JOIN TPRE_PREVENTIVI ON (TPREBEN.IPREID = TPRE_PREVENTIVI.IPREID) "
    "INNER JOIN TPREART ON (TPRE_PREVENTIVI.IPREID = TPREART.IPREID) "
    "INNER JOIN TART_ARTICOLI ON (TPREART.IARTID = TART_ARTICOLI.IARTID) "
    "LEFT JOIN TOFF_OFFERTE ON (TPREBEN.IPREBENID = TOFF_OFFERTE.IPREBENID) "
    "LEFT JOIN TOFFART ON (TPREART.IPREARTID = TOFFART.IPREARTID AND TOFF_OFFERTE.IOFFID = TOFFART.IOFFID) "
    "WHERE TPRE_PREVENTIVI.IPREID = :IPREID");

// The names of kCelle's columns, in the same order. leggiCelle stores cells by position and
// cdsPunteggioArt finds a column by its index here, so the two must change together.
const QStringList kCampiCella = {
    QStringLiteral("IPREBENID"),     QStringLiteral("IOFFARTID"),   QStringLiteral("IOFFARTTIPOART"),
    QStringLiteral("FOFFARTIMPORTO"), QStringLiteral("IPREARTID"),   QStringLiteral("IARTID"),
    QStringLiteral("SARTCOD"),       QStringLiteral("SARTCODCOSTRUT"), QStringLiteral("SARTCODISO"),
    QStringLiteral("SARTDESCS"),     QStringLiteral("IOFFARTMARCATO"), QStringLiteral("LOFFTIPOCOMP"),
    QStringLiteral("IOFFMARCATO"),   QStringLiteral("IOFFID"),      QStringLiteral("FOFFIMPORTO")};

// The marks of every price row of a procedure, heaviest detail first.
const QString kVoti = QStringLiteral(
    "SELECT TPTO_PUNTIOFFERTA.IOFFARTID, TPTO_PUNTIOFFERTA.FPTOPUNTEGGIO FROM TPTO_PUNTIOFFERTA "
    "INNER JOIN TDEC_DETTCRITERI ON (TPTO_PUNTIOFFERTA.IDECID = TDEC_DETTCRITERI.IDECID) "
    "INNER JOIN TOFFART ON (TOFFART.IOFFARTID = TPTO_PUNTIOFFERTA.IOFFARTID) "
    "INNER JOIN TPREART ON (TPREART.IPREARTID = TOFFART.IPREARTID) "
    "WHERE TPREART.IPREID = :IPREID "
    "ORDER BY TPTO_PUNTIOFFERTA.IOFFARTID, TDEC_DETTCRITERI.FDECPESO DESC, TDEC_DETTCRITERI.IDECID");

// The suppliers' own codes of the articles of a procedure.
const QString kCodiciFornitore = QStringLiteral(
    "SELECT DISTINCT TARTBEN.IARTID, TARTBEN.IBENID, TARTBEN.SARTBENCODFORN FROM TARTBEN "
    "INNER JOIN TPREART ON (TPREART.IARTID = TARTBEN.IARTID) WHERE TPREART.IPREID = :IPREID");

// A single-supplier print reads the one procedure chosen.
const QString kPreventivoSingolo = QStringLiteral(
    "SELECT PRE.IPREID, PRE.SPRECOD, PRE.SPREDESCS, PRE.SPRENOTE, PRE.SPRENUMPROT, PRE.DPREDATA, "
    "PRE.DPREDATASCADENZA, PRE.ILOCKED, PRE.ICRCID, CIG.SCCDCODICE AS CIG, "
    "CUP.SCCDCODICE AS CUP, PRE.LOFFTIPOCOMP "
    "FROM TPRE_PREVENTIVI PRE "
    "LEFT JOIN TCCD_CIGCUPDURC CIG ON CIG.ICCDID = PRE.ICCDID_CIG "
    "LEFT JOIN TCCD_CIGCUPDURC CUP ON CUP.ICCDID = PRE.ICCDID_CUP "
    "WHERE PRE.IPREID = :IPREID");

// The invited suppliers a single-supplier print chooses from.
const QString kFornitoriScelta = QStringLiteral(
    " SELECT TBEN_BENEFICIARI.IBENID, TPREBEN.IPREBENID,  TBEN_BENEFICIARI.SBENRAGSOC, TPREBEN.IPREID, "
    "TBEN_BENEFICIARI.SBENPARTITAIVA, TBEN_BENEFICIARI.SBENCODFISCALE FROM TPREBEN INNER JOIN TBEN_BENEFICIARI "
    "ON (TPREBEN.IBENID = TBEN_BENEFICIARI.IBENID) WHERE TPREBEN.IPREID = :IPREID");

// The signatories of one qualification whose validity overlaps the working year: starting on or
// before its end and ending after its start, or with no end. The latest start comes first, and
// FirmaQualifica uses only that row.
const QString kFirma = QStringLiteral(
    " SELECT TFIR_FIRME.IFIRID, TFIR_FIRME.SFIRNOME, TQUF_QUAFIRME.IQUFID ,TQUF_QUAFIRME.SQUFCODICE, "
    "TQUADETT.IQUADETTID, TQUADETT.SQUADETTLDESC, TQUADETT.SQUADETTSDESC FROM TFIR_FIRME "
    "INNER JOIN TQUF_QUAFIRME ON (TQUF_QUAFIRME.IQUFID = TFIR_FIRME.IQUFID AND TQUF_QUAFIRME.DDELETE IS NULL) "
    "INNER JOIN TQUADETT ON (TQUADETT.IQUADETTID = TQUF_QUAFIRME.IQUADETTID AND TQUADETT.DDELETE IS NULL) "
    "WHERE (TFIR_FIRME.DDELETE IS NULL) AND TQUF_QUAFIRME.IQUAID = :IQUAID AND TFIR_FIRME.IDWGID = :IDWGID "
    "AND ((TFIR_FIRME.DSTART <= :DEND) AND ((TFIR_FIRME.DEND > :DSTART) OR (TFIR_FIRME.DEND IS NULL))) "
    "ORDER BY TFIR_FIRME.DSTART DESC");

// The signature variables, by qualification, in the order they are read.
const QList<std::pair<int, QString>> kQualifiche = {
    {1, QStringLiteral("FIRMA_DIRIGENTE")},           {2, QStringLiteral("FIRMA_DIRETTORE")},
    {3, QStringLiteral("FIRMA_PRESIDENTE_GIUNTA")},   {5, QStringLiteral("FIRMA_SEGRETARIO_CONSIGLIO")},
    {4, QStringLiteral("FIRMA_PRESIDENTE_CONSIGLIO")}, {7, QStringLiteral("FIRMA_RESPONSABILE")}};

const QString kDataApprovazione = QStringLiteral("DATA_APPROVAZIONE");

// The working institute and year as kPreventivi's two parameters.
KvSql::Params annoDiLavoro() {
  return {{QStringLiteral("IDWGID"), Contesto.DwgId}, {QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin}};
}

}  // namespace

QString TdmPuxStampe::SqlPreventivi() { return kPreventivi; }

// DescOrd 1 orders by article code, 2 by short description, and any other value by the request
// row's id.
QString TdmPuxStampe::SqlArtPreventivo(int descOrd) {
  switch (descOrd) {
    case 1: return kArticoli + QStringLiteral("ORDER BY TART_ARTICOLI.SARTCOD");
    case 2: return kArticoli + QStringLiteral("ORDER BY TART_ARTICOLI.SARTDESCS");
    default: return kArticoli + QStringLiteral("ORDER BY TPREART.IPREARTID");
  }
}

TdmPuxStampe::TdmPuxStampe(QObject* parent) : QObject(parent) {
  // The three procedure lists share statement and parameters; they differ only in the name the
  // report knows them by.
  auto preventivi = [](const QString& nome) {
    return std::make_shared<TDatiStampa>(nome, kPreventivi, [] { return KvResult<KvSql::Params>(annoDiLavoro()); });
  };
  qquPreventivi = preventivi(QStringLiteral("frdPreventivi"));
  qquProspetto = preventivi(QStringLiteral("frdProspetto"));
  qquPrevSingol = preventivi(QStringLiteral("frdPrevSingol"));
  // Until Collega picks one per template, the details follow the working year's procedures list.
  m_master = qquPreventivi;

  // The details read the current row of the procedure the print is on.
  auto preventivo = [this]() -> KvResult<KvSql::Params> {
    // The master's current row is read at each Open, so a detail opened after the master moves
    // gets the new IPREID.
    return KvSql::Params{{QStringLiteral("IPREID"), m_master->Corrente(QStringLiteral("IPREID"))}};
  };
  qquArtPreventivo = std::make_shared<TDatiStampa>(
      QStringLiteral("frdArtPreventivo"), SqlArtPreventivo(Contesto.DescOrd), [this]() -> KvResult<KvSql::Params> {
        return KvSql::Params{{QStringLiteral("IPREID"), m_master->Corrente(QStringLiteral("IPREID"))},
                             {QStringLiteral("IDWGID"), Contesto.DwgId},
                             {QStringLiteral("IESFIN"), Contesto.EsercizioFin}};
      });
  qquFornPreventivo = std::make_shared<TDatiStampa>(
      QStringLiteral("frdFornPreventivo"), kFornitori, [this]() -> KvResult<KvSql::Params> {
        // Only the chosen supplier during a single-supplier print.
        const int fornitore = m_master == qquPrevSingol ? FornitoreScelto : -1;
        return KvSql::Params{{QStringLiteral("IPREID"), m_master->Corrente(QStringLiteral("IPREID"))},
                             {QStringLiteral("IBENID"), fornitore}};
      });
  qquCdfPreventivi = std::make_shared<TDatiStampa>(QStringLiteral("frdCdfPreventivi"), kCondizioni, preventivo);
  qquCriteri = std::make_shared<TDatiStampa>(QStringLiteral("frdCriteri"), kCriteri, [this]() -> KvResult<KvSql::Params> {
    return KvSql::Params{{QStringLiteral("ICRCID"), m_master->Corrente(QStringLiteral("ICRCID"))}};
  });
  // Address, phones and e-mails follow the current supplier row, not the master.
  auto fornitore = [this]() -> KvResult<KvSql::Params> {
    return KvSql::Params{{QStringLiteral("IBENID"), qquFornPreventivo->Corrente(QStringLiteral("IBENID"))}};
  };
  qquIndirizzoBeneficiario =
      std::make_shared<TDatiStampa>(QStringLiteral("frdIndirizzoBeneficiario"), kIndirizzo, fornitore);
  qquTelBeneficiario = std::make_shared<TDatiStampa>(QStringLiteral("frdTelBeneficiario"), kTelefoni, fornitore);
  qquEMailBeneficiario = std::make_shared<TDatiStampa>(QStringLiteral("frdEMailBeneficiario"), kEMail, fornitore);

  qquComuneIstituto = std::make_shared<TDatiStampa>(QStringLiteral("qquComuneIstituto"), kComuneIstituto, [] {
    return KvResult<KvSql::Params>(KvSql::Params{{QStringLiteral("IDWGID"), Contesto.DwgId}});
  });
  qquPrevSingol = std::make_shared<TDatiStampa>(QStringLiteral("frdPrevSingol"), kPreventivi, [this] {
    // The statement decides the parameters. The single-procedure statement takes only IPREID, the
    // first chosen id or -1 when none was chosen; the year's list takes institute and year.
    if (qquPrevSingol->Sql() == kPreventivoSingolo)
      return KvResult<KvSql::Params>(KvSql::Params{{QStringLiteral("IPREID"), m_scelti.value(0, -1)}});
    return KvResult<KvSql::Params>(annoDiLavoro());
  });
  // The offer cell of the current supplier and article, as one row with kCelle's columns.
  qquValArtProspetto = std::make_shared<TDatiRiga>(kCampiCella, [this] { return cella(); });
  cdsPunteggioArt = std::make_shared<TDatiRiga>(
      QStringList{QStringLiteral("Prezzo"), QStringLiteral("Punteggio"), QStringLiteral("Aggiudicato")}, [this] {
        const QVariantList c = cella();
        auto campo = [&](const char* nome) { return c.value(int(kCampiCella.indexOf(QLatin1String(nome)))); };
        const QVariant tipo = m_master->Corrente(QStringLiteral("LOFFTIPOCOMP"));
        // A non-null, non-zero LOFFTIPOCOMP shows the whole offer's amount for every article. With
        // no offer row (null IOFFID) it shows NON PERVENUTA, and a marked offer shows AGGIUDICATA.
        if (!tipo.isNull() && tipo.toInt() != 0) {
          // A global procedure: the offer's amount for every article.
          if (campo("IOFFID").isNull()) return QVariantList{QVariant(), QStringLiteral("NON PERVENUTA"), QString()};
          return QVariantList{campo("FOFFIMPORTO"), QStringLiteral("COMP. GLOBALE"),
                              campo("IOFFMARCATO").toInt() > 0 ? QStringLiteral("AGGIUDICATA") : QString()};
        }
        // As in the chart, a price row without a price is no offer for the article.
        if (campo("IOFFARTID").isNull() || campo("FOFFARTIMPORTO").toDouble() == 0)
          return QVariantList{QVariant(), QStringLiteral("NON PERVENUTA"), QString()};
        // The marks of the price row are joined heaviest first with " | ". A row with no marks
        // gives empty text.
        return QVariantList{campo("FOFFARTIMPORTO"), m_voti.value(campo("IOFFARTID").toString()).join(QStringLiteral(" | ")),
                            campo("IOFFARTMARCATO").toInt() > 0 ? QStringLiteral("AGGIUDICATO") : QString()};
      });
  cdsCodFornitore = std::make_shared<TDatiRiga>(QStringList{QStringLiteral("CodFornitore")}, [this] {
    const QVariant articolo = qquArtPreventivo->Corrente(QStringLiteral("IARTID"));
    // Without a supplier being printed there is no supplier's code.
    const QVariant fornitore =
        qquFornPreventivo->Aperto() ? qquFornPreventivo->Corrente(QStringLiteral("IBENID")) : QVariant();
    // The key is article id, "/" and supplier id, as leggiCelle stores it: article 7 with supplier
    // 12 reads "7/12". A pair without a code gives empty text.
    if (articolo.isNull() || fornitore.isNull() || !leggiCelle(m_master->Corrente(QStringLiteral("IPREID"))))
      return QVariantList{QString()};
    return QVariantList{m_codiciFornitore.value(articolo.toString() + QLatin1Char('/') + fornitore.toString())};
  });

  // The signature set has three fixed columns; Collega refills its single row before every print.
  cdsFirme = std::make_shared<KvReportRows>(
      QStringList{QStringLiteral("FIRMA_DIRIGENTE"), QStringLiteral("FIRMA_DIRETTORE"), kDataApprovazione},
      QList<QVariantList>{});
}

TdmPuxStampe::~TdmPuxStampe() = default;

void TdmPuxStampe::SetConnectionName(const QString& name) {
  m_connessione = name;
  // Only the eleven sets that run their own statement take the name. The computed sets read
  // through leggiCelle, which uses m_connessione.
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri, qquComuneIstituto})
    d->SetConnectionName(name);
}

// The order is read only when this is called; otherwise the statement keeps the order it had when
// the module was built.
void TdmPuxStampe::AggiornaOrdineArticoli() { qquArtPreventivo->SetSql(SqlArtPreventivo(Contesto.DescOrd)); }

KvStatus TdmPuxStampe::Collega(TKvReport& report, int templateId, const QList<int>& preventivi) {
  // Templates 30002 and 30004 read the comparison list, 30003 the single-supplier list, and any
  // other template the procedures list.
  switch (templateId) {
    case 30002:
    case 30004: m_master = qquProspetto; break;
    case 30003: m_master = qquPrevSingol; break;
    default: m_master = qquPreventivi; break;
  }
  m_scelti = preventivi;
  // Every print reads its data afresh.
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri, qquComuneIstituto})
    d->Chiudi();
  // Earlier filters are removed from all three lists, since only the master gets a new one below.
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol}) d->ClearFiltro();
  // A single-supplier print reads its one procedure; the others the chosen
  // ones among the procedures of the working year.
  qquPrevSingol->SetSql(templateId == 30003 && !preventivi.isEmpty() ? kPreventivoSingolo : kPreventivi);
  // Another master keeps only the chosen ids: [4, 9] keeps rows 4 and 9 among the year's
  // procedures. An empty list keeps them all.
  if (!preventivi.isEmpty() && m_master->Sql() != kPreventivoSingolo) {
    QList<QVariant> valori;
    for (int id : preventivi) valori << id;
    m_master->SetFiltro(QStringLiteral("IPREID"), valori);
  }
  // Forgetting the cached procedure makes the first cell read load again, even for the same
  // procedure.
  m_celleDi = QVariant();
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri, qquComuneIstituto})
    report.SetDataSet(d->Nome(), d);
  report.SetDataSet(QStringLiteral("qquValArtProspetto"), qquValArtProspetto);
  report.SetDataSet(QStringLiteral("cdsPunteggioArt"), cdsPunteggioArt);
  report.SetDataSet(QStringLiteral("cdsCodFornitore"), cdsCodFornitore);
  // The signature row comes from the variables set earlier by chiediFirme or LeggiFirme.
  const TFirmeStampa firme = Firme();
  cdsFirme->Clear();
  cdsFirme->AddRow({firme.dirigente, firme.direttore, firme.dataApprovazione});
  report.SetDataSet(QStringLiteral("frdFirme"), cdsFirme);
  // Variables are answered by Valore while the report runs. The lambda holds this, so the module
  // must outlive the print.
  report.ValueSupplier = [this](const QString& nome) { return Valore(nome); };
  return {};
}

void TdmPuxStampe::ChiudiTutto() {
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri, qquComuneIstituto})
    d->Chiudi();
  // Closed, the single-supplier data is again the list of the working year.
  qquPrevSingol->SetSql(kPreventivi);
  m_celleDi = QVariant();
  m_celle.clear();
  m_voti.clear();
  m_codiciFornitore.clear();
  // The codes module's data is closed too when that module exists.
  if (TdmFenCcdRpt* codici = dmFenCcdRpt()) codici->ChiudiTutti();
}

// Fails with empty text on a null procedure, which cella and cdsCodFornitore read as "no value".
// The same procedure returns the cached values at once. The three statements run in order, and any
// failure leaves the previous cache and its procedure untouched.
KvStatus TdmPuxStampe::leggiCelle(const QVariant& preventivo) const {
  if (preventivo.isNull()) return KvFail(QString());
  if (m_celleDi.isValid() && m_celleDi == preventivo) return {};
  const QSqlDatabase db = m_connessione.isEmpty() ? qqoKvGlobConn() : QSqlDatabase::database(m_connessione);
  const KvSql::Params p{{QStringLiteral("IPREID"), preventivo}};
  QHash<QString, QVariantList> celle;
  QHash<QString, QStringList> voti;
  QHash<QString, QString> codici;
  KvStatus letto = KvSql::Rows(
      kCelle, p,
      [&](const QSqlQuery& q) {
        QVariantList riga;
        for (int i = 0; i < kCampiCella.size(); ++i) riga << q.value(i);
        // Cells are keyed by supplier row, "/" and article row, so supplier row 3 with article row
        // 8 gives "3/8". A later row with the same key replaces the earlier one.
        celle.insert(riga.at(0).toString() + QLatin1Char('/') + riga.at(4).toString(), riga);
      },
      db);
  if (letto)
    letto = KvSql::Rows(
        kVoti, p,
        [&](const QSqlQuery& q) { voti[q.value(0).toString()] << KvRpt::FormatValue(q.value(1), QString()); }, db);
  if (letto)
    letto = KvSql::Rows(
        kCodiciFornitore, p,
        [&](const QSqlQuery& q) {
          codici.insert(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString(), q.value(2).toString());
        },
        db);
  // The caches are replaced only after all three reads succeed.
  if (!letto) return letto.failure();
  m_celle = std::move(celle);
  m_voti = std::move(voti);
  m_codiciFornitore = std::move(codici);
  m_celleDi = preventivo;
  return {};
}

QVariantList TdmPuxStampe::cella() const {
  // Returns an empty list when either current row is missing or the cells cannot be read. A pair
  // with no stored cell gives an empty list too.
  const QVariant fornitore = qquFornPreventivo->Corrente(QStringLiteral("IPREBENID"));
  const QVariant articolo = qquArtPreventivo->Corrente(QStringLiteral("IPREARTID"));
  if (fornitore.isNull() || articolo.isNull() || !leggiCelle(m_master->Corrente(QStringLiteral("IPREID"))))
    return {};
  return m_celle.value(fornitore.toString() + QLatin1Char('/') + articolo.toString());
}

QVariant TdmPuxStampe::Valore(const QString& nome) const {
  const QString n = nome.trimmed().toUpper();
  // "#0.00" followed by Decimali+1 zeros: Decimali 2 gives "#0.00000" and Decimali 0 gives
  // "#0.000". Below -1 no zeros are added.
  if (n == QLatin1String("FORMATTO"))
    return QStringLiteral("#0.00") + QString(qMax(0, Contesto.Decimali + 1), QLatin1Char('0'));
  // Signature names and the approval date come from the variables; an unset name gives the map's
  // default value.
  if (n.startsWith(QLatin1String("FIRMA_")) || n == kDataApprovazione) return m_variabili.value(n);
  // These three dates always print empty.
  if (n == QLatin1String("DATA_DIRIGENTE") || n == QLatin1String("DATA_GIUNTA") || n == QLatin1String("DATA_CONSIGLIO"))
    return QString();
  // The day of the print.
  if (n == QLatin1String("DATA")) return QDate::currentDate();
  // ValoriEsportazione, when set, answers next; an invalid variant from it passes the name on to
  // the codes module.
  if (ValoriEsportazione) {
    const QVariant v = ValoriEsportazione(n);
    if (v.isValid()) return v;
  }
  // The codes prints' own variables (the period printed).
  QVariant codici;
  if (const TdmFenCcdRpt* modulo = dmFenCcdRpt(); modulo && modulo->Valore(n, codici)) return codici;
  // A name that no source knows gives an empty variant.
  return {};
}

KvResult<QString> TdmPuxStampe::FirmaQualifica(int qualifica, const QString& campo, const QString& connessione) {
  // With no working institute (-1), the result is empty text and no query runs.
  if (Contesto.DwgId == -1) return QString();
  const QSqlDatabase db = connessione.isEmpty() ? qqoKvGlobConn() : QSqlDatabase::database(connessione);
  auto riga = KvSql::FirstRow(kFirma,
                              {{QStringLiteral("IQUAID"), qualifica},
                               {QStringLiteral("IDWGID"), Contesto.DwgId},
                               {QStringLiteral("DEND"), Contesto.FineEsercizio},
                               {QStringLiteral("DSTART"), Contesto.InizioEsercizio}},
                              db);
  if (!riga) return riga.failure();
  if (riga->isEmpty()) return QString();
  const QString c = campo.trimmed().toUpper();
  // "QUALIFICA" reads column 5 (SQUADETTLDESC) and "SIGLA" column 6 (SQUADETTSDESC); any other
  // field, case and blanks ignored, reads column 1, the name.
  const int indice = c == QLatin1String("QUALIFICA") ? 5 : c == QLatin1String("SIGLA") ? 6 : 1;
  return riga->at(indice).toString();
}

KvStatus TdmPuxStampe::LeggiFirme() {
  // Qualifications are read in kQualifiche's order. A query failure stops the loop and keeps the
  // variables already set. A qualification with no signatory stores empty text over any earlier
  // value.
  for (const auto& [qualifica, variabile] : kQualifiche) {
    auto nome = FirmaQualifica(qualifica, QStringLiteral("Nome"), m_connessione);
    if (!nome) return nome.failure();
    m_variabili.insert(variabile, *nome);
  }
  return {};
}

void TdmPuxStampe::SetFirme(const TFirmeStampa& firme) {
  // Only these three variables are overwritten; the other signatures read by LeggiFirme stay.
  m_variabili.insert(QStringLiteral("FIRMA_DIRIGENTE"), firme.dirigente);
  m_variabili.insert(QStringLiteral("FIRMA_DIRETTORE"), firme.direttore);
  m_variabili.insert(kDataApprovazione, firme.dataApprovazione);
}

TFirmeStampa TdmPuxStampe::Firme() const {
  return {m_variabili.value(QStringLiteral("FIRMA_DIRIGENTE")), m_variabili.value(QStringLiteral("FIRMA_DIRETTORE")),
          m_variabili.value(kDataApprovazione)};
}

// ---------------------------------------------------------------- choice of data

namespace {

const QList<KvColumn> kColonnePreventivi = {
    {.field = "SPRECOD", .caption = "Codice", .width = 90},
    {.field = "DPREDATA", .caption = "Data Preventivo", .width = 90},
    {.field = "SPREDESCS", .caption = "Oggetto", .width = 300}};

QDate dataParametro(const QString& testo) {
  const QString t = testo.trimmed();
  // The first format that parses wins; empty or unreadable text gives an invalid date.
  for (const char* formato : {"dd/MM/yyyy", "yyyy-MM-dd", "d/M/yyyy"}) {
    const QDate d = QDate::fromString(t, QLatin1String(formato));
    if (d.isValid()) return d;
  }
  return {};
}

}  // namespace

KvResult<QList<int>> TdmPuxStampe::scegliPreventivi(int templateId, QWidget* parent) {
  // A contextual print prints the current record, without asking.
  if (StampaContestualeInCorso()) {
    // A contextual print reads the year's signatories into the variables, then returns the
    // record's iPreId. A missing or null parameter is a failure with a message.
    if (KvStatus lette = LeggiFirme(); !lette) return lette.failure();
    const TRptParam* id = StampaContestualeParametri().Find(QStringLiteral("iPreId"));
    if (!id || id->Value.isNull()) return KvFail(QStringLiteral("Nessun preventivo da stampare."));
    return QList<int>{id->Value.toInt()};
  }
  // On the command line an IPREID parameter picks the procedure without opening the list.
  if (!Interattivo && ParametriRiga.contains(QStringLiteral("IPREID")))
    return QList<int>{ParametriRiga.value(QStringLiteral("IPREID")).toInt()};

  TfmPuxSelectStampe finestra(parent);
  finestra.SetCommandText(kPreventivi);
  finestra.SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  finestra.SetParam(QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin);
  finestra.SetColumns(kColonnePreventivi);
  const bool singolo = templateId == 30003;
  finestra.SetMultiSelect(!singolo);
  // Template 30003 allows one choice only; the comparison templates and all others allow several.
  finestra.SetCaption(templateId == 30003   ? QStringLiteral("Seleziona Preventivo")
                      : templateId == 30002 || templateId == 30004 ? QStringLiteral("Seleziona Prospetto Comparativo")
                                                                   : QStringLiteral("Seleziona Preventivi"));
  if (!Interattivo) {
    // Every procedure offered (the single choice: the first).
    if (KvStatus aperta = finestra.Open(); !aperta) return aperta.failure();
    if (!singolo) finestra.SelectAll();
    QList<int> ids;
    for (const QVariant& k : finestra.SelectedKeys()) ids << k.toInt();
    // An empty command-line choice is a failure with a message. At the window, Cancel or an empty
    // selection fails with empty text, meaning the user cancelled.
    if (ids.isEmpty()) return KvFail(QStringLiteral("Nessun preventivo da stampare."));
    return ids;
  }
  if (finestra.exec() != QDialog::Accepted) return KvFail(QString());
  QList<int> ids;
  for (const QVariant& k : finestra.SelectedKeys()) ids << k.toInt();
  if (ids.isEmpty()) return KvFail(QString());
  return ids;
}

KvStatus TdmPuxStampe::scegliFornitore(int preventivo, QWidget* parent) {
  // The choice is reset first, so a failed choice leaves no supplier from an earlier print.
  FornitoreScelto = -1;
  TfmPuxSelNormal finestra(parent);
  finestra.SetCaption(QStringLiteral("Seleziona il Fornitore"));
  finestra.SetCommandText(kFornitoriScelta);
  finestra.SetParam(QStringLiteral("IPREID"), preventivo);
  finestra.SetColumns({{.field = "SBENRAGSOC", .caption = "Fornitore", .width = 350, .sortable = true}});
  finestra.SetMultiSelect(false);
  if (!Interattivo) {
    if (KvStatus aperta = finestra.Open(); !aperta) return aperta;
    int scelto = finestra.IdScelto();
    // An IBENID parameter replaces the list's choice, even when the list had none. A negative
    // result means no supplier and fails.
    if (ParametriRiga.contains(QStringLiteral("IBENID"))) scelto = ParametriRiga.value(QStringLiteral("IBENID")).toInt();
    if (scelto < 0) return KvFail(QStringLiteral("Il preventivo non ha fornitori invitati."));
    FornitoreScelto = scelto;
    return {};
  }
  if (finestra.exec() != QDialog::Accepted || finestra.IdScelto() < 0) return KvFail(QString());
  FornitoreScelto = finestra.IdScelto();
  return {};
}

KvStatus TdmPuxStampe::chiediFirme(QWidget* parent) {
  if (!Interattivo) {
    // On the command line, names and date come only from the parameters. A missing one becomes
    // empty and overwrites any name read by LeggiFirme.
    SetFirme({ParametriRiga.value(QStringLiteral("FIRMA_DIRIGENTE")), ParametriRiga.value(QStringLiteral("FIRMA_DIRETTORE")),
              ParametriRiga.value(kDataApprovazione)});
    return {};
  }
  // The window opens on the module's current names and date; Cancel fails with empty text.
  const std::optional<TFirmeStampa> firme = ChiediFirme(Firme(), parent);
  if (!firme) return KvFail(QString());
  SetFirme(*firme);
  return {};
}

KvStatus TdmPuxStampe::SelezionaDatiStampa(TKvReport& report, int reportId, QWidget* parent) {
  // A contextual print's own positive id replaces reportId.
  const int id = StampaContestualeInCorso() && StampaContestualeId() > 0 ? StampaContestualeId() : reportId;
  const KvResult<int> modello = KvReportStore::TemplateOf(id);
  if (!modello) return modello.failure();
  // Templates outside 30000 to 30004 are connected without any question. Collega then gets no ids,
  // so the procedures list keeps every procedure of the year.
  if (*modello < 30000 || *modello > 30004) return Collega(report, *modello, {});

  const KvResult<QList<int>> preventivi = scegliPreventivi(*modello, parent);
  if (!preventivi) return preventivi.failure();
  if (*modello == 30003) {
    // Only template 30003 asks for a supplier, among those invited to the first chosen procedure.
    if (KvStatus scelto = scegliFornitore(preventivi->first(), parent); !scelto) return scelto;
  }
  if (KvStatus firmate = chiediFirme(parent); !firmate) {
    // Nothing printed: the supplier is not the mail's supplier either.
    FornitoreScelto = -1;
    return firmate;
  }
  return Collega(report, *modello, *preventivi);
}

// ---------------------------------------------------------------- module

namespace {

// One holder shared by the whole process: the print module, the codes module and the wait window.
struct Moduli {
  std::unique_ptr<TdmPuxStampe> stampe;
  std::unique_ptr<TdmFenCcdRpt> codici;
  // The progress window of the print being prepared.
  std::unique_ptr<TfmKvWait> attesa;
};

Moduli& moduli() {
  // Built on first use and alive until the program ends; its contents are created and freed by
  // PreparaStampe and LiberaStampe.
  static Moduli m;
  return m;
}

// Our own pictures for the two logo resources: the national emblem's star
// and wreath, and the region's shield for the schools of the province 9.
QImage disegnaLogo(bool regione) {
  QImage img(240, 240, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor verde(0x1b, 0x5e, 0x20), rosso(0xb7, 0x1c, 0x1c);
  if (regione) {
    QPainterPath scudo;
    scudo.moveTo(40, 30);
    scudo.lineTo(200, 30);
    scudo.lineTo(200, 130);
    scudo.quadTo(200, 200, 120, 225);
    scudo.quadTo(40, 200, 40, 130);
    scudo.closeSubpath();
    p.fillPath(scudo, QColor(0x21, 0x21, 0x21));
    p.setPen(QPen(rosso, 10));
    p.drawPath(scudo);
    p.setPen(Qt::NoPen);
    p.setBrush(rosso);
    p.drawRect(QRectF(70, 60, 100, 18));
  } else {
    p.setPen(QPen(verde, 14));
    p.drawEllipse(QRectF(30, 30, 180, 180));
    p.setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 6));
    p.drawEllipse(QRectF(62, 62, 116, 116));
  }
  QPainterPath stella;
  // Ten points alternate between radius 52 and 21, 36 degrees apart, starting straight up, making
  // a five-pointed star. In the shield its centre sits at y 140 instead of 120.
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 52 : 21;
    const double a = -M_PI / 2 + i * M_PI / 5;
    const QPointF punto(120 + r * std::cos(a), (regione ? 140 : 120) + r * std::sin(a));
    i == 0 ? stella.moveTo(punto) : stella.lineTo(punto);
  }
  stella.closeSubpath();
  p.fillPath(stella, Qt::white);
  p.setPen(QPen(rosso, 4));
  p.drawPath(stella);
  return img;
}

}  // namespace

TdmPuxStampe* dmPuxStampe() { return moduli().stampe.get(); }
TdmFenCcdRpt* dmFenCcdRpt() { return moduli().codici.get(); }

KvStatus PreparaStampe() {
  Moduli& m = moduli();
  // When both modules already exist nothing is rebuilt, so settings already on them, such as
  // Interattivo and ParametriRiga, survive.
  if (m.stampe && m.codici) return {};
  m.stampe = std::make_unique<TdmPuxStampe>();
  m.codici = std::make_unique<TdmFenCcdRpt>();
  // Progress shows or hides the wait window only when one exists; a command-line print has none.
  m.codici->MostraAvanzamento = [](bool visibile) {
    if (moduli().attesa) moduli().attesa->setVisible(visibile);
  };
  return {};
}

void LiberaStampe() {
  Moduli& m = moduli();
  // The wait window goes first and the print module last.
  m.attesa.reset();
  m.codici.reset();
  m.stampe.reset();
}

QImage LogoStampa(const QString& risorsa) {
  static const QImage repubblica = disegnaLogo(false);
  static const QImage regione = disegnaLogo(true);
  // The name is compared ignoring case; any other name gives the republic picture. Each picture is
  // drawn once, on the first call.
  return risorsa.compare(QLatin1String("XLOGOAOSTA"), Qt::CaseInsensitive) == 0 ? regione : repubblica;
}

KvStatus PrimaDellaStampa(TKvReport& report, int reportId, QWidget* parent) {
  if (KvStatus pronto = PreparaStampe(); !pronto) return pronto;
  Moduli& m = moduli();
  // The wait window is created only for interactive prints and only when none exists; DopoLaStampa
  // destroys it.
  if (m.stampe->Interattivo && !m.attesa) {
    m.attesa = std::make_unique<TfmKvWait>(QStringLiteral("Stampa"));
    m.attesa->SetOperazione(QStringLiteral("Preparazione della stampa in corso..."));
  }
  // The school's logo, only once the working year is a valid one.
  if (EsercizioValido(Contesto.FenDwgId, Contesto.FenAnno))
    report.SetPicture(QStringLiteral("imgLogo"),
                      LogoStampa(Contesto.Provincia == 9 ? QStringLiteral("XLOGOAOSTA") : QStringLiteral("XLOGOREP")));

  // The codes prints: their data under their own names, the period asked.
  const int id = StampaContestualeInCorso() && StampaContestualeId() > 0 ? StampaContestualeId() : reportId;
  TdmFenCcdRpt& codici = *m.codici;
  codici.SetNumeroReport(TdmFenCcdRpt::ModelloReport(id));
  for (const TdmFenCcdRpt::DataSetReport& d : codici.DataSetsReport()) report.SetCollection(d.nome, d.dataSet);
  codici.Interattivo = m.stampe->Interattivo;
  // The period comes from the DINIZIO and DFINE parameters; a missing one gives an invalid date.
  codici.PeriodoDal = dataParametro(m.stampe->ParametriRiga.value(QStringLiteral("DINIZIO")));
  codici.PeriodoAl = dataParametro(m.stampe->ParametriRiga.value(QStringLiteral("DFINE")));
  // A failure in the codes data stops the print before any procedure question is asked.
  if (KvStatus dati = codici.PreparaDati(parent); !dati) return dati;

  return m.stampe->SelezionaDatiStampa(report, reportId, parent);
}

KvStatus DatiAnteprimaModello(TKvReport& report, int templateId) {
  if (KvStatus pronto = PreparaStampe(); !pronto) return pronto;
  TdmPuxStampe& stampe = *moduli().stampe;
  // The print module answers as on the command line, with no parameters,
  // then as before.
  const bool interattivo = std::exchange(stampe.Interattivo, false);
  QHash<QString, QString> parametri = std::exchange(stampe.ParametriRiga, {});
  const KvStatus fatto = PrimaDellaStampa(report, templateId, nullptr);
  stampe.Interattivo = interattivo;
  stampe.ParametriRiga = std::move(parametri);
  return fatto;
}

void DopoLaStampa() {
  Moduli& m = moduli();
  m.attesa.reset();
  // Nothing is closed when the module was never prepared.
  if (m.stampe) m.stampe->ChiudiTutto();
}
