#pragma once

#include "TabulonOptions.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;

// The program's window: checks the command line when the program starts,
// fills at once in silent mode, otherwise waits for "Help" and "Run". After
// an error it ends by itself once the timeout has passed, even while the
// message is still open, so that a caller waiting for it is not held.
class TfmMx : public QWidget {
  Q_OBJECT
 public:
  TfmMx(TabulonOptions options, QString programFile, QWidget* parent = nullptr);

  // Shows a message (title, text, whether it reports an error) and returns
  // when it is closed. By default a message box; tests record instead.
  using Messenger = std::function<void(const QString&, const QString&, bool)>;
  void SetMessenger(Messenger messenger) { m_messenger = std::move(messenger); }

  // The checks and, in silent mode, the fill; shows the window when it is to wait.
  void Activate();

  QWidget* paCmd = nullptr;
  QAction* acHelp = nullptr;
  QAction* acRun = nullptr;
  QTimer tiAppClose;

 signals:
  // The program is to end with this exit code (0 done or help, 1 the fill
  // failed, 2 the command line is wrong).
  void Finished(int exitCode);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowHelp(const QString& error);
  bool Run();
  void End(int exitCode);
  void Message(const QString& text, bool error);

  TabulonOptions m_options;
  QString m_programFile;
  QString m_currentOperation;
  QLabel* m_status = nullptr;
  Messenger m_messenger;
  int m_exitCode = 0;
  bool m_ended = false;
};
