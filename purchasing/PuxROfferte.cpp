/*
 * Builds and drives the offers frame over the TdmPuxOfferte module. The list and the detail fields
 * edit offers in dm->xqcOfferte. Two stacked grids edit the offer's detail in dm->xqcDettagli:
 * either per article, with a price and one mark per criterion column, or one global mark per
 * criterion. Choosing the invited supplier (xdlPreventivo) asks the module for that procedure's
 * data and rebuilds the detail columns; the module's dettagliCostruiti signal also triggers that
 * rebuild. Cell edits go from DelegatoDettaglio through ImpostaCella to the module's setters.
 * Salva first confirms any open cell, then validates and asks the module to save. The procedure
 * filter, the DURC lookup and the prints follow the current row.
 */
#include "PuxROfferte.h"

#include "AbzUGiacenze.h"
#include "FenUCodici.h"
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "PuxServizi.h"
#include "KvNumberText.h"
#include "KvQueryCollection.h"
#include "KvWindowFactory.h"
#include "PuxContesto.h"
#include "PuxFFiltroOfferte.h"
#include "PuxMOfferte.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"
#include "TfrAbzRicerca.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitoloFiltro = QStringLiteral("Filtra Offerte per Preventivi");
const QString kTitoloDisattiva = QStringLiteral("Disattiva Filtro");

// Editors of the detail's cells: a typed point is the decimal comma, and
// what the user confirms goes through the frame's rules. Painting stays the
// grid's own.
class DelegatoDettaglio : public QStyledItemDelegate {
 public:
  // m_base is the grid's delegate before this one replaces it, and painting is handed to it.
  DelegatoDettaglio(TfrPuxOfferte* frame, TKvDBGrid* grid)
      : QStyledItemDelegate(grid), m_frame(frame), m_grid(grid), m_base(grid->itemDelegate()) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_base->paint(painter, option, index);
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The delegate filters its own editor's keys so that a typed point becomes a comma.
    edit->installEventFilter(const_cast<DelegatoDettaglio*>(this));
    // Remembers the latest editor and its cell, from which Conferma and setModelData take the
    // text.
    m_aperto = edit;
    m_indice = index;
    return edit;
  }
  // A cell still being typed when the offer is saved goes through the
  // rules first; false when they refused it (told).
  bool Conferma() {
    // No open cell: there is nothing to confirm.
    if (!m_aperto) return true;
    QPointer<QLineEdit> editor = m_aperto;
    // Cleared before ImpostaCella, so a setModelData triggered by the closing does not apply the
    // same text a second time.
    m_aperto.clear();
    // The column's field picks the rule inside ImpostaCella: IMPORTOARTICOLO of the per-article
    // grid is the price, and any other column is a mark.
    const bool preso = m_frame->ImpostaCella(m_grid, m_indice.row(), m_grid->FieldOfColumn(m_indice.column()),
                                             editor->text());
    // The editor closes even when the rules refused the text; the refusal only shows in the
    // returned value.
    emit const_cast<DelegatoDettaglio*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return preso;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // An editor the view destroys without committing is forgotten, so Conferma does not read it
    // later.
    if (editor == m_aperto) m_aperto.clear();
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The editor starts from the displayed text, as the column's format shows it, not from the raw
    // value.
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (editor != m_aperto) return;  // taken already by Conferma
    m_aperto.clear();
    m_frame->ImpostaCella(m_grid, index.row(), m_grid->FieldOfColumn(index.column()),
                          static_cast<QLineEdit*>(editor)->text());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only a key whose text is exactly a point is replaced; the point itself never reaches the
    // editor.
    if (edit && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String(".")) {
      edit->insert(QStringLiteral(","));
      return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  TfrPuxOfferte* m_frame;
  TKvDBGrid* m_grid;
  QAbstractItemDelegate* m_base;
  mutable QPointer<QLineEdit> m_aperto;
  mutable QPersistentModelIndex m_indice;
};

// Prices and amounts show three to six decimals as the school chose, and
// two, money as usual, while it has chosen none: as everywhere else.
int decimaliPrezzi() { return DecimaliPrezzi(); }

QString prezzo(const QVariant& v) {
  // A null price shows as an empty cell rather than as zero.
  return v.isNull() ? QString() : KvNumberText::Format(v.toDouble(), decimaliPrezzi(), true);
}

// A null mark shows as an empty cell, the same as a price.
QString voto(const QVariant& v) { return v.isNull() ? QString() : KvNumberText::Format(v.toDouble(), -1, false); }

}  // namespace

// dm points to a module supplied by the caller, which must outlive the frame.
TfrPuxOfferte::TfrPuxOfferte(TdmPuxOfferte& modulo, QWidget* parent) : TfrKvDBRWGrid(parent), dm(&modulo) {
  setObjectName(QStringLiteral("frPuxOfferte"));
  setToolTip(QStringLiteral("Offerte"));
  SetDataSet(dm->xqcOfferte);
  ConfirmDelete = true;

  xdlPreventivo = AddDBLookup(QStringLiteral("xdlPreventivo"), QStringLiteral("IPREBENID"), QStringLiteral("Preventivo"));
  // The candidates are the module's query; its parameters are set in seguiRiga whenever the
  // current offer changes.
  xdlPreventivo->SetListCommandText(TdmPuxOfferte::SqlCandidati());
  xdlPreventivo->SetKeyField(QStringLiteral("TPREBEN.IPREBENID"));
  xdlPreventivo->SetListField(QStringLiteral("PREBENDESCR"));
  xdlPreventivo->SetSearchCaption(QStringLiteral("Preventivi"));
  xdlPreventivo->SetSearchWidth(800);
  xdlPreventivo->SearchColumns().SetColumns(
      {{.field = "SPRECOD", .caption = "Num. Preventivo", .width = 80, .searchable = true},
       {.field = "DPREDATA", .caption = "Data Preventivo", .width = 100},
       {.field = "SBENRAGSOC", .caption = "Fornitore", .width = 400, .searchable = true},
       {.field = "SPREDESCS", .caption = "Oggetto", .width = 200, .searchable = true}});
  // A new id below zero means no procedure was chosen, and the message names the required field.
  xdlPreventivo->OnValidate = [](TKvDBLookupEdit&, int nuovo, QString& messaggio) {
    if (nuovo >= 0) return true;
    messaggio = TestoCampoObbligatorio(QStringLiteral("Preventivo"));
    return false;
  };
  xdlPreventivo->OnChangeFKValue = [this](TKvDBLookupEdit&, int, int nuovo) {
    if (!editing()) return;
    // A procedure chosen while editing loads its criterion, comparison mode and detail through the
    // module. A failed load is reported, and the controls and grids stay as they were.
    if (!KvReport(dm->ScegliPreventivo(nuovo))) return;
    // The two read-only controls reread the fields that the module has just filled.
    xdlCriterioComp->RefreshFromField();
    xckTipoComparazione->Reload();
    seguiDettagli();
  };

  xdlCriterioComp =
      AddDBLookup(QStringLiteral("xdlCriterioComp"), QStringLiteral("ICRCID"), QStringLiteral("Criterio Comparazione"));
  xdlCriterioComp->SetListCommandText(QStringList{QStringLiteral("SELECT CRC.ICRCID, CRC.SCRCDESCS, CRC.SCRCDESCL"),
                                                  QStringLiteral("FROM TCRC_CRITERICOMP CRC"),
                                                  QStringLiteral("WHERE ##WHERE##")});
  xdlCriterioComp->SetKeyField(QStringLiteral("CRC.ICRCID"));
  xdlCriterioComp->SetListField(QStringLiteral("SCRCDESCL"));
  xdlCriterioComp->SetSearchCaption(QStringLiteral("Criteri di Comparazione"));
  xdlCriterioComp->SearchColumns().SetColumns(
      {{.field = "SCRCDESCS", .caption = "Codice", .width = 80, .searchable = true},
       {.field = "SCRCDESCL", .caption = "Descrizione", .width = 400, .searchable = true}});
  // The criterion and the mode are the procedure's.
  xdlCriterioComp->SetReadOnly(true);
  xckTipoComparazione = AddDBCheck(QStringLiteral("xckTipoComparazione"), QStringLiteral("LOFFTIPOCOMP"),
                                   QStringLiteral("Comparazione Globale"));
  xckTipoComparazione->SetReadOnly(true);

  xdeNumProtocollo = AddDBEdit(QStringLiteral("xdeNumProtocollo"), QStringLiteral("SOFFNUMPROTOCOLLO"),
                               QStringLiteral("Num. Prot. Offerta"));
  xddDataOfferta = AddDBDate(QStringLiteral("xddDataOfferta"), QStringLiteral("DOFFDATA"), QStringLiteral("Data Offerta"));
  xdnImporto = AddDBNumber(QStringLiteral("xdnImporto"), QStringLiteral("FOFFIMPORTO"), QStringLiteral("Importo"),
                           decimaliPrezzi());
  xdmNote = AddDBMemo(QStringLiteral("xdmNote"), QStringLiteral("BOFFNOTE"), QStringLiteral("Note"));
  xdmNote->setMaximumHeight(60);
  xdlDurc = AddDBLookup(QStringLiteral("xdlDurc"), QStringLiteral("ICCDID_DURC"), QStringLiteral("Codice DURC"));
  // The DURC lookup lists the codes of m_beneficiarioDurc (negative values read as 0), which
  // impostaDurc keeps up to date.
  PreparaLookupCodici(*xdlDurc, CcdDurc, [this] { return std::max(0, m_beneficiarioDurc); });

  // The detail of prices and marks, on two pages without tabs.
  pcDettagli = new QStackedWidget(DetailPage());
  pcDettagli->setObjectName(QStringLiteral("pcDettagli"));
  gbDettaglioOfferte = new QWidget(pcDettagli);
  gbDettaglioOfferte->setObjectName(QStringLiteral("gbDettaglioOfferte"));
  auto* perArticolo = new QVBoxLayout(gbDettaglioOfferte);
  perArticolo->setContentsMargins(0, 0, 0, 0);
  auto* riga = new QHBoxLayout;
  laCriterio = new QLabel(gbDettaglioOfferte);
  laCriterio->setObjectName(QStringLiteral("laCriterio"));
  // Room for two lines: the criterion's description and its weight.
  laCriterio->setMinimumHeight(2 * laCriterio->fontMetrics().height());
  buStessoVoto = new QPushButton(QStringLiteral("Assegna lo stesso voto"), gbDettaglioOfferte);
  buStessoVoto->setObjectName(QStringLiteral("buStessoVoto"));
  // Only colonnaCorrente enables it, when the current cell is a criterion column.
  buStessoVoto->setEnabled(false);
  connect(buStessoVoto, &QPushButton::clicked, this, [this] { StessoVoto(); });
  riga->addWidget(laCriterio, 1);
  riga->addWidget(buStessoVoto);
  perArticolo->addLayout(riga);
  grDettaglioOfferte = new TKvDBGrid(gbDettaglioOfferte);
  grDettaglioOfferte->setObjectName(QStringLiteral("grDettaglioOfferte"));
  perArticolo->addWidget(grDettaglioOfferte);
  gbDettaglioGlobale = new QWidget(pcDettagli);
  gbDettaglioGlobale->setObjectName(QStringLiteral("gbDettaglioGlobale"));
  auto* globale = new QVBoxLayout(gbDettaglioGlobale);
  globale->setContentsMargins(0, 0, 0, 0);
  grDettaglioGlobale = new TKvDBGrid(gbDettaglioGlobale);
  grDettaglioGlobale->setObjectName(QStringLiteral("grDettaglioGlobale"));
  globale->addWidget(grDettaglioGlobale);
  pcDettagli->addWidget(gbDettaglioOfferte);
  pcDettagli->addWidget(gbDettaglioGlobale);
  // Both grids show the same detail collection. Each gets its own delegate, whose Conferma runs
  // before Salva saves, and this frame filters their keys.
  for (TKvDBGrid* g : {grDettaglioOfferte, grDettaglioGlobale}) {
    g->SetCollection(dm->xqcDettagli);
    // Cells are selected rather than rows, so the current column tells which criterion the label
    // describes.
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->SetRowHeight(20);
    g->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
    auto* delegato = new DelegatoDettaglio(this, g);
    m_conferme << [delegato] { return delegato->Conferma(); };
    g->setItemDelegate(delegato);
    g->installEventFilter(this);
  }
  pcDettagli->setMinimumHeight(280);
  DetailLayout()->addRow(pcDettagli);

  grFrame->SetColumns({{.field = "SBENRAGSOC", .caption = "Fornitore", .width = 250, .searchable = true},
                       {.field = "DOFFDATA", .caption = "Data Offerta", .width = 90, .searchable = false},
                       {.field = "SPRECOD", .caption = "Num. Preventivo", .width = 100, .searchable = true},
                       {.field = "SPREDESCS", .caption = "Oggetto", .width = 330, .searchable = true},
                       {.field = "VUOTO", .caption = "Bloccato", .width = 60, .searchable = false, .sortable = false}});
  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));
  // Only the Bloccato column gets an image: a padlock 10 pixels from the left for offers with
  // ILOCKED 1. The image is made once, when the lambda is built.
  grFrame->OnDrawColumnCell = [this, lucchetto = TKvDBGrid::PadlockImage()](TKvDrawCell& cell) {
    if (cell.field != QLatin1String("VUOTO")) return;
    const TKvQueryCollection* c = dm->xqcOfferte;
    if (c->Value(cell.row, c->FieldIndex(QStringLiteral("ILOCKED"))).toInt() == 1) {
      cell.image = lucchetto;
      cell.imageLeft = 10;
    }
  };

  acFiltroInstantaneo = new QAction(kTitoloFiltro, this);
  acFiltroInstantaneo->setObjectName(QStringLiteral("acFiltroInstantaneo"));
  acFiltroInstantaneo->setToolTip(QStringLiteral("Filtro Instantaneo"));
  acFiltroInstantaneo->setCheckable(true);
  // Ctrl+A acts only while focus is within this frame or its children.
  acFiltroInstantaneo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  acFiltroInstantaneo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(acFiltroInstantaneo, &QAction::triggered, this, [this] { FiltroInstantaneo(); });
  // Added to the frame itself so its shortcut works independently of the tool button that shows
  // it.
  addAction(acFiltroInstantaneo);
  acFiltro = new QAction(QStringLiteral("Filtra per Offerta"), this);
  acFiltro->setObjectName(QStringLiteral("acFiltro"));
  connect(acFiltro, &QAction::triggered, this, [this] { Filtro(); });
  obFiltro = new QToolButton(this);
  obFiltro->setObjectName(QStringLiteral("obFiltro"));
  obFiltro->setDefaultAction(acFiltroInstantaneo);
  obFiltro->setToolButtonStyle(Qt::ToolButtonTextOnly);
  obFiltro->setPopupMode(QToolButton::MenuButtonPopup);
  // The button's main part toggles the instant filter; its menu holds the filter-by-offer dialog.
  obFiltro->setMenu(new QMenu(obFiltro));
  obFiltro->menu()->addAction(acFiltro);
  AddToolWidget(obFiltro);

  frRicerca = new TfrAbzRicerca(this);
  AddToolWidget(frRicerca);

  acStampa = new QAction(QStringLiteral("Stampa"), this);
  acStampa->setObjectName(QStringLiteral("acStampa"));
  acStampa->setToolTip(QStringLiteral("Stampa Offerte"));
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
    m_stampe = PuxServizi.StampeContestuali(obStampa, QStringLiteral("ProspComparativi"), [this] {
      // The prints get the current offer's procedure, or -1 when the list is closed or has no
      // current row.
      return dm->xqcOfferte->Active() && dm->xqcOfferte->RecNo() >= 0 ? dm->xqcOfferte->FieldValue(QStringLiteral("IPREID")).toInt() : -1;
    });

  xacPostExecute = [this] { Salva(); };
  xacDeleteExecute = [this] { Cancella(); };
  xacInsertExecute = [this] {
    // A row still being typed is saved first; if that save fails, nothing new is inserted.
    if (!SavePending()) return;
    if (Insert()) xdlPreventivo->setFocus();
  };
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] { seguiRiga(); });
  connect(xdsMain, &TKvDataSource::stateChange, this, [this] { seguiRiga(); });
  connect(dm, &TdmPuxOfferte::dettagliCostruiti, this, [this] { seguiDettagli(); });
  // Every reload of the offers may change the filter, so the action's check and text follow each
  // reset.
  connect(dm->xqcOfferte, &TKvQueryCollection::rowsReset, this, [this] { aggiornaFiltro(); });
  // Starts with no supplier and the server's date.
  impostaDurc(0, DataServer());
}

TfrPuxOfferte::~TfrPuxOfferte() = default;

KvStatus TfrPuxOfferte::Apri() {
  // The price decimals are reread at each opening, before the module loads its data.
  xdnImporto->SetDecimals(decimaliPrezzi());
  // On failure the status is returned as it is, and the search bar and grid are left unset.
  if (KvStatus aperta = dm->Apri(); !aperta) return aperta;
  frRicerca->SetQueryCollection(dm->xqcOfferte);
  frRicerca->SetGrid(grFrame);
  frRicerca->Imposta();
  ShowGrid();
  seguiRiga();
  seguiDettagli();
  return {};
}

void TfrPuxOfferte::impostaDurc(int beneficiario, const QDate& data) {
  // The code list is rebuilt only when the supplier or the date differs, because seguiRiga calls
  // this on every data and state change.
  if (beneficiario == m_beneficiarioDurc && data == m_dataDurc) return;
  m_beneficiarioDurc = beneficiario;
  m_dataDurc = data;
  ImpostaListaCodici(*xdlDurc, CcdDurc, beneficiario, data);
}

void TfrPuxOfferte::seguiRiga() {
  const TKvQueryCollection* c = dm->xqcOfferte;
  const KvState stato = c->GetState();
  // There is a row either while inserting or when the open list has rows.
  const bool riga = c->Active() && (stato == KvState::Insert || !c->IsEmpty());
  // The lookup offers the invited suppliers without an offer and the one
  // of the offer shown.
  const int offerta = std::max(0, dm->IdCorrente());
  if (offerta != m_offertaLookup) {
    m_offertaLookup = offerta;
    xdlPreventivo->SetListParam(QStringLiteral("IDWGID"), Contesto.DwgId);
    xdlPreventivo->SetListParam(QStringLiteral("IESFIN"), Contesto.EsercizioFin);
    xdlPreventivo->SetListParam(QStringLiteral("DINIZIO"), Contesto.InizioEsercizio);
    xdlPreventivo->SetListParam(QStringLiteral("DFINE"), Contesto.FineEsercizio);
    xdlPreventivo->SetListParam(QStringLiteral("IOFFID"), offerta);
    xdlPreventivo->RefreshList();
  }
  // The DURC codes of the supplier valid at the offer's date.
  const QVariant beneficiario = riga ? c->FieldValue(QStringLiteral("IBENID")) : QVariant();
  const QDate data = riga ? c->FieldValue(QStringLiteral("DOFFDATA")).toDate() : QDate();
  // For example, a new offer with no supplier and no date lists the codes for supplier 0 at the
  // server's date.
  impostaDurc(beneficiario.isNull() ? 0 : beneficiario.toInt(), data.isValid() ? data : DataServer());
  // The amount shows as many decimals as the prices (the choice may change meanwhile).
  if (xdnImporto->Decimals() != decimaliPrezzi() && !editing()) xdnImporto->SetDecimals(decimaliPrezzi());
  // The filters are offered only in Browse state, never while a row is typed.
  acFiltroInstantaneo->setEnabled(stato == KvState::Browse);
  acFiltro->setEnabled(stato == KvState::Browse);
}

void TfrPuxOfferte::seguiDettagli() {
  const bool globale = dm->DettagliGlobali();
  // The detail is editable only while the offer is unlocked and the detail list is open.
  const bool modificabile = !dm->Bloccata() && dm->xqcDettagli->Active();
  pcDettagli->setCurrentWidget(globale ? gbDettaglioGlobale : gbDettaglioOfferte);
  const auto fisso = [](int d) { return TKvCollectionModel::FixedFormat(d, true); };
  if (globale) {
    grDettaglioGlobale->SetColumns(
        {{.field = "IDDEC", .visible = false},
         {.field = "IDPTO", .visible = false},
         {.field = "CODDETTCRITERIO", .caption = "Cod. Criterio", .width = 80},
         {.field = "DESCDETTCRITERIO", .caption = "Descrizione Criterio", .width = 200},
         {.field = "VOTOCRITERIO", .caption = "Voto", .width = 80, .format = fisso(2), .readOnly = false}});
  } else {
    // Fixed columns come first, then two per criterion: its hidden id field and its mark,
    // captioned with the criterion's title.
    KvColumns colonne{{.field = "IDARTOFFERTA", .visible = false},
                      {.field = "IDARTPREVENTIVO", .visible = false},
                      {.field = "CODARTICOLO", .caption = "Cod. Articolo", .width = 80},
                      {.field = "DESCARTICOLO", .caption = "Articolo", .width = 300},
                      {.field = "QUANTITA", .caption = "Quantità", .width = 80,
                       .format = TKvCollectionModel::FixedFormat(3, false)},
                      {.field = "TIPOARTICOLO", .caption = "Tipo", .width = 40, .visible = false},
                      {.field = "IMPORTOARTICOLO", .caption = "Importo", .width = 80,
                       .format = [](const QVariant& v) { return prezzo(v); }, .readOnly = false}};
    for (const TdmPuxOfferte::TColonna& c : dm->Colonne()) {
      colonne << KvColumn{.field = c.campoId, .visible = false};
      colonne << KvColumn{.field = c.campo,
                          .caption = c.titolo,
                          .width = 100,
                          .format = [](const QVariant& v) { return voto(v); },
                          .readOnly = false};
    }
    grDettaglioOfferte->SetColumns(colonne);
    // A new selection model comes with the columns: the label follows its current cell.
    disconnect(m_colonnaLink);
    m_colonnaLink = connect(grDettaglioOfferte->selectionModel(), &QItemSelectionModel::currentChanged, this,
                            [this] { colonnaCorrente(); });
  }
  // Only the grid on the page shown can be edited.
  grDettaglioOfferte->SetEditable(modificabile && !globale);
  grDettaglioGlobale->SetEditable(modificabile && globale);
  // The label and the button follow the current cell after every rebuild as well.
  colonnaCorrente();
}

void TfrPuxOfferte::colonnaCorrente() {
  const QModelIndex corrente = grDettaglioOfferte->currentIndex();
  // c is null in global mode, with no current cell, or when the module has no criterion column for
  // the cell's field.
  const TdmPuxOfferte::TColonna* c =
      corrente.isValid() && !dm->DettagliGlobali() ? dm->Colonna(grDettaglioOfferte->FieldOfColumn(corrente.column()))
                                                   : nullptr;
  laCriterio->setText(c ? c->descrizione + QStringLiteral("\nPeso: ") + KvNumberText::Format(c->peso, 2, false)
                        : QString());
  buStessoVoto->setEnabled(c != nullptr && !dm->Bloccata() && dm->xqcDettagli->Active());
}

bool TfrPuxOfferte::ImpostaCella(TKvDBGrid* grid, int riga, const QString& campo, const QString& testo) {
  // A locked offer takes no cell; the caller gets false with no message.
  if (dm->Bloccata()) return false;
  // Only the IMPORTOARTICOLO column of the per-article grid is a price; every other cell, the
  // global ones included, is a mark.
  const bool prezzo = grid == grDettaglioOfferte && campo.compare(QLatin1String("IMPORTOARTICOLO"), Qt::CaseInsensitive) == 0;
  const KvStatus fatto = prezzo ? dm->ImpostaPrezzo(riga, testo) : dm->ImpostaVoto(riga, campo, testo);
  // The controls are refreshed whether or not the module accepted the text.
  xdsMain->RefreshControls(true);
  if (!fatto) {
    KvMessageDlg(fatto.error(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  return true;
}

void TfrPuxOfferte::StessoVoto() {
  const QModelIndex corrente = grDettaglioOfferte->currentIndex();
  if (!corrente.isValid() || dm->Bloccata()) return;
  const QString campo = grDettaglioOfferte->FieldOfColumn(corrente.column());
  const TdmPuxOfferte::TColonna* c = dm->Colonna(campo);
  if (!c) return;
  // The current cell's value, possibly null, is what AssegnaStessoVoto receives for that column
  // once the user agrees.
  const QVariant valore = dm->xqcDettagli->Value(corrente.row(), dm->xqcDettagli->FieldIndex(campo));
  if (KvMessageDlg(TdmPuxOfferte::DomandaStessoVoto(valore, c->descrizione), TMsgDlgType::mtConfirmation, mbYesNo) !=
      mrYes)
    return;
  dm->AssegnaStessoVoto(campo, valore);
  xdsMain->RefreshControls(true);
}

bool TfrPuxOfferte::Salva() {
  // Open cells are confirmed even outside editing, and a refused cell stops the save.
  for (const auto& conferma : std::as_const(m_conferme))
    if (!conferma()) return false;
  if (!editing()) return true;
  // CommitTyping takes the focused control's text; then come the fields' own checks, then the
  // module's rules.
  if (!CommitTyping() || !xdsMain->ValidateControls()) return false;
  if (const auto rifiuto = dm->Controlla()) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    // When no control matches the refused field, focus goes to the detail grid on the page shown.
    if (QWidget* campo = ControlOfField(rifiuto->campo))
      campo->setFocus();
    else
      (dm->DettagliGlobali() ? grDettaglioGlobale : grDettaglioOfferte)->setFocus();
    return false;
  }
  if (!KvReport(dm->Salva())) return false;
  UpdateActions();
  return true;
}

bool TfrPuxOfferte::Cancella() {
  TKvQueryCollection* c = dm->xqcOfferte;
  // Deletes only a current row in Browse state; while a row is in edit, nothing happens.
  if (!c->Active() || c->IsEmpty() || c->GetState() != KvState::Browse) return false;
  if (!DeleteConfirmed()) return false;
  return KvReport(dm->Cancella());
}

void TfrPuxOfferte::aggiornaFiltro() {
  // Any procedure id from 0 up means filtered, and -1 means no filter.
  const bool attivo = dm->PreventivoFiltrato() >= 0;
  acFiltroInstantaneo->setChecked(attivo);
  acFiltroInstantaneo->setText(attivo ? kTitoloDisattiva : kTitoloFiltro);
}

void TfrPuxOfferte::FiltroInstantaneo() {
  // With a pending row left unsaved, the checkable action may already have toggled itself;
  // aggiornaFiltro restores its check.
  if (!SavePending()) return aggiornaFiltro();
  // Toggles: an active filter is removed; otherwise the list is filtered on the current offer's
  // procedure, and an empty list changes nothing.
  if (dm->PreventivoFiltrato() >= 0) {
    KvReport(dm->FiltraPreventivo(-1));
  } else if (dm->xqcOfferte->Active() && !dm->xqcOfferte->IsEmpty()) {
    KvReport(dm->FiltraPreventivo(dm->xqcOfferte->FieldValue(QStringLiteral("IPREID")).toInt()));
  }
  aggiornaFiltro();
}

void TfrPuxOfferte::Filtro() {
  if (!SavePending()) return;
  if (dm->PreventivoFiltrato() >= 0) {
    KvReport(dm->FiltraPreventivo(-1));
    return aggiornaFiltro();
  }
  TfmPuxFiltroOfferte dialogo(this);
  // A cancelled dialog passes -1, so the list shows without a filter.
  const int scelto = dialogo.exec() == QDialog::Accepted ? dialogo.Preventivo() : -1;
  KvReport(dm->FiltraPreventivo(scelto));
  aggiornaFiltro();
}

void TfrPuxOfferte::Stampa() {
  if (!SavePending()) return;
  // The catalogue's default print runs when there is one; otherwise the user is told that no print
  // is associated.
  if (m_stampe.StampaPredefinita) {
    KvShowFailure(m_stampe.StampaPredefinita().failure());
    return;
  }
  KvMessageDlg(QStringLiteral("Nessuna stampa associata"), TMsgDlgType::mtInformation, mbOK);
}

bool TfrPuxOfferte::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == grDettaglioOfferte || watched == grDettaglioGlobale) &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* tasto = static_cast<QKeyEvent*>(event);
    // The detail never gains or loses rows: the frame's insert and delete
    // keys do nothing there.
    const bool inserisci = tasto->key() == Qt::Key_Insert;
    // Only Ctrl+Delete is taken as the delete key here; a plain Delete is passed on to the grid.
    const bool cancella = tasto->key() == Qt::Key_Delete && (tasto->modifiers() & Qt::ControlModifier);
    if (inserisci || cancella) {
      event->accept();
      return true;
    }
  }
  return TfrKvDBRWGrid::eventFilter(watched, event);
}
