/*
 * The program's main MDI window: the sidebar toolbox beside the working area, two status panels
 * and the help menu. The constructor gives the activation registry its container, menu bar and
 * images, and installs the openers for forms, shell commands and the report tree. It also installs
 * the hooks the registry calls back. On first show the window maximises and runs the news when the
 * marker file exists. On first activation it checks the connection and institute, runs the
 * registry and the start-up fix-ups, and prepares the prints; later activations re-read the
 * context and panels.
 */
#include "TfmPuxMain.h"

#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvSql.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvParamManager.h"
#include "KvWindowFactory.h"
#include "PuxAvvio.h"
#include "PuxContesto.h"
#include "PuxCorrezioniAvvio.h"
#include "PuxImmagini.h"
#include "PuxServizi.h"
#include "TKvAttShell.h"
#include "TfmKvChildDB.h"
#include "TfmKvRptTreeView.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmAbzFViewArt.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolBox>

namespace {
// The page of operating notes on the publication data.
const char* kNoteAvcp = "https://www.anticorruzione.it/-/adempimenti-legge-190/2012-art.-1-comma-32";
}

TfmPuxMain::TfmPuxMain(TdmPuxAttivazioni& registry, TdmPuxParametri& parameters, QWidget* parent)
    : TfmKvMDIMain(parent), m_registry(registry), m_parameters(parameters) {
  setObjectName(QStringLiteral("fmPuxMain"));
  setWindowTitle(QStringLiteral("Pux"));
  setWindowIcon(PuxImmagine(QStringLiteral("Z_BILANCIA1")));

  // Side bar and working area side by side.
  QWidget* area = takeCentralWidget();
  // The MDI area taken out by takeCentralWidget goes into the splitter on the right; only index 1
  // stretches, and the bar starts at 175 pixels.
  spOLBar = new QSplitter(Qt::Horizontal, this);
  spOLBar->setObjectName(QStringLiteral("spOLBar"));
  mxOLBar = new QToolBox(spOLBar);
  mxOLBar->setObjectName(QStringLiteral("mxOLBar"));
  spOLBar->addWidget(mxOLBar);
  spOLBar->addWidget(area);
  spOLBar->setStretchFactor(1, 1);
  spOLBar->setSizes({175, 1000});
  setCentralWidget(spOLBar);
  // Every drag of the splitter goes through barraSpostata, which may undo it.
  connect(spOLBar, &QSplitter::splitterMoved, this, &TfmPuxMain::barraSpostata);

  m_registry.SetContainer(mxOLBar);
  m_registry.SetMenuBar(menuBar());
  m_registry.SetImages([](int index) { return PuxImmagine(index); });
  // Returns the opened window, the main window itself when it opened without giving a window, or
  // nullptr when nothing opened. An unregistered window class fails with the command's unavailable
  // text.
  m_registry.FormOpener = [this](TKvAttForm& command) -> KvResult<QWidget*> {
    KvFormOptions options;
    options.modal = command.ModalForm;
    options.multipleInstance = command.MultipleInstance;
    options.instanceKey = command.Name;  // "Codici CIG" and "Codici CUP" are two windows
    options.args = command.Args;
    options.onInizializedForm = [&command](QWidget* w) {
      if (command.OnInizializedForm) command.OnInizializedForm(command, w);
    };
    // A command whose window is not written yet says what it is for.
    if (!KvWindowFactory::IsRegistered(command.ClasseForm))
      return KvFail(TKvAttForm::TestoNonDisponibile(command.Caption));
    const KvFormResult r = KvWindowFactory::Create(command.ClasseForm, this, options);
    if (!r.error.isEmpty()) return KvFail(r.error);
    return r.opened ? (r.window ? r.window : static_cast<QWidget*>(this)) : nullptr;
  };
  m_registry.ShellOpener = [](TKvAttShellCommand& command) {
    TKvAttShell shell;
    shell.SetFileName(command.FileName);
    shell.SetDirectory(command.Directory);
    shell.SetParam(command.Parameters);
    shell.SetWaitEndOfProcess(command.WaitEndOfProcess);
    return shell.Execute();
  };
  // The report tree of the program's templates (application 30), one window.
  m_registry.ReportOpener = [this](TKvAttReport&) -> KvStatus {
    // Only one tree window: an existing one is brought forward instead of a second being made.
    for (QMdiSubWindow* child : MdiChildren()) {
      if (qobject_cast<TfmKvRptTreeView*>(child->widget())) {
        ShowChild(child);
        return {};
      }
    }
    auto* tree = new TfmKvRptTreeView(30);
    // Each report hook goes through PuxServizi; when the service is missing it returns an empty
    // status, as the success paths here do.
    tree->PrepareData = [](TKvReport& report, int templateId) -> KvStatus {
      return PuxServizi.CollegaReport ? PuxServizi.CollegaReport(report, templateId) : KvStatus();
    };
    tree->DesignData = [](TKvReport& report, int templateId) -> KvStatus {
      return PuxServizi.CollegaReportAnteprima ? PuxServizi.CollegaReportAnteprima(report, templateId) : KvStatus();
    };
    tree->PrintDone = [] {
      if (PuxServizi.FineReport) PuxServizi.FineReport();
    };
    AddChild(tree);
    return {};
  };
  // True when any child window is open, which blocks changing the parameters.
  m_registry.FinestreAperte = [this] { return !MdiChildren().isEmpty(); };
  m_registry.AggiornaPannelli = [this] { RefreshPanels(); };
  m_registry.AttivaFinestraCorrente = [this] {
    if (auto* child = qobject_cast<TfmKvChildDB*>(ActiveChild())) child->RunFormActivate();
  };
  m_registry.MostraParametri = [this] { return mostraParametri(); };
  // Each time the dialog opens on the quick view, whatever was chosen before.
  m_registry.SceltaVistaArticoli = [this] {
    TfmAbzFViewArt dialog(this);
    // -1 on cancel, which the articles command treats as a refusal.
    return dialog.exec() == QDialog::Accepted ? dialog.Modalita() : -1;
  };
  KvWindowFactory::SetMainWindow(this);

  creaMenuAiuto();
  // Panel 0 shows the institute and panel 1 the financial year.
  AddPanel(450);
  AddPanel(370);
  SetPanelRefresher([this] { AggiornaPannelli(); });
  resize(1280, 800);
}

TfmPuxMain::~TfmPuxMain() {
  // Clears the factory's main window only if it still points here.
  if (KvWindowFactory::MainWindow() == this) KvWindowFactory::SetMainWindow(nullptr);
}

// The bar may take a width only if more than 640 pixels remain: at 1280 wide, a 600 bar leaves 680
// and is kept, a 700 bar leaves 580 and is refused.
bool TfmPuxMain::PuoRidimensionareBarra(int mainWidth, int barWidth) { return mainWidth - barWidth > 640; }

void TfmPuxMain::barraSpostata(int, int) {
  const int bar = spOLBar->sizes().value(0);
  if (PuoRidimensionareBarra(width(), bar)) {
    m_ultimaLarghezzaBarra = bar;
    return;
  }
  // A refused width puts back the last accepted one and gives the rest of the splitter to the
  // working area.
  spOLBar->setSizes({m_ultimaLarghezzaBarra, qMax(0, spOLBar->width() - m_ultimaLarghezzaBarra)});
}

void TfmPuxMain::creaMenuAiuto() {
  QMenu* aiuto = menuBar()->addMenu(QStringLiteral("&?"));
  aiuto->setObjectName(QStringLiteral("mnAiuto"));
  auto* manuale = aiuto->addAction(QStringLiteral("Manuale"));
  manuale->setObjectName(QStringLiteral("acManuale"));
  connect(manuale, &QAction::triggered, this, [] {
    TKvAttShell shell;
    shell.SetFileName(KvSuitePath(TKvParam::GetMainDir(), QStringLiteral("risorse\\gestacquisti.pdf")));
    KvReport(shell.Execute());
  });
  // The news document of the last update, also after it was shown at start.
  auto* notizie = aiuto->addAction(QStringLiteral("Notizie"));
  notizie->setObjectName(QStringLiteral("acNotizie"));
  connect(notizie, &QAction::triggered, this, [] {
    TKvAttShell shell;
    shell.SetFileName(KvSuitePath(TKvParam::GetMainDir(), QStringLiteral("ETC\\pux\\Pux_notizie.pdf")));
    KvReport(shell.Execute());
  });
  auto* note = aiuto->addAction(QStringLiteral("Note Operative AVCP"));
  note->setObjectName(QStringLiteral("acNoteAVCP"));
  note->setToolTip(QStringLiteral("Note Operative AVCP"));
  note->setProperty("Category", QStringLiteral("Internet"));
  connect(note, &QAction::triggered, this, [] {
    // The notes installed with the program, else the page on the web.
    const QString locali = KvSuitePath(TKvParam::GetMainDir(), QStringLiteral("risorse\\NoteOperativeAVCP.pdf"));
    TKvAttShell shell;
    // The notes installed with the program when the file exists, otherwise the web page.
    shell.SetFileName(QFileInfo::exists(locali) ? locali : QString::fromLatin1(kNoteAvcp));
    KvReport(shell.Execute());
  });
}

bool TfmPuxMain::mostraParametri() { return m_parameters.xpmKvuParams.Execute(this); }

void TfmPuxMain::AggiornaPannelli() {
  // Nothing is read before the first activation has run.
  if (FirstActivationPending()) return;
  // An institute that cannot be read shows no name.
  const QString name = KvSql::Scalar(QStringLiteral("SELECT VDOW_DATAOWNER.SDOWSDESC FROM VDOW_DATAOWNER "
                                                    "WHERE VDOW_DATAOWNER.IDWGID = :IDWGID"),
                                     {{QStringLiteral("IDWGID"), Contesto.DwgId}})
                           .value_or(QVariant())
                           .toString();
  SetPanelText(0, QStringLiteral("Istituto: ") + name);
  SetPanelText(1, QStringLiteral("Esercizio finanziario corrente: ") + QString::number(Contesto.EsercizioFin));
}

void TfmPuxMain::OnFirstActivation() {
  // Without an open connection the program closes instead of starting.
  if (!TdmKvConnection::IsOpen()) {
    close();
    return;
  }
  const QVariant istituto = TKvParamManager::GetParams(QStringLiteral("KVUP_DwgId"));
  // A missing or zero institute prompts the user and opens the parameters dialog before anything
  // else runs.
  if (istituto.isNull() || istituto.toString().trimmed().toInt() == 0) {
    KvMessageDlg(QStringLiteral("E' necessario impostare l'istituto di lavoro."), TMsgDlgType::mtWarning, mbOK);
    if (m_registry.MostraParametri) m_registry.MostraParametri();
  }
  RefreshPanels();
  PuxLeggiContesto();
  m_registry.Execute();
  // Opens the third page, the procedures and offers one, when it exists.
  if (mxOLBar->count() > 2) mxOLBar->setCurrentIndex(2);

  QStringList avvisi;
  // A failing fix-up is reported and ends the start here, leaving m_avvioCompleto false and the
  // prints unprepared.
  if (!KvReport(PuxCorrezioniAvvio(&avvisi))) return;
  if (!avvisi.isEmpty()) KvMessageDlg(avvisi.join(QLatin1Char('\n')), TMsgDlgType::mtWarning, mbOK);
  PuxCalcolaDateEsercizio();
  PuxFissaAnnoFen();
  RefreshPanels();
  // The print modules, ready for the first print.
  if (PuxServizi.PreparaStampe) PuxServizi.PreparaStampe();
  m_avvioCompleto = true;
}

void TfmPuxMain::OnActivation() {
  PuxLeggiContesto();
  RefreshPanels();
  PuxCalcolaDateEsercizio();
}

void TfmPuxMain::showEvent(QShowEvent* event) {
  TfmKvMDIMain::showEvent(event);
  // m_mostrata limits the maximising and the news to the first show.
  if (m_mostrata) return;
  m_mostrata = true;
  setWindowState(windowState() | Qt::WindowMaximized);
  if (QFile::exists(TdmPuxAttivazioni::FileVersione())) m_registry.Run(QStringLiteral("xasNotizie"));
}
