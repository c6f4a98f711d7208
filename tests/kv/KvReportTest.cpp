/*
 * Exercises the report engine end to end. Each test builds a TKvReport from an XML template and
 * feeds it data by name (SetRows, SetCollection, SetDataSet, ValueSupplier, SetPicture). It then
 * either calls Prepare for a page count or ExportPdf and reads the written file back with
 * pdftotext, pdfimages and pdfinfo, so layout is judged as an outside reader sees it. The
 * fixture's SetListino gives a master-detail report with one short and one page-spanning
 * procedure; the failure tests spoil one input after it and expect an Italian message and no file.
 * Formatting is checked directly through KvRpt::FormatValue, and the KvReportStore test works on
 * the template tables of the schema database.
 */
#include "KvQueryCollection.h"
#include "KvReport.h"
#include "KvReportStore.h"
#include "KvSql.h"
#include "KvTestResult.h"
#include "PuxTestDb.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

namespace {

// The text of a PDF as an independent reader sees it, one entry per page.
QStringList PdfPages(const QString& path) {
  // -layout keeps text at its horizontal position, so a row's number, description and amount stay
  // on one line and can be matched with \s+; the trailing "-" sends the text to standard output.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  // On a timeout (30 s) or a non-zero exit this returns one page holding the error text rather
  // than an empty list, so a page-count assertion fails and prints that text.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {QStringLiteral("pdftotext failed")};
  // pdftotext separates pages with form feeds, so splitting on them gives one entry per page plus
  // a blank tail after the last one.
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
  // Dropping the blank tail keeps pages.size() equal to the page count.
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// Per page, the words whose box reaches below y (points from the top).
QStringList PdfWordsBelow(const QString& path, double y) {
  // -bbox writes an HTML-like listing with a <page> element per page and a <word> element per word
  // carrying its box in points.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {QStringLiteral("pdftotext failed")};
  // One pattern matches either a page start or a word; for a word, group 1 is yMax (the bottom
  // edge, measured from the top of the page) and group 2 the word's text. The expression is
  // static, so it is compiled once.
  static const QRegularExpression re(QStringLiteral("<page |<word [^>]*yMax=\"([0-9.]+)\">([^<]*)</word>"));
  QStringList pages;
  for (const QRegularExpressionMatch& m : re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()))) {
    // A page start opens an empty entry, so a page with nothing below y still yields "" and the
    // list keeps one entry per page; the isEmpty guard skips words seen before any page.
    if (m.captured(0).startsWith(QStringLiteral("<page"))) pages << QString();
    else if (!pages.isEmpty() && m.captured(1).toDouble() > y) pages.last() += (pages.last().isEmpty() ? "" : " ") + m.captured(2);
  }
  return pages;
}

// Each test's PDF goes into the test database's folder under a fixed name, overwritten on every
// run.
QString PdfPath(const QString& name) { return QDir(PuxTestDb::Folder()).filePath(name); }

// A procedure list: a master (procedures) and its articles, linked by id;
// page header and footer, a title, a total per procedure.
const char* const kListino = R"(<report title="Elenco preventivi">
  <page size="A4" orientation="portrait" margins="15,12,15,12"/>
  <pageheader height="10">
    <text x="0" y="0" w="120" h="6" bold="1">Istituto [ISTITUTO]</text>
    <line x1="0" y1="8" x2="180" y2="8"/>
  </pageheader>
  <title height="14">
    <text x="0" y="2" w="180" h="8" size="14" align="center">Elenco dei preventivi</text>
  </title>
  <data dataset="frdPreventivi">
    <row height="16">
      <text x="0" y="2" w="40" h="6" bold="1">Preventivo [frdPreventivi.SPRECOD]</text>
      <text x="40" y="2" w="40" h="6">del [frdPreventivi.DPREDATA]</text>
      <text x="80" y="2" w="100" h="6" grow="1">[frdPreventivi.SPREDESCS]</text>
    </row>
    <data dataset="frdArticoli" link="IPREID=IPREID">
      <header height="7" repeat="1">
        <text x="0" y="0" w="20" h="6" bold="1">N.</text>
        <text x="20" y="0" w="110" h="6" bold="1">Articolo</text>
        <text x="130" y="0" w="50" h="6" bold="1" align="right">Importo</text>
      </header>
      <row height="6">
        <text x="0" y="0" w="20" h="6">[ROW]</text>
        <text x="20" y="0" w="110" h="6">[frdArticoli.SARTDESCS] cod. [frdArticoli.SARTCOD]</text>
        <text x="130" y="0" w="50" h="6" align="right">[frdArticoli.FIMPORTO:n2]</text>
      </row>
      <footer height="8">
        <text x="20" y="1" w="110" h="6" bold="1">Totale [frdPreventivi.SPRECOD] ([COUNT(frdArticoli)] articoli)</text>
        <text x="130" y="1" w="50" h="6" bold="1" align="right">[SUM(frdArticoli.FIMPORTO):#,##0.00]</text>
      </footer>
    </data>
  </data>
  <pagefooter height="8">
    <text x="0" y="2" w="180" h="6" align="center">Pagina [PAGE] di [PAGES]</text>
  </pagefooter>
</report>)";

// Fixture for report tests on a database holding the schema; SetListino loads the shared kListino
// template with its data.
class KvReportTest : public PuxDbTest {
 protected:
  PuxTestDb::Content content() const override { return PuxTestDb::Content::Schema; }

  // Procedure 1 has 3 articles; procedure 2 has enough to run over a page.
  void SetListino(TKvReport& report, int longDetail = 100) {
    // A fatal assertion inside this void helper only returns from the helper, so a test that calls
    // it goes on and fails on its own checks.
    ASSERT_TRUE(KvOk(report.SetTemplateText(QString::fromUtf8(kListino))));
    // IPREID is the key matched by link="IPREID=IPREID"; the second description is long enough to
    // need several lines in its 100 mm grow column.
    report.SetRows(QStringLiteral("frdPreventivi"),
                   {QStringLiteral("IPREID"), QStringLiteral("SPRECOD"), QStringLiteral("DPREDATA"), QStringLiteral("SPREDESCS")},
                   {{1, QStringLiteral("00007"), QDate(2026, 3, 5), QStringLiteral("Materiale di cancelleria")},
                    {2, QStringLiteral("00008"), QDate(2026, 11, 30),
                     QStringLiteral("Fornitura di arredi per le aule del plesso di via Roma, con montaggio e "
                                    "smaltimento dei vecchi banchi, entro l'inizio delle lezioni")}});
    // Article B1 sits between procedure 1's articles, so the output proves the detail is chosen by
    // the linked id, not by list position.
    QList<QVariantList> articles{{1, QStringLiteral("A1"), QStringLiteral("Risme A4"), 1234.56},
                                 {2, QStringLiteral("B1"), QStringLiteral("Banco"), 100.0},
                                 {1, QStringLiteral("A2"), QStringLiteral("Penne"), 0.1},
                                 {1, QStringLiteral("A3"), QStringLiteral("Toner"), 0.2}};
    // Adds B2 to B<longDetail> at 10 * i each; with the default 100, procedure 2 has 100 articles,
    // amounts 100 and 20 to 1000, enough rows to run over two page breaks.
    for (int i = 2; i <= longDetail; ++i) {
      articles.append({2, QStringLiteral("B%1").arg(i), QStringLiteral("Sedia %1").arg(i), 10.0 * i});
    }
    report.SetRows(QStringLiteral("frdArticoli"),
                   {QStringLiteral("IPREID"), QStringLiteral("SARTCOD"), QStringLiteral("SARTDESCS"), QStringLiteral("FIMPORTO")},
                   articles);
    // Supplies [ISTITUTO] for the page header; any other name gives a null QVariant.
    report.ValueSupplier = [](const QString& name) -> QVariant {
      return name == u"ISTITUTO" ? QVariant(QStringLiteral("Liceo Manzoni")) : QVariant();
    };
  }
};

// Checks three pages with the header on each, the title only once, and Italian dates and amounts.
// It also checks each master's own articles and totals, and that the long detail runs over pages
// without losing or splitting rows.
TEST_F(KvReportTest, PrintsMasterAndDetailWithItalianFiguresAndPageNumbers) {
  TKvReport report;
  SetListino(report);
  const QString path = PdfPath(QStringLiteral("listino.pdf"));
  ASSERT_TRUE(KvOk(report.ExportPdf(path)));
  const QStringList pages = PdfPages(path);
  // On failure the pages joined with | show where the breaks fell.
  ASSERT_EQ(pages.size(), 3) << pages.join(u'|').toStdString();
  // The page header, with its supplied institute name, repeats on every page.
  for (int i = 0; i < pages.size(); ++i) {
    const QString& page = pages[i];
    EXPECT_TRUE(page.contains(QStringLiteral("Istituto Liceo Manzoni"))) << i;
  }
  // Nothing runs into the page footer: below the body (12 mm margin and
  // 8 mm footer from the bottom of 297 mm) there is only the footer.
  EXPECT_EQ(PdfWordsBelow(path, (297.0 - 20.0) / 25.4 * 72.0),
            QStringList({QStringLiteral("Pagina 1 di 3"), QStringLiteral("Pagina 2 di 3"), QStringLiteral("Pagina 3 di 3")}));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Elenco dei preventivi")));
  EXPECT_FALSE(pages[1].contains(QStringLiteral("Elenco dei preventivi")));  // the title is printed once
  // Dates print as day/month/year with leading zeros: 5 March becomes 05/03/2026.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("del 05/03/2026")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("del 30/11/2026")));
  // Only procedure 1's articles under it, with its exact total.
  const QString first = pages[0].section(QStringLiteral("Preventivo 00008"), 0, 0);
  // first holds page 1 only up to procedure 2's heading; 1234.56 in the n2 format prints 1.234,56
  // on the same line as its description.
  EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Risme A4 cod. A1\\s+1.234,56"))));
  // The footer counts procedure 1's 3 articles and sums 1234.56 + 0.1 + 0.2 = 1234.86 in the
  // #,##0.00 pattern.
  EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Totale 00007 \\(3 articoli\\)\\s+1.234,86"))));
  // Banco belongs to procedure 2, so it must not appear above that procedure's heading although it
  // is listed second among the articles.
  EXPECT_FALSE(first.contains(QStringLiteral("Banco")));
  // The long description wraps inside its column instead of being cut.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("smaltimento")));
  // The first and the last words of the description both on page 1 show the grown field kept all
  // of it.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("lezioni")));
  // The detail runs over the pages: every row once, whole (number, name
  // and amount on one line), the header again on the new page.
  const QString all = pages.join(QString());
  // The pages are joined so a row is found whichever page it fell on; a count of exactly 1 means
  // no row is lost or printed twice around a break.
  for (int i = 2; i <= 100; ++i) {
    // \b stops 2 from matching inside 12 or 102, and the final \n ties the amount to the row's own
    // line. Amounts 20 to 990 have no thousands separator, so only i == 100 needs 1.000,00.
    const QRegularExpression row(QStringLiteral("\\b%1\\s+Sedia %2 cod. B%2\\s+%3\\n")
                                     .arg(i)
                                     .arg(i)
                                     .arg(i == 100 ? QStringLiteral("1\\.000,00") : QString::number(10 * i) + QStringLiteral(",00")));
    EXPECT_EQ(all.count(row), 1) << "row " << i;
  }
  // The repeat="1" header is printed again at the top of the continued detail on page 2.
  EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("N\\.\\s+Articolo\\s+Importo"))));
  // 100 + 10 * (2 + ... + 100) = 50.590,00 with the thousands dot.
  EXPECT_TRUE(pages[2].contains(QRegularExpression(QStringLiteral("Totale 00008 \\(100 articoli\\)\\s+50.590,00"))));
}

// A text longer than a page is not lost: it goes on over the next pages,
// every line once, and what follows it comes after it.
TEST_F(KvReportTest, ATextLongerThanAPageGoesOnOverTheNextPages) {
  TKvReport report;
  // grow="1" lets TESTO extend beyond its 6 mm box, so the row becomes as tall as the text needs.
  ASSERT_TRUE(KvOk(report.SetTemplateText(QStringLiteral(R"(<report>
    <page margins="10"/>
    <data dataset="note">
      <row height="10">
        <text x="0" y="0" w="30" h="6" bold="1">[note.TITOLO]</text>
        <text x="30" y="0" w="150" h="6" grow="1">[note.TESTO]</text>
      </row>
    </data>
    <summary height="8"><text x="0" y="0" w="80" h="6">Fine delle note</text></summary>
    <pagefooter height="8"><text x="0" y="2" w="190" h="6" align="center">Pagina [PAGE] di [PAGES]</text></pagefooter>
  </report>)"))));
  QStringList lines;
  // 150 lines in a single field, far more than one page's body holds.
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("Clausola numero %1 del capitolato").arg(i);
  report.SetRows(QStringLiteral("note"), {QStringLiteral("TITOLO"), QStringLiteral("TESTO")},
                 {{QStringLiteral("Breve"), QStringLiteral("Una riga sola")}, {QStringLiteral("Lunga"), lines.join(u'\n')}});
  const QString path = PdfPath(QStringLiteral("note.pdf"));
  ASSERT_TRUE(KvOk(report.ExportPdf(path)));
  const QStringList pages = PdfPages(path);
  // Three pages: the text is split over them and the summary follows its last line.
  ASSERT_EQ(pages.size(), 3);
  const QString all = pages.join(QString());
  for (int i = 1; i <= 150; ++i) {
    // Each clause exactly once and ending its own line: none lost at a break and none repeated on
    // the next page.
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Clausola numero %1 del capitolato\\n").arg(i))), 1) << i;
  }
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Lunga")));
  // The summary is printed right after the last clause on the last page, not pushed before or away
  // from it.
  EXPECT_TRUE(pages[2].contains(QRegularExpression(QStringLiteral("Clausola numero 150 del capitolato\\s+Fine delle note"))));
  // With a 10 mm margin and an 8 mm footer the body ends 18 mm from the bottom, at 279 / 25.4 * 72
  // ≈ 790.9 points from the top; only the footer may lie below.
  EXPECT_EQ(PdfWordsBelow(path, (297.0 - 18.0) / 25.4 * 72.0),
            QStringList({QStringLiteral("Pagina 1 di 3"), QStringLiteral("Pagina 2 di 3"), QStringLiteral("Pagina 3 di 3")}));

  // A line taller than a page fits nowhere: it is printed as it is on the
  // page after the full one, and the print ends.
  TKvReport huge;
  // The 277 mm title fills the body (297 - 2 * 10); the summary's text at size 1000 grows taller
  // than any page, so it cannot fit even on a fresh one.
  ASSERT_TRUE(KvOk(huge.SetTemplateText(QStringLiteral(R"(<report><page margins="10"/>
    <title height="277"><text x="0" y="0" w="80" h="6">Pagina piena</text></title>
    <summary height="5"><text x="0" y="0" w="190" h="5" size="1000" grow="1">X Y</text></summary>
  </report>)"))));
  const KvResult<TKvReportDocument> doc = huge.Prepare();
  ASSERT_TRUE(KvOk(doc));
  // Two pages, not an endless run: the oversized summary goes once on the page after the title and
  // preparation ends.
  EXPECT_EQ(doc->PageCount(), 2);
}

// A header that would end a page alone goes over with its first row.
TEST_F(KvReportTest, AHeaderIsKeptWithItsFirstRow) {
  TKvReport report;
  // The 270 mm title leaves 7 mm of the 277 mm body: room for the 5 mm header but not for the
  // header plus a 5 mm row.
  ASSERT_TRUE(KvOk(report.SetTemplateText(QStringLiteral(R"(<report>
    <page margins="10"/>
    <title height="270"><text x="0" y="0" w="80" h="6">Premessa</text></title>
    <data dataset="righe">
      <header height="5"><text x="0" y="0" w="80" h="5">Colonne della tabella</text></header>
      <row height="5"><text x="0" y="0" w="80" h="5">Riga [righe.N]</text></row>
    </data>
  </report>)"))));
  report.SetRows(QStringLiteral("righe"), {QStringLiteral("N")}, {{1}, {2}});
  const QString path = PdfPath(QStringLiteral("intestazione.pdf"));
  ASSERT_TRUE(KvOk(report.ExportPdf(path)));
  const QStringList pages = PdfPages(path);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Colonne")));
  // Header and both rows all on page 2, in that order.
  EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("Colonne della tabella\\s+Riga 1\\s+Riga 2"))));
}

// Pictures are supplied by name (the school's logo); one not supplied
// leaves its place empty.
TEST_F(KvReportTest, PicturesArePrintedByName) {
  TKvReport report;
  ASSERT_TRUE(KvOk(report.SetTemplateText(QStringLiteral(R"(<report>
    <pageheader height="25">
      <picture name="imgLogo" x="0" y="0" w="20" h="20"/>
      <picture name="imgTimbro" x="150" y="0" w="20" h="20"/>
      <text x="25" y="5" w="100" h="6">Intestazione</text>
    </pageheader>
  </report>)"))));
  // Pictures() lists the picture names as the template spells them, in the order they appear.
  EXPECT_EQ(report.Template()->Pictures(), QStringList({QStringLiteral("imgLogo"), QStringLiteral("imgTimbro")}));
  QImage logo(64, 48, QImage::Format_RGB32);
  logo.fill(Qt::darkGreen);
  // Given in upper case while the template says imgLogo; the test expects the name to match
  // regardless of case, since pdfimages must find the logo.
  report.SetPicture(QStringLiteral("IMGLOGO"), logo);
  const QString path = PdfPath(QStringLiteral("logo.pdf"));
  ASSERT_TRUE(KvOk(report.ExportPdf(path)));
  QProcess p;
  p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
  ASSERT_TRUE(p.waitForFinished(30000));
  // pdfimages -list prints two header lines (column names and a rule), dropped by mid(2), then one
  // line per image.
  const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').mid(2);
  // Exactly one image: the unsupplied imgTimbro adds no image of its own.
  ASSERT_EQ(rows.size(), 1) << rows.join(u'|').toStdString();
  // Width 64 and height 48: the logo is embedded at its own pixel size, not resampled to its 20 mm
  // box.
  EXPECT_TRUE(rows[0].contains(QRegularExpression(QStringLiteral("\\b64\\s+48\\b")))) << rows[0].toStdString();
  EXPECT_TRUE(PdfPages(path).value(0).contains(QStringLiteral("Intestazione")));

  // Author, subject and producer of an exported file (a quote request sent by mail).
  ASSERT_TRUE(KvOk(report.ExportPdf(path, {QStringLiteral("Liceo Manzoni"), QStringLiteral("Richiesta di preventivo <n. 7>"),
                                           QStringLiteral("Segreteria")})));
  // pdfinfo -meta prints the XMP metadata, where the author, subject and producer passed to
  // ExportPdf are looked for.
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString meta = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(meta.contains(QStringLiteral("<rdf:li>Liceo Manzoni</rdf:li>"))) << meta.toStdString();
  // The < and > of the subject appear escaped as XML entities.
  EXPECT_TRUE(meta.contains(QStringLiteral("Richiesta di preventivo &lt;n. 7&gt;</rdf:li>")));
  EXPECT_TRUE(meta.contains(QStringLiteral("<pdf:Producer>Segreteria</pdf:Producer>")));
}

// A print that cannot be made says why, in Italian, and writes no file
// (an empty report is never a success).
TEST_F(KvReportTest, AFailingPrintWritesNoFileAndSaysWhy) {
  // Names a table and column that do not exist, so opening the collection fails.
  TKvQueryCollection broken;
  broken.SetCommandText(QStringLiteral("SELECT NOCOLUMN FROM NOTABLE"));
  // A row being typed that the window cannot save keeps the collection on it.
  TKvQueryCollection editing;
  // Two rows, opened and then edited on the current row without being saved.
  editing.SetCommandText(QStringLiteral(
      "SELECT 1 AS IPREID, 'A' AS SPRECOD, CURRENT_DATE AS DPREDATA, 'x' AS SPREDESCS FROM RDB$DATABASE "
      "UNION ALL SELECT 2, 'B', CURRENT_DATE, 'y' FROM RDB$DATABASE"));
  ASSERT_TRUE(KvOk(editing.Open()));
  // With SavePending returning false the collection cannot leave the edited row, so the report
  // cannot move it to the row to print.
  editing.SavePending = [] { return false; };
  ASSERT_TRUE(editing.SetFieldValue(QStringLiteral("SPRECOD"), QStringLiteral("C")));
  // Each case spoils one input of a working listino report. Messages are matched as prefixes,
  // since a failing open appends the database's own text. Their line numbers count from the
  // template text: in kListino the 16th line is the frdArticoli <data> element and the 13th the
  // DPREDATA text.
  const struct {
    const char* name;
    std::function<void(TKvReport&)> spoil;
    const char* message;
  } cases[] = {
      {"missing data set", [](TKvReport& r) { r.SetDataSet(QStringLiteral("frdArticoli"), nullptr); },
       "Il data set \"frdArticoli\" richiesto dal modello (riga 16) non è disponibile."},
      {"data set failing to open", [&](TKvReport& r) { r.SetCollection(QStringLiteral("frdPreventivi"), &broken); },
       "Impossibile aprire il data set \"frdPreventivi\": "},
      {"master that cannot move", [&](TKvReport& r) { r.SetCollection(QStringLiteral("frdPreventivi"), &editing); },
       "Impossibile leggere il data set \"frdPreventivi\": non è possibile passare alla riga da stampare"},
      {"unknown field",
       [](TKvReport& r) {
         // Only IPREID and SPRECOD exist, so the first field the template reads and cannot find,
         // DPREDATA, is the one named.
         r.SetRows(QStringLiteral("frdPreventivi"), {QStringLiteral("IPREID"), QStringLiteral("SPRECOD")}, {{1, 1}});
       },
       "Il campo \"DPREDATA\" non esiste nel data set \"frdPreventivi\" (riga 13 del modello)."},
      {"format from a variable", [](TKvReport& r) {
         (void)r.SetTemplateText(QStringLiteral("<report><title height=\"5\"><text x=\"0\" y=\"0\" w=\"9\" h=\"5\">"
                                                "[PREZZO:@FORMATO]</text></title></report>"));
         // The format after @ is read from FORMATO at print time, so it can only be refused then;
         // any other name, PREZZO here, answers 1.
         r.ValueSupplier = [](const QString& n) { return n == u"FORMATO" ? QVariant("#0,0x") : QVariant(1); };
       },
       "Il formato \"#0,0x\" dato dalla variabile FORMATO (riga 1 del modello) non è valido."},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case name to every failure inside this iteration.
    SCOPED_TRACE(c.name);
    TKvReport report;
    // A fresh report per case, spoiled after SetListino so the spoil replaces what it set.
    SetListino(report);
    c.spoil(report);
    const QString path = PdfPath(QStringLiteral("rotto.pdf"));
    const KvStatus s = report.ExportPdf(path);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().startsWith(QString::fromUtf8(c.message))) << s.error().toStdString();
    // Every case writes to the same name, so a file left by any failed print would also show here.
    EXPECT_FALSE(QFile::exists(path));
  }
}

TEST_F(KvReportTest, ABadTemplateIsRefusedWithItsLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Il modello è vuoto: manca l'elemento <report>."},
      {"<report>\n<title height=\"5\">\n</report>", "Il testo del modello non è XML valido (riga 3"},
      {"<report>\n<tabella/>\n</report>", "Elemento <tabella> non previsto alla riga 2."},
      {"<report><title height=\"5\">\n<text x=\"0\" y=\"0\" w=\"0\" h=\"5\">a</text></title></report>",
       "Valore non valido per \"w\" in <text> alla riga 2: \"0\"."},
      {"<report><title>\n</title></report>", "Attributo \"height\" mancante in <title> alla riga 1."},
      {"<report><title height=\"5\">\n<text x=\"0\" y=\"0\" w=\"5\" h=\"5\">[frd.F:n9]</text></title></report>",
       "Formato sconosciuto \"n9\" alla riga 2."},
      {"<report><title height=\"5\"><text x=\"0\" y=\"0\" w=\"5\" h=\"5\">[frd.F</text></title></report>",
       "Espressione non chiusa alla riga 1"},
      {"<report><data dataset=\"a\" link=\"X=Y\"/></report>",
       "L'attributo \"link\" alla riga 1 vale solo per un <data> dentro un altro <data>."},
      {"<report><page size=\"A4\" colore=\"rosso\"/></report>", "Attributo \"colore\" non previsto in <page> alla riga 1."},
  };
  for (const auto& c : cases) {
    TKvReport report;
    const KvStatus s = report.SetTemplateText(QString::fromUtf8(c.text));
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_TRUE(s.error().startsWith(QString::fromUtf8(c.message))) << s.error().toStdString();
  }
}

// Italian output: decimal comma and dot thousands. n<digits> fixes the decimals and groups
// thousands, and #-patterns group only if they contain a comma. Without a format, numbers print as
// needed and dates as dd/MM/yyyy; a midnight QDateTime prints as a date, and dt adds hh:mm.
// Numeric or ISO date strings are converted first, and a null value prints as "".
TEST(KvReportFormat, ValuesAreWrittenTheItalianWay) {
  const struct {
    QVariant value;
    const char* format;
    const char* expected;
  } cases[] = {
      {1234.56, "n2", "1.234,56"},
      {-0.5, "n2", "-0,50"},
      {1234567.891, "n0", "1.234.568"},
      {1234.5, "#0.000", "1234,500"},
      {1234.5, "#,##0.00", "1.234,50"},
      {QStringLiteral("12.5"), "n2", "12,50"},
      {0.1, "", "0,1"},
      {42, "", "42"},
      {QDate(2026, 3, 5), "", "05/03/2026"},
      {QDateTime(QDate(2026, 3, 5), QTime(0, 0)), "", "05/03/2026"},
      {QDateTime(QDate(2026, 3, 5), QTime(9, 7)), "dt", "05/03/2026 09:07"},
      {QStringLiteral("2026-03-05"), "d", "05/03/2026"},
      {QVariant(), "n2", ""},
      {QStringLiteral("testo"), "", "testo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KvRpt::FormatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
        << c.value.toString().toStdString() << " " << c.format;
  }
}

// Query collections as data sets: the report moves the master's current
// row, so that a detail reopened for it (as a print module does) follows.
TEST_F(KvReportTest, ADetailReopenedForTheMastersRowFollowsIt) {
  // Two procedures; the first has one article and the second two.
  Exec(QStringLiteral("CREATE TABLE KVT_PRE (IPREID INTEGER NOT NULL PRIMARY KEY, SPRECOD VARCHAR(10))"));
  Exec(QStringLiteral("CREATE TABLE KVT_ART (IARTID INTEGER NOT NULL PRIMARY KEY, IPREID INTEGER, SDESC VARCHAR(40), "
                      "FPREZZO NUMERIC(18,6))"));
  Exec(QStringLiteral("INSERT INTO KVT_PRE VALUES (1, 'P-UNO')"));
  Exec(QStringLiteral("INSERT INTO KVT_PRE VALUES (2, 'P-DUE')"));
  Exec(QStringLiteral("INSERT INTO KVT_ART VALUES (1, 1, 'Gesso', 2.5)"));
  Exec(QStringLiteral("INSERT INTO KVT_ART VALUES (2, 2, 'Lavagna', 1500)"));
  Exec(QStringLiteral("INSERT INTO KVT_ART VALUES (3, 2, 'Cancellino', 3.25)"));
  TKvQueryCollection pre;
  pre.SetCommandText(QStringLiteral("SELECT IPREID, SPRECOD FROM KVT_PRE ORDER BY IPREID"));
  TKvQueryCollection art;
  // The detail takes :IPREID and the template gives it no link, so it follows the master only
  // through the connection below.
  art.SetCommandText(QStringLiteral("SELECT SDESC, FPREZZO FROM KVT_ART WHERE IPREID = :IPREID ORDER BY IARTID"));
  // Each time the report moves pre to another row, art is closed and given that row's IPREID, so
  // when the report reads it again it holds that procedure's articles.
  QObject::connect(&pre, &TKvQueryCollection::currentChanged, [&] {
    art.Close();
    art.SetParam(QStringLiteral("IPREID"), pre.FieldValue(QStringLiteral("IPREID")));
  });
  TKvReport report;
  // newpage="1" starts each master row on its own page; the detail's footer sums only that
  // master's prices.
  ASSERT_TRUE(KvOk(report.SetTemplateText(QStringLiteral(R"(<report>
    <data dataset="qquPre" newpage="1">
      <row height="8"><text x="0" y="0" w="80" h="6">Procedura [qquPre.SPRECOD]</text></row>
      <data dataset="qquArt">
        <row height="6"><text x="0" y="0" w="60" h="6">[qquArt.SDESC]</text>
          <text x="60" y="0" w="40" h="6" align="right">[qquArt.FPREZZO:n2]</text></row>
        <footer height="6"><text x="60" y="0" w="40" h="6" align="right">[SUM(qquArt.FPREZZO):n2]</text></footer>
      </data>
    </data>
  </report>)"))));
  report.SetCollection(QStringLiteral("qquPre"), &pre);
  report.SetCollection(QStringLiteral("qquArt"), &art);
  const QString path = PdfPath(QStringLiteral("cascata.pdf"));
  ASSERT_TRUE(KvOk(report.ExportPdf(path)));
  const QStringList pages = PdfPages(path);
  ASSERT_EQ(pages.size(), 2);  // one procedure a page
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Procedura P-UNO")));
  EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Gesso\\s+2,50"))));
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Lavagna")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Procedura P-DUE")));
  EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("Cancellino\\s+3,25"))));
  // P-DUE's footer: 1500 + 3.25 = 1503.25, with the thousands dot.
  EXPECT_TRUE(pages[1].contains(QStringLiteral("1.503,25")));
  EXPECT_FALSE(pages[1].contains(QStringLiteral("Gesso")));
}

TEST_F(KvReportTest, CustomisedCopiesAreNumberedFromAMillionAndPrintTheirTemplatesData) {
  // Of the templates shipped with the schema the quote request and the
  // publication print stay:
  // the test writes its own.
  Exec(QStringLiteral("DELETE FROM TSTMC_STAMPECONT"));
  Exec(QStringLiteral("DELETE FROM TYRPT_RPTTEMPLATE WHERE IYRPTID NOT IN (30000, 30005)"));
  // 30001 is the base for the copies; 30009 has DDELETE set, so Load must treat it as missing.
  Exec(QStringLiteral("INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, BYRPTTEMPLATE) "
                      "VALUES (30001, 30, 'Elenco preventivi', '<report title=\"base\"/>')"));
  Exec(QStringLiteral("INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, BYRPTTEMPLATE, DDELETE) "
                      "VALUES (30009, 30, 'Vecchio', '<report/>', CURRENT_TIMESTAMP)"));
  // The first copy saved gets 1000000, the start of the copy numbering.
  const KvResult<int> first = KvReportStore::SaveCopy(30001, QStringLiteral("Elenco con logo"), QStringLiteral("<report title=\"copia\"/>"));
  ASSERT_TRUE(KvOk(first));
  EXPECT_EQ(*first, 1000000);
  // A copy of a copy derives from the same template.
  const KvResult<int> second = KvReportStore::SaveCopy(*first, QStringLiteral("Seconda"), QStringLiteral("<report/>"));
  ASSERT_TRUE(KvOk(second));
  EXPECT_EQ(*second, 1000001);

  // A loaded copy has its own text and its base template's id.
  const KvResult<KvReportStore::StoredTemplate> copy = KvReportStore::Load(1000001);
  ASSERT_TRUE(KvOk(copy));
  EXPECT_EQ(copy->templateId, 30001);
  EXPECT_EQ(copy->text, QStringLiteral("<report/>"));
  const KvResult<KvReportStore::StoredTemplate> base = KvReportStore::Load(30001);
  ASSERT_TRUE(KvOk(base));
  EXPECT_EQ(base->templateId, 30001);
  EXPECT_EQ(base->text, QStringLiteral("<report title=\"base\"/>"));
  EXPECT_EQ(base->description, QStringLiteral("Elenco preventivi"));
  // TemplateOf maps a copy to its template and a template to itself.
  EXPECT_EQ(KvReportStore::TemplateOf(1000000).value_or(0), 30001);
  EXPECT_EQ(KvReportStore::TemplateOf(30001).value_or(0), 30001);

  const struct {
    int id;
    const char* message;
  } missing[] = {{1000002, "Il report personalizzato 1000002 non esiste."},
                 {30002, "Il modello di report 30002 non esiste."},
                 {30009, "Il modello di report 30009 non esiste."}};
  // Three misses: an unused copy number, a template id never inserted, and the deleted 30009. An
  // id in the copy range gets the copy message, the others the template message.
  for (const auto& m : missing) {
    const KvResult<KvReportStore::StoredTemplate> r = KvReportStore::Load(m.id);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QString::fromUtf8(m.message));
  }
  // A report loaded by id prints the copy's text with its template's data.
  TKvReport report;
  // Loading copy 1000000 parses the copy's text (title "copia"), while TemplateId gives 30001,
  // whose data the print module supplies.
  ASSERT_TRUE(KvOk(report.Load(1000000)));
  EXPECT_EQ(report.Template()->title, QStringLiteral("copia"));
  EXPECT_EQ(report.ReportId(), 1000000);
  EXPECT_EQ(report.TemplateId(), 30001);
  // Corrupting the stored text of copy 1000001 makes Load fail, with the parse error prefixed by
  // the copy's id and description.
  Exec(QStringLiteral("UPDATE TYRPC_RPTCUSTOM SET BYRPCTEMPLATE = '<report><tabella/></report>' WHERE IYRPCID = 1000001"));
  EXPECT_EQ(report.Load(1000001).error(),
            QStringLiteral("Il report 1000001 (\"Seconda\") non si può stampare: Elemento <tabella> non previsto alla riga 1."));

  // The report tree: templates by folder and name, each with its copies.
  // The quote request and the publication print ship with the schema: the
  // first is given another name here.
  Exec(QStringLiteral("UPDATE OR INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG) "
                      "VALUES (30000, 30, 'Richiesta preventivo', 'Preventivi') MATCHING (IYRPTID)"));
  // 5108 belongs to application 5, so List(30) leaves it out.
  Exec(QStringLiteral("INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG) "
                      "VALUES (5108, 5, 'Elenco CIG', 'Codici')"));
  Exec(QStringLiteral("UPDATE TYRPT_RPTTEMPLATE SET SYRPTCATEG = 'Preventivi' WHERE IYRPTID = 30001"));
  // The list is sorted by category and then by template description, each template followed by its
  // copies. So 30001 "Elenco preventivi" comes before 30000 "Richiesta preventivo", and the
  // deleted 30009 is absent.
  const KvResult<QList<KvReportStore::Entry>> tree = KvReportStore::List(30);
  ASSERT_TRUE(KvOk(tree));
  QStringList shown;
  for (const KvReportStore::Entry& e : *tree) {
    shown << QStringLiteral("%1 %2 %3 %4 %5").arg(e.category).arg(e.id).arg(e.templateId).arg(e.description).arg(e.custom);
  }
  EXPECT_EQ(shown, QStringList({QStringLiteral("AVCP 30005 30005 Dati sui contratti pubblici (L. 190/2012) 0"),
                                QStringLiteral("Preventivi 30001 30001 Elenco preventivi 0"),
                                QStringLiteral("Preventivi 1000000 30001 Elenco con logo 1"),
                                QStringLiteral("Preventivi 1000001 30001 Seconda 1"),
                                QStringLiteral("Preventivi 30000 30000 Richiesta preventivo 0")}));

  // A copy of a missing template fails, and a description of only spaces is refused with its own
  // message.
  EXPECT_FALSE(KvReportStore::SaveCopy(30002, QStringLiteral("x"), QStringLiteral("<report/>")).ok());
  EXPECT_EQ(KvReportStore::SaveCopy(30001, QStringLiteral("  "), QStringLiteral("<report/>")).error(),
            QStringLiteral("Indicare la descrizione della copia."));
}

}  // namespace
