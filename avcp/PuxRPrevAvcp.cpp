/*
 * Lists, edits and bulk-generates the contracts to publish for the context's DwgId and financial
 * year, in a grid with a detail form. The collection's pre-execution hook applies Controlla to
 * every insert and update of the contract table and fills the date, description and keys that the
 * form does not show. A delete first removes the contract's participants through an extra
 * statement. ControllaCig serves both the CIG lookup's validation and Controlla. Apri must be
 * called once Contesto is set. InserisciDa saves any pending row, lets the clerk choose
 * candidates, writes them through PuxGeneraAvcp, then refreshes and locates the last one written.
 */
#include "PuxRPrevAvcp.h"

#include "FenUCodici.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "PuxFInserisci.h"
#include "PuxUGeneraAvcp.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"
#include "TfmKvWait.h"
#include "TfrAbzRicerca.h"

#include <QAction>

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QFormLayout>

namespace {

const QString kTabella = QStringLiteral("TAVC_AVCP");
// The LEFT JOIN keeps contracts with no CIG row in the list. Rows come newest CIG assignment
// first.
const QString kLista = QStringLiteral(
    "SELECT avc.iAvcId, avc.sAvcLDesc, avc.dAvcData, avc.iCcdId_cig, avc.iScrId, CAST(NULL AS INTEGER) AS vuoto, "
    "ccd.sCcdCodice, ccd.sCcdLDesc, ccd.dCcdDataAssegn, ccd.dCcdDataScad FROM TAvc_Avcp avc "
    "LEFT JOIN TCcd_CigCupDurc ccd ON (ccd.iCcdId = avc.iCcdId_cig) "
    "WHERE avc.iDwgId = :IDWGID AND avc.iAvcEsercizioFin = :IAVCESERCIZIOFIN ORDER BY ccd.dCcdDataAssegn DESC");
const QString kInsert = QStringLiteral(
    "INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, ISCRID, IDWGID, IAVCESERCIZIOFIN, DAVCDATA, SAVCLDESC, SAVCIMPORTDA) "
    "VALUES (:KVGENID, :ICCDID_CIG, :ISCRID, :IDWGID, :IAVCESERCIZIOFIN, :DAVCDATA, :SAVCLDESC, :SAVCIMPORTDA)");
const QString kUpdate = QStringLiteral(
    "UPDATE TAVC_AVCP SET ICCDID_CIG = :ICCDID_CIG, ISCRID = :ISCRID, DAVCDATA = :DAVCDATA, SAVCLDESC = :SAVCLDESC "
    "WHERE (IAVCID = :KVCURRID)");
// Participants first: they refer to the contract.
const QString kDeletePartecipanti = QStringLiteral("DELETE FROM TAag_AvcpAggiudic WHERE iAvcId = :IAVCID");
// The two delete statements run in the order they are appended, so the participants go before the
// contract they refer to.
const QString kDelete = QStringLiteral("DELETE FROM TAvc_Avcp WHERE iAvcId = :KVCURRID");

// The image of a bulk generation: a sheet with the initial of its source.
QIcon iconaFonte(QChar iniziale) {
  // Draws a 20×20 transparent pixmap with a rounded sheet holding the initial, and a green plus
  // centred near the lower right corner.
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x2F, 0x5D, 0x8A), 1.2));
  p.setBrush(QColor(0xF4, 0xF8, 0xFC));
  p.drawRoundedRect(QRectF(3.5, 1.5, 13, 17), 2, 2);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x2F, 0x5D, 0x8A));
  p.drawText(QRect(3, 2, 14, 17), Qt::AlignCenter, QString(iniziale));
  p.setPen(QPen(QColor(0x2E, 0x8B, 0x3A), 2));
  p.drawLine(QPointF(13, 15), QPointF(19, 15));
  p.drawLine(QPointF(16, 12), QPointF(16, 18));
  return QIcon(pm);
}

bool vuoto(const QVariant& v) {
  // Null, 0 and negative ids all count as empty, and so does a value that does not convert to a
  // number, since toInt then gives 0.
  return v.isNull() || v.toInt() <= 0;
}

}  // namespace

QString TfrPuxPrevAvcp::TestoCigDoppio() {
  return QStringLiteral("Il codice CIG selezionato è già stato inserito");
}
QString TfrPuxPrevAvcp::TestoCigSenzaDescrizione() {
  return QStringLiteral("Per l'AVCP è necessario inserire la descrizione del CIG in Archivi di Base / Codici CIG");
}
QString TfrPuxPrevAvcp::TestoCigSenzaData() {
  return QStringLiteral(
      "Per l'AVCP è necessario inserire la data di assegnazione del CIG in Archivi di Base / Codici CIG");
}

TfrPuxPrevAvcp::TfrPuxPrevAvcp(QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frPuxPrevAvcp"));
  xqcAvcp = new TKvQueryCollection(this);
  xqcAvcp->setObjectName(QStringLiteral("xqcAvcp"));
  xqcAvcp->SetAutoBuildSQL(false);
  xqcAvcp->SetTableName(kTabella);
  xqcAvcp->SetKeyField(QStringLiteral("IAVCID"));
  xqcAvcp->SetCommandText(kLista);
  xqcAvcp->SQLInsert() << kInsert;
  xqcAvcp->SQLUpdate() << kUpdate;
  xqcAvcp->SQLDelete() << kDeletePartecipanti << kDelete;
  // Every post passes here, whoever starts it.
  xqcAvcp->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) {
      // The participants' delete has no current-row key of its own, so the contract id is taken
      // from the row being deleted.
      if (p.TableName == QLatin1String("TAAG_AVCPAGGIUDIC"))
        p.FieldValues->Add(QStringLiteral("IAVCID"), xqcAvcp->FieldValue(QStringLiteral("IAVCID")));
      return;
    }
    if (p.TableName != kTabella) return;
    if (const auto rifiuto = Controlla()) return p.Refuse(rifiuto->testo);
    // A null date gets the default here too, so a post not started by Salva still stores a date.
    if (xqcAvcp->FieldValue(QStringLiteral("DAVCDATA")).isNull())
      p.FieldValues->Add(QStringLiteral("DAVCDATA"), DataPredefinita());
    const QString attuale = xqcAvcp->FieldValue(QStringLiteral("SAVCLDESC")).toString();
    if (p.QueryKind == TKvQueryProp::Insert) {
      p.FieldValues->Add(QStringLiteral("IDWGID"), Contesto.DwgId);
      p.FieldValues->Add(QStringLiteral("IAVCESERCIZIOFIN"), Contesto.EsercizioFin);
      // On insert the description always comes from the CIG, cut to 255 characters, and an empty
      // description if the CIG has none.
      p.FieldValues->Add(QStringLiteral("SAVCLDESC"), descrizioneCig().left(255));
      // SAVCIMPORTDA is written as a typed null string.
      p.FieldValues->Add(QStringLiteral("SAVCIMPORTDA"), QVariant(QMetaType(QMetaType::QString)));
    } else {
      // On update a typed description is kept; an empty one is refilled from the CIG.
      p.FieldValues->Add(QStringLiteral("SAVCLDESC"), attuale.isEmpty() ? descrizioneCig().left(255) : attuale);
    }
  };
  SetDataSet(xqcAvcp);
  ConfirmDelete = true;

  xdlCig = AddDBLookup(QStringLiteral("xdlCig"), QStringLiteral("ICCDID_CIG"), QStringLiteral("Codice CIG"));
  PreparaLookupCodici(*xdlCig, CcdCig);
  // A code that cannot be published is refused when chosen; clearing the
  // code is left to the save, so the clerk is never held in the field.
  xdlCig->OnValidate = [this](TKvDBLookupEdit&, int nuovo, QString& messaggio) {
    // Any id below 1 is accepted, so clearing the field is never blocked. The save then reports
    // the required code through Controlla.
    if (nuovo < 1) return true;
    const auto rifiuto = ControllaCig(nuovo);
    if (rifiuto) messaggio = rifiuto->testo;
    return !rifiuto;
  };
  xdlCigDesc = AddDBLookup(QStringLiteral("xdlCigDesc"), QStringLiteral("ICCDID_CIG"), QStringLiteral("Oggetto"));
  xdlCigDesc->SetListCommandText(QStringLiteral("SELECT iCcdId, sCcdLDesc FROM TCcd_CigCupDurc WHERE ##WHERE##"));
  xdlCigDesc->SetKeyField(QStringLiteral("iCcdId"));
  xdlCigDesc->SetListField(QStringLiteral("sCcdLDesc"));
  xdlCigDesc->SetReadOnly(true);
  // The grid and the description follow the chosen code before the row is stored.
  xdlCig->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    // The row's CIG columns are copied only while editing, but the description lookup is refreshed
    // in every case.
    if (editing())
      for (const char* f : {"SCCDCODICE", "SCCDLDESC", "DCCDDATAASSEGN", "DCCDDATASCAD"})
        xqcAvcp->SetFieldValue(QString::fromLatin1(f), l.ListValue(QString::fromLatin1(f)));
    xdlCigDesc->RefreshFromField();
  };

  xdlSceltaContraente = AddDBLookup(QStringLiteral("xdlSceltaContraente"), QStringLiteral("ISCRID"),
                                    QStringLiteral("Scelta contraente"));
  // The choices valid at some day of the financial year; the days are bound.
  xdlSceltaContraente->SetListCommandText(
      QStringLiteral("SELECT iScrId, sScrSDesc || '-' || sScrLDesc AS sScrDesc FROM TScr_SceltaContr WHERE "
                     "##WHERE## AND (dStart <= :DFINE AND (dEnd > :DINIZIO OR dEnd IS NULL))"));
  xdlSceltaContraente->SetKeyField(QStringLiteral("iScrId"));
  xdlSceltaContraente->SetListField(QStringLiteral("sScrDesc"));
  xdlSceltaContraente->SetListSearchField(QStringLiteral("sScrSDesc"));
  xdlSceltaContraente->SetSearchCaption(QStringLiteral("Scelta Contraente"));
  xdlSceltaContraente->SearchColumns().SetColumns(
      {{.field = "SSCRDESC", .caption = "Descrizione", .width = 400, .searchable = true}});

  xddData = AddDBDate(QStringLiteral("xddData"), QStringLiteral("DAVCDATA"), QStringLiteral("Data"));
  // The date is kept out of sight together with its label. Salva and the hook fill it with
  // DataPredefinita when it is empty.
  xddData->setVisible(false);
  if (QWidget* etichetta = DetailLayout()->labelForField(xddData)) etichetta->setVisible(false);

  grFrame->SetColumns({{.field = "DCCDDATAASSEGN", .caption = "Data CIG", .width = 90},
                       {.field = "SCCDCODICE", .caption = "CIG", .width = 120},
                       {.field = "SCCDLDESC", .caption = "Descrizione CIG", .width = 300},
                       {.field = "SAVCLDESC", .caption = "Oggetto", .width = 300},
                       {.field = "DCCDDATASCAD", .caption = "Data Scadenza", .width = 90}});
  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));

  frAbzRicerca1 = new TfrAbzRicerca(this);
  AddToolWidget(frAbzRicerca1);

  using PuxGeneraAvcp::Fonte;
  // Makes one tool action per source, with the source's text as caption and tooltip and the first
  // character of its origin as the icon. Only the first action is preceded by a separator.
  auto azione = [this](const char* nome, Fonte fonte, bool separatore) {
    const QString testo = PuxGeneraAvcp::Dati(fonte).azione;
    auto* a = new QAction(iconaFonte(PuxGeneraAvcp::Dati(fonte).origine.at(0)), testo, this);
    a->setObjectName(QString::fromLatin1(nome));
    a->setToolTip(a->text());
    connect(a, &QAction::triggered, this, [this, fonte] { InserisciDa(fonte); });
    AddToolAction(a, separatore);
    return a;
  };
  acInsDaOrdini = azione("acInsDaOrdini", Fonte::Ordini, true);
  acInsDaImpegni = azione("acInsDaImpegni", Fonte::Impegni, false);
  acInsDaFatture = azione("acInsDaFatture", Fonte::Fatture, false);
  acInsDaPreventivi = azione("acInsDaPreventivi", Fonte::Preventivi, false);

  xacPostExecute = [this] { Salva(); };
  // Once a contract is shown every code of the kind is offered, expired or
  // not: an old contract keeps its CIG.
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] {
    // The first data change widens the code list to a past date. From then on m_listaCompleta is
    // true and the list is not rebuilt.
    if (!m_listaCompleta) impostaListe(QDate(2001, 12, 1));
  });
  // With today's date m_listaCompleta stays false, so the first shown contract still triggers the
  // widening.
  impostaListe(QDate::currentDate());
  ShowGrid();
}

TfrPuxPrevAvcp::~TfrPuxPrevAvcp() = default;

void TfrPuxPrevAvcp::impostaListe(const QDate& data) {
  // Any date before today marks the list as complete.
  m_listaCompleta = data < QDate::currentDate();
  ImpostaListaCodici(*xdlCig, CcdCig, 0, data);
}

KvStatus TfrPuxPrevAvcp::Apri() {
  // The year bounds of the contractor-choice list are set before the list is opened.
  xdlSceltaContraente->SetListParam(QStringLiteral("DINIZIO"), Contesto.InizioEsercizio);
  xdlSceltaContraente->SetListParam(QStringLiteral("DFINE"), Contesto.FineEsercizio);
  xqcAvcp->Close();
  xqcAvcp->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  xqcAvcp->SetParam(QStringLiteral("IAVCESERCIZIOFIN"), Contesto.EsercizioFin);
  // On a failed Open the failure is returned, and the grid and search bar are left as they were.
  if (KvStatus aperta = xqcAvcp->Open(); !aperta) return aperta;
  ShowGrid();
  frAbzRicerca1->SetQueryCollection(xqcAvcp);
  frAbzRicerca1->SetGrid(grFrame);
  frAbzRicerca1->Imposta();
  return {};
}

int TfrPuxPrevAvcp::IdCorrente() const {
  // -1 also while inserting, when the row has no stored id yet.
  if (!xqcAvcp->Active() || xqcAvcp->IsEmpty() || xqcAvcp->GetState() == KvState::Insert) return -1;
  const QVariant id = xqcAvcp->FieldValue(QStringLiteral("IAVCID"));
  return id.isNull() ? -1 : id.toInt();
}

QString TfrPuxPrevAvcp::descrizioneCig() const {
  const QVariant cig = xqcAvcp->FieldValue(QStringLiteral("ICCDID_CIG"));
  if (vuoto(cig)) return {};
  // An error of the query is not reported: the description comes back empty.
  const KvResult<QVariant> d =
      KvSql::Scalar(QStringLiteral("SELECT sCcdLDesc FROM TCcd_CigCupDurc WHERE iCcdId = :ID"), {{QStringLiteral("ID"), cig}});
  return d ? d->toString() : QString();
}

std::optional<TfrPuxPrevAvcp::Rifiuto> TfrPuxPrevAvcp::Controlla() const {
  // The CIG is checked first, so its message wins over the missing contractor choice.
  if (auto rifiuto = ControllaCig(xqcAvcp->FieldValue(QStringLiteral("ICCDID_CIG")))) return rifiuto;
  if (vuoto(xqcAvcp->FieldValue(QStringLiteral("ISCRID"))))
    return Rifiuto{QStringLiteral("ISCRID"), TestoCampoObbligatorio(QStringLiteral("Scelta contraente"))};
  return std::nullopt;
}

std::optional<TfrPuxPrevAvcp::Rifiuto> TfrPuxPrevAvcp::ControllaCig(const QVariant& cig) const {
  const QString campoCig = QStringLiteral("ICCDID_CIG");
  if (vuoto(cig)) return Rifiuto{campoCig, TestoCampoObbligatorio(QStringLiteral("Codice CIG"))};
  const KvResult<QVariantList> codice = KvSql::FirstRow(
      QStringLiteral("SELECT sCcdCodice, sCcdLDesc, dCcdDataAssegn FROM TCcd_CigCupDurc WHERE iCcdId = :ID"),
      {{QStringLiteral("ID"), cig}});
  // A query error becomes the refusal text. An id with no matching code is treated as a missing
  // code.
  if (!codice) return Rifiuto{campoCig, codice.error()};
  if (codice->isEmpty()) return Rifiuto{campoCig, TestoCampoObbligatorio(QStringLiteral("Codice CIG"))};

  // Every check runs; the last one failing gives the text.
  std::optional<Rifiuto> rifiuto;
  // Codes whose text contains the run "00000000" skip the duplicate check. The description and
  // date checks still apply.
  if (!codice->at(0).toString().contains(QLatin1String("00000000"))) {
    const bool inserendo = xqcAvcp->GetState() == KvState::Insert;
    QString sql = QStringLiteral(
        "SELECT FIRST 1 iCcdId_cig FROM TAvc_Avcp WHERE iCcdId_cig = :ICCDID AND iDwgId = :IDWGID AND "
        "iAvcEsercizioFin = :IAVCESERCIZIOFIN");
    KvSql::Params parametri{{QStringLiteral("ICCDID"), cig},
                       {QStringLiteral("IDWGID"), Contesto.DwgId},
                       {QStringLiteral("IAVCESERCIZIOFIN"), Contesto.EsercizioFin}};
    // An existing row excludes itself, so saving it again is not taken as a duplicate of itself.
    if (!inserendo) {
      sql += QStringLiteral(" AND iAvcId <> :IAVCID");
      parametri.append({QStringLiteral("IAVCID"), xqcAvcp->FieldValue(QStringLiteral("IAVCID"))});
    }
    const KvResult<QVariant> doppio = KvSql::Scalar(sql, parametri);
    if (!doppio) return Rifiuto{campoCig, doppio.error()};
    if (!doppio->isNull()) rifiuto = Rifiuto{campoCig, TestoCigDoppio()};
  }
  // Later checks overwrite earlier ones. For example, a duplicate code with no assignment date
  // gives the missing-date text.
  if (codice->at(1).toString().trimmed().isEmpty()) rifiuto = Rifiuto{campoCig, TestoCigSenzaDescrizione()};
  if (codice->at(2).isNull()) rifiuto = Rifiuto{campoCig, TestoCigSenzaData()};
  return rifiuto;
}

// Returns true when nothing is being edited. A broken rule shows its message, opens the detail and
// focuses the field, and returns false.
bool TfrPuxPrevAvcp::Salva() {
  if (!editing()) return true;
  if (!xdsMain->ValidateControls()) return false;
  if (const auto rifiuto = Controlla()) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    if (QWidget* campo = ControlOfField(rifiuto->campo)) campo->setFocus();
    return false;
  }
  // The default date is set before the post when the hidden date editor holds no valid date.
  if (!xddData->Date().isValid()) xqcAvcp->SetFieldValue(QStringLiteral("DAVCDATA"), DataPredefinita());
  return PostAndReport();
}

int TfrPuxPrevAvcp::InserisciDa(PuxGeneraAvcp::Fonte fonte) {
  // A contract being typed is saved first, or nothing is generated.
  if (!SavePending()) return 0;
  const PuxGeneraAvcp::DatiFonte& dati = PuxGeneraAvcp::Dati(fonte);
  QList<PuxGeneraAvcp::Candidato> scelti;
  {
    // The choice dialog lives only inside this block, so it is gone before the wait window opens.
    TfmPuxInserisci scelta(this);
    scelta.SetCaption(dati.titolo);
    scelta.SetQuintaColonna(dati.quintaColonna);
    scelta.SetCommandText(PuxGeneraAvcp::TestoCandidati(fonte));
    if (scelta.exec() == QDialog::Accepted) scelti = scelta.Scelti();
  }
  int generati = 0;
  KvStatus esito;
  if (!scelti.isEmpty()) {
    TfmKvWait attesa(QStringLiteral("Inserimento dati AVCP"));
    attesa.SetOperazione(dati.titolo + QStringLiteral("..."));
    // The bar runs from 0 to the number chosen, and Genera's callback steps it once per call.
    attesa.InitProgressBar(0, int(scelti.size()));
    PuxGeneraAvcp::Esito scritti;
    const KvResult<PuxGeneraAvcp::Esito> fatto = PuxGeneraAvcp::Genera(
        fonte, scelti, QSqlDatabase(), [&attesa] { attesa.StepProgressBar(); }, &scritti);
    // The count and the last id come from scritti, so rows written before a failure are still
    // counted. m_ultimoGenerato keeps the previous run's id when none is written.
    generati = scritti.generati;
    if (scritti.ultimoId > 0) m_ultimoGenerato = scritti.ultimoId;
    if (!fatto) esito = fatto.failure();
  }
  // What was written before a failure is shown too.
  KvReport(Refresh());
  // After the refresh the grid moves to the last contract generated, if there is one.
  if (m_ultimoGenerato > 0) xqcAvcp->Locate(QStringLiteral("IAVCID"), m_ultimoGenerato);
  // The failure is reported only after the refresh and the locate, so the message appears over the
  // updated list.
  KvReport(esito);
  return generati;
}
