// Build tool: writes an HTML document of docs/utente as a PDF (A4), the form
// in which the program opens its manual, news and operating notes.
//   pux_docpdf INPUT.html OUTPUT.pdf
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
  // With no platform set in the environment, the offscreen one lets the tool run where no display
  // exists; a platform already chosen is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "uso: pux_docpdf DOCUMENTO.html DOCUMENTO.pdf\n");
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "impossibile leggere %s\n", argv[1]);
    return 1;
  }
  const QString html = QString::fromUtf8(in.readAll());

  const QString output = QString::fromLocal8Bit(argv[2]);
  {
    QPdfWriter pdf(output);
    pdf.setCreator(QStringLiteral("Pux"));
    // A4 portrait with margins of 20 mm left and right and 18 mm top and bottom.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                                  QPageLayout::Millimeter));
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setHtml(html);
    pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
    // The page is the printable area in device pixels at the writer's resolution, so the document
    // breaks its pages where the PDF does.
    doc.setPageSize(pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    doc.print(&pdf);
  }
  // The writer is destroyed at the closing brace, which finishes the file; a file still missing
  // after that counts as a failed write.
  if (!QFile::exists(output)) {
    std::fprintf(stderr, "impossibile scrivere %s\n", argv[2]);
    return 1;
  }
  return 0;
}
