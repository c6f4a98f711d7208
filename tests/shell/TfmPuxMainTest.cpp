/*
 * Tests the main window's start-up and shell commands against the demo database. They check that
 * the first activation fills the shared `Contesto` and the status panels, and that a missing
 * institute or a refused fix-up is reported. They also cover re-reading the parameters on later
 * activations, the news and notes documents, a real process ended by a signal, and the side-bar
 * width rule. The fixture builds a fresh `TfmPuxMain` over its own registry and parameters for
 * each test. It replaces `MostraParametri` with a counter so that no parameters window ever opens
 * during a test.
 */
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "TKvAttShell.h"
#include "PuxContesto.h"
#include "PuxTestDb.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QTimer>
#include <QToolBox>

#include <csignal>

namespace {

// Each test gets the database from `PuxDbTest`, the message script recording every message, and a
// new main window; `parametri` counts how often the start asked to show the parameters.
class MainWindow : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    // The script is started before the window is built, so messages raised from construction
    // onward are recorded instead of shown.
    KvMessageScript::Begin();
    main = std::make_unique<TfmPuxMain>(registry, parameters);
    // Replaced after construction; returning false reports the parameters window as not confirmed,
    // and the counter lets tests see whether the start asked for it.
    registry.MostraParametri = [this] {
      ++parametri;
      return false;
    };
  }
  void TearDown() override {
    // The window goes first, while the script and the database it may still touch are alive; the
    // reverse order would leave it pointing at ended services.
    main.reset();
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }

  TdmPuxAttivazioni registry;
  TdmPuxParametri parameters;
  std::unique_ptr<TfmPuxMain> main;
  int parametri = 0;
};

TEST_F(MainWindow, FirstActivationSetsTheContextAndShowsInstituteAndYear) {
  EXPECT_EQ(main->PanelText(0), QString());  // nothing before the first activation
  // Runs the whole start sequence that the first `WindowActivate` would run, synchronously, so its
  // effects can be checked right after.
  main->EnsureFirstActivation();
  EXPECT_TRUE(main->AvvioCompleto());
  const int year = QDate::currentDate().year();
  EXPECT_EQ(main->PanelText(0), QStringLiteral("Istituto: I.C. \"Galileo Galilei\""));
  EXPECT_EQ(main->PanelText(1), QStringLiteral("Esercizio finanziario corrente: %1").arg(year));
  // Six pages in the side bar with the third one selected after start-up.
  EXPECT_EQ(main->SideBar()->count(), 6);
  EXPECT_EQ(main->SideBar()->currentIndex(), 2);
  // `FenAnno` and `FenInizio` follow the machine's current year, so the test compares against
  // `QDate::currentDate()` rather than a fixed number.
  EXPECT_EQ(Contesto.FenAnno, year);
  EXPECT_EQ(Contesto.FenDwgId, 1);
  EXPECT_EQ(Contesto.FenInizio, QDate(year, 1, 1));
  EXPECT_EQ(Contesto.Provincia, 1);
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
  // With an institute in the parameters the start never asks for the parameters window.
  EXPECT_EQ(parametri, 0);
}

TEST_F(MainWindow, WithoutAnInstituteTheUserIsSentToTheParametersAndTheRestStillRuns) {
  // Removing the institute key leaves the start with no working institute.
  Exec(QStringLiteral("DELETE FROM TYPAR_PARAMETRI WHERE SPARCHIAVE = 'KVUP_DWGID'"));
  main->EnsureFirstActivation();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList({"E' necessario impostare l'istituto di lavoro."}));
  EXPECT_EQ(parametri, 1);
  EXPECT_EQ(Contesto.DwgId, -1);
  EXPECT_EQ(Contesto.EsercizioFin, 0);
  EXPECT_EQ(main->PanelText(0), QStringLiteral("Istituto: "));
  EXPECT_TRUE(main->AvvioCompleto());
}

TEST_F(MainWindow, AFailingFixUpIsReportedAndStopsTheRestOfTheStart) {
  // A quote with an empty `SPRECOD` makes the start try to renumber it, which meets the trigger
  // below.
  Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD) VALUES (901, 1, 2026, '')"));
  // The database refuses the renumbering.
  Exec(QStringLiteral("CREATE EXCEPTION E_PROVA 'numerazione rifiutata'"));
  // Every update of the table raises the exception, so the renumbering fails whatever it writes.
  Exec(QStringLiteral("CREATE TRIGGER T_PROVA FOR TPRE_PREVENTIVI BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END"));
  main->EnsureFirstActivation();
  // One error message, `AvvioCompleto` false and `FenAnno` left at -1 show that the start stopped
  // at the fix-up.
  EXPECT_FALSE(main->AvvioCompleto());
  ASSERT_EQ(KvMessageScript::Messages().size(), 1);
  EXPECT_EQ(KvMessageScript::Messages().first().type, TMsgDlgType::mtError);
  EXPECT_EQ(Contesto.FenAnno, -1);  // the later steps did not run
  EXPECT_EQ(main->SideBar()->count(), 6);  // the program still runs
}

TEST_F(MainWindow, AProcedureNumberWithLettersIsNamedAndTheStartGoesOn) {
  // Row 900 has a code with letters and row 901 an empty one; the warning names the first, and the
  // start still numbers the second.
  Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, SPREDESCS) VALUES "
                      "(900, 1, 2026, 'A1', 'Toner')"));
  Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD) VALUES (901, 1, 2026, '')"));
  main->EnsureFirstActivation();
  EXPECT_TRUE(main->AvvioCompleto());
  ASSERT_EQ(KvMessageScript::Messages().size(), 1);
  EXPECT_EQ(KvMessageScript::Messages().first().type, TMsgDlgType::mtWarning);
  EXPECT_TRUE(KvMessageScript::Texts().first().contains(
      QStringLiteral("Il Preventivo Numero \"A1\" dell'esercizio 2026 (Toner) ha un numero non utilizzabile")));
  // The empty code was replaced, proving the steps after the warning ran.
  EXPECT_FALSE(Scalar(QStringLiteral("SELECT SPRECOD FROM TPRE_PREVENTIVI WHERE IPREID = 901")).toString().trimmed().isEmpty());
}

TEST_F(MainWindow, LaterActivationsReadTheParametersAgain) {
  main->EnsureFirstActivation();
  const int year = QDate::currentDate().year();
  // After the first activation, two parameters change underneath the window: three decimals and
  // the previous year.
  Exec(QStringLiteral("UPDATE TYPAR_PARAMETRI SET SPARVALORE = '3' WHERE SPARCHIAVE = 'PUXP_DECIMALI'"));
  // The financial year is stored as its offset from 1900, so the previous year is written as the
  // current year minus 1901.
  Exec(QStringLiteral("UPDATE TYPAR_PARAMETRI SET SPARVALORE = '%1' WHERE SPARCHIAVE = 'KVUP_ANFID'").arg(year - 1 - 1900));
  QEvent activate(QEvent::WindowActivate);
  // Sending the event directly runs the later-activation path without needing a real window
  // manager to activate the window.
  QCoreApplication::sendEvent(main.get(), &activate);
  EXPECT_EQ(Contesto.Decimali, 3);
  EXPECT_EQ(Contesto.EsercizioFin, year - 1);
  EXPECT_EQ(Contesto.InizioEsercizio, QDate(year - 1, 1, 1));
  EXPECT_EQ(Contesto.FineEsercizio, QDate(year - 1, 12, 31));
  EXPECT_EQ(main->PanelText(1), QStringLiteral("Esercizio finanziario corrente: %1").arg(year - 1));
  EXPECT_EQ(Contesto.FenAnno, year);  // the start-up copy changes only with a new year
}

TEST_F(MainWindow, ArticlesViewDialogAlwaysOffersTheQuickViewFirst) {
  Contesto.VistaArticoli = 1;  // chosen last time
  int preselected = -1;
  // A zero timer fires only once the dialog's own modal loop is running inside
  // `SceltaVistaArticoli`, so it can read the radio button and then accept.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // `preselected` becomes 0 when `rbVeloce` is checked and 1 otherwise; it stays -1 if no modal
    // dialog was found.
    preselected = dialog->findChild<QWidget*>(QStringLiteral("rbVeloce"))->property("checked").toBool() ? 0 : 1;
    dialog->accept();
  });
  // Accepting with the preselected button returns 0 even though 1 was the last choice.
  EXPECT_EQ(main->Registry().SceltaVistaArticoli(), 0);
  EXPECT_EQ(preselected, 0);
}

TEST_F(MainWindow, NewsAreShownOnceAfterAnUpdate) {
  QStringList shown;
  QStringList folders;
  // Records each shell request instead of opening anything, and reports success.
  registry.ShellOpener = [&](TKvAttShellCommand& c) -> KvStatus {
    shown << c.FileName;
    folders << c.Directory;
    return {};
  };
  // An empty marker file at the path `FileVersione()` gives stands for an update just installed;
  // its folder is created first since it may not exist.
  const QString marker = TdmPuxAttivazioni::FileVersione();
  QDir().mkpath(QFileInfo(marker).absolutePath());
  QFile f(marker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Showing the window opens the news document once and deletes the marker.
  main->show();
  EXPECT_EQ(shown, QStringList({"Pux_Notizie.pdf"}));
  // The news document lives in the program's own folder under ETC.
  EXPECT_EQ(folders, QStringList{TKvParam::GetMainDir() + QStringLiteral("ETC\\Pux\\")});
  EXPECT_FALSE(QFile::exists(marker));
  main->hide();
  // With the marker gone, a second show opens nothing, so the count stays at one.
  main->show();
  EXPECT_EQ(shown.size(), 1);
}

// A command whose window is not written yet names itself by its caption;
// the notes page without a browser says so.
TEST_F(MainWindow, UnfinishedCommandsAndUnreachableLinksSayWhatInItalian) {
  // The command exists but its window does not, so `Run` fails and names it by its caption.
  EXPECT_FALSE(registry.Run(QStringLiteral("xafPreventivi")));
  QList<QUrl> asked;
  // The opener answers false, like a system with no program for the link; it is reset with an
  // empty function right after so other tests get the default.
  TKvAttShell::SetDocumentOpener([&](const QUrl& url) {
    asked << url;
    return false;
  });
  main->findChild<QAction*>(QStringLiteral("acNoteAVCP"))->trigger();
  TKvAttShell::SetDocumentOpener({});
  ASSERT_EQ(asked.size(), 1);
  // Without installed notes the action asks for a web page over https, and the refusal message
  // quotes that exact URL.
  EXPECT_EQ(asked[0].scheme(), QStringLiteral("https"));
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList({QStringLiteral("Preventivi: funzione non ancora disponibile."),
                         QStringLiteral("Impossibile aprire l'indirizzo \"%1\": sul computer non è disponibile un "
                                        "programma per aprirlo (browser o posta elettronica).")
                             .arg(asked[0].toString())}));
}

// The operating notes installed with the program open in place of the page
// on the web.
TEST_F(MainWindow, InstalledOperatingNotesOpenFromTheInstallation) {
  QTemporaryDir root;
  // A temporary root with `risorse/NoteOperativeAVCP.pdf` in it; the `QTemporaryDir` deletes it at
  // the end of the test.
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/risorse")));
  QFile note(root.path() + QStringLiteral("/risorse/NoteOperativeAVCP.pdf"));
  ASSERT_TRUE(note.open(QIODevice::WriteOnly));
  note.close();
  const QByteArray prima = qgetenv("PUX_ROOT");
  // `PUX_ROOT` points the program at the temporary root; its previous value is kept to restore
  // afterwards.
  qputenv("PUX_ROOT", QFile::encodeName(root.path()));
  QList<QUrl> asked;
  TKvAttShell::SetDocumentOpener([&](const QUrl& url) {
    asked << url;
    return true;
  });
  main->findChild<QAction*>(QStringLiteral("acNoteAVCP"))->trigger();
  TKvAttShell::SetDocumentOpener({});
  // The variable is unset when it was empty before, otherwise put back, so later tests see the
  // environment they started with.
  if (prima.isEmpty()) qunsetenv("PUX_ROOT");
  else qputenv("PUX_ROOT", prima);
  // The local file is asked for instead of the web page, and the opener's success leaves no
  // message.
  EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(note.fileName())});
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

// An ordinary start opens the window of --command; kill or Ctrl+C end it
// cleanly, as its close button does.
TEST(PuxProgram, EndsCleanlyOnSigtermOrSigint) {
#ifndef Q_OS_UNIX
  GTEST_SKIP() << "SIGTERM and SIGINT are signals of Unix systems";
#else
  // Each signal gets its own demo database and process, so a failure under one cannot affect the
  // other.
  for (const int segnale : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(segnale);
    const KvDatabaseTarget t = PuxTestDb::NewDatabase(PuxTestDb::Content::Demo);
    QProcess pux;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its windows with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    pux.setProcessEnvironment(env);
    pux.start(QStringLiteral(PUX_BINARY), {QStringLiteral("--database"), t.database, QStringLiteral("--user"), t.user,
                                          QStringLiteral("--password"), t.password, QStringLiteral("--command"),
                                          QStringLiteral("xafCig")});
    QByteArray out;
    while (!out.contains("pronto") && pux.waitForReadyRead(30000)) out += pux.readAllStandardOutput();
    ASSERT_TRUE(out.contains("pronto")) << out.toStdString() << pux.readAllStandardError().toStdString();
    // The command named on the command line opened its window, left active.
    EXPECT_TRUE(out.contains("finestra attiva: Gestione codici CIG\n")) << out.toStdString();
    // A while later, when the database engine's threads are idle in their
    // waits: a signal that reached one of them left the engine unable to
    // detach, and the program spinning after its window closed.
    EXPECT_FALSE(pux.waitForFinished(1500)) << "it runs until told to end";
    ::kill(pid_t(pux.processId()), segnale);
    // A normal exit with code 0 within 10 seconds means the handler closed the program as its
    // close button would.
    ASSERT_TRUE(pux.waitForFinished(10000));
    EXPECT_EQ(pux.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pux.exitCode(), 0) << pux.readAllStandardError().toStdString();
    PuxTestDb::Remove(t);
  }
#endif
}

// The bar may grow only while the main width minus the bar width stays above 640: 1280-639=641
// passes, while 1280-640=640 and 815-175=640 fail.
TEST(MainWindowLayout, SideBarKeepsTheWorkingAreaWiderThan640) {
  struct Case {
    int main, bar;
    bool ok;
  } cases[] = {{1280, 175, true}, {1280, 639, true}, {1280, 640, false}, {815, 175, false}, {816, 175, true}};
  for (const Case& c : cases)
    EXPECT_EQ(TfmPuxMain::PuoRidimensionareBarra(c.main, c.bar), c.ok) << c.main << "/" << c.bar;
}

}  // namespace
