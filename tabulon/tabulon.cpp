// tabulon: fills a spreadsheet template from data-packet files.
#include "fMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tabulon"));
  QApplication::setQuitOnLastWindowClosed(false);  // the window says when the program ends
  const QStringList arguments = QApplication::arguments();
  TfmMx window(TabulonReadCommandLine(arguments.mid(1)), QFileInfo(arguments.value(0)).fileName());
  QObject::connect(&window, &TfmMx::Finished, &app, [](int code) { QCoreApplication::exit(code); });
  QTimer::singleShot(0, &window, &TfmMx::Activate);
  return app.exec();
}
