/*
 * Two-page wizard exporting the year's contracts as XML, PDF or a spreadsheet. Page 0 holds the
 * header fields and date range, filled on first show from the context and the institute's details.
 * Page 1 lists the contracts read for that range for the user to tick. The ticks live in the
 * checked flag of m_contratti, which the grid model reads by reference, and every method that
 * changes a flag keeps m_selezionati, the count in the label, in step. Finishing rereads the
 * contracts, keeps ticks by contract id, and exports according to m_modo.
 */
#include "PuxFWExportAVCP.h"

#include "KvMessageDlg.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "PuxUStampaAvcp.h"
#include "TKvAttShell.h"
#include "TfmKvWait.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

using PuxExportAvcp::Contratto;

namespace {

// Converts as UTF-8 because captions and messages carry accented letters and the euro sign.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// The financial years of the institute, in the framework's list loader text.
constexpr const char* kAnni =
    "SELECT TANF_ANNIFINANZ.IANFID, TANF_ANNIFINANZ.IANFVALORE, TANF_ANNIFINANZ.DANFKALVOINIZIO, "
    "TANF_ANNIFINANZ.DANFKALVOFINE, TDWGANF.DDWGANFINIZIO, TDWGANF.DDWGANFFINE FROM TANF_ANNIFINANZ JOIN TDWGANF ON "
    "(TDWGANF.IANFID = TANF_ANNIFINANZ.IANFID AND TDWGANF.DDELETE IS NULL) WHERE TDWGANF.IDWGID = %d ORDER BY "
    "TANF_ANNIFINANZ.IANFVALORE";

}  // namespace

// The contracts of page 2 as the grid shows them.
class TfmPuxExportAVCPModello : public QAbstractTableModel {
 public:
  // Keeps a reference to the wizard's list, not a copy: moving new contents into m_contratti keeps
  // the same object, so the model sees them after Aggiorna.
  explicit TfmPuxExportAVCPModello(const QList<Contratto>& righe, QObject* parent)
      : QAbstractTableModel(parent), m_righe(righe) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_righe.size()); }
  // Eight fixed columns, matching the eight titles of headerData; the last one is the tick column.
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    static const char* titoli[] = {"Data CIG",        "CIG",           "Descrizione CIG", "Oggetto",
                                   "Importo Aggiudicazione", "Data Inizio Lav", "Data Fine Lav", " "};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 8) return qs(titoli[section]);
    return QAbstractTableModel::headerData(section, o, role);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= m_righe.size()) return {};
    const Contratto& c = m_righe.at(index.row());
    const auto giorno = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
    if (role == Qt::DisplayRole) {
      switch (index.column()) {
        case 0: return giorno(c.dCcdDataAssegn);
        case 1: return c.sCcdCodice;
        case 2: return c.sCcdLDesc;
        case 3: return c.sAvcLDesc;
        // Amounts are shown with two decimals in Italian style, comma for the decimal point.
        case 4: return QLocale(QLocale::Italian).toString(c.fImpAggiudic, 'f', 2);
        case 5: return giorno(c.dDataInizioLav);
        case 6: return giorno(c.dDataFineLav);
        // The tick column shows a check mark for a checked contract and nothing otherwise.
        case 7: return c.checked ? QStringLiteral("\u2714") : QString();
      }
    }
    if (role == Qt::TextAlignmentRole) {
      if (index.column() == 4) return int(Qt::AlignRight | Qt::AlignVCenter);
      if (index.column() == 7) return int(Qt::AlignCenter);
    }
    return {};
  }
  // A full reset, because a reload can change the number of rows.
  void Aggiorna() {
    beginResetModel();
    endResetModel();
  }
  // Repaints the eight cells of one row after a single tick changes.
  void AggiornaRiga(int riga) { emit dataChanged(index(riga, 0), index(riga, 7)); }

 private:
  const QList<Contratto>& m_righe;
};

TfmPuxExportAVCP::TfmPuxExportAVCP(QWidget* parent) : TfmKvWizard(parent) {
  setObjectName(QStringLiteral("fmPuxExportAVCP"));
  setWindowTitle(QStringLiteral("Esporta dati AVCP"));
  SetFinishCaption(QStringLiteral("Esporta"));
  resize(900, 560);

  auto* tsInit = new QWidget(this);
  tsInit->setObjectName(QStringLiteral("tsInit"));
  auto* form = new QFormLayout(tsInit);
  // Returns the label, so the XML-only rows can be hidden together with their captions.
  const auto campo = [&](QLineEdit*& edit, const char* nome, const char* caption) {
    edit = new QLineEdit(tsInit);
    edit->setObjectName(QString::fromLatin1(nome));
    auto* label = new QLabel(qs(caption), tsInit);
    form->addRow(label, edit);
    return label;
  };
  campo(edTitolo, "edTitolo", "Titolo");
  campo(edAbstract, "edAbstract", "Descrizione");
  cbAnno = new QComboBox(tsInit);
  cbAnno->setObjectName(QStringLiteral("cbAnno"));
  form->addRow(qs("Anno di Riferimento"), cbAnno);
  dtpStart = new QDateEdit(tsInit);
  dtpStart->setObjectName(QStringLiteral("dtpStart"));
  dtpEnd = new QDateEdit(tsInit);
  dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
  for (QDateEdit* d : {dtpStart, dtpEnd}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  }
  form->addRow(qs("Esporta Dal"), dtpStart);
  form->addRow(qs("Al"), dtpEnd);
  campo(edNome, "edNome", "Denominazione \r\ndella stazione appaltante");
  campo(edCodFisc, "edCodFisc", "Codice Fiscale \r\ndella stazione appaltante");
  QLabel* lbPubblicatore = campo(edPubblicatore, "edPubblicatore", "Denominazione \r\ndell'ente pubblicatore");
  QLabel* lbUrl = campo(edUrl, "edUrl", "Link nel sito della scuola");
  // Fields and labels shown only in XML mode; SetModo toggles them.
  m_soloXml = {edPubblicatore, lbPubblicatore, edUrl, lbUrl};
  AddPage(tsInit);

  m_paginaSelezione = new QWidget(this);
  m_paginaSelezione->setObjectName(QStringLiteral("tsCheck"));
  auto* colonna = new QVBoxLayout(m_paginaSelezione);
  auto* barra = new QToolBar(m_paginaSelezione);
  acSelezionaTutti = barra->addAction(qs("Seleziona tutti"), this, &TfmPuxExportAVCP::SelezionaTutti);
  acSeleziona40000 = barra->addAction(qs("Seleziona importi > 40000 €"), this, &TfmPuxExportAVCP::Seleziona40000);
  acInvertiSelezione = barra->addAction(qs("Inverti selezione"), this, &TfmPuxExportAVCP::InvertiSelezione);
  acAnnullaSelezione = barra->addAction(qs("Annulla selezione"), this, &TfmPuxExportAVCP::AnnullaSelezione);
  lbSelezionati = new QLabel(m_paginaSelezione);
  barra->addSeparator();
  barra->addWidget(lbSelezionati);
  colonna->addWidget(barra);
  // The model is built over m_contratti, which lives in the wizard, its parent, for as long as the
  // model does.
  m_modello = new TfmPuxExportAVCPModello(m_contratti, this);
  grMain = new QTableView(m_paginaSelezione);
  grMain->setObjectName(QStringLiteral("grMain"));
  grMain->setModel(m_modello);
  grMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grMain->setSelectionBehavior(QAbstractItemView::SelectRows);
  grMain->setSelectionMode(QAbstractItemView::SingleSelection);
  grMain->verticalHeader()->hide();
  grMain->verticalHeader()->setDefaultSectionSize(22);
  grMain->setAlternatingRowColors(true);
  for (const auto& [col, w] : {std::pair{0, 80}, {1, 95}, {2, 180}, {3, 180}, {4, 110}, {5, 85}, {6, 85}, {7, 30}})
    grMain->setColumnWidth(col, w);
  grMain->installEventFilter(this);
  // A double-click toggles only on the tick column.
  connect(grMain, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.column() == kColonnaSpunta) CambiaSelezione(i.row());
  });
  colonna->addWidget(grMain, 1);
  meLog = new QPlainTextEdit(m_paginaSelezione);
  meLog->setObjectName(QStringLiteral("meLog"));
  meLog->setReadOnly(true);
  // Hidden until an XML export produces log lines.
  meLog->hide();
  colonna->addWidget(meLog, 1);
  AddPage(m_paginaSelezione);
  // Shows the count of 0 before any contract is read.
  aggiornaContatore();

  // Stored as a replaceable function; esportaExcel also handles it being unset, as a cancelled
  // choice.
  ScegliFileFoglio = [this](const QString& proposta) {
    return QFileDialog::getSaveFileName(this, QString(), proposta, qs("File Excel (*.xlsx)"), nullptr);
  };
}

TfmPuxExportAVCP::~TfmPuxExportAVCP() = default;

void TfmPuxExportAVCP::SetModo(int modo) {
  // Any value other than XML or spreadsheet becomes PDF: SetModo(7) gives ModoPdf.
  m_modo = (modo == ModoXml || modo == ModoExcel) ? modo : ModoPdf;
  for (QWidget* w : m_soloXml) w->setVisible(m_modo == ModoXml);
}

void TfmPuxExportAVCP::showEvent(QShowEvent* event) {
  // Prepared once, on the first show, so later shows keep what the user typed.
  if (!m_preparato) prepara();
  TfmKvWizard::showEvent(event);
}

void TfmPuxExportAVCP::prepara() {
  m_preparato = true;
  // Applies the mode again so the XML-only fields match m_modo even if SetModo was never called.
  SetModo(m_modo);
  const QDate oggi = QDate::currentDate();
  edTitolo->setText(QStringLiteral("Pubblicazione legge 190"));
  edAbstract->setText(PuxExportAvcp::AbstractPredefinito(oggi));
  cbAnno->clear();
  // The institute id replaces %d in the query text, and each row adds its financial year value
  // (column 1) to the combo. A failure is shown, and preparation goes on.
  const KvStatus anni = KvSql::Rows(QString::fromLatin1(kAnni).replace(QStringLiteral("%d"), QString::number(Contesto.DwgId)),
                                    {}, [&](const QSqlQuery& q) { cbAnno->addItem(q.value(1).toString()); });
  if (!anni) KvShowFailure(anni.failure());
  // Selects the working year when it is listed; otherwise the combo stays on its first entry.
  const int corrente = cbAnno->findText(QString::number(Contesto.EsercizioFin));
  if (corrente >= 0) cbAnno->setCurrentIndex(corrente);
  // The range defaults to the calendar year of the working financial year.
  dtpStart->setDate(QDate(Contesto.EsercizioFin, 1, 1));
  dtpEnd->setDate(QDate(Contesto.EsercizioFin, 12, 31));
  const KvResult<PuxExportAvcp::Sede> sede = PuxExportAvcp::LeggiSede(Contesto.DwgId);
  if (!sede) KvShowFailure(sede.failure());
  else {
    // The name is cut to 250 characters, as in the command-line export.
    edNome->setText(sede->nome.left(250));
    edCodFisc->setText(sede->codiceFiscale);
    edPubblicatore->setText(sede->nome);
  }
  // The URL always starts empty, so the XML export needs it typed in.
  edUrl->clear();
}

PuxExportAvcp::Intestazione TfmPuxExportAVCP::Intestazione() const {
  PuxExportAvcp::Intestazione h;
  h.titolo = edTitolo->text();
  h.abstract = edAbstract->text();
  bool numero = false;
  const int anno = cbAnno->currentText().toInt(&numero);
  // A non-numeric or empty year in the combo falls back to the working year.
  h.anno = numero ? anno : Contesto.EsercizioFin;
  h.entePubblicatore = edPubblicatore->text();
  h.denominazione = edNome->text();
  h.codiceFiscale = edCodFisc->text();
  h.url = edUrl->text();
  return h;
}

bool TfmPuxExportAVCP::CanGoNext(int page) {
  // Only leaving page 0 in XML mode is checked. Each empty field shows its own message, so up to
  // four appear, and focus ends on the last empty one in the order checked.
  if (page != 0 || m_modo != ModoXml) return true;
  bool ok = true;
  const auto richiesto = [&](QLineEdit* e, const char* testo) {
    if (!e->text().isEmpty()) return;
    KvMessageDlg(qs(testo), TMsgDlgType::mtError, mbOK);
    e->setFocus();
    ok = false;
  };
  richiesto(edPubblicatore, "Inserire il nome dell'ente pubblicatore del file.");
  richiesto(edNome, "Inserire il nome della stazione appaltante.");
  richiesto(edCodFisc, "Inserire il codice fiscale della stazione appaltante.");
  richiesto(edUrl, "Inserire il link al sito web istituzionale della scuola dove verrà pubblicato il file.");
  return ok;
}

PuxExportAvcp::Filtro TfmPuxExportAVCP::filtro() const {
  // The institute and year come from the working context, not the combo; only the dates come from
  // page 0.
  return {Contesto.DwgId, Contesto.EsercizioFin, dtpStart->date(), dtpEnd->date()};
}

KvStatus TfmPuxExportAVCP::caricaContratti() {
  // The ticks stay with their contracts when the list is read again.
  QSet<int> spuntati;
  for (const Contratto& c : m_contratti)
    if (c.checked) spuntati.insert(c.iAvcId);
  // If either read fails, m_contratti and the ticks are left as they were.
  KvResult<QList<Contratto>> contratti = PuxExportAvcp::LeggiContratti(filtro());
  if (!contratti) return contratti.failure();
  KvResult<PuxExportAvcp::Partecipanti> partecipanti = PuxExportAvcp::LeggiPartecipanti(*contratti);
  if (!partecipanti) return partecipanti.failure();
  m_contratti = std::move(*contratti);
  m_partecipanti = std::move(*partecipanti);
  m_selezionati = 0;
  // Restores ticks by contract id and counts them again from scratch.
  for (Contratto& c : m_contratti) {
    c.checked = spuntati.contains(c.iAvcId);
    m_selezionati += c.checked ? 1 : 0;
  }
  m_modello->Aggiorna();
  aggiornaContatore();
  return {};
}

void TfmPuxExportAVCP::OnPageChanged(int from, int to) {
  // Acts only on the step from page 0 to page 1. Ticks are cleared before reloading, so the list
  // there always starts with nothing ticked.
  if (from != 0 || to != 1) return;
  for (Contratto& c : m_contratti) c.checked = false;
  if (KvStatus s = caricaContratti(); !s) KvShowFailure(s.failure());
  meLog->hide();
  grMain->show();
  // Puts the cursor on the tick column of the first row, so Space ticks at once.
  if (!m_contratti.isEmpty()) grMain->setCurrentIndex(m_modello->index(0, kColonnaSpunta));
}

void TfmPuxExportAVCP::aggiornaContatore() { lbSelezionati->setText(qs("Selezionati: %1").arg(m_selezionati)); }

void TfmPuxExportAVCP::CambiaSelezione(int riga) {
  // Out-of-range rows are ignored, so the counter never drifts.
  if (riga < 0 || riga >= m_contratti.size()) return;
  Contratto& c = m_contratti[riga];
  c.checked = !c.checked;
  m_selezionati += c.checked ? 1 : -1;
  m_modello->AggiornaRiga(riga);
  aggiornaContatore();
}

void TfmPuxExportAVCP::SelezionaTutti() {
  for (Contratto& c : m_contratti) c.checked = true;
  m_selezionati = int(m_contratti.size());
  m_modello->Aggiorna();
  aggiornaContatore();
}

void TfmPuxExportAVCP::Seleziona40000() {
  m_selezionati = 0;
  for (Contratto& c : m_contratti) {
    // On the cent, so that 40000.00 read back as 39999.999999 still counts.
    c.checked = qRound64(c.fImpAggiudic * 100) >= 4000000;
    m_selezionati += c.checked ? 1 : 0;
  }
  m_modello->Aggiorna();
  aggiornaContatore();
}

void TfmPuxExportAVCP::InvertiSelezione() {
  const QModelIndex corrente = grMain->currentIndex();
  // Toggles row by row through CambiaSelezione, repainting each row, then puts the cursor back
  // where it was.
  for (int i = 0; i < m_contratti.size(); ++i) CambiaSelezione(i);
  if (corrente.isValid()) grMain->setCurrentIndex(corrente);
}

void TfmPuxExportAVCP::AnnullaSelezione() {
  for (Contratto& c : m_contratti) c.checked = false;
  m_selezionati = 0;
  m_modello->Aggiorna();
  aggiornaContatore();
}

bool TfmPuxExportAVCP::eventFilter(QObject* watched, QEvent* event) {
  // On the tick column Return, Enter and Escape are swallowed too, since only the listed
  // navigation keys pass.
  if (watched == grMain && event->type() == QEvent::KeyPress && grMain->currentIndex().column() == kColonnaSpunta) {
    const auto* tasto = static_cast<QKeyEvent*>(event);
    const int k = tasto->key();
    // Moving stays possible; every other key on the tick column is swallowed.
    if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_PageUp ||
        k == Qt::Key_PageDown || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Tab || k == Qt::Key_Backtab)
      return TfmKvWizard::eventFilter(watched, event);
    if (k == Qt::Key_Space) CambiaSelezione(grMain->currentIndex().row());
    return true;
  }
  return TfmKvWizard::eventFilter(watched, event);
}

void TfmPuxExportAVCP::mostraLog(const QStringList& righe) {
  meLog->setPlainText(righe.join(QLatin1Char('\n')));
  // An empty log hides the pane.
  meLog->setVisible(!righe.isEmpty());
}

bool TfmPuxExportAVCP::OnFinish() {
  // Rereads the contracts with the current dates, keeping ticks, so the export works on fresh
  // data; a failed read stops the finish.
  if (KvStatus s = caricaContratti(); !s) {
    KvShowFailure(s.failure());
    return false;
  }
  if (m_modo == ModoXml) return esportaXml();
  if (m_modo == ModoExcel) return esportaExcel();
  return esportaPdf();
}

bool TfmPuxExportAVCP::esportaXml() {
  meLog->hide();
  // The file name is built from the combo's year text.
  const QString file = PuxExportAvcp::FileExport(cbAnno->currentText(), QStringLiteral("xml"));
  const PuxExportAvcp::EsitoXml esito = PuxExportAvcp::EsportaXml(
      Intestazione(), m_contratti, m_partecipanti, file,
      [](const QString& testo, TMsgDlgType tipo, int pulsanti) { return KvMessageDlg(testo, tipo, pulsanti); });
  if (!esito.log.isEmpty()) {
    mostraLog(esito.log);
    // On errors the grid is hidden so the log takes the whole page.
    if (esito.stato == PuxExportAvcp::EsitoXml::Errori) grMain->hide();
  }
  // Only a written or split file counts; then the export folder is opened, and failing to open it
  // is only a warning.
  if (esito.stato != PuxExportAvcp::EsitoXml::Scritto && esito.stato != PuxExportAvcp::EsitoXml::Diviso) return false;
  TKvAttShell cartella;
  cartella.SetFileName(PuxExportAvcp::CartellaExport());
  if (KvStatus s = cartella.Execute(); !s) KvShowFailure(s.failure(), TMsgDlgType::mtWarning);
  return true;
}

bool TfmPuxExportAVCP::esportaPdf() {
  // The path is given without extension; with combo text N the file checked and opened is
  // avcpN.pdf in the export folder.
  const QString percorso = PuxExportAvcp::CartellaExport() + QStringLiteral("avcp") + cbAnno->currentText();
  const QString pdf = percorso + QStringLiteral(".pdf");
  QDir().mkpath(PuxExportAvcp::CartellaExport());
  // Any answer but Yes, including Cancel, stops before printing.
  if (QFileInfo::exists(pdf) &&
      KvMessageDlg(qs("Il file %1 esiste già.").arg(QDir::toNativeSeparators(pdf)) + QStringLiteral("\r\n") +
                       qs("Vuoi sovrascriverlo?"),
                   TMsgDlgType::mtWarning, mbYesNoCancel) != mrYes)
    return false;
  const KvStatus stampato = PuxStampaAvcp::EsportaPdf(Intestazione(), m_contratti, m_partecipanti, percorso);
  if (!stampato) {
    KvShowFailure(stampato.failure());
    return false;
  }
  TKvAttShell documento;
  documento.SetFileName(pdf);
  if (KvStatus s = documento.Execute(); !s) KvShowFailure(s.failure(), TMsgDlgType::mtWarning);
  return true;
}

bool TfmPuxExportAVCP::esportaExcel() {
  // Nothing is started when the user cancels the save dialog.
  const QString proposta = QDir(PuxExportAvcp::CartellaExport())
                               .filePath(QStringLiteral("avcp") + QString::number(Contesto.EsercizioFin) +
                                         QStringLiteral(".xlsx"));
  QString file = ScegliFileFoglio ? ScegliFileFoglio(proposta) : QString();
  if (file.isEmpty()) return false;
  // A suffix is added only when there is none: "dati" becomes "dati.xlsx", while "dati.csv" stays
  // as typed.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xlsx");
  KvStatus fatto;
  {
    TfmKvWait attesa(QStringLiteral("Esportazione dati..."));
    attesa.SetOperazione(QStringLiteral("Elaborazione dati in corso..."));
    fatto = PuxExportAvcp::EsportaFoglio(Intestazione(), m_contratti, m_partecipanti, file);
  }
  if (!fatto) {
    KvShowFailure(fatto.failure());
    return false;
  }
  return true;
}
