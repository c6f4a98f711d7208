#include "PuxMStampe.h"

#include "KvConnection.h"
#include "KvReport.h"
#include "KvSql.h"
#include "PuxContesto.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

// ---------------------------------------------------------------- TDatiStampa

TDatiStampa::TDatiStampa(QString nome, QString sql, Parametri parametri)
    : m_nome(std::move(nome)), m_sql(std::move(sql)), m_parametri(std::move(parametri)) {}

void TDatiStampa::SetFiltro(const QString& campo, QList<QVariant> valori) {
  m_campoFiltro = campo;
  m_valoriFiltro = std::move(valori);
}

void TDatiStampa::ClearFiltro() {
  m_campoFiltro.clear();
  m_valoriFiltro.clear();
}

KvStatus TDatiStampa::Open() {
  Chiudi();
  auto parametri = m_parametri ? m_parametri() : KvResult<KvSql::Params>(KvSql::Params{});
  if (!parametri) return parametri.failure();
  const QSqlDatabase db = m_connessione.isEmpty() ? qqoKvGlobConn() : QSqlDatabase::database(m_connessione);
  int filtro = -2;
  QList<QVariantList> righe;
  QStringList campi;
  KvStatus letto = KvSql::Rows(
      m_sql, *parametri,
      [&](const QSqlQuery& q) {
        const QSqlRecord rec = q.record();
        if (campi.isEmpty()) {
          for (int i = 0; i < rec.count(); ++i) campi << rec.fieldName(i).toUpper();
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
          for (const QVariant& valore : m_valoriFiltro)
            if (!chiave.isNull() && chiave.toString() == valore.toString()) tenuta = true;
          if (!tenuta) return;
        }
        righe << std::move(riga);
      },
      db);
  if (!letto) return letto.failure();
  if (filtro == -2) {
    // No row came: the names of the fields are still known to the statement.
    QSqlQuery q(db);
    if (q.prepare(m_sql)) {
      const QSqlRecord rec = q.record();
      for (int i = 0; i < rec.count(); ++i) campi << rec.fieldName(i).toUpper();
    }
  }
  if (!m_campoFiltro.isEmpty() && !campi.isEmpty() && !campi.contains(m_campoFiltro.toUpper()))
    return KvFail(QStringLiteral("Il campo %1 non esiste nei dati %2.").arg(m_campoFiltro, m_nome));
  m_campi = std::move(campi);
  m_righe = std::move(righe);
  m_corrente = m_righe.isEmpty() ? -1 : 0;
  m_aperto = true;
  return {};
}

void TDatiStampa::Chiudi() {
  m_righe.clear();
  m_corrente = -1;
  m_aperto = false;
}

int TDatiStampa::FieldIndex(const QString& name) const { return int(m_campi.indexOf(name.toUpper())); }

QVariant TDatiStampa::Value(int row, int field) const {
  if (row < 0 || row >= m_righe.size()) return {};
  const QVariantList& riga = m_righe.at(row);
  return field >= 0 && field < riga.size() ? riga.at(field) : QVariant();
}

KvStatus TDatiStampa::Enter(int row) {
  if (row >= 0 && row < m_righe.size()) m_corrente = row;
  return {};
}

int TDatiStampa::CurrentRow() const { return m_corrente; }

QVariant TDatiStampa::Corrente(const QString& campo) const { return Value(m_corrente, FieldIndex(campo)); }

// ---------------------------------------------------------------- TdmPuxStampe

namespace {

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

const QString kCriteri = QStringLiteral(
    "SELECT IDECID, SDECDESCS, SDECDESCL, FDECPESO FROM TDEC_DETTCRITERI WHERE ICRCID = :ICRCID ORDER BY IDECID");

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

KvSql::Params annoDiLavoro() {
  return {{QStringLiteral("IDWGID"), Contesto.DwgId}, {QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin}};
}

}  // namespace

QString TdmPuxStampe::SqlPreventivi() { return kPreventivi; }

QString TdmPuxStampe::SqlArtPreventivo(int descOrd) {
  switch (descOrd) {
    case 1: return kArticoli + QStringLiteral("ORDER BY TART_ARTICOLI.SARTCOD");
    case 2: return kArticoli + QStringLiteral("ORDER BY TART_ARTICOLI.SARTDESCS");
    default: return kArticoli + QStringLiteral("ORDER BY TPREART.IPREARTID");
  }
}

TdmPuxStampe::TdmPuxStampe(QObject* parent) : QObject(parent) {
  auto preventivi = [](const QString& nome) {
    return std::make_shared<TDatiStampa>(nome, kPreventivi, [] { return KvResult<KvSql::Params>(annoDiLavoro()); });
  };
  qquPreventivi = preventivi(QStringLiteral("frdPreventivi"));
  qquProspetto = preventivi(QStringLiteral("frdProspetto"));
  qquPrevSingol = preventivi(QStringLiteral("frdPrevSingol"));
  m_master = qquPreventivi;

  // The details read the current row of the procedure the print is on.
  auto preventivo = [this]() -> KvResult<KvSql::Params> {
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
  auto fornitore = [this]() -> KvResult<KvSql::Params> {
    return KvSql::Params{{QStringLiteral("IBENID"), qquFornPreventivo->Corrente(QStringLiteral("IBENID"))}};
  };
  qquIndirizzoBeneficiario =
      std::make_shared<TDatiStampa>(QStringLiteral("frdIndirizzoBeneficiario"), kIndirizzo, fornitore);
  qquTelBeneficiario = std::make_shared<TDatiStampa>(QStringLiteral("frdTelBeneficiario"), kTelefoni, fornitore);
  qquEMailBeneficiario = std::make_shared<TDatiStampa>(QStringLiteral("frdEMailBeneficiario"), kEMail, fornitore);

  cdsFirme = std::make_shared<KvReportRows>(
      QStringList{QStringLiteral("FIRMA_DIRIGENTE"), QStringLiteral("FIRMA_DIRETTORE"), kDataApprovazione},
      QList<QVariantList>{});
}

TdmPuxStampe::~TdmPuxStampe() = default;

void TdmPuxStampe::SetConnectionName(const QString& name) {
  m_connessione = name;
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri})
    d->SetConnectionName(name);
}

void TdmPuxStampe::AggiornaOrdineArticoli() { qquArtPreventivo->SetSql(SqlArtPreventivo(Contesto.DescOrd)); }

KvStatus TdmPuxStampe::Collega(TKvReport& report, int templateId, const QList<int>& preventivi) {
  switch (templateId) {
    case 30002:
    case 30004: m_master = qquProspetto; break;
    case 30003: m_master = qquPrevSingol; break;
    default: m_master = qquPreventivi; break;
  }
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol}) d->ClearFiltro();
  if (!preventivi.isEmpty()) {
    QList<QVariant> valori;
    for (int id : preventivi) valori << id;
    m_master->SetFiltro(QStringLiteral("IPREID"), valori);
  }
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri})
    report.SetDataSet(d->Nome(), d);
  const TFirmeStampa firme = Firme();
  cdsFirme->Clear();
  cdsFirme->AddRow({firme.dirigente, firme.direttore, firme.dataApprovazione});
  report.SetDataSet(QStringLiteral("frdFirme"), cdsFirme);
  report.ValueSupplier = [this](const QString& nome) { return Valore(nome); };
  return {};
}

void TdmPuxStampe::ChiudiTutto() {
  for (const auto& d : {qquPreventivi, qquProspetto, qquPrevSingol, qquArtPreventivo, qquFornPreventivo,
                        qquCdfPreventivi, qquIndirizzoBeneficiario, qquTelBeneficiario, qquEMailBeneficiario,
                        qquCriteri})
    d->Chiudi();
}

QVariant TdmPuxStampe::Valore(const QString& nome) const {
  const QString n = nome.trimmed().toUpper();
  if (n == QLatin1String("FORMATTO"))
    return QStringLiteral("#0.00") + QString(qMax(0, Contesto.Decimali + 1), QLatin1Char('0'));
  if (n.startsWith(QLatin1String("FIRMA_")) || n == kDataApprovazione) return m_variabili.value(n);
  if (n == QLatin1String("DATA_DIRIGENTE") || n == QLatin1String("DATA_GIUNTA") || n == QLatin1String("DATA_CONSIGLIO"))
    return QString();
  // The day of the print.
  if (n == QLatin1String("DATA")) return QDate::currentDate();
  return {};
}

KvResult<QString> TdmPuxStampe::FirmaQualifica(int qualifica, const QString& campo, const QString& connessione) {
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
  const int indice = c == QLatin1String("QUALIFICA") ? 5 : c == QLatin1String("SIGLA") ? 6 : 1;
  return riga->at(indice).toString();
}

KvStatus TdmPuxStampe::LeggiFirme() {
  for (const auto& [qualifica, variabile] : kQualifiche) {
    auto nome = FirmaQualifica(qualifica, QStringLiteral("Nome"), m_connessione);
    if (!nome) return nome.failure();
    m_variabili.insert(variabile, *nome);
  }
  return {};
}

void TdmPuxStampe::SetFirme(const TFirmeStampa& firme) {
  m_variabili.insert(QStringLiteral("FIRMA_DIRIGENTE"), firme.dirigente);
  m_variabili.insert(QStringLiteral("FIRMA_DIRETTORE"), firme.direttore);
  m_variabili.insert(kDataApprovazione, firme.dataApprovazione);
}

TFirmeStampa TdmPuxStampe::Firme() const {
  return {m_variabili.value(QStringLiteral("FIRMA_DIRIGENTE")), m_variabili.value(QStringLiteral("FIRMA_DIRETTORE")),
          m_variabili.value(kDataApprovazione)};
}

// ---------------------------------------------------------------- module

namespace {
std::unique_ptr<TdmPuxStampe>& modulo() {
  static std::unique_ptr<TdmPuxStampe> m;
  return m;
}
}  // namespace

TdmPuxStampe* dmPuxStampe() { return modulo().get(); }

KvStatus PreparaStampe() {
  if (!modulo()) modulo() = std::make_unique<TdmPuxStampe>();
  return {};
}

void LiberaStampe() { modulo().reset(); }
