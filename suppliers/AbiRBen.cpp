/*
 * Edits the suppliers held in dm->xqcBeneficiari: a grid list filtered to active or historicized
 * rows, a quick search box, and a detail page whose fields depend on whether the supplier is a
 * legal or a natural person. The constructor builds the widgets, then disponi moves the form's
 * fields into a grid that colloca lays out again for each person type. ApplicaPersona lays out the
 * fields, copies the current row's ids into dm->Ben and calls PreparaIstruzioni; seguiRiga calls
 * it on every row change in Browse. personaCliccata turns a change of type into an Insert or an
 * Edit, with m_applicando keeping seguiRiga out meanwhile. Salva checks, posts and restores
 * dm->Ben when the post fails.
 */
#include "AbiRBen.h"

#include "AbiMBen.h"
#include "AbiULookup.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

// A null LBENEND counts as active, so rows never marked appear in the active list. Only the exact
// value 1 puts a row in the historicized list.
const QString TfrBeneficiari::kFiltroAttivi = QStringLiteral("(lBenEnd is null) or (lBenEnd = 0)");
const QString TfrBeneficiari::kFiltroStoricizzati = QStringLiteral("(lBenEnd = 1)");

namespace {
// These two texts swap on acStor: SetMostraStoricizzati gives the action the text of the other
// list, the one a further click would show.
const QString kStoricizzati = QStringLiteral("Visualizza Beneficiari Storicizzati");
const QString kAttivi = QStringLiteral("Visualizza Beneficiari attivi");
// testoRicerca also compares the typed text with this string, so typing exactly the placeholder
// counts as an empty search.
const QString kSegnaposto = QStringLiteral("<Ricerca Beneficiario>");

// Salva uses this for the birth date, with the field's caption placed in quotes.
QString invalidField(const QString& caption) {
  return QStringLiteral("Attenzione!\r\nValore non valido per il campo \"%1\"").arg(caption);
}

// Draws the 14x14 image of the Privacy column: a filled rounded body with an open arc above it.
QPixmap privacyImage() {
  QPixmap p(14, 14);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x2e7d32), 1.5));
  painter.setBrush(QColor(0xc8e6c9));
  painter.drawRoundedRect(QRectF(1.5, 5.5, 11, 7.5), 1.5, 1.5);
  painter.setBrush(Qt::NoBrush);
  // Qt's arc angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
  // ellipse.
  painter.drawArc(QRectF(3.5, 1, 7, 8), 0, 180 * 16);
  return p;
}
}  // namespace

// The order of steps matters. The Add* calls put each field on its own form row, disponi must then
// run once every field and gbAdempimenti exist, and ApplicaPersona at the end lays out the default
// legal type.
TfrBeneficiari::TfrBeneficiari(TdmBeneficiari& modulo, QWidget* parent) : TfrKvDBRWGrid(parent), dm(&modulo) {
  setObjectName(QStringLiteral("frBeneficiari"));
  TKvQueryCollection* ben = dm->xqcBeneficiari;

  // The person type, the first choice of a new supplier.
  rgPersona = new QGroupBox(QStringLiteral("&Persona"), DetailPage());
  rgPersona->setObjectName(QStringLiteral("rgPersona"));
  auto* persona = new QHBoxLayout(rgPersona);
  rbGiuridica = new QRadioButton(QStringLiteral("Giuridica (società/enti...)"), rgPersona);
  rbGiuridica->setObjectName(QStringLiteral("rbGiuridica"));
  rbFisica = new QRadioButton(QStringLiteral("Fisica (persone/ditte individuali...)"), rgPersona);
  rbFisica->setObjectName(QStringLiteral("rbFisica"));
  // idClicked fires only on a click, whether by the user or by click(), and not on setChecked.
  // seguiRiga and the insert handler can therefore set the radios without running personaCliccata.
  auto* gruppo = new QButtonGroup(rgPersona);
  gruppo->addButton(rbGiuridica, 0);
  gruppo->addButton(rbFisica, 1);
  // The default type is legal. m_fisicaDisposta starts true and disponi lays out the natural type,
  // so the final ApplicaPersona finds a difference and calls colloca(false).
  rbGiuridica->setChecked(true);
  persona->addWidget(rbGiuridica);
  persona->addWidget(rbFisica);
  persona->addStretch(1);
  DetailLayout()->addRow(rgPersona);
  connect(gruppo, &QButtonGroup::idClicked, this, [this] { personaCliccata(); });

  xdeCognome = AddDBEdit(QStringLiteral("xdeCognome"), QStringLiteral("SANACOGNOME"), QStringLiteral("Cognome"));
  xdeNome = AddDBEdit(QStringLiteral("xdeNome"), QStringLiteral("SANANOME"), QStringLiteral("Nome"));
  xddDataNascita = AddDBDate(QStringLiteral("xddDataNascita"), QStringLiteral("DANANASCITA"), QStringLiteral("Data Nascita"));
  xdlLuogoNascita = AddDBLookup(QStringLiteral("xdlLuogoNascita"), QStringLiteral("ISRPCID"), QStringLiteral("Luogo Nascita"));
  xdeRagSoc = AddDBEdit(QStringLiteral("xdeRagSoc"), QStringLiteral("SBENRAGSOC"), QStringLiteral("Ragione sociale"));
  xdeStato = AddDBEdit(QStringLiteral("xdeStato"), QStringLiteral("SBENSTATO"), QStringLiteral("Stato"));
  xdeStato->SetUpperCase(true);
  xdeStato->setMaximumWidth(80);
  xdePIVA = AddDBEdit(QStringLiteral("xdePIVA"), QStringLiteral("SBENPARTITAIVA"), QStringLiteral("Partita IVA"));
  xdeCodFis = AddDBEdit(QStringLiteral("xdeCodFis"), QStringLiteral("SBENCODFISCALE"), QStringLiteral("Cod. Fiscale"));
  // A person's sixteen-character fiscal code and an eleven-digit VAT number
  // are read whole, not scrolled.
  xdeCodFis->setMinimumWidth(xdeCodFis->fontMetrics().horizontalAdvance(QString(17, QLatin1Char('M'))));
  xdePIVA->setMinimumWidth(xdePIVA->fontMetrics().horizontalAdvance(QString(13, QLatin1Char('0'))));
  ckEstero = AddDBCheck(QStringLiteral("ckEstero"), QStringLiteral("LBENESTERO"), QStringLiteral("Beneficiario Estero"));
  ckPrivacy = AddDBCheck(QStringLiteral("ckPrivacy"), QStringLiteral("LBENPRIVACY"), QStringLiteral("&Privacy"));
  xdeNote = AddDBEdit(QStringLiteral("xdeNote"), QStringLiteral("SBENDESC"), QStringLiteral("Note"));
  ckAvvPagamento = AddDBCheck(QStringLiteral("ckAvvPagamento"), QStringLiteral("LBENAVVPAGAMENTO"),
                              QStringLiteral("&Avviso di pagamento"));
  xckTracc = AddDBCheck(QStringLiteral("xckTracc"), QStringLiteral("LBENOBBLTRACC"),
                        QStringLiteral("Assolto l'obbligo di tracciabilità dei flussi finanziari"));

  gbAdempimenti = new QGroupBox(QStringLiteral("Adempimenti fiscali"), DetailPage());
  gbAdempimenti->setObjectName(QStringLiteral("gbAdempimenti"));
  auto* adempimenti = new QHBoxLayout(gbAdempimenti);
  // Built by hand inside the group box and not through AddDBCheck, so it has no form row or label.
  // disponi moves the group box as a whole.
  xckInRegola = new TKvDBCheckBox(QStringLiteral("Non in Regola"), gbAdempimenti);
  xckInRegola->setObjectName(QStringLiteral("xckInRegola"));
  xckInRegola->SetCaption(QStringLiteral("Non in Regola"));
  xckInRegola->SetDataSource(xdsMain, QStringLiteral("LBENADEMPFISCNOREGOLA"));
  xddAdempFiscData = new TKvDBDateEdit(gbAdempimenti);
  xddAdempFiscData->setObjectName(QStringLiteral("xddAdempFiscData"));
  xddAdempFiscData->SetCaption(QStringLiteral("Data ultimo controllo"));
  xddAdempFiscData->SetDataSource(xdsMain, QStringLiteral("DBENADEMPFISCDATA"));
  adempimenti->addWidget(xckInRegola);
  adempimenti->addSpacing(16);
  adempimenti->addWidget(new QLabel(QStringLiteral("Data ultimo controllo"), gbAdempimenti));
  adempimenti->addWidget(xddAdempFiscData);
  adempimenti->addStretch(1);
  DetailLayout()->addRow(gbAdempimenti);

  disponi();

  // The tool bar row: historicizing, the list shown, the quick search.
  ckStoric = new TKvDBCheckBox(QStringLiteral("Storicizzare Beneficiario"), this);
  ckStoric->setObjectName(QStringLiteral("ckStoric"));
  ckStoric->SetCaption(QStringLiteral("Storicizzare Beneficiario"));
  ckStoric->SetDataSource(xdsMain, QStringLiteral("LBENEND"));
  AddToolWidget(ckStoric);
  acStor = new QAction(kStoricizzati, this);
  acStor->setObjectName(QStringLiteral("acStor"));
  acStor->setToolTip(kStoricizzati);
  acStor->setCheckable(true);
  AddToolAction(acStor);
  // triggered passes the action's new checked state.
  connect(acStor, &QAction::triggered, this, [this](bool on) { SetMostraStoricizzati(on); });
  edRicerca = new QLineEdit(this);
  edRicerca->setObjectName(QStringLiteral("edRicerca"));
  edRicerca->setPlaceholderText(kSegnaposto);
  edRicerca->setClearButtonEnabled(true);
  edRicerca->setMinimumWidth(220);
  AddToolWidget(edRicerca);
  acRicerca = new QAction(QStringLiteral("Ricerca Beneficiario"), this);
  acRicerca->setObjectName(QStringLiteral("acRicerca"));
  acRicerca->setToolTip(QStringLiteral("Ricerca Beneficiario"));
  acRicerca->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  AddToolAction(acRicerca, false);
  connect(acRicerca, &QAction::triggered, this, [this] { FineRicerca(); });
  // A single-shot timer restarted on every key: start() on a running QTimer restarts it, so the
  // filter is applied 700 ms after the last edit.
  tmRicerca = new QTimer(this);
  tmRicerca->setSingleShot(true);
  tmRicerca->setInterval(700);
  connect(tmRicerca, &QTimer::timeout, this, [this] { applicaFiltro(); });
  // textEdited fires only for user edits, not for setText or clear. Cerca therefore calls
  // testoRicerca itself.
  connect(edRicerca, &QLineEdit::textEdited, this, [this](const QString& t) { testoRicerca(t); });

  SetDataSet(ben);
  // VUOTO is neither searchable nor sortable, and OnDrawColumnCell fills it. The DEND formatter
  // drops the time and leaves null cells blank.
  grFrame->SetColumns({{.field = "SBENRAGSOC", .caption = "Beneficiario", .width = 340},
                       {.field = "SBENCODFISCALE", .caption = "Codice fiscale", .width = 170},
                       {.field = "SBENPARTITAIVA", .caption = "Partita I.V.A.", .width = 120},
                       {.field = "VUOTO", .caption = "Privacy", .width = 50, .searchable = false, .sortable = false},
                       {.field = "DEND",
                        .caption = "Storicizzato il",
                        .width = 100,
                        .format = [](const QVariant& v) {
                          return v.isNull() ? QString() : v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
                        },
                        .sortable = false}});
  const QPixmap privacy = privacyImage();
  // The drawn row's own LBENPRIVACY is read through cell.row, not the current record's. The image
  // is centred: a 50-pixel cell gives imageLeft = (50 - 14) / 2 = 18. If the field is missing (f <
  // 0), no image is drawn.
  grFrame->OnDrawColumnCell = [this, privacy](TKvDrawCell& cell) {
    if (cell.field != QLatin1String("VUOTO")) return;
    TKvQueryCollection* c = dm->xqcBeneficiari;
    const int f = c->FieldIndex(QStringLiteral("LBENPRIVACY"));
    if (f >= 0 && c->Value(cell.row, f).toInt() == 1) {
      cell.image = privacy;
      cell.imageLeft = (cell.rect.width() - privacy.width()) / 2;
    }
  };

  impostaLuogoNascita();

  // Resetting iAnaIdScelta keeps a person picked earlier from carrying into the new row.
  // ApplicaPersona is called directly because setChecked does not emit idClicked.
  xacInsertExecute = [this] {
    if (!Insert()) return;
    dm->iAnaIdScelta = -1;
    rbGiuridica->setChecked(true);
    ApplicaPersona();
  };
  xacPostExecute = [this] { Salva(); };
  // The chosen person is forgotten, and the result of Refresh is ignored.
  xacCancelExecute = [this] {
    dm->iAnaIdScelta = -1;
    Cancel();
    (void)Refresh();
  };

  // Both a row change and a reopen of the list make the radios and dm->Ben follow the current row.
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] { seguiRiga(); });
  connect(ben, &TKvQueryCollection::opened, this, [this] { seguiRiga(); });
  ApplicaPersona();
}

TfrBeneficiari::~TfrBeneficiari() = default;

void TfrBeneficiari::impostaLuogoNascita() {
  // The lambda returns the state id used by the birthplace lookup. The order is the current
  // record's ISTAID, then the lookup list's ISTAID, then 1.
  ImpostaLookupLuoghi(*xdlLuogoNascita, [this] {
    // The state of the birthplace shown, else Italy.
    const QVariant stato = dm->xqcBeneficiari->FieldValue(QStringLiteral("ISTAID"));
    if (!stato.isNull()) return stato.toInt();
    const QVariant listed = xdlLuogoNascita->ListValue(QStringLiteral("ISTAID"));
    return listed.isNull() ? 1 : listed.toInt();
  });
}

// The SQL is set only while the list is closed, and an open failure is returned as it is. While a
// search text is present, the filter in place is left as it is and a default KvStatus is returned.
KvStatus TfrBeneficiari::Apri() {
  TKvQueryCollection* c = dm->xqcBeneficiari;
  if (!c->Active()) {
    c->SetCommandText(TdmBeneficiari::SqlBeneficiari());
    if (KvStatus opened = c->Open(); !opened) return opened;
  }
  if (edRicerca->text().isEmpty()) {
    c->SetFilter(MostraStoricizzati() ? kFiltroStoricizzati : kFiltroAttivi);
    return c->SetFiltered(true);
  }
  return {};
}

bool TfrBeneficiari::PersonaFisica() const {
  return rbFisica->isChecked();
}

bool TfrBeneficiari::MostraStoricizzati() const {
  return acStor->isChecked();
}

// The action's text names the list that a further click would show: while historicized suppliers
// are shown, it offers the active ones.
void TfrBeneficiari::SetMostraStoricizzati(bool on) {
  acStor->setChecked(on);
  acStor->setText(on ? kAttivi : kStoricizzati);
  acStor->setToolTip(on ? kAttivi : kStoricizzati);
  TKvQueryCollection* c = dm->xqcBeneficiari;
  // While the list is closed, only the action changes, and Apri reads acStor when it later opens
  // the list.
  if (!c->Active()) return;
  // The quick search in progress gives way to the list asked for.
  tmRicerca->stop();
  edRicerca->clear();
  segnaRicerca(false);
  c->SetFilter(on ? kFiltroStoricizzati : kFiltroAttivi);
  KvReport(c->SetFiltered(true));
}

// The text is upper-cased and each single quote is doubled inside the SQL literal. For example,
// d'Amico gives UPPER(SBENRAGSOC) LIKE '%D''AMICO%'.
QString TfrBeneficiari::FiltroRicerca(const QString& testo) {
  QString t = testo.toUpper();
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("UPPER(SBENRAGSOC) LIKE '%") + t + QStringLiteral("%'");
}

// Only the icon and the tooltip change. acRicerca always runs FineRicerca.
void TfrBeneficiari::segnaRicerca(bool attiva) {
  // While a search is on, the button says it clears it.
  acRicerca->setIcon(style()->standardIcon(attiva ? QStyle::SP_DialogResetButton : QStyle::SP_FileDialogContentsView));
  acRicerca->setToolTip(attiva ? QStringLiteral("Annulla la ricerca") : QStringLiteral("Ricerca Beneficiario"));
}

// An empty text stops the pending filter and switches filtering off at once. Any other text
// (re)starts the 700 ms wait.
void TfrBeneficiari::testoRicerca(const QString& testo) {
  segnaRicerca(!testo.isEmpty() && testo != kSegnaposto);
  if (testo.isEmpty() || testo == kSegnaposto) {
    tmRicerca->stop();
    TKvQueryCollection* c = dm->xqcBeneficiari;
    if (c->Active() && c->Filtered()) KvReport(c->SetFiltered(false));
    return;
  }
  tmRicerca->start();
}

// The box is read again at timeout, so the filter uses the text as it is then. An empty box or a
// closed list does nothing.
void TfrBeneficiari::applicaFiltro() {
  const QString testo = edRicerca->text();
  if (testo.isEmpty()) return;
  TKvQueryCollection* c = dm->xqcBeneficiari;
  if (!c->Active()) return;
  c->SetFilter(FiltroRicerca(testo));
  KvReport(c->SetFiltered(true));
}

// setText does not emit textEdited, so testoRicerca is called by hand. If it started the timer,
// the wait is cut short and the filter is applied now. An empty text leaves the timer stopped, so
// nothing is applied.
void TfrBeneficiari::Cerca(const QString& testo) {
  edRicerca->setText(testo);
  testoRicerca(testo);
  if (tmRicerca->isActive()) {
    tmRicerca->stop();
    applicaFiltro();
  }
}

void TfrBeneficiari::FineRicerca() {
  tmRicerca->stop();
  edRicerca->clear();
  segnaRicerca(false);
  TKvQueryCollection* c = dm->xqcBeneficiari;
  if (c->Active() && c->Filtered()) KvReport(c->SetFiltered(false));
}

// personaCliccata sets m_applicando while its own Insert, Edit and ApplicaPersona fire dataChange,
// so the row's stored type cannot undo the user's click. Outside Browse, the radios stay as
// chosen. A row counts as a natural person only when IANAID is not null, and a closed or empty
// list gives legal.
void TfrBeneficiari::seguiRiga() {
  if (m_applicando) return;
  TKvQueryCollection* c = dm->xqcBeneficiari;
  if (c->GetState() != KvState::Browse) return;
  const bool fisica = c->Active() && !c->IsEmpty() && !c->FieldValue(QStringLiteral("IANAID")).isNull();
  (fisica ? rbFisica : rbGiuridica)->setChecked(true);
  ApplicaPersona();
}

// takeRow only detaches the row's items, and deleting a QWidgetItem leaves its widget alive. Only
// the captions are kept in m_etichette, so the check boxes and the group box get none. Columns 1,
// 3 and 5 hold fields and stretch 3:2:2, while 0, 2 and 4 hold captions.
void TfrBeneficiari::disponi() {
  // The fields made one per row are laid out two or three a row, so that
  // the details below keep their room.
  QFormLayout* form = DetailLayout();
  const QList<QWidget*> campi = {xdeCognome, xdeNome,   xddDataNascita, xdlLuogoNascita, xdeRagSoc,      xdeStato,
                                 xdePIVA,    xdeCodFis, xdeNote,        ckEstero,        ckPrivacy,      ckAvvPagamento,
                                 xckTracc,   gbAdempimenti};
  for (QWidget* w : campi) {
    QWidget* label = form->labelForField(w);
    const QFormLayout::TakeRowResult riga = form->takeRow(w);
    delete riga.labelItem;
    delete riga.fieldItem;
    if (label) m_etichette.insert(w, label);
  }
  auto* griglia = new QWidget(DetailPage());
  griglia->setObjectName(QStringLiteral("pnCampi"));
  m_griglia = new QGridLayout(griglia);
  m_griglia->setContentsMargins(0, 0, 0, 0);
  m_griglia->setColumnStretch(1, 3);
  m_griglia->setColumnStretch(3, 2);
  m_griglia->setColumnStretch(5, 2);
  form->addRow(griglia);
  // This lays out the natural type, matching the initial m_fisicaDisposta.
  colloca(true);
}

// takeAt deletes only the layout items, so the widgets survive, and the nested spunte layout of an
// earlier call is deleted with its item.
void TfrBeneficiari::colloca(bool fisica) {
  const auto etichetta = [this](QWidget* w) { return m_etichette.value(w); };
  // Each widget leaves the grid and comes back in reading order: Tab follows it.
  while (QLayoutItem* item = m_griglia->takeAt(0)) delete item;
  // The caption goes in column col and the field in col+1 across span columns. For example,
  // xdeNome at col 2 with span 3 has its caption in column 2 and the field in columns 3 to 5. A
  // field without a caption leaves column col empty.
  const auto metti = [this, &etichetta](QWidget* w, int row, int col, int span = 1) {
    if (QWidget* l = etichetta(w)) {
      m_griglia->addWidget(l, row, col);
      m_griglia->addWidget(w, row, col + 1, 1, span);
    } else {
      m_griglia->addWidget(w, row, col + 1, 1, span);
    }
  };
  if (fisica) {
    metti(xdeCognome, 0, 0);
    metti(xdeNome, 0, 2, 3);
    metti(xddDataNascita, 1, 0);
    metti(xdlLuogoNascita, 1, 2, 3);
    metti(xdeRagSoc, 2, 0, 5);
  } else {
    // For a legal person, rows 1 and 2 stay empty, so the shared fields sit at the same rows in
    // both layouts.
    metti(xdeRagSoc, 0, 0, 5);
  }
  metti(xdeStato, 3, 0);
  metti(xdePIVA, 3, 2);
  metti(xdeCodFis, 3, 4);
  metti(xdeNote, 4, 0, 5);
  auto* spunte = new QHBoxLayout();
  for (QWidget* w : {static_cast<QWidget*>(ckEstero), static_cast<QWidget*>(ckPrivacy),
                     static_cast<QWidget*>(ckAvvPagamento)})
    spunte->addWidget(w);
  spunte->addStretch(1);
  m_griglia->addLayout(spunte, 5, 1, 1, 5);
  m_griglia->addWidget(xckTracc, 6, 1, 1, 5);
  m_griglia->addWidget(gbAdempimenti, 7, 1, 1, 5);
  m_griglia->setRowStretch(8, 1);
  // Fields left out of the grid are still children of the grid's widget and could show at their
  // old places. Hiding them and their captions prevents this.
  for (QWidget* w : {static_cast<QWidget*>(xdeCognome), static_cast<QWidget*>(xdeNome),
                     static_cast<QWidget*>(xddDataNascita), static_cast<QWidget*>(xdlLuogoNascita)}) {
    w->setVisible(fisica);
    if (QWidget* l = etichetta(w)) l->setVisible(fisica);
  }
  QList<QWidget*> ordine;
  if (fisica) ordine << xdeCognome << xdeNome << xddDataNascita << xdlLuogoNascita;
  ordine << xdeRagSoc << xdeStato << xdePIVA << xdeCodFis << xdeNote << ckEstero << ckPrivacy << ckAvvPagamento
         << xckTracc << xckInRegola << xddAdempFiscData;
  // Tab moves from the Fisica radio into the first field shown.
  QWidget::setTabOrder(rbFisica, ordine.first());
  for (int i = 1; i < ordine.size(); ++i) QWidget::setTabOrder(ordine[i - 1], ordine[i]);
}

// The grid is rebuilt only when the type differs from the one laid out. idOf gives -1 for a closed
// or empty list or a null field, so dm->Ben describes the current row even when there is none.
// Salva later overwrites sCodFiscale with the typed text.
void TfrBeneficiari::ApplicaPersona() {
  const bool fisica = PersonaFisica();
  if (fisica != m_fisicaDisposta) {
    m_fisicaDisposta = fisica;
    colloca(fisica);
  }
  TKvQueryCollection* c = dm->xqcBeneficiari;
  const auto idOf = [c](const QString& f) {
    if (!c->Active() || c->IsEmpty()) return -1;
    const QVariant v = c->FieldValue(f);
    return v.isNull() ? -1 : v.toInt();
  };
  dm->Ben.lPersonaFisica = fisica;
  dm->Ben.iBenId = idOf(QStringLiteral("IBENID"));
  dm->Ben.iAnaId = idOf(QStringLiteral("IANAID"));
  dm->Ben.sCodFiscale = c->Active() && !c->IsEmpty() ? c->FieldValue(QStringLiteral("SBENCODFISCALE")).toString()
                                                     : QString();
  dm->PreparaIstruzioni();
}

// click() goes through idClicked and personaCliccata, the same path a user's click takes.
void TfrBeneficiari::ScegliPersona(bool fisica) {
  (fisica ? rbFisica : rbGiuridica)->click();
}

// The first ApplicaPersona runs guarded, because it can fire dataChange. During an insert,
// choosing Fisica opens the search for an existing person, and its result is ignored.
void TfrBeneficiari::personaCliccata() {
  m_applicando = true;
  ApplicaPersona();
  m_applicando = false;
  TKvQueryCollection* c = dm->xqcBeneficiari;
  if (!c->Active()) return;
  const KvState state = c->GetState();
  if (state == KvState::Insert) {
    if (PersonaFisica()) scegliPersonaEsistente();
    return;
  }
  if (state != KvState::Browse) return;
  // A change of type while looking at a supplier becomes an edit to save.
  const bool haPersona = !c->IsEmpty() && !c->FieldValue(QStringLiteral("IANAID")).isNull();
  // Nothing to do when the row already has the chosen type. For example, on a row with a null
  // IANAID, clicking Fisica gives true against false, so an Edit starts. On an empty list, an
  // Insert starts.
  if (PersonaFisica() == haPersona && !c->IsEmpty()) return;
  const bool fisica = PersonaFisica();
  m_applicando = true;
  // The radio is set again after the record starts, so it stays as clicked. If neither Insert nor
  // Edit starts, seguiRiga puts the radio back to the row's type.
  const bool started = c->IsEmpty() ? Insert() : Edit();
  (fisica ? rbFisica : rbGiuridica)->setChecked(true);
  ApplicaPersona();
  m_applicando = false;
  if (!started) seguiRiga();
}

// The search lists only people with a non-empty fiscal code and a null DDELETE. Cancelling returns
// false and leaves the record untouched.
bool TfrBeneficiari::scegliPersonaEsistente() {
  TKvSearchDialog cerca;
  cerca.SetDBConnection(dm->xqcBeneficiari->ConnectionName());
  cerca.GetSQLDataSet().SetCommandText(QStringLiteral(
      "SELECT IANAID, SANACOGNOME || ' ' || SANANOME AS BENEFICIARIO, SANACODFISCALE, SANACOGNOME, SANANOME, "
      "DANANASCITA, ISRPCID FROM TANA_ANAGRAFICHE "
      "WHERE SANACODFISCALE IS NOT NULL AND SANACODFISCALE <> '' AND DDELETE IS NULL AND ##WHERE## "
      "ORDER BY SANACOGNOMENOMEIDX"));
  cerca.SetKeyField(QStringLiteral("IANAID"));
  cerca.GetColumns().SetColumns({{.field = "BENEFICIARIO", .caption = "Beneficiario", .width = 360, .searchable = true},
                                 {.field = "SANACODFISCALE", .caption = "Codice fiscale", .width = 140, .searchable = true}});
  cerca.SetCaption(QStringLiteral("Anagrafiche"));
  cerca.SetWidth(560);
  if (!cerca.Execute(this)) return false;
  TKvQueryCollection* c = dm->xqcBeneficiari;
  // The chosen id is kept in iAnaIdScelta until a save, an insert or a cancel resets it.
  dm->iAnaIdScelta = cerca.Value(QStringLiteral("IANAID")).toInt();
  const QString cognome = cerca.Value(QStringLiteral("SANACOGNOME")).toString();
  const QString nome = cerca.Value(QStringLiteral("SANANOME")).toString();
  // Surname and name joined by a space and trimmed, so an empty name gives just the surname.
  c->SetFieldValue(QStringLiteral("SBENRAGSOC"), (cognome + QLatin1Char(' ') + nome).trimmed());
  c->SetFieldValue(QStringLiteral("SBENCODFISCALE"), cerca.Value(QStringLiteral("SANACODFISCALE")));
  c->SetFieldValue(QStringLiteral("SANACOGNOME"), cognome);
  c->SetFieldValue(QStringLiteral("SANANOME"), nome);
  c->SetFieldValue(QStringLiteral("DANANASCITA"), cerca.Value(QStringLiteral("DANANASCITA")));
  c->SetFieldValue(QStringLiteral("ISRPCID"), cerca.Value(QStringLiteral("ISRPCID")));
  // RefreshControls shows the copied values, and the birthplace lookup is refreshed separately.
  xdsMain->RefreshControls();
  xdlLuogoNascita->RefreshFromField();
  return true;
}

// In Browse there is nothing to save, so it returns true. Typing is committed before the controls
// are validated, so the last keystrokes are checked.
bool TfrBeneficiari::Salva() {
  TKvQueryCollection* c = dm->xqcBeneficiari;
  if (c->GetState() == KvState::Browse) return true;
  if (!CommitTyping() || !xdsMain->ValidateControls()) return false;
  // dm->Ben is copied before the person rules change it, so a failed post can restore it.
  const TBenType prima = dm->Ben;
  if (PersonaFisica()) {
    // A birth date with a two-digit year could be either century.
    const QString nascita = xddDataNascita->Text().trimmed();
    static const QRegularExpression anno4(QStringLiteral("\\d{4}$"));
    // The text must end in four digits: 01/02/1985 passes and 01/02/85 fails. An empty date is
    // allowed.
    if (!nascita.isEmpty() && !anno4.match(nascita).hasMatch()) {
      KvMessageDlg(invalidField(QStringLiteral("Data nascita")), TMsgDlgType::mtWarning, mbOK);
      xddDataNascita->LineEdit()->setFocus();
      return false;
    }
    // Editing a row that has no person id (iAnaId -1) while Fisica is chosen means a legal
    // supplier is becoming a natural one.
    if (dm->Ben.iAnaId == -1 && c->GetState() == KvState::Edit) dm->PreparaConversione();
    dm->Ben.sCodFiscale = xdeCodFis->text().trimmed();
    // An empty business name is filled from the surname and name, for example Rossi and Mario give
    // Rossi Mario.
    if (c->FieldValue(QStringLiteral("SBENRAGSOC")).toString().trimmed().isEmpty())
      c->SetFieldValue(QStringLiteral("SBENRAGSOC"), c->FieldValue(QStringLiteral("SANACOGNOME")).toString().trimmed() +
                                                         QLatin1Char(' ') +
                                                         c->FieldValue(QStringLiteral("SANANOME")).toString().trimmed());
  }
  const KvStatus posted = Post();
  if (!posted) {
    // Ids taken during a save that was rolled back name nothing.
    dm->Ben = prima;
    dm->PreparaIstruzioni();
    KvShowFailure(posted.failure(), TMsgDlgType::mtWarning);
    return false;
  }
  // After a save, the list is reloaded, and seguiRiga brings the radios and dm->Ben in line with
  // the saved row.
  dm->iAnaIdScelta = -1;
  KvReport(Refresh());
  seguiRiga();
  return true;
}
