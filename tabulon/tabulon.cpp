// tabulon: fills a spreadsheet template from data-packet files.
#include "fMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulon"));
  QApplication::setQuitOnLastWindowClosed(false);  // the window says when the program ends
  const QStringList arguments = QApplication::arguments();
  const TabulonOptions options = TabulonReadCommandLine(arguments.mid(1));
  const QString programFile = QFileInfo(arguments.value(0)).fileName();
  if (TabulonCheckOptions(options).outcome == TabulonCheck::Help) {
    // The help also goes to standard output, for a terminal and for the man
    // page; without a screen nobody could close its box, so it ends there.
    std::fputs(TabulonHelpText(programFile).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return 0;
  }
  TfmMx window(options, programFile);
  QObject::connect(&window, &TfmMx::Finished, &app, [](int code) { QCoreApplication::exit(code); });
  QTimer::singleShot(0, &window, &TfmMx::Activate);
  return app.exec();
}
