/*
 * Defines the program's commands: six sidebar pages, the window each command opens, and the checks
 * that run before and after it. The constructor registers forms, a report command, the parameters
 * component and the news shell command. Each gets BeforeExecute handlers that set cancel to stop
 * the command, and AfterExecute handlers that refresh the working context. Checks go through
 * PuxServizi, where a missing service counts as success. Hooks such as SceltaVistaArticoli,
 * MostraParametri and FinestreAperte are filled by the main window and tested before use.
 * FileVersione names a marker file whose presence opens the news at start and which the news
 * command deletes.
 */
#include "TdmPuxAttivazioni.h"

#include "FenUDatabase.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvParamManager.h"
#include "PuxAvvio.h"
#include "PuxContesto.h"
#include "PuxServizi.h"

#include <QCoreApplication>
#include <QFile>
#include <QWidget>

namespace {

// The shared error text of every module that fails to open.
const QString kConnessioneFallita = QStringLiteral("Connessione al modulo fallita");

void errore(const QString& text) { KvMessageDlg(text, TMsgDlgType::mtError, mbOK); }

// Set means not null, and its trimmed text is neither empty nor "0": " 0 " counts as unset, "12"
// as set.
bool parametroImpostato(const QString& key) {
  const QVariant v = TKvParamManager::GetParams(key);
  return !v.isNull() && !v.toString().trimmed().isEmpty() && v.toString().trimmed() != QLatin1String("0");
}

}  // namespace

QString TdmPuxAttivazioni::FileVersione() {
  // A path built from the executable's directory and a relative path.
  return KvSuitePath(QCoreApplication::applicationDirPath(), QStringLiteral("..\\etc\\Pux\\Pux_Version.txt"));
}

TdmPuxAttivazioni::TdmPuxAttivazioni(QObject* parent) : TdmKvAttivazioni(parent) {
  using namespace std::placeholders;
  const QString tabelle = QStringLiteral("xpgTabelle"), archivi = QStringLiteral("xpgArchiviBase"),
                prev = QStringLiteral("xpgPrevOfferte"), avcp = QStringLiteral("xpgAVCP"),
                stampe = QStringLiteral("xpgStampe"), strumenti = QStringLiteral("xpgStrumenti");
  // The six pages, ordered 0 to 5; every command below names its page and its order within it.
  AddPage(tabelle, QStringLiteral("Tabelle"), 0);
  AddPage(archivi, QStringLiteral("Archivi di Base"), 1);
  AddPage(prev, QStringLiteral("Preventivi / Offerte"), 2);
  AddPage(avcp, QStringLiteral("AVCP"), 3);
  AddPage(stampe, QStringLiteral("Stampe"), 4);
  AddPage(strumenti, QStringLiteral("Strumenti"), 5);

  // Adds a form command with the class name of its window and returns it by reference, so the
  // caller can attach handlers and arguments; texts are read as UTF-8 for captions such as "Unità
  // di Misura".
  auto form = [this](const char* name, const char* caption, const QString& page, int order, int image,
                     const char* classe) -> TKvAttForm& {
    TKvAttForm& f = Add<TKvAttForm>(QString::fromUtf8(name), QString::fromUtf8(caption), page, order, image);
    f.ClasseForm = QString::fromUtf8(classe);
    return f;
  };
  // Handlers bound once and copied into several commands.
  const auto magazzino = std::bind(&TdmPuxAttivazioni::apriTabelleMagazzino, this, _1, _2);
  const auto azzeraFiltri = std::bind(&TdmPuxAttivazioni::xafPreventiviBeforeExecute, this, _1, _2);
  const auto parametri = std::bind(&TdmPuxAttivazioni::parametriImpostati, this, _1, _2);

  form("xafArticoli", "Articoli", tabelle, 0, 9, "TfmAbzArticoli").BeforeExecute =
      std::bind(&TdmPuxAttivazioni::xafArticoliBeforeExecute, this, _1, _2);
  form("xafCriteri", "Criteri di Comparazione", tabelle, 1, 24, "TfmPuxCriteri").BeforeExecute = azzeraFiltri;
  form("xafAliquote", "Aliquote IVA", tabelle, 1, 8, "TfmAbzAliquoteIVA").BeforeExecute = magazzino;
  form("xafCodMerceolog", "Codici Merceologici", tabelle, 2, 10, "TfmAbzCodMerce").BeforeExecute = magazzino;
  form("xafUniMisura", "Unità di Misura", tabelle, 3, 5, "TfmAbzUniMisura").BeforeExecute = magazzino;
  form("xafTipoDestinazioni", "Tipo Destinazioni", tabelle, 4, 11, "TfmAbzTipoDestinazioni").BeforeExecute =
      magazzino;
  form("xafCondFornitura", "Condizioni di Fornitura", tabelle, 6, 7, "TfmAbzCondFornitura").BeforeExecute =
      magazzino;

  form("xafBeneficiari", "Beneficiari", archivi, 0, 6, "TfmBeneficiari").BeforeExecute =
      std::bind(&TdmPuxAttivazioni::xafBeneficiariBeforeExecute, this, _1, _2);
  const struct {
    const char* name;
    const char* caption;
    int order;
    int tipo;
  } codici[] = {{"xafCig", "Codici CIG", 11, 1}, {"xafCup", "Codici CUP", 12, 2}, {"xafDurc", "Codici DURC", 13, 3}};
  // The three code archives share one window class and image, told apart only by tipo 1, 2 or 3 in
  // their arguments.
  for (const auto& c : codici) form(c.name, c.caption, archivi, c.order, 26, "TfmFenCCD_archivi").Args = {{.tipo = c.tipo}};

  form("xafPreventivi", "Preventivi", prev, 1, 19, "TfmPuxPreventivi").BeforeExecute = azzeraFiltri;
  form("xafOfferte", "Offerte", prev, 2, 8, "TfmPuxOfferte").BeforeExecute = azzeraFiltri;
  form("xafProspetto", "Prospetto Comparativo", prev, 3, 23, "TfmPuxPrevProspetto").BeforeExecute = azzeraFiltri;

  form("xafInsIntDati", "Inserimento / Integrazione Dati", avcp, 0, 27, "TfmPuxDatiAvcp").BeforeExecute = parametri;
  const struct {
    const char* name;
    const char* caption;
    int order;
    int image;
    int modo;
    bool ricorda;
  } export_[] = {{"xafExportXml", "Esportazione XML", 1, 28, 1, false},
                 {"xafExportPdf", "Esportazione PDF", 2, 19, 0, true},
                 {"xafExportXls", "Esportazione Excel", 3, 29, 2, true}};
  // The three exports share one window class and require the parameters to be set; modo becomes
  // tipo. Only the PDF and Excel exports store their window in FinestraExportCorrente when it is
  // initialised.
  for (const auto& e : export_) {
    TKvAttForm& f = form(e.name, e.caption, avcp, e.order, e.image, "TfmPuxExportAVCP");
    f.BeforeExecute = parametri;
    f.Args = {{.tipo = e.modo}};
    if (e.ricorda) f.OnInizializedForm = [this](TKvAttForm&, QWidget* w) { FinestraExportCorrente = w; };
  }

  TKvAttReport& report = Add<TKvAttReport>(QStringLiteral("xarReport"), QStringLiteral("Stampe"), stampe, 0, -1);
  report.CodAppl = QStringLiteral("PUX");
  report.BeforeExecute = std::bind(&TdmPuxAttivazioni::xarReportBeforeExecute, this, _1, _2);

  TKvAttComponent& par =
      Add<TKvAttComponent>(QStringLiteral("xacParametri"), QStringLiteral("Parametri"), strumenti, 0, 15);
  par.BeforeExecute = std::bind(&TdmPuxAttivazioni::xacParametriBeforeExecute, this, _1, _2);
  // Does nothing when the main window has not installed MostraParametri.
  par.OnExecute = [this](TKvAttComponent&) {
    if (MostraParametri) MostraParametri();
  };
  par.AfterExecute = std::bind(&TdmPuxAttivazioni::xacParametriAfterExecute, this, _1);

  // The signatories archive.
  TKvAttForm& firme = form("xafFirme", "Firme", strumenti, 1, 7, "TfmPuxFirme");
  // The signatories window is refused while the financial year of the current institute is not
  // valid.
  firme.BeforeExecute = [](TKvAttCommand&, bool& cancel) {
    if (!EsercizioValido(Contesto.DwgId, Contesto.EsercizioFin)) {
      MsgEsercizioNonValido();
      cancel = true;
    }
  };
  firme.Args = {{.larghezzaPrimaColonna = 320}};
  firme.OnInizializedForm = [](TKvAttForm&, QWidget* w) {
    // The signatories window always opens maximised.
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
  };

  TKvAttForm& anno = form("xafNuovoAnno", "Nuovo Anno", strumenti, 1, 20, "TfmNuovoAnno");
  anno.BeforeExecute = std::bind(&TdmPuxAttivazioni::xafNuovoAnnoBeforeExecute, this, _1, _2);
  anno.AfterExecute = std::bind(&TdmPuxAttivazioni::xafNuovoAnnoAfterExecute, this, _1);
  form("xafParmSMTP", "Parametri SMTP", strumenti, 2, 25, "TfmParmSmtp").BeforeExecute = azzeraFiltri;

  TKvAttShellCommand& notizie =
      Add<TKvAttShellCommand>(QStringLiteral("xasNotizie"), QStringLiteral("Notizie"), QString(), 0, -1);
  notizie.FileName = QStringLiteral("Pux_Notizie.pdf");
  notizie.Enabled = false;  // runs only from the main window's first show
  notizie.BeforeExecute = std::bind(&TdmPuxAttivazioni::xasNotizieBeforeExecute, this, _1, _2);
  notizie.AfterExecute = std::bind(&TdmPuxAttivazioni::xasNotizieAfterExecute, this, _1);
}

// Cancels the command, with an error message, when the warehouse tables module cannot be opened.
void TdmPuxAttivazioni::apriTabelleMagazzino(TKvAttCommand&, bool& cancel) {
  if (!ApriTabelleMagazzino()) {
    errore(kConnessioneFallita);
    cancel = true;
  }
}

void TdmPuxAttivazioni::xafArticoliBeforeExecute(TKvAttCommand& c, bool& cancel) {
  apriTabelleMagazzino(c, cancel);
  if (cancel) return;
  // Without a hook the view is 0; a negative choice (the main window's dialog returns -1 when
  // cancelled) cancels the command and leaves Contesto.VistaArticoli unchanged.
  const int mode = SceltaVistaArticoli ? SceltaVistaArticoli() : 0;
  if (mode < 0) {
    cancel = true;
    return;
  }
  Contesto.VistaArticoli = mode;
}

// Never cancels; it only resets the remembered article filters.
void TdmPuxAttivazioni::xafPreventiviBeforeExecute(TKvAttCommand&, bool&) { AzzeraFiltriArticoli(); }

void TdmPuxAttivazioni::xafBeneficiariBeforeExecute(TKvAttCommand&, bool& cancel) {
  // An uninstalled service is not checked, and the command runs.
  if (PuxServizi.ApriBeneficiari && !PuxServizi.ApriBeneficiari()) {
    errore(kConnessioneFallita);
    cancel = true;
  }
}

// Both KVUP_DwgId and KVUP_AnfId must be set. Otherwise the user is warned, the command is
// cancelled and the parameters component runs instead.
void TdmPuxAttivazioni::parametriImpostati(TKvAttCommand&, bool& cancel) {
  if (parametroImpostato(QStringLiteral("KVUP_DwgId")) && parametroImpostato(QStringLiteral("KVUP_AnfId"))) return;
  KvMessageDlg(QStringLiteral("Prima di eseguire questa operazione bisogna impostare i parametri"),
               TMsgDlgType::mtWarning, mbOK);
  cancel = true;
  Run(QStringLiteral("xacParametri"));
}

void TdmPuxAttivazioni::xarReportBeforeExecute(TKvAttCommand&, bool& cancel) {
  if (PuxServizi.LeggiFirme) PuxServizi.LeggiFirme();
  // A false result from the print module cancels the report; an uninstalled one lets it run.
  if (PuxServizi.PreparaStampe && !PuxServizi.PreparaStampe()) cancel = true;
}

void TdmPuxAttivazioni::xacParametriBeforeExecute(TKvAttCommand&, bool& cancel) {
  // Parameters cannot change while any child window is open; without the hook the check is
  // skipped.
  if (FinestreAperte && FinestreAperte()) {
    KvMessageDlg(QStringLiteral("Attenzione!\nPer modificare i parametri è necessario chiudere tutte le finestre attive."),
                 TMsgDlgType::mtWarning, mbOK);
    cancel = true;
  }
}

// The context is re-read first, so the panels, the active child's activation and the year dates
// all use the new parameters. The prints are rebuilt only when the print module is ready.
void TdmPuxAttivazioni::xacParametriAfterExecute(TKvAttCommand&) {
  PuxLeggiContesto();
  if (AggiornaPannelli) AggiornaPannelli();
  if (AttivaFinestraCorrente) AttivaFinestraCorrente();
  PuxCalcolaDateEsercizio();
  if (PuxServizi.PreparaStampe && PuxServizi.PreparaStampe() && PuxServizi.RicostruisciStampe)
    PuxServizi.RicostruisciStampe();
}

void TdmPuxAttivazioni::xafNuovoAnnoBeforeExecute(TKvAttCommand&, bool& cancel) {
  if (PuxServizi.ApriNuovoAnno && !PuxServizi.ApriNuovoAnno()) {
    errore(kConnessioneFallita);
    cancel = true;
  }
}

void TdmPuxAttivazioni::xafNuovoAnnoAfterExecute(TKvAttCommand&) {
  // Reads the dates of the financial year in Contesto.FenAnno and FenDwgId into the context, then
  // recomputes the derived year dates.
  const FenDateEsercizio fen = LeggiDateEsercizio(Contesto.FenAnno, Contesto.FenDwgId);
  Contesto.FenInizio = fen.inizio;
  Contesto.FenFine = fen.fine;
  PuxCalcolaDateEsercizio();
}

void TdmPuxAttivazioni::xasNotizieBeforeExecute(TKvAttCommand& c, bool&) {
  auto& shell = static_cast<TKvAttShellCommand&>(c);
  // The default folder is used only when none is set, so a directory given elsewhere is kept.
  if (shell.Directory.isEmpty()) shell.Directory = TKvParam::GetMainDir() + QStringLiteral("ETC\\Pux\\");
}

void TdmPuxAttivazioni::xasNotizieAfterExecute(TKvAttCommand&) {
  const QString marker = FileVersione();
  // Removing the marker means the news opens at start only once for each marker file, since the
  // first show runs it only while the file exists.
  if (QFile::exists(marker)) QFile::remove(marker);
}
