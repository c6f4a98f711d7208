/*
 * Shows the comparison charts of procedures: a list of procedures with a padlock on locked ones,
 * quick search and a toggle that keeps only unlocked ones, a compact read-only header of the
 * current procedure whose chart notes can be edited, and below it a chart of articles against
 * invited suppliers. Two table models read straight from the data module's rows, columns and
 * totals, so every change goes through dm and the views are then reset or repainted. Each signal
 * of the list collection reaches segui, which rebuilds the chart through dm->Costruisci and
 * rinfresca unless the chart is being edited. A double click marks a winning cell and Delete
 * unmarks it; saving runs the field checks, dm->Controlla and the post, while Calcola and
 * AnnullaComparazione act on dm, refresh the list and rebuild.
 */
#include "PuxRPrevProspetto.h"

#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "PuxServizi.h"
#include "KvNumberText.h"
#include "KvQueryCollection.h"
#include "PuxMPrevProspetto.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfrAbzRicerca.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Prospetto = TdmPuxPrevProspetto;

// The filter set by the toggle button; segui compares the collection's filter with this exact text
// to tell whether the quick search has replaced it.
const QString kFiltroSbloccati = QStringLiteral("ILOCKED <> 1 OR ILOCKED IS NULL");

// The colour of a winning cell; TdeProspetto compares a cell's background with it to recognise a
// winner.
QColor lime() {
  return QColor(0x00, 0xFF, 0x00);
}

// The chart: the three ids (hidden), code, article, final quantity, then one
// column per invited supplier.
class TmoProspetto : public QAbstractTableModel {
 public:
  // The model only reads the data module it references, which must outlive it; suggerimento gives
  // the tooltip of a supplier cell from its row and column.
  TmoProspetto(Prospetto& dm, std::function<QString(int, int)> suggerimento, QObject* parent)
      : QAbstractTableModel(parent), m_dm(dm), m_suggerimento(std::move(suggerimento)) {}

  // A reset rather than a row update, because Costruisci can change both the number of rows and
  // the number of supplier columns.
  void Ricarica() {
    beginResetModel();
    endResetModel();
  }
  // The whole row is repainted because choosing a cell can move the mark from one supplier column
  // to another in the same row.
  void RigaCambiata(int riga) { emit dataChanged(index(riga, 0), index(riga, columnCount() - 1)); }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_dm.Righe().size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    // The fixed columns plus one per supplier: with three invited suppliers the chart has
    // kPrimaColonna + 3 columns.
    return parent.isValid() ? 0 : Prospetto::kPrimaColonna + int(m_dm.Colonne().size());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::ToolTipRole) {
      // ColonnaFornitore maps a view column to a supplier index and is negative for the fixed
      // columns, which therefore have no tooltip; supplier columns show the full name.
      const int k = m_dm.ColonnaFornitore(section);
      return k < 0 ? QVariant() : QVariant(m_dm.Colonne()[size_t(k)].RagSoc);
    }
    if (role != Qt::DisplayRole) return {};
    static const QStringList fissi{QStringLiteral("IdArtPreventivo"), QStringLiteral("IdOffArtMarcato"),
                                   QStringLiteral("IdColonnaMarcato"), QStringLiteral("Cod. Articolo"),
                                   QStringLiteral("Articolo"), QStringLiteral("Quantità")};
    // The fixed columns take their titles from the list; a supplier column shows its Campo as
    // title.
    if (section < fissi.size()) return fissi.at(section);
    const int k = m_dm.ColonnaFornitore(section);
    return k < 0 ? QVariant() : QVariant(m_dm.Colonne()[size_t(k)].Campo);
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the quantity column can be typed into; supplier cells are chosen by double click, not
    // edited.
    if (i.column() == 5) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const Prospetto::TRiga& r = m_dm.Righe()[size_t(i.row())];
    // A cell is the winner when the row has a marked offer article (id 1 or more) and the cell
    // stands in the column recorded for that mark.
    const bool marcata = r.IdOffArtMarcato >= 1 && i.column() == r.IdColonnaMarcato;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        switch (i.column()) {
          case 0: return r.IdArtPreventivo;
          case 1: return r.IdOffArtMarcato;
          case 2: return r.IdColonnaMarcato;
          case 3: return r.CodArticolo;
          case 4: return r.DescArticolo;
          // A null quantity shows as empty rather than zero; any other value is shown with two
          // decimals.
          case 5: return r.Quantita.isNull() ? QString() : KvNumberText::Format(r.Quantita.toDouble(), 2);
          default: {
            const int k = m_dm.ColonnaFornitore(i.column());
            // Each supplier cell shows the text dm prepared for that row at the supplier's index.
            return k < 0 ? QVariant() : QVariant(r.Celle[size_t(k)].Testo);
          }
        }
      case Qt::BackgroundRole:
        return marcata ? QVariant(lime()) : QVariant();
      case Qt::ForegroundRole:
        return marcata ? QVariant(QColor(Qt::black)) : QVariant();
      case Qt::TextAlignmentRole:
        if (i.column() == 5) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (i.column() >= Prospetto::kPrimaColonna) return int(Qt::AlignCenter);
        return {};
      case Qt::ToolTipRole:
        // Only supplier cells get a tooltip, and only when a callback was given.
        return i.column() >= Prospetto::kPrimaColonna && m_suggerimento ? QVariant(m_suggerimento(i.row(), i.column()))
                                                                          : QVariant();
      default:
        return {};
    }
  }
  bool setData(const QModelIndex& i, const QVariant& value, int role) override {
    // Edits of any other column or role are refused, matching flags().
    if (role != Qt::EditRole || i.column() != 5) return false;
    // dm parses and stores the typed quantity; on failure KvReport tells the user and the editor
    // keeps the old value.
    if (!KvReport(m_dm.ImpostaQuantita(i.row(), value.toString()))) return false;
    emit dataChanged(i, i);
    return true;
  }

 private:
  Prospetto& m_dm;
  std::function<QString(int, int)> m_suggerimento;
};

// The totals row of a global comparison: two ids (hidden), the row's
// description, then the suppliers' offer amounts.
class TmoTotali : public QAbstractTableModel {
 public:
  // Reads the totals that dm holds for a global comparison; like the chart it keeps no data of its
  // own.
  TmoTotali(Prospetto& dm, QObject* parent) : QAbstractTableModel(parent), m_dm(dm) {}
  void Ricarica() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // No row while there is no current procedure (negative id), otherwise exactly one.
    return parent.isValid() || m_dm.IdPreventivo() < 0 ? 0 : 1;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : Prospetto::kPrimaColonnaTotali + int(m_dm.Colonne().size());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("IdOffMarcato");
    if (section == 1) return QStringLiteral("IdColonnaMarcato");
    if (section == 2) return QString();
    // Supplier columns start at kPrimaColonnaTotali: the first supplier is at that column, the
    // second one after it, and so on.
    const int k = section - Prospetto::kPrimaColonnaTotali;
    return k < int(m_dm.Colonne().size()) ? QVariant(m_dm.Colonne()[size_t(k)].Campo) : QVariant();
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid() || i.row() != 0) return {};
    const Prospetto::TTotali& t = m_dm.Totali();
    // The same winning rule as the chart, applied to the marked offer of the whole procedure.
    const bool marcata = t.IdOffMarcato >= 1 && i.column() == t.IdColonnaMarcato;
    switch (role) {
      case Qt::DisplayRole:
        if (i.column() == 0) return t.IdOffMarcato;
        if (i.column() == 1) return t.IdColonnaMarcato;
        if (i.column() == 2) return t.DescRiga;
        // value() yields an empty value when no amount is held for that column, so such a cell
        // shows blank.
        return t.Celle.value(i.column() - Prospetto::kPrimaColonnaTotali);
      case Qt::BackgroundRole:
        return marcata ? QVariant(lime()) : QVariant();
      case Qt::ForegroundRole:
        return marcata ? QVariant(QColor(Qt::black)) : QVariant();
      case Qt::TextAlignmentRole:
        return i.column() >= Prospetto::kPrimaColonnaTotali ? QVariant(int(Qt::AlignCenter)) : QVariant();
      default:
        return {};
    }
  }

 private:
  Prospetto& m_dm;
};

// A winning cell stays lime when it is the current one: the current cell
// is told by a frame instead of the selection colour.
class TdeProspetto : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Normal painting unless the cell is both lime and selected; then it is painted as unselected so
  // the lime stays, and a 3-pixel frame in the highlight colour, inset by one pixel, marks it as
  // current.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.data(Qt::BackgroundRole).value<QColor>() != lime() || !(option.state & QStyle::State_Selected))
      return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem o(option);
    o.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, o, index);
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 3));
    painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    painter->restore();
  }
};

// m_modello and m_modelloTotali are stored as plain table models; the constructor always creates
// them as these two types, which makes the casts hold.
TmoProspetto* modello(QAbstractTableModel* m) {
  return static_cast<TmoProspetto*>(m);
}
TmoTotali* totali(QAbstractTableModel* m) {
  return static_cast<TmoTotali*>(m);
}

// Common set-up of both grids: one cell selected at a time, 20-pixel rows with no row header, and
// headers aligned left.
QTableView* griglia(QWidget* parent, const char* nome) {
  auto* g = new QTableView(parent);
  g->setObjectName(QString::fromLatin1(nome));
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setSelectionBehavior(QAbstractItemView::SelectItems);
  g->verticalHeader()->setDefaultSectionSize(20);
  g->verticalHeader()->setVisible(false);
  g->setMouseTracking(true);
  // A long supplier name keeps its beginning in the title.
  g->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  g->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return g;
}

}  // namespace

TfrPuxPrevProspetto::TfrPuxPrevProspetto(TdmPuxPrevProspetto& modulo, QWidget* parent)
    : TfrKvDBRWGrid(parent), dm(&modulo) {
  setObjectName(QStringLiteral("frPuxPrevProspetto"));
  setToolTip(QStringLiteral("Prospetti Comparativi"));
  SetDataSet(dm->xqcPrevProspetto);
  // Another procedure (a click on the list, the quick search) asks before a
  // changed chart is left; the answer saves it, drops it or stays.
  dm->xqcPrevProspetto->SavePending = [this] { return ConfirmLeave(); };
  // Procedures are neither added nor removed from this frame; it only edits the chart of an
  // existing one.
  SetActionLocked(xacInsert, true);
  SetActionLocked(xacDelete, true);

  xdeCodice = AddDBEdit(QStringLiteral("xdeCodice"), QStringLiteral("SPRECOD"), QStringLiteral("Codice"));
  xddData = AddDBDate(QStringLiteral("xddData"), QStringLiteral("DPREDATA"), QStringLiteral("Data"));
  xddDataScadenza =
      AddDBDate(QStringLiteral("xddDataScadenza"), QStringLiteral("DPREDATASCADENZA"), QStringLiteral("Data Scadenza"));
  xdeDescrizione =
      AddDBEdit(QStringLiteral("xdeDescrizione"), QStringLiteral("SPREDESCS"), QStringLiteral("Descrizione"));
  xdeProtocollo = AddDBEdit(QStringLiteral("xdeProtocollo"), QStringLiteral("SPRENUMPROT"), QStringLiteral("Protocollo"));
  xdmNote = AddDBMemo(QStringLiteral("xdmNote"), QStringLiteral("SPRENOTE"), QStringLiteral("Note\nPreventivo"));
  xdmNote->SetCaption(QStringLiteral("Note Preventivo"));
  xdmNote->setMaximumHeight(44);
  xdlCriterioComp = AddDBLookup(QStringLiteral("xdlCriterioComp"), QStringLiteral("ICRCID"),
                                QStringLiteral("Criterio Comparazione"));
  xdlCriterioComp->SetListCommandText(QStringList{QStringLiteral("SELECT CRC.ICRCID, CRC.SCRCDESCS, CRC.SCRCDESCL"),
                                                  QStringLiteral("FROM TCRC_CRITERICOMP CRC"),
                                                  QStringLiteral("WHERE ##WHERE##")});
  xdlCriterioComp->SetKeyField(QStringLiteral("CRC.ICRCID"));
  xdlCriterioComp->SetListField(QStringLiteral("SCRCDESCL"));
  xckTipoComparazione = AddDBCheck(QStringLiteral("xckTipoComparazione"), QStringLiteral("LOFFTIPOCOMP"),
                                   QStringLiteral("Comparazione Globale"));
  // The procedure's own fields are shown read-only; xdmNoteComp is kept out of this list, being
  // the only field the user edits here.
  for (TKvDBControl* c : std::initializer_list<TKvDBControl*>{xdeCodice, xddData, xddDataScadenza, xdeDescrizione,
                                                             xdeProtocollo, xdmNote, xckTipoComparazione})
    c->SetReadOnly(true);
  xdlCriterioComp->SetReadOnly(true);
  xdmNoteComp = AddDBMemo(QStringLiteral("xdmNoteComp"), QStringLiteral("SPRENOTECOMP"), QStringLiteral("Note\nProspetto"));
  xdmNoteComp->SetCaption(QStringLiteral("Note Prospetto"));
  xdmNoteComp->setMaximumHeight(44);
  xdmNoteComp->setToolTip(QStringLiteral("Note del prospetto comparativo (al massimo %1 caratteri)")
                              .arg(TdmPuxPrevProspetto::kLunghezzaNote));

  // Runs after every detail field was added, since it moves all rows of the detail form into its
  // grid.
  compatta();

  // VUOTO carries no text; the draw hook below puts the padlock into it.
  grFrame->SetColumns({{.field = "SPRECOD", .caption = "Numero", .width = 80, .searchable = true},
                       {.field = "DPREDATA", .caption = "Data", .width = 100, .searchable = false},
                       {.field = "DPREDATASCADENZA", .caption = "Data Scadenza", .width = 100, .searchable = false},
                       {.field = "SPREDESCS", .caption = "Descrizione", .width = 400, .searchable = true},
                       {.field = "VUOTO", .caption = "Bloccato", .width = 60, .searchable = false, .sortable = false}});
  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));
  // The padlock image is fetched once and kept in the lambda; it is drawn only on rows whose
  // ILOCKED is 1.
  grFrame->OnDrawColumnCell = [this, lucchetto = TKvDBGrid::PadlockImage()](TKvDrawCell& cell) {
    if (cell.field != QLatin1String("VUOTO")) return;
    const TKvQueryCollection* c = dm->xqcPrevProspetto;
    if (c->Value(cell.row, c->FieldIndex(QStringLiteral("ILOCKED"))).toInt() == 1) {
      cell.image = lucchetto;
      cell.imageLeft = 10;
    }
  };

  frRicerca = new TfrAbzRicerca(this);
  AddToolWidget(frRicerca);

  acCalcola = new QAction(QStringLiteral("Calcola Prospetto Comparativo"), this);
  acCalcola->setObjectName(QStringLiteral("acCalcola"));
  acCalcola->setToolTip(QStringLiteral("Calcola Prospetto Comparativo Automatico"));
  connect(acCalcola, &QAction::triggered, this, [this] { Calcola(); });
  acAnnullaComp = new QAction(QStringLiteral("Annulla Comparazione"), this);
  acAnnullaComp->setObjectName(QStringLiteral("acAnnullaComp"));
  acAnnullaComp->setToolTip(QStringLiteral("Annulla Comparazione"));
  connect(acAnnullaComp, &QAction::triggered, this, [this] { AnnullaComparazione(); });
  acFiltro = new QAction(QStringLiteral("Filtra Prospetto Comparativi"), this);
  acFiltro->setObjectName(QStringLiteral("acFiltro"));
  acFiltro->setToolTip(QStringLiteral("Mostra solo non bloccati"));
  acFiltro->setCheckable(true);
  connect(acFiltro, &QAction::triggered, this, [this] { Filtro(); });
  AddToolAction(acFiltro);

  acStampa = new QAction(QStringLiteral("Stampa"), this);
  acStampa->setObjectName(QStringLiteral("acStampa"));
  acStampa->setToolTip(QStringLiteral("Stampa Prospetto"));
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
      return dm->IdPreventivo();
    });

  // Below the procedure: the mark labels, the chart with the totals row,
  // and beside them the explanation of the award of the current article.
  auto* pnProspetto = new QWidget(tsDetail);
  pnProspetto->setObjectName(QStringLiteral("pnProspetto"));
  auto* colonna = new QVBoxLayout(pnProspetto);
  colonna->setContentsMargins(0, 0, 0, 0);
  // The award's actions stand by the chart they change.
  auto* comandi = new QHBoxLayout;
  for (QAction* a : {acCalcola, acAnnullaComp}) {
    auto* b = new QToolButton(pnProspetto);
    // Each button is named after its action, "acCalcola" giving "obCalcola".
    b->setObjectName(QStringLiteral("ob") + a->objectName().mid(2));
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    comandi->addWidget(b);
  }
  comandi->addStretch(1);
  colonna->addLayout(comandi);
  auto* etichette = new QHBoxLayout;
  laCriteri1 = new QLabel(pnProspetto);
  laCriteri2 = new QLabel(pnProspetto);
  laCriteri3 = new QLabel(pnProspetto);
  laCriteri4 = new QLabel(pnProspetto);
  // The labels are named laCriteri1 to laCriteri4 in order.
  int n = 0;
  for (QLabel* l : {laCriteri1, laCriteri2, laCriteri3, laCriteri4}) {
    l->setObjectName(QStringLiteral("laCriteri%1").arg(++n));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etichette->addWidget(l, 1);
  }
  colonna->addLayout(etichette);
  auto* spProspetto = new QSplitter(Qt::Horizontal, pnProspetto);
  spProspetto->setObjectName(QStringLiteral("spProspetto"));
  auto* griglie = new QWidget(spProspetto);
  auto* griglieLayout = new QVBoxLayout(griglie);
  griglieLayout->setContentsMargins(0, 0, 0, 0);
  gbProspetto = griglia(griglie, "gbProspetto");
  // Typing or a double click opens the editor only on the quantity column, since flags() makes no
  // other cell editable; on supplier cells the double click goes to Scegli instead.
  gbProspetto->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::DoubleClicked);
  gbTotali = griglia(griglie, "gbTotali");
  gbTotali->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One row under the chart, scrolled with it.
  gbTotali->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gbTotali->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  griglieLayout->addWidget(gbProspetto, 1);
  griglieLayout->addWidget(gbTotali);
  pnSpiegazione = new QGroupBox(QStringLiteral("Aggiudicazione dell'articolo"), spProspetto);
  pnSpiegazione->setObjectName(QStringLiteral("pnSpiegazione"));
  auto* spiegazione = new QVBoxLayout(pnSpiegazione);
  txSpiegazione = new QPlainTextEdit(pnSpiegazione);
  txSpiegazione->setObjectName(QStringLiteral("txSpiegazione"));
  txSpiegazione->setReadOnly(true);
  txSpiegazione->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  buCopiaSpiegazione = new QPushButton(QStringLiteral("Copia spiegazione"), pnSpiegazione);
  buCopiaSpiegazione->setObjectName(QStringLiteral("buCopiaSpiegazione"));
  buCopiaSpiegazione->setToolTip(QStringLiteral("Copia negli appunti la spiegazione dell'aggiudicazione"));
  connect(buCopiaSpiegazione, &QPushButton::clicked, this, [this] { CopiaSpiegazione(); });
  spiegazione->addWidget(txSpiegazione, 1);
  spiegazione->addWidget(buCopiaSpiegazione, 0, Qt::AlignRight);
  spProspetto->addWidget(griglie);
  spProspetto->addWidget(pnSpiegazione);
  spProspetto->setStretchFactor(0, 2);
  spProspetto->setStretchFactor(1, 1);
  pnSpiegazione->setMinimumWidth(260);
  colonna->addWidget(spProspetto, 1);
  static_cast<QBoxLayout*>(tsDetail->layout())->addWidget(pnProspetto, 3);

  m_modello = new TmoProspetto(*dm, [this](int riga, int colonna) { return dm->TestoCandidato(riga, colonna); }, this);
  m_modelloTotali = new TmoTotali(*dm, this);
  gbProspetto->setModel(m_modello);
  gbTotali->setModel(m_modelloTotali);
  gbProspetto->setItemDelegate(new TdeProspetto(gbProspetto));
  gbTotali->setItemDelegate(new TdeProspetto(gbTotali));
  // Both grids pass their key presses through eventFilter, where Delete unmarks.
  gbProspetto->installEventFilter(this);
  gbTotali->installEventFilter(this);
  connect(gbProspetto, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { Scegli(i); });
  connect(gbTotali, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { SceltaTotale(i); });
  // The mark labels and the explanation depend on the current cell, so both follow it.
  connect(gbProspetto->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    aggiornaEtichette();
    aggiornaSpiegazione();
  });
  // Keeps the totals row under the same supplier columns as the chart while scrolling.
  connect(gbProspetto->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    gbTotali->horizontalScrollBar()->setValue(v);
    aggiornaEtichette();
  });
  // The mark labels are refreshed on every scroll as well as on a change of the current cell.
  connect(gbProspetto->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { aggiornaEtichette(); });

  // The standard post and cancel actions route through Salva and Annulla, so a save runs the
  // chart's checks and both rebuild the chart afterwards.
  xacPostExecute = [this] { Salva(); };
  xacCancelExecute = [this] { Annulla(); };
  TKvQueryCollection* c = dm->xqcPrevProspetto;
  // Every change of the list, its rows, its state or its opening reaches segui.
  connect(c, &TKvQueryCollection::currentChanged, this, [this] { segui(); });
  connect(c, &TKvQueryCollection::opened, this, [this] { segui(); });
  connect(c, &TKvQueryCollection::rowsReset, this, [this] { segui(); });
  connect(c, &TKvQueryCollection::rowChanged, this, [this] { segui(); });
  connect(c, &TKvQueryCollection::stateChanged, this, [this] { segui(); });
  connect(c, &TKvQueryCollection::closed, this, [this] { segui(); });
}

TfrPuxPrevProspetto::~TfrPuxPrevProspetto() {
  // The SavePending callback captures this frame, so it is cleared before the frame goes while the
  // data module may still be in use.
  if (dm && dm->xqcPrevProspetto) dm->xqcPrevProspetto->SavePending = nullptr;
}

// Every row is taken out of the detail form, keeping each field's label, and the fields are set on
// a four-row grid with labels in even columns and fields in odd columns; the scroll area is then
// capped to the content height plus four pixels.
void TfrPuxPrevProspetto::compatta() {
  // The procedure on four lines, so that the chart keeps the page: the
  // fields leave the one-per-line form for a grid.
  QFormLayout* form = DetailLayout();
  QHash<QWidget*, QWidget*> etichette;
  while (form->rowCount() > 0) {
    const QFormLayout::TakeRowResult riga = form->takeRow(0);
    QWidget* campo = riga.fieldItem ? riga.fieldItem->widget() : nullptr;
    QWidget* etichetta = riga.labelItem ? riga.labelItem->widget() : nullptr;
    if (campo && etichetta) etichette.insert(campo, etichetta);
    // takeRow leaves the widgets alive; only the layout items are freed, and the widgets are
    // placed again below.
    delete riga.labelItem;
    delete riga.fieldItem;
  }
  auto* griglia = new QGridLayout;
  griglia->setContentsMargins(0, 0, 0, 0);
  const auto metti = [&](QWidget* campo, int riga, int colonna, int ampiezza = 1) {
    if (QWidget* e = etichette.value(campo)) {
      if (auto* l = qobject_cast<QLabel*>(e)) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      griglia->addWidget(e, riga, colonna);
    }
    griglia->addWidget(campo, riga, colonna + 1, 1, ampiezza);
  };
  xdeCodice->setMinimumWidth(70);
  metti(xdeCodice, 0, 0);
  metti(xddData, 0, 2);
  metti(xddDataScadenza, 0, 4);
  metti(xdeDescrizione, 1, 0, 3);
  metti(xdeProtocollo, 1, 4);
  metti(xdlCriterioComp, 2, 0, 3);
  // The check box carries its own text, so it goes in without a label.
  griglia->addWidget(xckTipoComparazione, 2, 5);
  metti(xdmNote, 3, 0, 3);
  metti(xdmNoteComp, 3, 4);
  griglia->setColumnStretch(1, 1);
  griglia->setColumnStretch(3, 1);
  griglia->setColumnStretch(5, 1);
  // The grid becomes a single spanning row of the now empty form.
  form->addRow(griglia);
  DetailPage()->setMaximumWidth(QWIDGETSIZE_MAX);
  if (auto* scorrimento = tsDetail->findChild<QScrollArea*>(QStringLiteral("sbDetail"))) {
    scorrimento->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scorrimento->setMaximumHeight(DetailPage()->sizeHint().height() + 4);
  }
}

// On failure to open, the quick search is left untouched and the error is returned; on success the
// toggle starts off and the chart is built.
KvStatus TfrPuxPrevProspetto::Apri() {
  if (KvStatus aperta = dm->Apri(); !aperta) return aperta;
  frRicerca->SetQueryCollection(dm->xqcPrevProspetto);
  frRicerca->SetGrid(grFrame);
  frRicerca->Imposta();
  m_filtroProprio = false;
  acFiltro->setChecked(false);
  Ricostruisci();
  return {};
}

void TfrPuxPrevProspetto::segui() {
  // The quick search may have replaced the filter of the button.
  if (m_filtroProprio && dm->xqcPrevProspetto->Filter() != kFiltroSbloccati) {
    m_filtroProprio = false;
    impostaFiltro(false);
  }
  // A chart being changed stays as it is until saved or dropped.
  if (editing()) return;
  Ricostruisci();
}

// A failure to build is reported, yet the views are still refreshed so they match whatever dm now
// holds.
void TfrPuxPrevProspetto::Ricostruisci() {
  KvReport(dm->Costruisci());
  rinfresca();
}

// A model reset drops the current cell and column layout, so the current cell is remembered first
// and the widths and hidden id columns are set again after it.
void TfrPuxPrevProspetto::rinfresca() {
  const QModelIndex corrente = gbProspetto->currentIndex();
  modello(m_modello)->Ricarica();
  totali(m_modelloTotali)->Ricarica();
  for (int k = 0; k < 3; ++k) gbProspetto->setColumnHidden(k, true);
  gbProspetto->setColumnWidth(3, 80);
  gbProspetto->setColumnWidth(4, 200);
  gbProspetto->setColumnWidth(5, 80);
  for (int k = TdmPuxPrevProspetto::kPrimaColonna; k < m_modello->columnCount(); ++k) gbProspetto->setColumnWidth(k, 150);
  for (int k = 0; k < 2; ++k) gbTotali->setColumnHidden(k, true);
  // The suppliers' amounts stand under their columns of the chart.
  gbTotali->setColumnWidth(2, 80 + 200 + 80);
  for (int k = TdmPuxPrevProspetto::kPrimaColonnaTotali; k < m_modelloTotali->columnCount(); ++k)
    gbTotali->setColumnWidth(k, 150);
  // Header height (at least 20) plus one 20-pixel row plus both frames: a 24-pixel header and
  // 1-pixel frame give 24 + 20 + 2 = 46.
  gbTotali->setFixedHeight(qMax(gbTotali->horizontalHeader()->sizeHint().height(), 20) + 20 + 2 * gbTotali->frameWidth());
  gbTotali->setVisible(dm->Globale());
  pnSpiegazione->setTitle(dm->Globale() ? QStringLiteral("Aggiudicazione del preventivo")
                                        : QStringLiteral("Aggiudicazione dell'articolo"));
  // The previous cell is restored only when it still fits the rebuilt chart.
  if (corrente.isValid() && corrente.row() < m_modello->rowCount() && corrente.column() < m_modello->columnCount())
    gbProspetto->setCurrentIndex(m_modello->index(corrente.row(), corrente.column()));
  aggiornaStato();
  aggiornaEtichette();
  aggiornaSpiegazione();
}

void TfrPuxPrevProspetto::aggiornaStato() {
  // A procedure is current when its id is above zero; the automatic calculation is refused on
  // locked ones, while annulling and printing stay available.
  const bool procedura = dm->IdCorrente() > 0;
  acCalcola->setEnabled(procedura && !dm->BloccatoCorrente());
  acAnnullaComp->setEnabled(procedura);
  acStampa->setEnabled(procedura);
}

void TfrPuxPrevProspetto::aggiornaEtichette() {
  const QList<QLabel*> etichette{laCriteri1, laCriteri2, laCriteri3, laCriteri4};
  for (QLabel* l : etichette) l->clear();
  const QModelIndex i = gbProspetto->currentIndex();
  if (!i.isValid()) return;
  // The entries are dealt in turn over the four labels: with six entries, the first and second
  // labels get two lines each and the third and fourth one line each.
  const QStringList voci = dm->VociVoti(i.row(), i.column());
  for (int j = 0; j < voci.size(); ++j) {
    QLabel* l = etichette.at(j % 4);
    l->setText(l->text().isEmpty() ? voci.at(j) : l->text() + QLatin1Char('\n') + voci.at(j));
  }
}

QString TfrPuxPrevProspetto::Spiegazione(int riga) const {
  return dm->TestoSpiegazione(riga);
}

void TfrPuxPrevProspetto::aggiornaSpiegazione() {
  const QModelIndex i = gbProspetto->currentIndex();
  // With no current cell the first row is explained; an empty chart leaves the text empty and the
  // copy button disabled.
  const int riga = i.isValid() ? i.row() : (m_modello->rowCount() > 0 ? 0 : -1);
  txSpiegazione->setPlainText(riga >= 0 ? Spiegazione(riga) : QString());
  buCopiaSpiegazione->setEnabled(!txSpiegazione->toPlainText().isEmpty());
}

void TfrPuxPrevProspetto::CopiaSpiegazione() {
  const QString testo = txSpiegazione->toPlainText();
  if (!testo.isEmpty()) QApplication::clipboard()->setText(testo);
}

void TfrPuxPrevProspetto::Scegli(const QModelIndex& cella) {
  // dm decides whether the cell can be chosen; only on success are the actions, the row, the
  // totals and the explanation refreshed.
  if (!cella.isValid() || !dm->Scegli(cella.row(), cella.column())) return;
  UpdateActions();
  modello(m_modello)->RigaCambiata(cella.row());
  // The totals are reloaded too, since a choice in the chart may change what they show.
  totali(m_modelloTotali)->Ricarica();
  aggiornaSpiegazione();
}

void TfrPuxPrevProspetto::SceltaTotale(const QModelIndex& cella) {
  // In the totals row only the column matters, as there is one row.
  if (!cella.isValid() || !dm->ScegliTotale(cella.column())) return;
  UpdateActions();
  totali(m_modelloTotali)->Ricarica();
}

void TfrPuxPrevProspetto::Smarca() {
  const QModelIndex i = gbProspetto->currentIndex();
  // -1 is passed when there is no current cell, leaving dm to decide what to unmark; a false
  // result means nothing changed, so nothing is redrawn.
  const KvResult<bool> fatto = dm->Smarca(i.isValid() ? i.row() : -1);
  if (!KvReport(fatto) || !*fatto) return;
  if (i.isValid()) modello(m_modello)->RigaCambiata(i.row());
  totali(m_modelloTotali)->Ricarica();
  aggiornaSpiegazione();
}

bool TfrPuxPrevProspetto::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == gbProspetto || watched == gbTotali) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only a bare Delete is taken; Delete with a modifier goes on to the base filter.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      Smarca();
      return true;
    }
  }
  return TfrKvDBRWGrid::eventFilter(watched, event);
}

bool TfrPuxPrevProspetto::Salva() {
  // Outside editing there is nothing to post, which counts as success.
  if (!editing()) return true;
  if (!xdsMain->ValidateControls()) return false;
  // dm's rule refusal is shown, and the focus goes to the chart notes on the detail page.
  if (const auto rifiuto = dm->Controlla()) {
    KvMessageDlg(*rifiuto, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    xdmNoteComp->setFocus();
    return false;
  }
  if (!PostAndReport()) return false;
  // Rebuilt after the post so the chart shows what was stored.
  Ricostruisci();
  UpdateActions();
  return true;
}

void TfrPuxPrevProspetto::Annulla() {
  // Cancels first, then rebuilds so the chart drops the choices that were not saved.
  Cancel();
  Ricostruisci();
}

void TfrPuxPrevProspetto::Calcola() {
  const int id = dm->IdCorrente();
  // Pending changes are settled through ConfirmLeave before anything is recalculated; a missing or
  // locked procedure is ignored.
  if (id < 0 || dm->BloccatoCorrente() || !ConfirmLeave()) return;
  if (KvMessageDlg(QStringLiteral("Vuoi eseguire la Comparazione automatica?"), TMsgDlgType::mtConfirmation,
                   mbYesNo) != mrYes)
    return;
  const KvResult<bool> offerte = dm->HaOfferte(id);
  if (!KvReport(offerte)) return;
  if (!*offerte) {
    KvMessageDlg(QStringLiteral("Per questo preventivo non c'è nessuna Offerta pervenuta!\nImpossibile eseguire la "
                                "comparazione automatica."),
                 TMsgDlgType::mtWarning, mbOK);
    return;
  }
  // A failed calculation is reported, yet the list is still refreshed and the chart rebuilt.
  KvReport(dm->CalcolaProspetto());
  KvReport(Refresh());
  Ricostruisci();
}

void TfrPuxPrevProspetto::AnnullaComparazione() {
  const int id = dm->IdCorrente();
  // Unlike Calcola, a locked procedure may still have its choices annulled.
  if (id < 0 || !ConfirmLeave()) return;
  if (KvMessageDlg(QStringLiteral("Vuoi annullare le scelte fatte per questo preventivo?"),
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  KvReport(dm->AnnullaComparazione(id));
  KvReport(Refresh());
  Ricostruisci();
}

void TfrPuxPrevProspetto::Filtro() {
  TKvQueryCollection* c = dm->xqcPrevProspetto;
  // The action has already toggled its check mark, so on refusal it is put back to the toggle's
  // real state.
  if (!c->Active() || !ConfirmLeave()) {
    acFiltro->setChecked(m_filtroProprio);
    return;
  }
  // The toggle turns off only when its own filter is the one in force; any other filter, such as
  // one from the quick search, is replaced by it.
  const bool attiva = !(m_filtroProprio && c->Filtered() && c->Filter() == kFiltroSbloccati);
  if (attiva) {
    c->SetFilter(kFiltroSbloccati);
    KvReport(c->SetFiltered(true));
  } else {
    c->SetFilter(QString());
    KvReport(c->SetFiltered(false));
  }
  m_filtroProprio = attiva;
  impostaFiltro(attiva);
  Ricostruisci();
}

void TfrPuxPrevProspetto::impostaFiltro(bool attivo) {
  // The text and tooltip switch between offering the filter and offering to drop it.
  acFiltro->setChecked(attivo);
  acFiltro->setText(attivo ? QStringLiteral("Disattiva Filtro") : QStringLiteral("Filtra Prospetto Comparativi"));
  acFiltro->setToolTip(attivo ? QStringLiteral("Mostra tutti") : QStringLiteral("Mostra solo non bloccati"));
}

void TfrPuxPrevProspetto::Stampa() {
  // Pending changes are settled first; staying on them cancels the print.
  if (!SavePending()) return;
  if (m_stampe.StampaPredefinita) {
    // A linked default print runs and any failure it returns is shown; without one the user is
    // told no print is linked.
    KvShowFailure(m_stampe.StampaPredefinita().failure());
    return;
  }
  KvMessageDlg(QStringLiteral("Nessuna stampa associata"), TMsgDlgType::mtInformation, mbOK);
}
