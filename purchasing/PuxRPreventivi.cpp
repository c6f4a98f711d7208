/*
 * Edits purchasing procedures over their data module: a list of procedures with a padlock on
 * locked rows and a quick search, and a detail page bound field by field to the module's procedure
 * collection, with lookups for the comparison criterion, CIG and CUP codes and the contractor
 * choice. The toolbar's insert, save and delete are routed to Nuovo, Salva and Cancella, which
 * check pending edits and the module's rules before acting and report failures in dialogs. Every
 * data or state change of the collection runs seguiRiga, which reloads the code lists for the
 * row's date and enables the global comparison box. Apri must run before the frame is used, since
 * it opens the module and wires the quick search to it.
 */
#include "PuxRPreventivi.h"

#include "FenUCodici.h"
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "PuxServizi.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxFWGeneraPrevRic.h"
#include "PuxMPreventivi.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"
#include "TfrAbzRicerca.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

namespace {

// The same field binds the number edit and gives the number quoted when a deletion is refused.
const QString kCodice = QStringLiteral("SPRECOD");

// True when every character is a digit, so an empty text also passes.
bool soloCifre(const QString& testo) {
  for (const QChar c : testo)
    if (!c.isDigit()) return false;
  return true;
}

}  // namespace

// The controls are bound to the procedure collection set just below, so SetDataSet has to come
// before any AddDB call.
TfrPuxPreventivi::TfrPuxPreventivi(TdmPuxPreventivi& modulo, QWidget* parent)
    : TfrKvDBRWGrid(parent), dm(&modulo) {
  setObjectName(QStringLiteral("frPuxPreventivi"));
  setToolTip(QStringLiteral("Preventivi"));
  SetDataSet(dm->xqcPreventivi);
  ConfirmDelete = true;

  xdeCodice = AddDBEdit(QStringLiteral("xdeCodice"), kCodice, QStringLiteral("Codice"));
  xdeCodice->SetUpperCase(true);
  xdeCodice->installEventFilter(this);
  xddData = AddDBDate(QStringLiteral("xddData"), QStringLiteral("DPREDATA"), QStringLiteral("Data"));
  xddDataScadenza =
      AddDBDate(QStringLiteral("xddDataScadenza"), QStringLiteral("DPREDATASCADENZA"), QStringLiteral("Data Scadenza"));
  xdeDescrizione = AddDBEdit(QStringLiteral("xdeDescrizione"), QStringLiteral("SPREDESCS"), QStringLiteral("Oggetto"));
  xdmNote = AddDBMemo(QStringLiteral("xdmNote"), QStringLiteral("SPRENOTE"), QStringLiteral("Note"));
  xdmNote->setMaximumHeight(70);
  xdeProtocollo =
      AddDBEdit(QStringLiteral("xdeProtocollo"), QStringLiteral("SPRENUMPROT"), QStringLiteral("Protocollo"));

  xdlCriterioComp = AddDBLookup(QStringLiteral("xdlCriterioComp"), QStringLiteral("ICRCID"),
                                QStringLiteral("Criterio Comparazione"));
  xdlCriterioComp->SetListCommandText(QStringList{QStringLiteral("SELECT CRC.ICRCID, CRC.SCRCDESCS, CRC.SCRCDESCL"),
                                                  QStringLiteral("FROM TCRC_CRITERICOMP CRC"),
                                                  QStringLiteral("WHERE ##WHERE##")});
  xdlCriterioComp->SetKeyField(QStringLiteral("CRC.ICRCID"));
  xdlCriterioComp->SetListField(QStringLiteral("SCRCDESCL"));
  xdlCriterioComp->SetSearchCaption(QStringLiteral("Criteri di Comparazione"));
  xdlCriterioComp->SearchColumns().SetColumns(
      {{.field = "SCRCDESCS", .caption = "Codice", .width = 80, .searchable = true},
       {.field = "SCRCDESCL", .caption = "Descrizione", .width = 400, .searchable = true}});
  // A criterion below 1 is refused. Changing the criterion of a saved procedure is refused while
  // it has offers. For example, stored 3, chosen 5, offers present: false with the "criterion with
  // offers" text. If the offer query itself fails, its error blocks the change.
  xdlCriterioComp->OnValidate = [this](TKvDBLookupEdit&, int nuovo, QString& messaggio) {
    if (nuovo < 1) {
      messaggio = TdmPuxPreventivi::TestoCriterioObbligatorio();
      return false;
    }
    const TKvQueryCollection* c = dm->xqcPreventivi;
    // In other states, such as Insert, there is no stored criterion to protect.
    if (c->GetState() != KvState::Edit && c->GetState() != KvState::Browse) return true;
    const int id = dm->IdCorrente();
    // The stored criterion is read from the row itself, so choosing the stored value again is
    // accepted without a query.
    const int salvato = c->Value(c->RecNo(), c->FieldIndex(QStringLiteral("ICRCID"))).toInt();
    if (id < 0 || nuovo == salvato) return true;
    const KvResult<bool> offerte = dm->HaOfferte(id);
    if (!offerte) {
      messaggio = offerte.error();
      return false;
    }
    if (*offerte) messaggio = TdmPuxPreventivi::TestoCriterioConOfferte();
    return !*offerte;
  };

  xckTipoComparazione = AddDBCheck(QStringLiteral("xckTipoComparazione"), QStringLiteral("LOFFTIPOCOMP"),
                                   QStringLiteral("Comparazione Globale"));

  xdlCig = AddDBLookup(QStringLiteral("xdlCig"), QStringLiteral("ICCDID_CIG"), QStringLiteral("Codice CIG"));
  PreparaLookupCodici(*xdlCig, CcdCig);
  xdlCup = AddDBLookup(QStringLiteral("xdlCup"), QStringLiteral("ICCDID_CUP"), QStringLiteral("Codice CUP"));
  PreparaLookupCodici(*xdlCup, CcdCup);
  // The list shows the codes' texts of the row before it is read again.
  xdlCig->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    // Only while editing: copying the code text into the row lets the list show it before the row
    // is read back from the database.
    if (editing()) dm->xqcPreventivi->SetFieldValue(QStringLiteral("SCCDCODICE"), l.ListValue(QStringLiteral("SCCDCODICE")));
  };
  xdlCup->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    if (editing()) dm->xqcPreventivi->SetFieldValue(QStringLiteral("CUP"), l.ListValue(QStringLiteral("SCCDCODICE")));
  };

  xdlSceltaContraente = AddDBLookup(QStringLiteral("xdlSceltaContraente"), QStringLiteral("ISCRID"),
                                    QStringLiteral("Scelta contraente"));
  // The choices valid at some day of the financial year; the days are bound.
  xdlSceltaContraente->SetListCommandText(
      QStringLiteral("SELECT iScrId, sScrSDesc || '-' || sScrLDesc AS sScrDesc FROM TScr_SceltaContr WHERE "
                     "##WHERE## AND DDELETE IS NULL AND (dStart <= :DFINE AND (dEnd > :DINIZIO OR dEnd IS NULL))"));
  xdlSceltaContraente->SetKeyField(QStringLiteral("iScrId"));
  xdlSceltaContraente->SetListField(QStringLiteral("sScrDesc"));
  xdlSceltaContraente->SetListSearchField(QStringLiteral("sScrSDesc"));
  xdlSceltaContraente->SetSearchCaption(QStringLiteral("Scelta Contraente"));
  xdlSceltaContraente->SearchColumns().SetColumns(
      {{.field = "SSCRDESC", .caption = "Descrizione", .width = 400, .searchable = true}});
  // The year's limits are bound now so the lookup works at once. Apri binds them again from the
  // context.
  impostaSceltaContraente();

  // VUOTO carries no data of its own; OnDrawColumnCell paints its cells, and it cannot be sorted.
  grFrame->SetColumns({{.field = "SPRECOD", .caption = "Numero", .width = 80, .searchable = true},
                       {.field = "DPREDATA", .caption = "Data", .width = 100, .searchable = false},
                       {.field = "DPREDATASCADENZA", .caption = "Data Scadenza", .width = 100, .searchable = false},
                       {.field = "SPREDESCS", .caption = "Oggetto", .width = 300, .searchable = true},
                       {.field = "VUOTO", .caption = "Bloccato", .width = 60, .searchable = false, .sortable = false}});
  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));
  // The padlock image is fetched once and captured. It is drawn 10 pixels from the left only when
  // the row's ILOCKED is exactly 1.
  grFrame->OnDrawColumnCell = [this, lucchetto = TKvDBGrid::PadlockImage()](TKvDrawCell& cell) {
    if (cell.field != QLatin1String("VUOTO")) return;
    const TKvQueryCollection* c = dm->xqcPreventivi;
    if (c->Value(cell.row, c->FieldIndex(QStringLiteral("ILOCKED"))).toInt() == 1) {
      cell.image = lucchetto;
      cell.imageLeft = 10;
    }
  };

  frRicerca = new TfrAbzRicerca(this);
  AddToolWidget(frRicerca);

  acDuplica = new QAction(QStringLiteral("Duplica Preventivo"), this);
  acDuplica->setObjectName(QStringLiteral("acDuplica"));
  acDuplica->setToolTip(QStringLiteral("Duplica Preventivi"));
  connect(acDuplica, &QAction::triggered, this, [this] { Duplica(); });
  AddToolAction(acDuplica);

  obMail = new QToolButton(this);
  obMail->setObjectName(QStringLiteral("obMail"));
  obMail->setText(QStringLiteral("E-mail"));
  obMail->setToolTip(QStringLiteral("Genera Preventivo da speridire via e-mail"));
  obMail->setToolButtonStyle(Qt::ToolButtonTextOnly);
  obMail->setPopupMode(QToolButton::MenuButtonPopup);
  obMail->setMenu(new QMenu(obMail));
  // The e-mail button starts disabled. Only the hook from PuxPreventiviImpostaMail, run at the end
  // of the constructor, gets the frame to set it up.
  obMail->setEnabled(false);
  AddToolWidget(obMail, false);

  acCreaDaRichiesta = new QAction(QStringLiteral("Crea Preventivo dalle Richieste"), this);
  acCreaDaRichiesta->setObjectName(QStringLiteral("acCreaDaRichiesta"));
  acCreaDaRichiesta->setToolTip(QStringLiteral("Crea Preventivo dalle Richieste"));
  connect(acCreaDaRichiesta, &QAction::triggered, this, [this] {
    // CreaDaRichiesta may be unset; then the action does nothing.
    if (CreaDaRichiesta) CreaDaRichiesta();
  });
  AddToolAction(acCreaDaRichiesta, false);

  acStampa = new QAction(QStringLiteral("Stampa"), this);
  acStampa->setObjectName(QStringLiteral("acStampa"));
  acStampa->setToolTip(QStringLiteral("Stampa Preventivi"));
  connect(acStampa, &QAction::triggered, this, [this] { Stampa(); });
  obStampa = new QToolButton(this);
  obStampa->setObjectName(QStringLiteral("obStampa"));
  obStampa->setDefaultAction(acStampa);
  obStampa->setToolButtonStyle(Qt::ToolButtonTextOnly);
  obStampa->setPopupMode(QToolButton::MenuButtonPopup);
  obStampa->setMenu(new QMenu(obStampa));
  AddToolWidget(obStampa);
  // The prints of the catalogue for the current procedure.
  if (PuxServizi.StampeContestuali)
    m_stampe = PuxServizi.StampeContestuali(obStampa, QStringLiteral("Preventivi"), [this] {
      // -1 stands for "no procedure" when the collection is closed or has no current row.
      return dm->xqcPreventivi->Active() && dm->xqcPreventivi->RecNo() >= 0 ? dm->xqcPreventivi->FieldValue(QStringLiteral("IPREID")).toInt() : -1;
    });

  // The standard toolbar actions go through the frame's checks rather than straight to the
  // dataset.
  xacInsertExecute = [this] { Nuovo(); };
  xacPostExecute = [this] { Salva(); };
  xacDeleteExecute = [this] { Cancella(); };
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] { seguiRiga(); });
  // Duplicating and creating from requests are offered only in Browse, so they never start on top
  // of an unsaved insert or edit.
  connect(xdsMain, &TKvDataSource::stateChange, this, [this] {
    const bool browse = dm->xqcPreventivi->GetState() == KvState::Browse;
    acDuplica->setEnabled(browse);
    acCreaDaRichiesta->setEnabled(browse);
    seguiRiga();
  });
  // The code lists first follow the server's date, until a row with a valid date replaces it.
  impostaCodici(DataServer());
  if (const auto& imposta = PuxPreventiviImpostaMail()) imposta(*this);
}

TfrPuxPreventivi::~TfrPuxPreventivi() = default;

// A function-local static shared by every frame, returned by reference so assigning to it installs
// the hook. It stays empty until some code sets it, and the constructor skips it then.
std::function<void(TfrPuxPreventivi&)>& PuxPreventiviImpostaMail() {
  static std::function<void(TfrPuxPreventivi&)> imposta;
  return imposta;
}

// Order matters: the lookup parameters are set before the open, the search gets the collection
// only once it is open, and seguiRiga then syncs the code lists and checkbox with the first row.
// If the open fails, its status is returned and the search is left untouched.
KvStatus TfrPuxPreventivi::Apri() {
  impostaSceltaContraente();
  if (KvStatus aperta = dm->Apri(); !aperta) return aperta;
  frRicerca->SetQueryCollection(dm->xqcPreventivi);
  frRicerca->SetGrid(grFrame);
  frRicerca->Imposta();
  seguiRiga();
  return {};
}

void TfrPuxPreventivi::impostaSceltaContraente() {
  xdlSceltaContraente->SetListParam(QStringLiteral("DINIZIO"), Contesto.InizioEsercizio);
  xdlSceltaContraente->SetListParam(QStringLiteral("DFINE"), Contesto.FineEsercizio);
}

void TfrPuxPreventivi::impostaCodici(const QDate& data) {
  // Reloading is skipped only for the same valid date. For example, moving between two rows both
  // dated the same day loads the lists once. An invalid date always reloads.
  if (data == m_dataCodici && data.isValid()) return;
  m_dataCodici = data;
  ImpostaListaCodici(*xdlCig, CcdCig, 0, data);
  ImpostaListaCodici(*xdlCup, CcdCup, 0, data);
}

void TfrPuxPreventivi::seguiRiga() {
  const TKvQueryCollection* c = dm->xqcPreventivi;
  const bool riga = c->Active() && !c->IsEmpty();
  // The codes offered are those valid at the procedure's date.
  if (riga) {
    const QDate data = c->FieldValue(QStringLiteral("DPREDATA")).toDate();
    if (data.isValid()) impostaCodici(data);
  }
  const QVariant criterio = riga ? c->FieldValue(QStringLiteral("ICRCID")) : QVariant();
  // A null or zero criterion disables the global comparison box, since a comparison needs a
  // criterion.
  xckTipoComparazione->setEnabled(!criterio.isNull() && criterio.toInt() >= 1);
}

// The number field is filtered here because its key presses are routed to this frame in the
// constructor.
bool TfrPuxPreventivi::eventFilter(QObject* watched, QEvent* event) {
  if (watched == xdeCodice && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The number is digits only: other characters typed are dropped, and a
    // pasted text keeps its digits.
    if (key->matches(QKeySequence::Paste)) {
      QString cifre;
      for (const QChar ch : QApplication::clipboard()->text())
        if (ch.isDigit()) cifre += ch;
      // A paste is always consumed. "12-34" inserts "1234"; a clipboard without digits inserts
      // nothing.
      if (!cifre.isEmpty()) xdeCodice->insert(cifre);
      return true;
    }
    const QString testo = key->text();
    // Backspace and keys with no printable text (arrows, Enter) pass through. A printable key
    // containing any non-digit is swallowed: "7" is typed, "A" is dropped.
    if (key->key() != Qt::Key_Backspace && !testo.isEmpty() && testo.at(0).isPrint() && !soloCifre(testo))
      return true;
  }
  return TfrKvDBRWGrid::eventFilter(watched, event);
}

bool TfrPuxPreventivi::Nuovo(const std::vector<TArticoloDaRichieste>& articoli) {
  // Unsaved edits of the procedure and of its details are settled first, and a refusal of either
  // cancels the new one.
  if (!SavePending() || (SalvaDettagli && !SalvaDettagli())) return false;
  grFrame->setFocus();
  const KvStatus nuovo = articoli.empty() ? dm->NuovoPreventivo() : dm->NuovoDaRichieste(articoli);
  // The detail page opens only if the module actually reached Insert, so a failed creation leaves
  // the list as it was.
  if (dm->xqcPreventivi->GetState() == KvState::Insert) {
    ShowDetail();
    xdeCodice->setFocus();
  }
  return KvReport(nuovo);
}

// Checks run in order: the controls, then the module's rule check (which names the offending field
// to focus), then the confirmation for a missing due date. Only Yes continues; No and Cancel go
// back to the date.
bool TfrPuxPreventivi::Salva() {
  if (!editing()) return true;
  if (!xdsMain->ValidateControls()) return false;
  TKvQueryCollection* c = dm->xqcPreventivi;
  if (const auto rifiuto = dm->Controlla()) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    if (QWidget* campo = ControlOfField(rifiuto->campo)) campo->setFocus();
    return false;
  }
  if (c->FieldValue(QStringLiteral("DPREDATASCADENZA")).isNull() &&
      KvMessageDlg(QStringLiteral("Non hai impostato la data di scadenza. Vuoi continuare ugualmente?"),
                   TMsgDlgType::mtConfirmation, mbYesNoCancel) != mrYes) {
    ShowDetail();
    xddDataScadenza->setFocus();
    return false;
  }
  // The proposed number is taken before saving because saving may assign a different one if
  // another procedure took it in the meantime. The message then shows both numbers.
  const QString proposto = dm->CodiceProposto();
  if (!KvReport(dm->Salva())) return false;
  if (!dm->CodiceCambiato().isEmpty())
    KvMessageDlg(QStringLiteral("Attenzione!\nIl numero %1 è stato assegnato nel frattempo ad un altro preventivo: "
                                "il preventivo è stato salvato con il numero %2.")
                     .arg(proposto, dm->CodiceCambiato()),
                 TMsgDlgType::mtInformation, mbOK);
  UpdateActions();
  return true;
}

// Deletion runs only on a browsed current row. The number and id are read before Delete, since the
// current row changes afterwards.
bool TfrPuxPreventivi::Cancella() {
  TKvQueryCollection* c = dm->xqcPreventivi;
  if (!c->Active() || c->IsEmpty() || c->GetState() != KvState::Browse) return false;
  if (!DeleteConfirmed()) return false;
  const QString codice = c->FieldValue(kCodice).toString();
  const int id = dm->IdCorrente();
  const KvStatus cancellato = Delete();
  if (cancellato) return true;
  // The database keeps a procedure that offers refer to; any other reason
  // is told as it is, not as an offer that does not exist.
  const KvResult<bool> offerte = dm->HaOfferte(id);
  // Only when the offer query succeeds and finds none is the original failure reported. Offers
  // found, or a failing query, show the refusal naming the procedure's number.
  if (offerte && !*offerte) return KvReport(cancellato);
  KvMessageDlg(TdmPuxPreventivi::TestoCancellazioneRifiutata(codice), TMsgDlgType::mtError, mbOK);
  return false;
}

bool TfrPuxPreventivi::Duplica() {
  // A procedure that was never saved (id below 0) cannot be duplicated.
  if (!SavePending() || dm->IdCorrente() < 0 || (SalvaDettagli && !SalvaDettagli())) return false;
  if (KvMessageDlg(QStringLiteral("Sei sicuro di voler duplicare questo Preventivo?"), TMsgDlgType::mtWarning,
                   mbYesNo) != mrYes)
    return false;
  const KvResult<int> copia = dm->Duplica();
  if (!KvReport(copia)) return false;
  // The list is refreshed so the copy's row exists, then the cursor moves to the id the module
  // returned.
  if (!KvReport(dm->xqcPreventivi->Refresh())) return false;
  dm->xqcPreventivi->Locate(QStringLiteral("IPREID"), *copia);
  return true;
}

void TfrPuxPreventivi::Stampa() {
  if (!SavePending()) return;
  // The catalogue's default print for the procedure wins; its failure, if any, is shown. Without
  // one, the clerk is told there is no print.
  if (m_stampe.StampaPredefinita) {
    KvShowFailure(m_stampe.StampaPredefinita().failure());
    return;
  }
  KvMessageDlg(QStringLiteral("Nessuna stampa associata"), TMsgDlgType::mtInformation, mbOK);
}
