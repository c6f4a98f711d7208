/*
 * Runs the contextual prints of a category: the controller loads the category's reports once,
 * rebuilds the popup menu each time it opens from the parameters its supplier gives at that
 * moment, and prints the chosen or the default report. While a print runs, its id and a copy of
 * its parameters sit in file-wide state that StampaContestualeId and StampaContestualeParametri
 * expose to the preparation hook. The hook, set elsewhere, prepares the report's data before the
 * document is laid out, and DopoLaStampa closes it after every print that loaded.
 */
#include "mbaUStampeContestuali.h"

#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvReport.h"
#include "KvReportStore.h"
#include "PuxMStampe.h"
#include "TfmKvReportPreview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

// Set and cleared only by StampaInCorso.
bool g_inCorso = false;
int g_id = -1;

// The parameters of the print run last; they stay after it ends until the next print replaces
// them.
TRptParams& parametriGlobali() {
  static TRptParams params;
  return params;
}

// Marks a contextual print as running for its whole length, whatever the
// way out.
class StampaInCorso {
 public:
  explicit StampaInCorso(int id) {
    g_inCorso = true;
    g_id = id;
  }
  ~StampaInCorso() {
    g_inCorso = false;
    g_id = -1;
  }
  StampaInCorso(const StampaInCorso&) = delete;
  StampaInCorso& operator=(const StampaInCorso&) = delete;
};

const char* const kSpecifica = "puxStampaSpecifica";

// The image index stays on the item, for the icon set to be read back.
QAction* nuovaVoce(QMenu* menu, const QIcon& icon, int image, const QString& caption, int id) {
  auto* action = new QAction(icon, caption, menu);
  action->setData(id);
  action->setProperty("puxImmagine", image);
  return action;
}

}  // namespace

bool StampaContestualeInCorso() { return g_inCorso; }
int StampaContestualeId() { return g_id; }
const TRptParams& StampaContestualeParametri() { return parametriGlobali(); }

std::function<KvStatus(TKvReport&)>& StampeContestualiPreparazione() {
  static std::function<KvStatus(TKvReport&)> hook;
  return hook;
}

TStampeContestuali::TStampeContestuali(int applicationId, const QString& categoria, QObject* parent)
    : QObject(parent),
      ExportProduttore(QStringLiteral("Kalvo Software per la Scuola")) {
  const QString root = TKvParam::GetWritableDir();
  // The export folder is made up front; the default path is a base name inside it, to which
  // EseguiStampa adds ".pdf".
  QDir().mkpath(KvSuitePath(root, QStringLiteral("usr\\mba")));
  ExportPercorso = KvSuitePath(root, QStringLiteral("usr\\mba\\ExportStampa"));
  KvResult<TReportList> loaded = TReportList::Carica(applicationId, categoria);
  if (loaded) {
    m_reports = std::move(*loaded);
  } else {
    // A load failure is kept, not shown: CostruisciMenu and StampaPredefinita report it with its
    // text.
    m_loadFailure = loaded.failure();
  }
}

void TStampeContestuali::SetPopupMenu(QMenu* menu) {
  // The previous menu is disconnected so only one menu drives this controller.
  if (m_menu) disconnect(m_menu, nullptr, this, nullptr);
  m_menu = menu;
  if (!menu) return;
  connect(menu, &QMenu::aboutToShow, this, [this] {
    const KvStatus built = CostruisciMenu();
    if (!built) KvShowFailure(built.failure());
  });
  connect(menu, &QMenu::triggered, this, [this](QAction* action) {
    const int id = action->data().toInt();
    // Id 0 marks the disabled "Nessuna stampa" and heading entries, which never print.
    if (id <= 0) return;
    const KvStatus printed = EseguiStampa(id);
    if (!printed) KvShowFailure(printed.failure());
  });
}

void TStampeContestuali::SetExport(const QString& autore, const QString& produttore, const QString& oggetto,
                                   const QString& percorso) {
  ExportAutore = autore;
  ExportProduttore = produttore;
  ExportOggetto = oggetto;
  ExportPercorso = percorso;
}

TRptParams TStampeContestuali::parametriCorrenti() const {
  TRptParams params;
  if (m_fornitore) m_fornitore(params);
  return params;
}

KvStatus TStampeContestuali::CostruisciMenu() {
  const TRptParams params = parametriCorrenti();
  // With Diagnostica set, the parameters are shown each time the menu opens.
  if (Diagnostica) KvMessageDlg(params.Listing(), TMsgDlgType::mtInformation, mbOK);
  if (!m_reports) return KvFail(QStringLiteral("Nessuna categoria di report caricata."), m_loadFailure.text);
  if (!m_menu) return KvFail(QStringLiteral("Nessun popup menu assegnato."));

  // The menu is rebuilt on every opening, so it follows the record current now.
  m_menu->clear();
  const KvResult<TReportList> filtered = m_reports->Filtra(params);
  if (!filtered) return filtered.failure();
  if (filtered->Count() == 0) {
    QAction* none = m_menu->addAction(QStringLiteral("Nessuna stampa"));
    none->setData(0);
    none->setEnabled(false);
    return {};
  }

  auto icon = [this](int index) { return Immagini ? Immagini(index) : QIcon(); };
  // posizione counts the specific entries placed; each is inserted before the action at that
  // index. With general G first and specifics A, B after it in filter order: separator and G are
  // appended, A goes in at 0 and B at 1, giving A, B, separator, G.
  int posizione = 0;
  bool primaGenerale = true;
  // A general item goes at the end, a specific one before the separator.
  auto place = [&](TReport& report, bool generale, bool specifica) {
    const int image = report.Personalizzato ? ImmaginePersonalizzato : ImmagineReport;
    QAction* action = nuovaVoce(m_menu, icon(image), image, report.sYRptDesc, report.iYRptID);
    action->setProperty(kSpecifica, specifica);
    if (generale) {
      m_menu->addAction(action);
    } else {
      const QList<QAction*> actions = m_menu->actions();
      m_menu->insertAction(posizione < actions.size() ? actions.at(posizione) : nullptr, action);
      ++posizione;
    }
  };

  for (int i = 0; i < filtered->Count(); ++i) {
    TReport& report = filtered->Item(i);
    const bool generale = report.Generale();
    if (generale) {
      if (!MostraGenerali) continue;
      // The separator, and the heading when wanted, come before the first general report shown
      // only.
      if (primaGenerale) {
        primaGenerale = false;
        m_menu->addSeparator();
        if (IntestazioneGenerali) {
          QAction* heading =
              nuovaVoce(m_menu, icon(ImmagineIntestazione), ImmagineIntestazione, QStringLiteral("Stampe generali"), 0);
          heading->setEnabled(false);
          m_menu->addAction(heading);
        }
      }
    }
    // The specific flag is stored on the action and read back below to choose the default entry.
    place(report, generale, !generale);
    if (!MostraPersonalizzati) continue;
    const KvResult<const TReportList*> copies = report.Personalizzazioni();
    // A failure to read the copies stops the build with the menu partly filled.
    if (!copies) return copies.failure();
    // A copy has no parameters of its own: hidden with the general prints.
    if (!generale && !MostraGenerali) continue;
    // The copies go to the same side of the separator as their template.
    for (int c = 0; c < (*copies)->Count(); ++c) place((*copies)->Item(c), generale, !generale);
  }

  const QList<QAction*> actions = m_menu->actions();
  // Only a specific print becomes the default, in bold; when the first entry is the separator
  // nothing is the default.
  if (!actions.isEmpty() && actions.first()->property(kSpecifica).toBool()) {
    QAction* first = actions.first();
    m_menu->setDefaultAction(first);
    QFont bold = first->font();
    bold.setBold(true);
    first->setFont(bold);
  }
  return {};
}

KvStatus TStampeContestuali::StampaPredefinita() {
  const TRptParams params = parametriCorrenti();
  if (!m_reports) return KvFail(QStringLiteral("Nessuna categoria di report caricata."), m_loadFailure.text);
  const KvResult<TReportList> filtered = m_reports->Filtra(params);
  if (!filtered) return filtered.failure();
  bool anyGeneral = false;
  for (int i = 0; i < filtered->Count(); ++i) {
    TReport& report = filtered->Item(i);
    // The first specific report in filter order is printed at once, before any general one.
    if (!report.Generale()) return EseguiStampa(report.iYRptID);
    anyGeneral = true;
  }
  // Reaching here means every entry was general, so Item(0) is general; it is printed only with
  // StampaPrimaGenerale set.
  if (StampaPrimaGenerale && anyGeneral) return EseguiStampa(filtered->Item(0).iYRptID);
  // No print is a warning, and still a success.
  KvMessageDlg(QStringLiteral("Nessuna stampa associata"), TMsgDlgType::mtWarning, mbOK);
  return {};
}

KvStatus TStampeContestuali::EseguiStampa(int reportId) {
  if (!m_attivazione) {
    return KvFail(QStringLiteral(
        "Proprieta \"AttivazioneReport\" non impostata. Impossibile avviare l'anteprima."));
  }
  // Marks the print as running until this function returns; this id is what StampaContestualeId
  // gives the hook.
  const StampaInCorso running(reportId);
  TRptParams& globali = parametriGlobali();
  // The supplier is asked again, so the print uses the parameters of this moment, not those the
  // menu was built with.
  globali = parametriCorrenti();
  if (Diagnostica) {
    KvMessageDlg(QStringLiteral("Report ID: %1\n%2").arg(reportId).arg(globali.Listing()),
                 TMsgDlgType::mtInformation, mbOK);
  }

  TKvReport report;
  KvStatus step = report.Load(reportId);
  if (!step) return step;
  // Whatever the way out, the print's data is closed after it.
  struct Fine {
    ~Fine() { DopoLaStampa(); }
  } fine;
  if (const auto& prepara = StampeContestualiPreparazione()) {
    step = prepara(report);
    if (!step) return step;
  }
  const KvResult<TKvReportDocument> document = report.Prepare();
  if (!document) return document.failure();
  // Image 5 for a customised copy, 4 for a template, handed to the preview handler.
  const int immagine = KvReportStore::IsCustomId(reportId) ? 5 : 4;

  if (Modo == EsportaPdf) {
    // The stored path itself gets the suffix, which is how the caller reads back the file written.
    ExportPercorso += QStringLiteral(".pdf");
    // A report without pages writes no file.
    if (document->PageCount() == 0) return KvFail(QStringLiteral("Il report non ha prodotto pagine da esportare."));
    // The file's folder is created if missing before writing.
    QDir().mkpath(QFileInfo(ExportPercorso).absolutePath());
    return document->WritePdf(ExportPercorso, {ExportAutore, ExportOggetto, ExportProduttore});
  }

  // A preview handler, when set, takes the document instead of the window opened below.
  if (MostraAnteprima) {
    MostraAnteprima(*document, report.Template() ? report.Template()->title : QString(), immagine);
    return {};
  }
  auto* preview = new TfmKvReportPreview();
  // The window deletes itself when closed; no pointer to it is kept here.
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->setWindowTitle(QStringLiteral("Anteprima di stampa"));
  preview->SetDocument(*document);
  preview->show();
  return {};
}
