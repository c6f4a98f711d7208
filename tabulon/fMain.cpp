/*
 * Runs the program window. The constructor lays out the Help and Run buttons above a wrapping
 * status label, and wires the actions and the single-shot close timer. Activate runs once the
 * event loop starts and chooses between help, a command-line error, a silent fill and showing the
 * window. Run does the fill. Every way out passes through End, whose m_ended flag lets Finished be
 * emitted once: a check in Activate, the timer, or closing the window.
 */
#include "fMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

TfmMx::TfmMx(TabulonOptions options, QString programFile, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_options(std::move(options)),
      m_programFile(std::move(programFile)) {
  m_currentOperation = QStringLiteral("Creating main form");
  setObjectName(QStringLiteral("fmMx"));
  setWindowTitle(QStringLiteral("Tabulon"));
  acHelp = new QAction(QStringLiteral("Help"), this);
  acRun = new QAction(QStringLiteral("Run"), this);
  paCmd = new QWidget(this);
  paCmd->setObjectName(QStringLiteral("paCmd"));
  auto* buttons = new QHBoxLayout(paCmd);
  for (QAction* a : {acHelp, acRun}) {
    auto* b = new QToolButton(paCmd);
    b->setDefaultAction(a);
    b->setMinimumWidth(90);
    buttons->addWidget(b);
  }
  m_status = new QLabel(this);
  m_status->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(paCmd);
  layout->addWidget(m_status);
  setFixedSize(320, 110);

  tiAppClose.setSingleShot(true);
  // Started only after an error, so it ends with the code that error stored (1 or 2).
  connect(&tiAppClose, &QTimer::timeout, this, [this] { End(m_exitCode); });
  connect(acHelp, &QAction::triggered, this, [this] { ShowHelp(QString()); });
  connect(acRun, &QAction::triggered, this, [this] {
    if (Run()) m_status->setText(QStringLiteral("Output file created: ") + m_options.value(QStringLiteral("--target")));
  });
}

void TfmMx::Message(const QString& text, bool error) {
  if (m_messenger) {
    m_messenger(windowTitle(), text, error);
    return;
  }
  // also on standard error, so that a caller's log keeps what went wrong
  if (error) std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  // The box has the window as parent only once the window is shown; in silent mode or during
  // Activate's checks it stands alone.
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok,
                  isVisible() ? this : nullptr);
  box.exec();
}

void TfmMx::ShowHelp(const QString& error) { Message(TabulonHelpText(m_programFile, error), !error.isEmpty()); }

void TfmMx::Activate() {
  m_currentOperation = QStringLiteral("Activating main form");
  const int timeout = TabulonTimeoutSeconds(m_options);
  // With a timeout of 0 the interval stays 0, so Run never starts the timer and an error waits for
  // its message to be closed.
  tiAppClose.setInterval(timeout * 1000);
  const TabulonCheck check = TabulonCheckOptions(m_options);
  if (check.outcome == TabulonCheck::Help) {
    ShowHelp(QString());
    End(0);
    return;
  }
  if (check.outcome == TabulonCheck::Error) {
    m_exitCode = 2;
    // Started before ShowHelp, which may block in box.exec() until the message is closed.
    if (timeout > 0) tiAppClose.start();
    ShowHelp(check.error);
    End(2);
    return;
  }
  if (m_options.has(QStringLiteral("--silent"))) {
    paCmd->hide();
    End(Run() ? 0 : 1);
    return;
  }
  show();
}

bool TfmMx::Run() {
  const KvStatus filled = TabulonFill(m_options);
  if (filled) return true;
  m_exitCode = 1;
  if (tiAppClose.interval() > 0) tiAppClose.start();
  Message(filled.error(), true);
  return false;
}

void TfmMx::End(int exitCode) {
  // Once ended, later calls do nothing, such as a close that follows the timer's end.
  if (m_ended) return;
  m_ended = true;
  tiAppClose.stop();
  hide();
  emit Finished(exitCode);
}

void TfmMx::closeEvent(QCloseEvent* event) {
  event->accept();
  End(m_exitCode);
}
