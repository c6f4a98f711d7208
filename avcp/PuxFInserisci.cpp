/*
 * Dialog listing candidate CIGs from a query the caller supplies, with an in-memory CHECKED field
 * per row. The user ticks rows by double-click or Space on the last column, or through the toolbar
 * actions. Each tick is written into the query collection by moving to the row, setting the field
 * and posting, and is read back through Spuntata, where only the value 1 counts. exec opens the
 * query with the context's range and year when the caller has not, and Scelti turns the ticked
 * rows into candidates.
 */
#include "PuxFInserisci.h"

#include "KvCollectionModel.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxUGeneraAvcp.h"
#include "TKvDBGrid.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Name of the in-memory tick field and column; 1 means ticked.
const QString kSpunta = QStringLiteral("CHECKED");
const QString kImporto = QStringLiteral("FIMPORTO");

}  // namespace

// The same text is shown by CanAccept when OK is pressed with nothing ticked.
QString TfmPuxInserisci::TestoNessunaSelezione() {
  return QStringLiteral(
      "Selezionare almeno un CIG.\r\nPer selezionare una singola voce, fare doppio click sull'ultima colonna.");
}

TfmPuxInserisci::TfmPuxInserisci(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("TfmPuxInserisci"));
  setWindowTitle(QStringLiteral("Inserisci dati"));

  xqcMain = new TKvQueryCollection(this);
  xqcMain->setObjectName(QStringLiteral("xqcMain"));
  xqcMain->SetAutoBuildSQL(false);  // the ticks live in memory only
  xqcMain->SetKeyField(QStringLiteral("ICCDID"));

  tbMain = new QToolBar(Content());
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Builds one toolbar action named nome, whose text is also its tooltip, and connects it to fai.
  auto azione = [this](const char* nome, const QString& testo, auto fai) {
    auto* a = new QAction(testo, this);
    a->setObjectName(QString::fromLatin1(nome));
    a->setToolTip(testo);
    connect(a, &QAction::triggered, this, fai);
    tbMain->addAction(a);
    return a;
  };
  acSelTutti = azione("acSelTutti", QStringLiteral("Seleziona tutti"), [this] { SelezionaTutti(); });
  // The year in the caption is computed once, from the context at construction.
  acSelDaDicembre = azione(
      "acSelDaDicembre",
      QStringLiteral("Seleziona CIG > 01/12/") + QString::number(PuxGeneraAvcp::InizioRange(Contesto.EsercizioFin).year()),
      [this] { SelezionaDaDicembre(); });
  acInverti = azione("acInverti", QStringLiteral("Inverti selezione"), [this] { InvertiSelezione(); });
  acAnnulla = azione("acAnnulla", QStringLiteral("Annulla selezione"), [this] { AnnullaSelezione(); });
  ContentLayout()->addWidget(tbMain);

  grMain = new TKvDBGrid(Content());
  grMain->setObjectName(QStringLiteral("grMain"));
  grMain->SetCollection(xqcMain);
  const auto importo = TKvCollectionModel::FixedFormat(2, true);
  // The tick column's format returns no text; its mark is painted by OnDrawColumnCell below.
  grMain->SetColumns({{.field = "DCCDDATAASSEGN", .caption = "Data Assegnazione", .width = 125},
                      {.field = "SCCDCODICE", .caption = "CIG", .width = 110},
                      {.field = "SCCDLDESC", .caption = "Oggetto", .width = 380},
                      {.field = "DCCDDATASCAD", .caption = "Data scadenza", .width = 100},
                      {.field = "FIMPORTO", .caption = "Totale", .width = 110, .format = importo},
                      {.field = "CHECKED", .caption = " ", .width = 40,
                       .format = [](const QVariant&) { return QString(); }, .searchable = false,
                       .sortable = false}});
  grMain->SetRowHeight(20);
  // Only the tick column is drawn here: its text is dropped and, for a ticked row, the image is
  // centred. In a 40-pixel cell a 16-pixel image starts at 12; std::max keeps the offset at 0 when
  // the cell is narrower than the image.
  grMain->OnDrawColumnCell = [this, spunta = TKvDBGrid::TickImage()](TKvDrawCell& cell) {
    if (cell.field != kSpunta) return;
    cell.text.clear();
    if (!Spuntata(cell.row)) return;
    cell.image = spunta;
    cell.imageLeft = std::max(0, (cell.rect.width() - spunta.width()) / 2);
  };
  grMain->installEventFilter(this);
  // Only a double-click on the tick column toggles; other columns are left to the grid.
  connect(grMain, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    if (colonnaSpunta(i.column())) InvertiCorrente();
  });
  ContentLayout()->addWidget(grMain, 1);
  resize(900, 520);
}

TfmPuxInserisci::~TfmPuxInserisci() = default;

void TfmPuxInserisci::SetCaption(const QString& caption) { setWindowTitle(caption); }

// Renames the column in the model, then signals the header change so the new title is repainted.
void TfmPuxInserisci::SetQuintaColonna(const QString& titolo) {
  if (TKvCollectionModel::Column* c = grMain->Model()->ColumnOf(kImporto)) c->caption = titolo;
  const int colonna = grMain->Model()->ColumnOfField(kImporto);
  emit grMain->Model()->headerDataChanged(Qt::Horizontal, colonna, colonna);
  grMain->SetColumnVisible(kImporto, !titolo.isEmpty());
}

// Closes first so that the next Apri or exec opens the new text.
void TfmPuxInserisci::SetCommandText(const QString& sql) {
  xqcMain->Close();
  xqcMain->SetCommandText(sql);
}

// Closing before binding makes the new dStart, dEnd and financial year take effect on the reopen.
KvStatus TfmPuxInserisci::Apri() {
  const int esercizio = Contesto.EsercizioFin;
  xqcMain->Close();
  xqcMain->SetParam(QStringLiteral("dStart"), PuxGeneraAvcp::InizioRange(esercizio));
  xqcMain->SetParam(QStringLiteral("dEnd"), PuxGeneraAvcp::FineRange(esercizio));
  xqcMain->SetParam(QStringLiteral("iAvcEsercizioFin"), esercizio);
  return xqcMain->Open();
}

// An already opened list is shown as is; a failed open is reported and the dialog returns Rejected
// without showing.
int TfmPuxInserisci::exec() {
  if (!xqcMain->Active()) {
    if (!KvReport(Apri())) return QDialog::Rejected;
  }
  return TfmKvDialog::exec();
}

bool TfmPuxInserisci::colonnaSpunta(int column) const { return grMain->FieldOfColumn(column) == kSpunta; }

bool TfmPuxInserisci::Spuntata(int row) const {
  const int campo = xqcMain->FieldIndex(kSpunta);
  // A missing field (index -1), a negative row or a null value all read as unticked.
  return row >= 0 && campo >= 0 && xqcMain->Value(row, campo).toInt() == 1;
}

int TfmPuxInserisci::Spuntate() const { return int(RigheSpuntate().size()); }

QList<int> TfmPuxInserisci::RigheSpuntate() const {
  QList<int> righe;
  // A closed list has no ticked rows.
  if (!xqcMain->Active()) return righe;
  for (int r = 0; r < xqcMain->RecordCount(); ++r)
    if (Spuntata(r)) righe << r;
  return righe;
}

// Makes row the current record, which impostaTutte undoes afterwards. A failed post is only
// reported.
void TfmPuxInserisci::impostaSpunta(int row, bool on) {
  if (!xqcMain->MoveTo(row)) return;
  xqcMain->SetFieldValue(kSpunta, on ? 1 : 0);
  KvReport(xqcMain->Post());
}

void TfmPuxInserisci::InvertiCorrente() {
  if (!xqcMain->Active() || xqcMain->IsEmpty()) return;
  const int row = xqcMain->RecNo();
  // A null tick reads as 0 through toInt, so a row never touched becomes ticked.
  impostaSpunta(row, xqcMain->FieldValue(kSpunta).toInt() == 0);
}

void TfmPuxInserisci::impostaTutte(const std::function<bool(int row)>& spunta) {
  if (!xqcMain->Active() || xqcMain->IsEmpty()) return;
  const int corrente = xqcMain->RecNo();
  // Painting is held off so the loop repaints once at the end, not once per posted row.
  grMain->setUpdatesEnabled(false);
  for (int r = 0; r < xqcMain->RecordCount(); ++r) {
    const bool on = spunta(r);
    // Writes only where the tick must change, or where it is still null, so every row ends up
    // holding an explicit 0 or 1. A null row asked to stay unticked is written 0.
    if (on != Spuntata(r) || xqcMain->Value(r, xqcMain->FieldIndex(kSpunta)).isNull()) impostaSpunta(r, on);
  }
  // Brings back the record that was current before the loop moved through the rows.
  xqcMain->MoveTo(corrente);
  grMain->setUpdatesEnabled(true);
  grMain->viewport()->update();
}

void TfmPuxInserisci::SelezionaTutti() {
  impostaTutte([](int) { return true; });
}

void TfmPuxInserisci::SelezionaDaDicembre() {
  const QDate da = PuxGeneraAvcp::InizioRange(Contesto.EsercizioFin);
  const int campo = xqcMain->FieldIndex(QStringLiteral("DCCDDATAASSEGN"));
  // The lambda is called during impostaTutte, so capturing da and campo by reference holds.
  impostaTutte([&](int r) {
    const QVariant v = xqcMain->Value(r, campo);
    // A null or invalid date is never ticked, and the limit is inclusive.
    return !v.isNull() && v.toDate().isValid() && v.toDate() >= da;
  });
}

void TfmPuxInserisci::InvertiSelezione() {
  // Each row's new value is read before that row is written, and a write touches only its own row.
  impostaTutte([this](int r) { return !Spuntata(r); });
}

void TfmPuxInserisci::AnnullaSelezione() {
  impostaTutte([](int) { return false; });
}

QList<PuxGeneraAvcp::Candidato> TfmPuxInserisci::Scelti() const {
  QList<PuxGeneraAvcp::Candidato> scelti;
  // Field indexes are looked up once, not for each row.
  const auto campo = [this](const char* nome) { return xqcMain->FieldIndex(QString::fromLatin1(nome)); };
  const int id = campo("ICCDID"), codice = campo("SCCDCODICE"), desc = campo("SCCDLDESC"),
            assegn = campo("DCCDDATAASSEGN"), scad = campo("DCCDDATASCAD"), importo = campo("FIMPORTO"),
            scelta = campo("ISCRID");
  // A null date becomes an invalid QDate, not the date QVariant would give.
  const auto data = [](const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); };
  for (const int r : RigheSpuntate()) {
    PuxGeneraAvcp::Candidato c;
    c.iCcdId = xqcMain->Value(r, id).toInt();
    c.sCcdCodice = xqcMain->Value(r, codice).toString();
    c.sCcdLDesc = xqcMain->Value(r, desc).toString();
    c.dCcdDataAssegn = data(xqcMain->Value(r, assegn));
    c.dCcdDataScad = data(xqcMain->Value(r, scad));
    // When the query has no amount or ISCRID column, the candidate keeps a null QVariant.
    c.fImporto = importo >= 0 ? xqcMain->Value(r, importo) : QVariant();
    c.iScrId = scelta >= 0 ? xqcMain->Value(r, scelta) : QVariant();
    scelti << c;
  }
  return scelti;
}

bool TfmPuxInserisci::CanAccept() {
  if (Spuntate() > 0) return true;
  KvMessageDlg(TestoNessunaSelezione(), TMsgDlgType::mtWarning, mbOK);
  return false;
}

bool TfmPuxInserisci::eventFilter(QObject* watched, QEvent* event) {
  // Only keys pressed while the tick column is current are filtered; on other columns the grid
  // behaves as usual.
  if (watched == grMain && event->type() == QEvent::KeyPress && colonnaSpunta(grMain->currentIndex().column())) {
    auto* tasto = static_cast<QKeyEvent*>(event);
    // Moving through the grid still works; any other key only ticks or does nothing.
    switch (tasto->key()) {
      case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_PageUp:
      case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Tab: case Qt::Key_Backtab:
      // Return, Enter and Escape also go on to the base filter here, unlike in the export wizard.
      case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        return TfmKvDialog::eventFilter(watched, event);
      case Qt::Key_Space:
        InvertiCorrente();
        return true;
      default:
        return true;
    }
  }
  return TfmKvDialog::eventFilter(watched, event);
}
