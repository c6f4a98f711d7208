/*
 * Drives the main window TfmMx through silent runs, runs started by its actions, errors followed
 * by the close timer, and the built program run as a separate process. Files builds a template and
 * a two-row packet in a temporary directory. Window builds the form from parsed arguments and,
 * unless a test passes its own messenger, installs one that records each message instead of
 * showing it. A QSignalSpy counts the Finished emissions and keeps their exit codes. Each test
 * starts the window with Activate.
 */
#include "TabulonTestSupport.h"
#include "fMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// One recorded message: its text and whether it was shown as an error.
struct Shown {
  QString text;
  bool error = false;
};

// Data files and a template for a run that succeeds.
struct Files {
  QTemporaryDir dir;
  Files() {
    // The template's only placeholder reads CIG from the data set avcp, which is named after
    // avcp.xml.
    MakeTemplate(path("tpl.xlsx"), qs("ws['A1'] = '{{avcp.CIG}}'"));
    // EXPECT rather than ASSERT, because a constructor cannot use gtest's ASSERT macros.
    EXPECT_TRUE(KvDataPacketSave(AvcpPacket(2), path("avcp.xml")).ok());
  }
  QString path(const char* name) const { return dir.filePath(qs(name)); }
  QStringList args(bool silent) const {
    QStringList a{qs("--source"), path("avcp.xml"), qs("--target"), path("out.xlsx"), qs("--tpl"), path("tpl.xlsx")};
    if (silent) a.prepend(qs("--silent"));
    return a;
  }
};

struct Window {
  TfmMx w;
  std::vector<Shown> shown;
  // Declared after w, so it is built once the window exists.
  QSignalSpy finished{&w, &TfmMx::Finished};
  explicit Window(const QStringList& args, TfmMx::Messenger messenger = {})
      : w(TabulonReadCommandLine(args), qs("tabulon")) {
    // A messenger that is passed in replaces the recorder, so shown then stays empty.
    w.SetMessenger(messenger ? messenger : [this](const QString&, const QString& text, bool error) {
      shown.push_back({text, error});
    });
  }
};

}  // namespace

TEST(TfmMx, SilentModeFillsAndEndsWithoutAWord) {
  Files files;
  Window win(files.args(true));
  // In silent mode Activate fills the target and emits Finished(0) before returning, with no
  // message and no visible window.
  win.w.Activate();
  EXPECT_TRUE(win.shown.empty());
  ASSERT_EQ(win.finished.count(), 1);
  EXPECT_EQ(win.finished.at(0).at(0).toInt(), 0);
  EXPECT_FALSE(win.w.isVisible());
  EXPECT_TRUE(QFile::exists(files.path("out.xlsx")));
}

TEST(TfmMx, ASilentFillThatFailsShowsTheErrorAndEndsWithCodeOne) {
  Files files;
  // A packet with only an empty ROWDATA element makes loading the source fail.
  WriteFile(files.path("bad.xml"), "<ROWDATA/>");
  Window win({qs("--silent"), qs("--timeout"), qs("0"), qs("--source"), files.path("bad.xml"), qs("--target"),
              files.path("out.xlsx"), qs("--tpl"), files.path("tpl.xlsx")});
  win.w.Activate();
  ASSERT_EQ(win.shown.size(), 1u);
  EXPECT_TRUE(win.shown[0].error);
  // The error text ends with the step that failed, naming the source file.
  EXPECT_TRUE(win.shown[0].text.endsWith(qs("CURRENT OPERATION: Loading source CDS: ") + files.path("bad.xml")));
  ASSERT_EQ(win.finished.count(), 1);
  EXPECT_EQ(win.finished.at(0).at(0).toInt(), 1);
  EXPECT_FALSE(win.w.tiAppClose.isActive()) << "a timeout of 0 never ends the program by itself";
  EXPECT_FALSE(QFile::exists(files.path("out.xlsx")));
}

// Without the silent option the window waits for its buttons; "Run" fills,
// "Help" shows the help without an error.
TEST(TfmMx, WithoutSilentTheWindowWaitsForHelpAndRun) {
  Files files;
  QStringList args = files.args(false);
  args << qs("--Silent");  // letter case counts: not the silent option
  Window win(args);
  win.w.Activate();
  EXPECT_TRUE(win.w.isVisible());
  EXPECT_TRUE(win.w.paCmd->isVisible());
  EXPECT_EQ(win.w.windowTitle(), qs("Tabulon"));
  EXPECT_EQ(win.finished.count(), 0);
  EXPECT_FALSE(QFile::exists(files.path("out.xlsx")));

  // With nothing failing, Help is shown as no error and has no "Extra info".
  win.w.acHelp->trigger();
  ASSERT_EQ(win.shown.size(), 1u);
  EXPECT_FALSE(win.shown[0].error);
  EXPECT_FALSE(win.shown[0].text.contains(qs("Extra info")));
  // Run fills the target without a message and without ending the program. Only closing the window
  // emits Finished, here with 0.
  win.w.acRun->trigger();
  EXPECT_TRUE(QFile::exists(files.path("out.xlsx")));
  EXPECT_EQ(win.shown.size(), 1u);
  EXPECT_EQ(win.finished.count(), 0);
  win.w.close();
  ASSERT_EQ(win.finished.count(), 1);
  EXPECT_EQ(win.finished.at(0).at(0).toInt(), 0);
}

// After an error the program ends by itself once the timeout has passed,
// while the message is still open; a timeout of 0 leaves it to the user.
TEST(TfmMx, AfterAnErrorTheTimeoutEndsTheProgramWhileTheMessageIsOpen) {
  struct Case {
    QStringList args;
    int exitCode;
    const char* text;
    bool endsAlone;
  } cases[] = {
      {{"--timeout", "1"}, 2, "Extra info: \n\nERROR! source file not defined", true},
      {{"--timeout", "0"}, 2, "ERROR! source file not defined", false},
      {{"--silent", "--timeout", "1", "--source", "", "--target", "x", "--tpl", "y"}, 2, "source file not defined", true},
  };
  for (const Case& c : cases) {
    QString text;
    bool endedWhileOpen = false;
    // Set after construction, because the lambda is given to the constructor. It is only used once
    // Activate shows a message.
    Window* self = nullptr;
    // the message stays open for up to 3 s, as when nobody is at the PC
    Window win(c.args, [&](const QString&, const QString& t, bool) {
      text = t;
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 3000 && self->finished.isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      endedWhileOpen = !self->finished.isEmpty();
    });
    self = &win;
    win.w.Activate();
    EXPECT_TRUE(text.contains(qs(c.text))) << text.toStdString();
    EXPECT_EQ(endedWhileOpen, c.endsAlone) << c.args.join(' ').toStdString();
    // Whether the timer ended the program or the message returned, Finished is emitted exactly
    // once.
    ASSERT_EQ(win.finished.count(), 1) << "closing the message ends the program too";
    EXPECT_EQ(win.finished.at(0).at(0).toInt(), c.exitCode);
  }
}

// The program itself: its exit code and what it writes on standard error.
TEST(TfmMx, TheProgramEndsWithItsExitCodeAndSaysWhy) {
  Files files;
  // A packet with only an empty DATAPACKET element fails to load, so this run ends with code 1.
  WriteFile(files.path("bad.xml"), "<DATAPACKET/>");
  struct Case {
    QStringList args;
    int exitCode;
    QString stderrText;
    bool output;
  } cases[] = {
      {files.args(true), 0, QString(), true},
      {{qs("--timeout"), qs("1")}, 2, qs("ERROR! source file not defined"), false},
      {{qs("--silent"), qs("--timeout"), qs("1"), qs("--source"), files.path("bad.xml"), qs("--target"),
        files.path("out.xlsx"), qs("--tpl"), files.path("tpl.xlsx")},
       1, qs("\n\n\nCURRENT OPERATION: Loading source CDS: ") + files.path("bad.xml"), false},
  };
  for (const Case& c : cases) {
    // Removes the output first, so each case's output check sees only its own run.
    QFile::remove(files.path("out.xlsx"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its window without a display.
    env.insert(qs("QT_QPA_PLATFORM"), qs("offscreen"));
    p.setProcessEnvironment(env);
    // TABULON_BINARY is a macro giving the path of the built program.
    p.start(qs(TABULON_BINARY), c.args);
    // Up to 15 s per run; the error cases use a timeout of 1 s so they end on their own.
    ASSERT_TRUE(p.waitForFinished(15000)) << c.args.join(' ').toStdString();
    EXPECT_EQ(p.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(c.stderrText)) << err.toStdString();
    EXPECT_EQ(QFile::exists(files.path("out.xlsx")), c.output) << c.args.join(' ').toStdString();
  }
}
