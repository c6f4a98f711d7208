/*
 * Lays out the suppliers window: the supplier list above and detail tab pages below. Each page
 * holds placeholder areas that the data module's detail frames replace. Without the module the
 * layout is still built, but no frame or signal is attached and FormCreate refuses to open.
 * Changing tab asks first about rows still being typed on the tab left, then closes the details,
 * records the tab's number in the module and refreshes them. Signals of the list collections
 * disable the supplier list or the tabs while a row is typed elsewhere, and lock inserting
 * delegates while there is no account.
 */
#include "AbiFBen.h"

#include "AbiMBen.h"
#include "AbiRBen.h"
#include "AbiRSprBen.h"
#include "AbiUConti.h"
#include "AbiRDel.h"
#include "AbiRDurc.h"
#include "AbiRLeg.h"
#include "AbiRMail.h"
#include "AbiRQuietanzante.h"
#include "AbiRRappr.h"
#include "AbiRSed.h"
#include "AbiRSos.h"
#include "AbiRTel.h"
#include "AbiRTpsSed.h"
#include "AbiRWeb.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "TKvAttShell.h"
#include "TKvDBGrid.h"
#include "TfrKvDBFrames.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Null when ApriBeneficiari fails. The constructor then builds only the layout, and the form
// handlers check dm before using it.
TdmBeneficiari* moduloAperto() {
  return ApriBeneficiari() ? dmBeneficiari() : nullptr;
}
}  // namespace

TfmBeneficiari::TfmBeneficiari(QWidget* parent) : TfmKvChildDB(parent), dm(moduloAperto()) {
  setObjectName(QStringLiteral("TfmBeneficiari"));
  setWindowTitle(QStringLiteral("Beneficiari"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  spBeneficiari = new QSplitter(Qt::Vertical, this);
  spBeneficiari->setObjectName(QStringLiteral("spBeneficiari"));
  layout->addWidget(spBeneficiari);
  // The supplier list frame exists only with the module; when it does, it becomes the splitter's
  // first pane.
  if (dm) frBeneficiari = new TfrBeneficiari(*dm, spBeneficiari);

  pcContenitore = new QTabWidget(spBeneficiari);
  pcContenitore->setObjectName(QStringLiteral("pcContenitore"));
  // The number stored with each page is what schedaMostrata hands to the module as the tab shown.
  tsSedi = scheda(QStringLiteral("tsSedi"), QStringLiteral("Sedi"), 0);
  tsPagamenti = scheda(QStringLiteral("tsPagamenti"), QStringLiteral("Pagamenti"), 1);
  tsDatiLeg = scheda(QStringLiteral("tsDatiLeg"), QStringLiteral("Dati legali"), 2);
  tsTelefono = scheda(QStringLiteral("tsTelefono"), QStringLiteral("Telefoni"), 3);
  tsMail = scheda(QStringLiteral("tsMail"), QStringLiteral("E-mail"), 4);
  tsWeb = scheda(QStringLiteral("tsWeb"), QStringLiteral("Siti Web"), 5);
  tsRappr = scheda(QStringLiteral("tsRappr"), QStringLiteral("Rappresentanti"), 6);
  tsSostituzioni = scheda(QStringLiteral("tsSostituzioni"), QStringLiteral("Sostituzioni"), 7);
  tsDurc = scheda(QStringLiteral("tsDurc"), QStringLiteral("Elenco durc"), 8);

  // Offices above their types; accounts above their delegates and payees.
  auto* spSedi = new QSplitter(Qt::Vertical, tsSedi);
  spSedi->setObjectName(QStringLiteral("spSedi"));
  tsSedi->layout()->addWidget(spSedi);
  pnSedi = posto(QStringLiteral("pnSedi"), spSedi);
  pnTipoSede = posto(QStringLiteral("pnTipoSede"), spSedi);
  auto* spConti = new QSplitter(Qt::Vertical, tsPagamenti);
  spConti->setObjectName(QStringLiteral("spConti"));
  tsPagamenti->layout()->addWidget(spConti);
  pnConti = posto(QStringLiteral("pnConti"), spConti);
  pcConto = new QTabWidget(spConti);
  pcConto->setObjectName(QStringLiteral("pcConto"));
  tsDelegati = posto(QStringLiteral("tsDelegati"), pcConto);
  pcConto->addTab(tsDelegati, QStringLiteral("Delegati Conto"));
  tsQuietanzante = posto(QStringLiteral("tsQuietanzante"), pcConto);
  pcConto->addTab(tsQuietanzante, QStringLiteral("Quietanzante"));
  spConti->addWidget(pcConto);
  // These tabs get no sub-area. The placeholder goes straight on the page, where the frame is
  // later put.
  for (QWidget* t : {tsDatiLeg, tsTelefono, tsMail, tsWeb, tsRappr, tsSostituzioni, tsDurc}) posto({}, t);

  spBeneficiari->addWidget(pcContenitore);
  // The details hold lists with their own detail pages: half the room.
  spBeneficiari->setStretchFactor(0, 1);
  spBeneficiari->setStretchFactor(1, 1);
  resize(1100, 720);

  // Without the module the window keeps its placeholders and connects nothing; FormCreate then
  // refuses to open.
  if (!dm) return;
  frDatiBanca = Installa(pnConti, new TfrDatiBancari(*dm, this));
  // The account's detail needs the room more than its delegates and payees.
  spConti->setStretchFactor(0, 3);
  spConti->setStretchFactor(1, 1);
  frSediBen = Installa(pnSedi, new TfrSedi(*dm, this));
  frTpSede = Installa(pnTipoSede, new TfrTipoSede(*dm, this));
  frDatiLeg = Installa(tsDatiLeg, new TfrDatiLegali(*dm, this));
  frNumTel = Installa(tsTelefono, new TfrNumTelefono(*dm, this));
  frEmailBen = Installa(tsMail, new TfrEmail(*dm, this));
  frWeb = Installa(tsWeb, new TfrSitiWeb(*dm, this));
  frRappr = Installa(tsRappr, new TfrRappresentanti(*dm, this));
  frSostitBen = Installa(tsSostituzioni, new TfrSostituzioni(*dm, this));
  frDurc = Installa(tsDurc, new TfrAbiDurc(*dm, this));
  frDelegatiConto = Installa(tsDelegati, new TfrDelegatiConto(*dm, this));
  frQuietanzante = Installa(tsQuietanzante, new TfrQuietanzante(*dm, this));

  // Leaving a tab closes its lists; the tab shown opens its own.
  connect(pcContenitore, &QTabWidget::currentChanged, this, [this](int index) { schedaMostrata(index); });
  TKvQueryCollection* ben = dm->xqcBeneficiari;
  // Details are refreshed on moving through or reloading the supplier list only in Browse, so a
  // supplier being typed does not reload them.
  connect(ben, &TKvQueryCollection::currentChanged, this, [this] {
    if (dm->xqcBeneficiari->GetState() == KvState::Browse) dm->AggiornaDettagli();
  });
  connect(ben, &TKvQueryCollection::rowsReset, this, [this] {
    if (dm->xqcBeneficiari->GetState() == KvState::Browse) dm->AggiornaDettagli();
  });
  connect(ben, &TKvQueryCollection::stateChanged, this, [this] { statoBeneficiario(); });
  // While a detail row is typed the supplier stays where it is: moving would
  // reopen the details under it.
  for (TKvQueryCollection* c : {dm->xqcSedi, dm->xqcTipoSede, dm->xqcTelefoni, dm->xqcEmail, dm->xqcWeb,
                                dm->xqcDatiLegali, dm->xqcDatiBancari, dm->xqcDelegatiConto, dm->xqcQuietanzante,
                                dm->xqcSostituente, dm->xqcRappresentanti})
    connect(c, &TKvQueryCollection::stateChanged, this, [this] { statoDettagli(); });
  // No delegate without an account to delegate.
  TKvQueryCollection* conti = dm->xqcDatiBancari;
  // The delegates' insert lock follows the accounts list through opening, closing, reloading,
  // inserted and removed rows, and state changes.
  for (auto segnale : {&TKvQueryCollection::opened, &TKvQueryCollection::closed, &TKvQueryCollection::rowsReset})
    connect(conti, segnale, this, [this] { bloccaDelegati(); });
  for (auto segnale : {&TKvQueryCollection::rowInserted, &TKvQueryCollection::rowRemoved})
    connect(conti, segnale, this, [this] { bloccaDelegati(); });
  connect(conti, &TKvQueryCollection::stateChanged, this, [this] { bloccaDelegati(); });
}

// The supplier list is enabled only while none of the eleven detail lists is in an editing state.
void TfmBeneficiari::statoDettagli() {
  bool browse = true;
  for (TKvQueryCollection* c : {dm->xqcSedi, dm->xqcTipoSede, dm->xqcTelefoni, dm->xqcEmail, dm->xqcWeb,
                                dm->xqcDatiLegali, dm->xqcDatiBancari, dm->xqcDelegatiConto, dm->xqcQuietanzante,
                                dm->xqcSostituente, dm->xqcRappresentanti})
    browse = browse && !KvEditing(c->GetState());  // a closed list types nothing
  if (frBeneficiari) frBeneficiari->setEnabled(browse);
}

void TfmBeneficiari::bloccaDelegati() {
  // A closed accounts list counts as having no accounts.
  const bool senzaConti = !dm->xqcDatiBancari->Active() || dm->xqcDatiBancari->IsEmpty();
  // Only frames under the delegates tab bound to the delegates list are touched. The lock is
  // lifted again as soon as accounts are present.
  for (TfrKvDBFrame* f : tsDelegati->findChildren<TfrKvDBFrame*>())
    if (f->DataSet() == dm->xqcDelegatiConto) f->SetActionLocked(f->xacInsert, senzaConti);
}

TfmBeneficiari::~TfmBeneficiari() = default;

// Each page gets a zero-margin vertical layout, which posto and installa rely on when they add to
// it.
QWidget* TfmBeneficiari::scheda(const QString& name, const QString& caption, int iScheda) {
  auto* page = new QWidget(pcContenitore);
  page->setObjectName(name);
  page->setProperty("iScheda", iScheda);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  pcContenitore->addTab(page, caption);
  return page;
}

// With no name the parent itself is the place, so it must already have a layout. With a name a new
// area is made, but it is added to the parent only when that parent is a splitter; for pcConto the
// caller adds the tab.
QWidget* TfmBeneficiari::posto(const QString& name, QWidget* parent) {
  QWidget* place = parent;
  if (!name.isEmpty()) {
    place = new QWidget(parent);
    place->setObjectName(name);
    auto* l = new QVBoxLayout(place);
    l->setContentsMargins(0, 0, 0, 0);
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) splitter->addWidget(place);
  }
  // Until the detail frame is installed.
  auto* segnaposto = new QLabel(QStringLiteral("—"), place);
  segnaposto->setObjectName(QStringLiteral("segnaposto"));
  segnaposto->setAlignment(Qt::AlignCenter);
  segnaposto->setEnabled(false);
  place->layout()->addWidget(segnaposto);
  return place;
}

// A null place or frame does nothing. Only a placeholder that is a direct child is removed, so
// areas nested in the place keep theirs; the frame is then reparented and laid out in the place.
void TfmBeneficiari::installa(QWidget* place, QWidget* frame) {
  if (!place || !frame) return;
  if (auto* segnaposto = place->findChild<QLabel*>(QStringLiteral("segnaposto"), Qt::FindDirectChildrenOnly))
    delete segnaposto;
  frame->setParent(place);
  place->layout()->addWidget(frame);
}

void TfmBeneficiari::schedaMostrata(int index) {
  QWidget* page = pcContenitore->widget(index);
  // m_cambiando is set while the tab is being forced back, so the currentChanged this causes
  // returns here at once.
  if (!page || !dm || m_cambiando) return;
  // A row still typed on the tab left is saved (or dropped) first, as the
  // clerk chooses; "Annulla" stays on it.
  if (QWidget* prima = pcContenitore->widget(m_scheda); prima && prima != page &&
                                                        TfrKvDBFrame::AnyEditing(prima) &&
                                                        !TfrKvDBFrame::ConfirmLeaveAll(prima)) {
    // Setting the tab back re-enters this slot through currentChanged. The flag turns that call
    // into a no-op, and m_scheda keeps the tab that was left.
    m_cambiando = true;
    pcContenitore->setCurrentWidget(prima);
    m_cambiando = false;
    return;
  }
  // From here the change is accepted. The details are closed before the new tab number is
  // recorded, and AggiornaDettagli refreshes them for that tab at the end.
  m_scheda = index;
  dm->ChiudiDettagli();
  dm->Ben.iScheda = page->property("iScheda").toInt();
  if (page == tsPagamenti && frDatiBanca) frDatiBanca->PulisciEtichette();
  // Every frame of the tab shows its list; legal data and substitutions are
  // read on their detail page.
  for (TfrKvDBRWGrid* f : page->findChildren<TfrKvDBRWGrid*>()) {
    const TKvQueryCollection* c = f->DataSet();
    if (c == dm->xqcDatiLegali || c == dm->xqcSostituente || c == dm->qcdSostituito)
      f->ShowDetail();
    else
      f->ShowGrid();
  }
  dm->AggiornaDettagli();
}

void TfmBeneficiari::statoBeneficiario() {
  // While a supplier is typed its details belong to no saved row.
  const bool browse = dm->xqcBeneficiari->GetState() == KvState::Browse;
  // Disabling the tab widget also prevents any tab change while a supplier is typed.
  pcContenitore->setEnabled(browse);
  if (browse) dm->AggiornaDettagli();
}

void TfmBeneficiari::FormCreate() {
  // The constructor built no frames without the module. Here the user is told and the window
  // refuses to open.
  if (!dm) {
    KvMessageDlg(QStringLiteral("Connessione al modulo fallita"), TMsgDlgType::mtError, mbOK);
    RefuseOpen();
    return;
  }
  frBeneficiari->ShowGrid();
  // A failed opening is shown by KvReport and also refuses the window.
  if (!KvReport(frBeneficiari->Apri())) RefuseOpen();
}

void TfmBeneficiari::FormShow() {
  if (!dm) return;
  // If tsSedi is already current, setCurrentWidget emits no currentChanged, so schedaMostrata is
  // called directly to open its details.
  pcContenitore->setCurrentWidget(tsSedi);
  schedaMostrata(pcContenitore->currentIndex());
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
  const int altezza = spBeneficiari->height();
  // The list and the details split the height evenly, with the odd pixel going below: 721 gives
  // 360 and 361.
  if (altezza > 0) spBeneficiari->setSizes({altezza / 2, altezza - altezza / 2});
  // Once per database: every supplier's IBAN computed again.
  TKvAttShell shell;
  OffriRicalcoloIban(shell);
}

void TfmBeneficiari::FormActivate() {
  // Reopens the supplier list if it is closed when the window is activated, as it is after
  // FormClose.
  if (dm && !dm->xqcBeneficiari->Active()) KvReport(frBeneficiari->Apri());
}

void TfmBeneficiari::FormClose() {
  if (!dm) return;
  // The details are closed before the supplier list.
  dm->ChiudiDettagli();
  dm->xqcBeneficiari->Close();
}
