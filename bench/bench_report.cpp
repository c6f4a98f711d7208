// Figures of the report engine on a chart-like print: 200 rows of 20
// columns (an article and the prices of 19 suppliers), landscape A4, a
// header repeated on every page, column totals, page numbers; laid out and
// written to PDF.
// Usage: bench_report [rows] [file.pdf to keep]
#include "BenchSupport.h"
#include "KvReport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Column 0 is the article and columns 1 to 19 the prices; both the template and the data built in
// main count up to this value.
constexpr int kColumns = 20;

// Each column adds one text element to three strings (header, row, footer cells), which are then
// spliced into the fixed report skeleton as %1, %2 and %3.
QString ChartTemplate() {
  // Column 0 the article (37 mm), then 19 price columns of 12.6 mm.
  const double first = 37.0, cell = 12.6;
  // Offsets in millimetres: column 1 starts at 37.0 and column 19 at 37 + 18 × 12.6 = 263.8,
  // ending at 276.4, inside the 277 mm line of the page header (landscape A4 width 297 less two 10
  // mm margins).
  auto x = [&](int c) { return c == 0 ? 0.0 : first + (c - 1) * cell; };
  auto w = [&](int c) { return c == 0 ? first : cell; };
  QString header, row, footer;
  for (int c = 0; c < kColumns; ++c) {
    // Header cells are 9 mm high, as is the header band; row and footer cells are 6 mm.
    const QString pos = QStringLiteral("x=\"%1\" y=\"0\" w=\"%2\" h=\"9\"").arg(x(c)).arg(w(c));
    // The price-column titles [FORNITORE1]..[FORNITORE19] are placeholders, answered by
    // ValueSupplier in main.
    header += QStringLiteral("<text %1 border=\"1\" bold=\"1\" size=\"6\" grow=\"1\">%2</text>\n")
                  .arg(pos, c == 0 ? QStringLiteral("Articolo") : QStringLiteral("[FORNITORE%1]").arg(c));
    const QString cellPos = QStringLiteral("x=\"%1\" y=\"0\" w=\"%2\" h=\"6\"").arg(x(c)).arg(w(c));
    // Price cells read fields P1..P19 of qquArt with a format named FORMATO, which ValueSupplier
    // answers as #,##0.000.
    row += c == 0 ? QStringLiteral("<text %1 border=\"1\" size=\"6\" valign=\"middle\">[ROW]. [qquArt.SARTDESCS]</text>\n").arg(cellPos)
                  : QStringLiteral("<text %1 border=\"1\" size=\"6\" align=\"right\" valign=\"middle\">[qquArt.P%2:@FORMATO]</text>\n")
                        .arg(cellPos)
                        .arg(c);
    // The footer shows the row count under the article column and a two-decimal sum under each
    // price column.
    footer += c == 0 ? QStringLiteral("<text %1 bold=\"1\" size=\"6\">Totale ([COUNT(qquArt)])</text>\n").arg(cellPos)
                     : QStringLiteral("<text %1 bold=\"1\" size=\"6\" align=\"right\">[SUM(qquArt.P%2):n2]</text>\n")
                           .arg(cellPos)
                           .arg(c);
  }
  // The data band is bound to the dataset qquArt that main fills with SetRows; its header repeats
  // on each page.
  return QStringLiteral(
             "<report title=\"Prospetto comparativo\">\n"
             "<page size=\"A4\" orientation=\"landscape\" margins=\"10\"/>\n"
             "<pageheader height=\"12\"><text x=\"0\" y=\"0\" w=\"200\" h=\"7\" size=\"12\" bold=\"1\">"
             "Prospetto comparativo - [OGGETTO]</text><line x1=\"0\" y1=\"9\" x2=\"277\" y2=\"9\"/></pageheader>\n"
             "<data dataset=\"qquArt\">\n<header height=\"9\" repeat=\"1\">%1</header>\n<row height=\"6\">%2</row>\n"
             "<footer height=\"8\">%3</footer>\n</data>\n"
             "<pagefooter height=\"8\"><text x=\"0\" y=\"2\" w=\"277\" h=\"6\" align=\"center\">"
             "Pagina [PAGE] di [PAGES]</text></pagefooter>\n</report>\n")
      .arg(header, row, footer);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
  // Field names and their order must match what the template reads: SARTDESCS, then P1..P19.
  QStringList fields{QStringLiteral("SARTDESCS")};
  for (int c = 1; c < kColumns; ++c) fields << QStringLiteral("P%1").arg(c);
  QList<QVariantList> data;
  for (int r = 0; r < rows; ++r) {
    QVariantList row{QStringLiteral("Articolo %1 carta A4 80 g").arg(r + 1)};
    // Example: row 2, column 3 gives (74 + 303) % 100000 / 7.0 = 377 / 7 ≈ 53.857.
    for (int c = 1; c < kColumns; ++c) row << (r * 37 + c * 101) % 100000 / 7.0;
    data << row;
  }

  TKvReport report;
  if (const KvStatus s = report.SetTemplateText(ChartTemplate()); !s) {
    std::fprintf(stderr, "template: %s\n", qPrintable(s.error()));
    return 1;
  }
  report.SetRows(QStringLiteral("qquArt"), fields, data);
  // Names that are not fields come here: FORNITORE7 gives mid(9) = "7", hence "Fornitore 7
  // S.r.l."; unknown names get an invalid QVariant.
  report.ValueSupplier = [](const QString& name) -> QVariant {
    if (name == u"FORMATO") return QStringLiteral("#,##0.000");
    if (name == u"OGGETTO") return QStringLiteral("Fornitura di materiale di cancelleria");
    if (name.startsWith(u"FORNITORE")) return QStringLiteral("Fornitore %1 S.r.l.").arg(name.mid(9));
    return {};
  };

  QTemporaryDir dir;
  // A second argument keeps the PDF at that path; otherwise it goes into the temporary directory,
  // which is removed at exit.
  const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir(dir.path()).filePath(QStringLiteral("prospetto.pdf"));
  int pages = 0;
  // Layout is timed alone; a failed Prepare shows as -1 pages here, while the separate Prepare
  // below reports the error and stops.
  const double layoutMs = BenchSupport::best([&] {
    const KvResult<TKvReportDocument> doc = report.Prepare();
    pages = doc ? doc->PageCount() : -1;
  });
  const KvResult<TKvReportDocument> doc = report.Prepare();
  if (!doc) {
    std::fprintf(stderr, "prepare: %s\n", qPrintable(doc.error()));
    return 1;
  }
  // pdfMs only rewrites the document already laid out, whereas totalMs through ExportPdf includes
  // layout again; the printed size is that of the last file written.
  const double pdfMs = BenchSupport::best([&] { (void)doc->WritePdf(path); });
  const double totalMs = BenchSupport::best([&] { (void)report.ExportPdf(path); });
  std::printf("report %d rows x %d columns, %d pages, %lld bytes\n", rows, kColumns, pages,
              static_cast<long long>(QFileInfo(path).size()));
  std::printf("  layout        %8.1f ms\n", layoutMs);
  std::printf("  PDF writing   %8.1f ms\n", pdfMs);
  std::printf("  total to PDF  %8.1f ms (aim under 2000)\n", totalMs);
  return 0;
}
