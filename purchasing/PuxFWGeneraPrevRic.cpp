/*
 * A one-page wizard lists the articles of the unlocked requests dated within the GenRic period,
 * for the working institute and year, and turns the ticked ones into an article list. exec loads
 * the list through CaricaArticoli before showing the wizard. Ticks and quantities live only in the
 * in-memory query xqcArticoli and change through impostaSelezione and ImpostaQuantita. The search
 * box filters that query on Enter or after a two-second pause. OnFinish merges the ticked rows per
 * article, adds each article's request notes, and fills m_articoli only when all of that succeeds.
 */
#include "PuxFWGeneraPrevRic.h"

#include "KvDialogScript.h"
#include "KvFilter.h"
#include "KvMessageDlg.h"
#include "KvNumberText.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "TKvDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSqlQuery>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <map>

// CaricaArticoli, RichiesteInAttesa and OnFinish read its two days each time they run.
TGenRic GenRic;

namespace {

// SELEZIONE and QTAORD are columns made by the query: the tick, starting at 0, and the quantity to
// order, starting at the summed needed quantity.
const QString kSelezione = QStringLiteral("SELEZIONE");
const QString kQtaOrd = QStringLiteral("QTAORD");
const QString kTitolo = QStringLiteral("Seleziona gli articoli da inserire nel Preventivo");

// Articles of the unlocked requests of the period, summed per article (and
// reserved quantity), with the stock row of the working year.
const QString kSqlArticoli = QStringLiteral(
    "SELECT RA.IARTID, ART.SARTCOD, ART.SARTDESCS, COALESCE(SUM(RA.FRICARTQTANEC),0) AS FRICARTQTANEC, "
    "COALESCE(GIA.FGIAGIACATT,0) AS FGIAGIACATT, COALESCE(RA.FRICARTQTAPRENOTATA,0) AS FRICARTQTAPRENOTATA, "
    "CAST(0 AS SMALLINT) AS SELEZIONE, COALESCE(SUM(RA.FRICARTQTANEC),0) AS QTAORD, GIA.IUNMID, "
    "(SELECT UNM.SUNMDESCS FROM TUNM_UNITAMISURA UNM WHERE UNM.IUNMID = GIA.IUNMID) AS SUNMDESCS, "
    "COALESCE(GIA.FGIAULTIMOCARICO,0) AS FGIAULTIMOCARICO, ART.IALVID, mer.sMerDesc, dcm.sDcmDescL "
    "FROM TRIC_RICHIESTAESP RE "
    "INNER JOIN TRICART RA ON RE.IRICID = RA.IRICID AND RE.IDWGID = :IDWGID AND RE.IRICESERCIZIOFIN = :IESFIN "
    "INNER JOIN TART_ARTICOLI ART ON RA.IARTID = ART.IARTID "
    "INNER JOIN TGIA_GIACENZE GIA ON GIA.IARTID = ART.IARTID AND GIA.IDWGID = :IDWGID AND GIA.IGIAESERCIZIOFIN = "
    ":IESFIN "
    "LEFT JOIN TMer_CodiciMerceol mer ON art.iMerId = mer.iMerId "
    "LEFT JOIN TDcm_DettCodMerc dcm ON art.iDcmId = dcm.iDcmId "
    "WHERE ((RE.ILOCKED IS NULL) OR (RE.ILOCKED <> 1)) AND RE.DRICDATAOCC >= :DINIZIO AND RE.DRICDATAOCC <= :DFINE "
    "GROUP BY RA.IARTID, ART.SARTCOD, ART.SARTDESCS, GIA.FGIAGIACATT, COALESCE(RA.FRICARTQTAPRENOTATA,0), "
    "GIA.IUNMID, COALESCE(GIA.FGIAULTIMOCARICO,0), ART.IALVID, mer.sMerDesc, dcm.sDcmDescL");

// An invalid date is bound as a typed null; a SQL comparison with null is never true, so a period
// missing a day matches no request.
QVariant giorno(const QDate& d) {
  return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

// A null value shows as an empty cell, any other as a number with three decimals.
QString quantita(const QVariant& v) {
  return v.isNull() ? QString() : KvNumberText::Format(v.toDouble(), 3, false);
}

// The quantity cell's editor: a typed point is the decimal comma.
class VirgolaDecimale : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Only a key press whose text is exactly a point is replaced, and that point never reaches the
  // editor; every other event passes unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || static_cast<QKeyEvent*>(event)->text() != QLatin1String(".")) return false;
    edit->insert(QStringLiteral(","));
    return true;
  }
};

// Hands the typed text to the wizard instead of the model, so ImpostaQuantita parses and stores
// it.
class DelegatoQuantita : public QStyledItemDelegate {
 public:
  explicit DelegatoQuantita(TfmPuxFWGeneraPrevRic* wizard) : QStyledItemDelegate(wizard), m_wizard(wizard) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->installEventFilter(new VirgolaDecimale(edit));
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The editor starts from the displayed text, so the user edits the three-decimal format.
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // When ImpostaQuantita refuses the text, it has already shown the error, and the row keeps its
    // old quantity.
    m_wizard->ImpostaQuantita(index.row(), static_cast<QLineEdit*>(editor)->text());
  }

 private:
  TfmPuxFWGeneraPrevRic* m_wizard;
};

}  // namespace

// Reads the notes of one article over the same requests kSqlArticoli reads: unlocked, of the
// working institute and year, dated within the period. Blank notes are dropped and the rest are
// joined one per line, by date, request and line. An article with no notes gets an empty string; a
// failed read returns its failure.
KvResult<QString> NoteRichiesteArticolo(int iArtId, const QDate& primoGiorno, const QDate& ultimoGiorno) {
  QStringList note;
  const KvStatus letto = KvSql::Rows(
      QStringLiteral("SELECT RA.BRICARTNOTE FROM TRICART RA INNER JOIN TRIC_RICHIESTAESP RE ON RE.IRICID = RA.IRICID "
                     "WHERE RA.IARTID = :IARTID AND RE.IDWGID = :IDWGID AND RE.IRICESERCIZIOFIN = :IESFIN AND "
                     "((RE.ILOCKED IS NULL) OR (RE.ILOCKED <> 1)) AND RE.DRICDATAOCC >= :DINIZIO AND "
                     "RE.DRICDATAOCC <= :DFINE ORDER BY RE.DRICDATAOCC, RE.IRICID, RA.IRICARTID"),
      {{QStringLiteral("IARTID"), iArtId},
       {QStringLiteral("IDWGID"), Contesto.DwgId},
       {QStringLiteral("IESFIN"), Contesto.EsercizioFin},
       {QStringLiteral("DINIZIO"), giorno(primoGiorno)},
       {QStringLiteral("DFINE"), giorno(ultimoGiorno)}},
      [&note](const QSqlQuery& r) {
        const QString nota = r.value(0).toString().trimmed();
        if (!nota.isEmpty()) note << nota;
      });
  if (!letto) return letto.failure();
  return note.join(QLatin1Char('\n'));
}

TfmPuxFWGeneraPrevRic::TfmPuxFWGeneraPrevRic(QWidget* parent) : TfmKvWizard(parent) {
  setObjectName(QStringLiteral("fmPuxFWGeneraPrevRic"));
  setWindowTitle(QStringLiteral("Genera Preventivo dalle Richieste"));
  // With CustomizeWindowHint and only the title hint, the title bar shows no close, minimize or
  // maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  SetFinishCaption(QStringLiteral("Genera Prev."));
  resize(1180, 600);

  xqcArticoli = new TKvQueryCollection(this);
  xqcArticoli->setObjectName(QStringLiteral("xqcArticoli"));
  xqcArticoli->SetAutoBuildSQL(false);  // a list in memory: ticks and quantities are never written
  xqcArticoli->SetCommandText(kSqlArticoli);

  auto* pagina = new QWidget;
  auto* layout = new QVBoxLayout(pagina);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* testata = new QFrame(pagina);
  testata->setObjectName(QStringLiteral("pnTitolo"));
  testata->setAutoFillBackground(true);
  QPalette verde = testata->palette();
  verde.setColor(QPalette::Window, QColor(0x00, 0x80, 0x40));
  verde.setColor(QPalette::WindowText, Qt::white);
  testata->setPalette(verde);
  auto* testataLayout = new QHBoxLayout(testata);
  lbTitolo = new QLabel(kTitolo, testata);
  QFont grassetto = lbTitolo->font();
  grassetto.setBold(true);
  grassetto.setPointSizeF(grassetto.pointSizeF() * 1.2);
  lbTitolo->setFont(grassetto);
  lbRicerca = new QLabel(QStringLiteral("Ricerca"), testata);
  edRicerca = new QLineEdit(testata);
  edRicerca->setObjectName(QStringLiteral("edRicerca"));
  edRicerca->setFixedWidth(220);
  edRicerca->installEventFilter(this);
  testataLayout->addWidget(lbTitolo, 1);
  testataLayout->addWidget(lbRicerca);
  testataLayout->addWidget(edRicerca);
  layout->addWidget(testata);

  tmRicerca = new QTimer(this);
  tmRicerca->setSingleShot(true);
  // The timer is single shot and is restarted at every typed key, so the filter runs two seconds
  // after the last one.
  tmRicerca->setInterval(2000);
  connect(tmRicerca, &QTimer::timeout, this, [this] { KvReport(Filtra(edRicerca->text())); });

  auto* corpo = new QHBoxLayout;
  grArticoli = new TKvDBGrid(pagina);
  grArticoli->setObjectName(QStringLiteral("grArticoli"));
  grArticoli->SetCollection(xqcArticoli);
  grArticoli->SetEditable(true);
  grArticoli->setSelectionBehavior(QAbstractItemView::SelectItems);
  const auto tre = [](const QVariant& v) { return quantita(v); };
  grArticoli->SetColumns({{.field = "SELEZIONE", .caption = " ", .width = 24},
                          {.field = "SARTCOD", .caption = "Cod. Art.", .width = 90},
                          {.field = "SARTDESCS", .caption = "Descrizione", .width = 280},
                          {.field = "SUNMDESCS", .caption = "Un.tà di Misura", .width = 130},
                          {.field = "FRICARTQTANEC", .caption = "Q.tà Necc.", .width = 80, .format = tre, .visible = false},
                          {.field = "FGIAGIACATT", .caption = "Q.tà Attuale", .width = 85, .format = tre},
                          {.field = "QTAORD", .caption = "Q.tà da Ordinare", .width = 110, .format = tre, .readOnly = false},
                          {.field = "SMERDESC", .caption = "Cod.Merceologico", .width = 150},
                          {.field = "SDCMDESCL", .caption = "Dett.Merceologico", .width = 150}});
  // The quantity column gets the parsing editor and a light green background, the one column the
  // user types in.
  const int colonnaQta = grArticoli->Model()->ColumnOfField(kQtaOrd);
  grArticoli->setItemDelegateForColumn(colonnaQta, new DelegatoQuantita(this));
  grArticoli->Model()->RowStyle = [colonnaQta](int, int column, int role) -> QVariant {
    if (column == colonnaQta && role == Qt::BackgroundRole) return QColor(0xC0, 0xFF, 0xC0);
    return {};
  };
  // The tick column: a check box, toggled by a click.
  grArticoli->OnDrawColumnCell = [this](TKvDrawCell& cella) {
    if (cella.field != kSelezione) return;
    // The check box is drawn in place of the stored 0 or 1; a row shows as ticked only when
    // SELEZIONE is exactly 1.
    cella.defaultDrawing = false;
    cella.painter->fillRect(cella.rect, cella.background);
    QStyleOptionButton box;
    const int lato = 14;
    box.rect = QRect(cella.rect.center().x() - lato / 2, cella.rect.center().y() - lato / 2, lato, lato);
    const int campo = xqcArticoli->FieldIndex(kSelezione);
    const bool spuntata = campo >= 0 && xqcArticoli->Value(cella.row, campo).toInt() == 1;
    box.state = QStyle::State_Enabled | (spuntata ? QStyle::State_On : QStyle::State_Off);
    grArticoli->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, cella.painter, grArticoli);
  };
  connect(grArticoli, &QAbstractItemView::clicked, this, [this](const QModelIndex& indice) {
    if (grArticoli->FieldOfColumn(indice.column()).compare(kSelezione, Qt::CaseInsensitive) == 0)
      CambiaSelezione(indice.row());
  });
  grArticoli->installEventFilter(this);
  corpo->addWidget(grArticoli, 1);

  tbSelezione = new QToolBar(pagina);
  tbSelezione->setOrientation(Qt::Vertical);
  tbSelezione->setToolButtonStyle(Qt::ToolButtonTextOnly);
  acSelezionaTutti = tbSelezione->addAction(QStringLiteral("Seleziona tutti"), this, [this] { SelezionaTutti(); });
  acSelezionaTutti->setToolTip(QStringLiteral("Seleziona tutti:\nSpunta tutti i nominativi dell'elenco."));
  acDeselezionaTutti =
      tbSelezione->addAction(QStringLiteral("acDeselezionaTutti"), this, [this] { DeselezionaTutti(); });
  acInvertiSelezione =
      tbSelezione->addAction(QStringLiteral("Inverti selezione"), this, [this] { InvertiSelezione(); });
  // Tick or untick the highlighted rows.
  const auto evidenziate = [this](bool valore) {
    // selectedIndexes gives one index per selected cell, so each row is collected once: three
    // cells of row 4 still tick row 4 once.
    QList<int> righe;
    for (const QModelIndex& i : grArticoli->selectionModel()->selectedIndexes())
      if (!righe.contains(i.row())) righe << i.row();
    for (int riga : righe) impostaSelezione(riga, valore);
  };
  acSeleziona = tbSelezione->addAction(QStringLiteral("Seleziona"), this, [evidenziate] { evidenziate(true); });
  acDeseleziona =
      tbSelezione->addAction(QStringLiteral("Deselezione"), this, [evidenziate] { evidenziate(false); });
  // Only the select-all, deselect-all and invert actions stay visible.
  acSeleziona->setVisible(false);
  acDeseleziona->setVisible(false);
  corpo->addWidget(tbSelezione);
  layout->addLayout(corpo, 1);

  AddPage(pagina);
}

TfmPuxFWGeneraPrevRic::~TfmPuxFWGeneraPrevRic() = default;

// Looks for any line of an unlocked request of the working institute and year within the period
// whose ISTRID is not 3. Returns true when one exists, false when the query returns nothing, and
// the failure when it cannot run.
KvResult<bool> TfmPuxFWGeneraPrevRic::RichiesteInAttesa() const {
  const KvResult<QVariant> una = KvSql::Scalar(
      QStringLiteral(" SELECT FIRST 1 RE.IRICID FROM TRICART RA INNER JOIN TRIC_RICHIESTAESP RE ON RE.IRICID = "
                     "RA.IRICID WHERE RE.IDWGID = :IDWGID AND RE.IRICESERCIZIOFIN = :IESFIN AND RE.ISTRID <> 3 AND "
                     "RE.DRICDATAOCC >= :DATA1 AND RE.DRICDATAOCC <= :DATA2 AND ((RE.ILOCKED IS NULL) OR "
                     "(RE.ILOCKED <> 1))"),
      {{QStringLiteral("IDWGID"), Contesto.DwgId},
       {QStringLiteral("IESFIN"), Contesto.EsercizioFin},
       {QStringLiteral("DATA1"), giorno(GenRic.PrimoGiorno)},
       {QStringLiteral("DATA2"), giorno(GenRic.UltimoGiorno)}});
  if (!una) return una.failure();
  return !una->isNull();
}

int TfmPuxFWGeneraPrevRic::exec() {
  // A failed load is reported and the wizard is never shown.
  if (!KvReport(CaricaArticoli())) return QDialog::Rejected;
  // When KvDialogScript::Run handles the dialog, its result is returned without the modal run.
  if (KvDialogScript::Run(*this)) return result();
  return TfmKvWizard::exec();
}

KvStatus TfmPuxFWGeneraPrevRic::CaricaArticoli() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lbTitolo->setText(kTitolo);
  // Every reload starts over with no previous result, no pending search, no filter and an empty
  // box, so a stale filter cannot hide the fresh rows.
  m_articoli.clear();
  tmRicerca->stop();
  // Closed before the parameters change, so Open runs with the new institute, year and period.
  xqcArticoli->Close();
  (void)xqcArticoli->SetFiltered(false);
  xqcArticoli->SetFilter(QString());
  edRicerca->clear();
  xqcArticoli->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  xqcArticoli->SetParam(QStringLiteral("IESFIN"), Contesto.EsercizioFin);
  xqcArticoli->SetParam(QStringLiteral("DINIZIO"), giorno(GenRic.PrimoGiorno));
  xqcArticoli->SetParam(QStringLiteral("DFINE"), giorno(GenRic.UltimoGiorno));
  KvStatus aperto = xqcArticoli->Open();
  if (aperto) xqcArticoli->First();
  QApplication::restoreOverrideCursor();
  return aperto;
}

void TfmPuxFWGeneraPrevRic::impostaSelezione(int riga, bool valore) {
  // Ticking moves the query's current record; an inactive query or an unreachable row changes
  // nothing.
  if (!xqcArticoli->Active() || !xqcArticoli->MoveTo(riga)) return;
  xqcArticoli->SetFieldValue(kSelezione, valore ? 1 : 0);
  (void)xqcArticoli->Post();  // in memory only
}

void TfmPuxFWGeneraPrevRic::CambiaSelezione(int riga) {
  if (!xqcArticoli->Active() || riga < 0 || riga >= xqcArticoli->RecordCount()) return;
  const int campo = xqcArticoli->FieldIndex(kSelezione);
  // Any value other than 1 counts as unticked, so the row becomes ticked.
  impostaSelezione(riga, xqcArticoli->Value(riga, campo).toInt() != 1);
}

void TfmPuxFWGeneraPrevRic::perOgniRiga(const std::function<void(int)>& fai) {
  if (!xqcArticoli->Active()) return;
  // One repaint at the end, back on the row the user was on.
  const int corrente = xqcArticoli->RecNo();
  // Each pass of impostaSelezione moves the current record, which is why the position is taken
  // before the loop.
  grArticoli->setUpdatesEnabled(false);
  for (int riga = 0; riga < xqcArticoli->RecordCount(); ++riga) fai(riga);
  if (corrente >= 0) xqcArticoli->MoveTo(corrente);
  grArticoli->setUpdatesEnabled(true);
}

void TfmPuxFWGeneraPrevRic::SelezionaTutti() {
  perOgniRiga([this](int riga) { impostaSelezione(riga, true); });
}

void TfmPuxFWGeneraPrevRic::DeselezionaTutti() {
  perOgniRiga([this](int riga) { impostaSelezione(riga, false); });
}

void TfmPuxFWGeneraPrevRic::InvertiSelezione() {
  perOgniRiga([this](int riga) { CambiaSelezione(riga); });
}

bool TfmPuxFWGeneraPrevRic::ImpostaQuantita(int riga, const QString& testo) {
  // Accepts at most three decimals and twelve integer digits.
  const KvResult<QString> numero =
      KvNumberText::Parse(testo, {.decimals = 3, .integerDigits = 12}, QStringLiteral("Q.tà da Ordinare"));
  if (!numero) {
    // Whatever the parse accepts is stored; OnFinish is where a ticked row with a quantity of zero
    // or less gets refused.
    KvMessageDlg(numero.error(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  if (!xqcArticoli->Active() || !xqcArticoli->MoveTo(riga)) return false;
  xqcArticoli->SetFieldValue(kQtaOrd, numero->toDouble());
  return xqcArticoli->Post().ok();
}

KvStatus TfmPuxFWGeneraPrevRic::Filtra(const QString& testo) {
  // Stopping the timer keeps a pending delayed search from running again after Enter.
  tmRicerca->stop();
  if (!xqcArticoli->Active()) return {};
  // An edit that cannot be saved leaves the filter as it was, with no failure returned.
  if (!grArticoli->SavePending()) return {};
  if (testo.trimmed().isEmpty()) {
    (void)xqcArticoli->SetFiltered(false);
    xqcArticoli->SetFilter(QString());
    return {};
  }
  QStringList condizioni;
  // Each field gets its own contains condition and a row passes when any one holds, so a match in
  // the code, the description or either commodity description is enough.
  for (const char* campo : {"sMerDesc", "sDcmDescL", "sArtDescS", "sArtCod"})
    condizioni << QStringLiteral("(%1)").arg(KvFilter::ContainsCondition(QString::fromLatin1(campo), testo));
  xqcArticoli->SetFilter(QStringLiteral("(") + condizioni.join(QStringLiteral(" OR ")) + QStringLiteral(")"));
  return xqcArticoli->SetFiltered(true);
}

bool TfmPuxFWGeneraPrevRic::OnFinish() {
  // A quantity still in its editor counts.
  if (QWidget* focus = QApplication::focusWidget(); focus && grArticoli->isAncestorOf(focus)) focus->clearFocus();
  if (xqcArticoli->Active() && !grArticoli->SavePending()) return false;
  m_articoli.clear();
  // Every ticked row counts, also one the filter hides now.
  std::map<int, double> perArticolo;  // an article reserved differently in two requests is one row to order
  QList<int> ordine;
  std::optional<int> senzaQuantita;  // the article of a ticked row without a quantity
  const QString filtro = xqcArticoli->Filter();
  const bool filtrato = xqcArticoli->Filtered();
  // The filter is switched off so that every row is reached; after a success it stays off, and
  // rifiuta restores it only when no single row is at fault.
  if (xqcArticoli->Active() && filtrato) (void)xqcArticoli->SetFiltered(false);
  if (xqcArticoli->Active()) {
    const int sel = xqcArticoli->FieldIndex(kSelezione);
    const int qta = xqcArticoli->FieldIndex(kQtaOrd);
    const int art = xqcArticoli->FieldIndex(QStringLiteral("IARTID"));
    for (int r = 0; r < xqcArticoli->RecordCount(); ++r) {
      if (xqcArticoli->Value(r, sel).toInt() != 1) continue;
      const int id = xqcArticoli->Value(r, art).toInt();
      const double q = xqcArticoli->Value(r, qta).toDouble();
      // A missing or unreadable quantity reads as 0 and so counts as missing; only the first such
      // row is kept, to be shown.
      if (q <= 0 && !senzaQuantita) senzaQuantita = r;
      if (!perArticolo.count(id)) ordine << id;
      // ordine keeps each article in the place of its first ticked row, and the quantities add up:
      // rows of article 7 with 5 and 3 give one entry of 8.
      perArticolo[id] += q;
    }
  }
  const auto rifiuta = [&](const QString& testo, std::optional<int> riga) {
    // The row at fault is shown: without the filter when the filter hides it.
    if (riga) {
      // The filter is already off here; clearing the box keeps its text in step with the
      // unfiltered list.
      edRicerca->clear();
      xqcArticoli->MoveTo(*riga);
    } else if (filtrato) {
      xqcArticoli->SetFilter(filtro);
      (void)xqcArticoli->SetFiltered(true);
    }
    KvMessageDlg(testo, TMsgDlgType::mtError, mbOK);
    return false;
  };
  // This also covers a query that is not open, since then no row was read.
  if (ordine.isEmpty())
    return rifiuta(QStringLiteral("Prima di generare l'ordine si devono selezionare gli articoli"), std::nullopt);
  if (senzaQuantita)
    return rifiuta(QStringLiteral("Per generare l'Ordine bisogna inserire le quantità da Ordinare."), senzaQuantita);
  QList<TArticoloDaRichieste> articoli;
  for (int id : ordine) {
    const KvResult<QString> note = NoteRichiesteArticolo(id, GenRic.PrimoGiorno, GenRic.UltimoGiorno);
    // A failed note read keeps the wizard open with m_articoli left empty.
    if (!note) {
      KvShowFailure(note.failure());
      return false;
    }
    articoli << TArticoloDaRichieste{id, perArticolo[id], *note};
  }
  m_articoli = articoli;
  return true;
}

bool TfmPuxFWGeneraPrevRic::eventFilter(QObject* watched, QEvent* event) {
  // On release the edit already holds the typed character; returning false lets the event still
  // reach the edit.
  if (watched == edRicerca && event->type() == QEvent::KeyRelease) {
    const auto* tasto = static_cast<QKeyEvent*>(event);
    const int k = tasto->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      KvReport(Filtra(edRicerca->text()));
    } else if (k == Qt::Key_Backspace || k == Qt::Key_Delete || (k >= Qt::Key_0 && k <= Qt::Key_9) ||
               (k >= Qt::Key_A && k <= Qt::Key_Z) || (!tasto->text().isEmpty() && tasto->text().at(0).isLetter())) {
      tmRicerca->start();
    }
    return false;
  }
  if (watched == edRicerca && event->type() == QEvent::KeyPress) {
    // Enter filters; it does not finish the wizard.
    const int k = static_cast<QKeyEvent*>(event)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
  }
  if (watched == grArticoli && event->type() == QEvent::KeyPress) {
    // The tick column takes no typing; the space bar ticks.
    const auto* tasto = static_cast<QKeyEvent*>(event);
    const QModelIndex corrente = grArticoli->currentIndex();
    // Any printable key in the tick column is swallowed so it cannot open an editor there; only
    // Space toggles the current row.
    if (corrente.isValid() &&
        grArticoli->FieldOfColumn(corrente.column()).compare(kSelezione, Qt::CaseInsensitive) == 0 &&
        !tasto->text().isEmpty() && tasto->text().at(0).isPrint()) {
      if (tasto->key() == Qt::Key_Space) CambiaSelezione(corrente.row());
      return true;
    }
  }
  // All other events, including the grid's outside the tick column, go to the wizard's base
  // filter.
  return TfmKvWizard::eventFilter(watched, event);
}
