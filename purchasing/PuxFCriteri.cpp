/*
 * Builds the comparison criteria window: a grid of criteria on dm.xqcCriteri above a grid of
 * details on dm.xqcDecCriteri, laid out in a vertical splitter. Both frames bind a TPesoEdit
 * weight field. Their Salva checks the typed text with TdmPuxCriteri::ControllaPeso first, then
 * the controls' own validation, and posts only after both pass. Deleting a criterion first asks
 * CriterioUsato. The window opens the data module when shown, refuses to open if that fails, and
 * closes it on close.
 */
#include "PuxFCriteri.h"

#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxMCriteri.h"
#include "TKvDBGrid.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// A weight field: its own rule speaks first, with its own words, in the
// frame's save. A text the rule refuses leaves the row's weight empty, so
// that no post stores the weight last accepted while the clerk sees another.
class TPesoEdit : public TKvDBNumberEdit {
 public:
  // Weights take no decimals.
  explicit TPesoEdit(QWidget* parent) : TKvDBNumberEdit(parent) {
    SetDecimals(0);
    setMaximumWidth(80);
    // On each keystroke, the bound value is cleared only when the rule's refusal is the integers
    // message; other refusals leave the value to the check at save.
    connect(this, &QLineEdit::textEdited, this, [this] {
      if (TdmPuxCriteri::ControllaPeso(text()) == kInteri) writeValue(nullValue());
    });
  }
  // When the rule refuses, the field adds no message of its own, because PesoAccettato runs first
  // in Salva and has already shown one; when the rule accepts, the base number check applies.
  QString Invalid() const override {
    return TdmPuxCriteri::ControllaPeso(text()) ? QString() : TKvDBNumberEdit::Invalid();
  }
  // The text the keystroke handler compares against, so it must equal the refusal ControllaPeso
  // returns for that case.
  static inline const QString kInteri = QStringLiteral("Sono ammessi solo numeri interi.");
};

// Adds the field on the frame's detail page, bound to the given column of xdsMain, as a labelled
// form row.
TKvDBNumberEdit* AggiungiPeso(TfrKvDBFrame& frame, const QString& campo, const QString& titolo) {
  auto* peso = new TPesoEdit(frame.DetailPage());
  peso->setObjectName(QStringLiteral("xdnPeso"));
  peso->SetCaption(titolo);
  peso->SetDataSource(frame.xdsMain, campo);
  frame.DetailLayout()->addRow(titolo, peso);
  return peso;
}

// The weight rule on the text as typed, before the field's own number
// check, so a decimal or a letter gets the message about integers.
bool PesoAccettato(TKvDBNumberEdit* peso) {
  // A refusal is shown in an error dialog, and focus goes back to the field so it can be
  // corrected.
  const auto rifiuto = TdmPuxCriteri::ControllaPeso(peso->text());
  if (!rifiuto) return true;
  KvMessageDlg(*rifiuto, TMsgDlgType::mtError, mbOK);
  peso->setFocus();
  return false;
}

}  // namespace

TfrPuxCriteri::TfrPuxCriteri(TdmPuxCriteri& modulo, QWidget* parent) : TfrKvDBRWGrid(parent), dm(modulo) {
  setObjectName(QStringLiteral("frPuxCriteri"));
  setAccessibleName(QStringLiteral("Criteri di Comparazione"));
  setToolTip(accessibleName());
  SetDataSet(dm.xqcCriteri);
  xdeCodice = AddDBEdit(QStringLiteral("xdeCodice"), QStringLiteral("SCRCDESCS"), QStringLiteral("Codice"));
  xdeDescrizione =
      AddDBEdit(QStringLiteral("xdeDescrizione"), QStringLiteral("SCRCDESCL"), QStringLiteral("Descrizione"));
  xdnPeso = AggiungiPeso(*this, QStringLiteral("FCRCPESO"), QStringLiteral("Peso del Prezzo"));
  // The weight is edited only on the detail page; the grid shows code and description.
  grFrame->SetColumns({{.field = "SCRCDESCS", .caption = "Codice", .width = 110},
                       {.field = "SCRCDESCL", .caption = "Descrizione", .width = 450}});
  // The description takes the rest of the width: the long ones are read whole.
  grFrame->horizontalHeader()->setStretchLastSection(true);
  // The post and delete actions are routed through Salva and Cancella, so the checks cannot be
  // bypassed.
  xacPostExecute = [this] { Salva(); };
  xacDeleteExecute = [this] { Cancella(); };
  ConfirmDelete = true;
  ShowGrid();
}

// Returns -1 when the query is closed or empty, when a new row (with no stored id yet) is being
// inserted, or when the id is null.
int TfrPuxCriteri::CriterioCorrente() const {
  TKvQueryCollection* criteri = dm.xqcCriteri;
  if (!criteri->Active() || criteri->IsEmpty() || criteri->GetState() == KvState::Insert) return -1;
  const QVariant id = criteri->FieldValue(QStringLiteral("ICRCID"));
  return id.isNull() ? -1 : id.toInt();
}

// With nothing being edited there is nothing to save, which counts as success.
bool TfrPuxCriteri::Salva() {
  if (!editing()) return true;
  if (!PesoAccettato(xdnPeso) || !xdsMain->ValidateControls()) return false;
  return PostAndReport();
}

// Refuses with no row, when the usage lookup fails (the failure is reported) or when the criterion
// is in use; only after that come the confirmation and the delete.
bool TfrPuxCriteri::Cancella() {
  const int id = CriterioCorrente();
  if (id < 0) return false;
  const KvResult<bool> usato = TdmPuxCriteri::CriterioUsato(id);
  if (!KvReport(usato)) return false;
  if (*usato) {
    KvMessageDlg(QStringLiteral("Impossibile cancellare il criterio di comparazione!\nCriterio utilizzato per delle "
                                "Offerte!"),
                 TMsgDlgType::mtError, mbOK);
    return false;
  }
  return DeleteConfirmed() && KvReport(Delete());
}

TfrPuxDettCriteri::TfrPuxDettCriteri(TdmPuxCriteri& dm, TfrPuxCriteri& criteri, QWidget* parent)
    : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frPuxDettCriteri"));
  setAccessibleName(QStringLiteral("Dettagli Criterio"));
  setToolTip(accessibleName());
  SetDataSet(dm.xqcDecCriteri);
  xdeCodice = AddDBEdit(QStringLiteral("xdeCodice"), QStringLiteral("SDECDESCS"), QStringLiteral("Codice"));
  xdeDescrizione =
      AddDBEdit(QStringLiteral("xdeDescrizione"), QStringLiteral("SDECDESCL"), QStringLiteral("Descrizione"));
  xdnPeso = AggiungiPeso(*this, QStringLiteral("FDECPESO"), QStringLiteral("Peso"));
  grFrame->SetColumns({{.field = "SDECDESCS", .caption = "Codice", .width = 110},
                       {.field = "SDECDESCL", .caption = "Descrizione", .width = 450}});
  grFrame->horizontalHeader()->setStretchLastSection(true);
  // The insert goes ahead only when the criteria frame's pending save succeeds and a stored
  // current criterion exists.
  xacInsertExecute = [this, &dm, &criteri] {
    // A detail of a criterion still being typed would be stored without it.
    if (!criteri.SavePending() || dm.CriterioCorrente() < 0) return;
    Insert();
  };
  xacPostExecute = [this] { Salva(); };
  ConfirmDelete = true;
  ShowGrid();
}

bool TfrPuxDettCriteri::Salva() {
  if (!editing()) return true;
  if (!PesoAccettato(xdnPeso) || !xdsMain->ValidateControls()) return false;
  return PostAndReport();
}

// The window owns the data module; the splitter gives criteria and details space in a 3:2 ratio.
TfmPuxCriteri::TfmPuxCriteri(QWidget* parent) : TfmKvChildDB(parent), dm(new TdmPuxCriteri(this)) {
  setObjectName(QStringLiteral("TfmPuxCriteri"));
  setWindowTitle(QStringLiteral("Criteri di Comparazione"));
  spCriteri = new QSplitter(Qt::Vertical, this);
  frPuxCriteri = new TfrPuxCriteri(*dm, spCriteri);
  auto* dettagli = new QGroupBox(QStringLiteral("Dettagli Criterio"), spCriteri);
  auto* dettagliLayout = new QVBoxLayout(dettagli);
  dettagliLayout->setContentsMargins(2, 2, 2, 2);
  dettagliLayout->addWidget(frPuxDettCriteri = new TfrPuxDettCriteri(*dm, *frPuxCriteri, dettagli));
  spCriteri->addWidget(frPuxCriteri);
  spCriteri->addWidget(dettagli);
  spCriteri->setStretchFactor(0, 3);
  spCriteri->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(spCriteri);
}

TfmPuxCriteri::~TfmPuxCriteri() = default;

// The sub-window is maximised before the data opens; a failed open is shown and the window refuses
// to open.
void TfmPuxCriteri::FormShow() {
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
  if (const KvStatus aperti = dm->Apri(); !aperti) {
    KvShowFailure(aperti.failure());
    RefuseOpen();
  }
}

void TfmPuxCriteri::FormClose() {
  dm->Chiudi();
}
