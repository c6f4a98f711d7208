/*
 * Tests the template fill from end to end. Each test writes data packets and an .xlsx template
 * into a temporary directory, runs TabulonFill with options parsed from a command line, and reads
 * the output workbook back as JSON to check values, formats, formulas and merges. A row tagged
 * with a data set becomes one row per record, the rows below move down, and TabulonMoveFormula
 * rewrites formulas so their references follow the rows they name. Other tests cover an empty data
 * set, failures that name their step and leave no output, the shipped publication template, and
 * shared formulas.
 */
#include "TabulonOptions.h"
#include "TabulonTestSupport.h"
#include "TabulonXlsx.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

// Test literals hold accented Italian text and are read as UTF-8.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// A list of contracts with a title above, a total and a note below, and a
// formula of its own in the repeated row.
const char* kContractsTemplate = R"(
ws['A1'] = '{{Intestazione.Row1}}'
ws['A1'].font = Font(bold=True, size=14)
ws['A3'] = 'CIG'; ws['B3'] = 'Importo'; ws['C3'] = 'Inizio'; ws['D3'] = 'Doppio'; ws['E3'] = 'Nota'
ws['A4'] = '{{avcp.CIG}}'
ws['A4'].fill = PatternFill('solid', fgColor='FFFFFF00')
ws['B4'] = '{{avcp.Importo_aggiudicazione}}'
ws['B4'].number_format = '#,##0.00'
ws['C4'] = '{{avcp.Data_inizio}}'
ws['C4'].number_format = 'dd/mm/yyyy'
ws['D4'] = '=B4*2'
ws['E4'] = 'n. {{avcp.iAvcId}}: {{avcp.Oggetto}}'
ws['H4'] = '{{avcp.Data_fine}}'
ws['A5'] = 'Totale'
ws['B5'] = '=SUM(B4:B4)'
ws['B5'].font = Font(bold=True)
ws['B6'] = '=B5/COUNT(B4:B4)'
ws['A8'] = 'Fine'
ws.merge_cells('F4:G4')
)";

// Every input and the output live in one temporary directory, which is removed along with the
// fixture.
struct Fixture {
  QTemporaryDir dir;
  QString path(const char* name) const { return dir.filePath(qs(name)); }
  // The source list is separated by semicolons and holds both data sets, the header first.
  QString sources() const { return path("Intestazione.xml") + QLatin1Char(';') + path("avcp.xml"); }
  // An empty sourceList means both default sources, so a test that passes one file replaces the
  // whole list.
  TabulonOptions options(const QString& tpl, const QString& sourceList = QString()) const {
    return TabulonReadCommandLine({qs("--silent"), qs("--source"), sourceList.isEmpty() ? sources() : sourceList,
                                   qs("--target"), path("out.xlsx"), qs("--tpl"), tpl});
  }
};

// Reads one property of a cell: "v" is its value, and "bold", "fill" and "fmt" are the other keys
// the tests use. A missing cell or key gives an undefined QJsonValue, whose toString is empty.
QJsonValue cell(const QJsonObject& book, const char* ref, const char* what = "v") {
  return book[qs("cells")].toObject()[qs(ref)].toObject()[qs(what)];
}

}  // namespace

// The repeated row becomes one row per contract with the template's formats;
// the rows below move down; their total covers the filled rows.
TEST(TabulonFill, RepeatedRowsKeepFormatsAndTotalsCoverThem) {
  Fixture fx;
  MakeTemplate(fx.path("tpl.xlsx"), qs(kContractsTemplate));
  KvDataPacket avcp = AvcpPacket(3);
  // Row 1 is the second contract, which lands on sheet row 5, so its missing start date is checked
  // at C5.
  avcp.rows[1][8] = QVariant();  // no start date
  // The third contract's subject mixes quotes, an ampersand and accents, and the E column's joined
  // text must carry them through unchanged.
  avcp.rows[2][3] = qs("Oggetto con \"virgolette\" & accenti: perché");
  ASSERT_TRUE(KvDataPacketSave(avcp, fx.path("avcp.xml")).ok());
  ASSERT_TRUE(KvDataPacketSave(IntestazionePacket(qs("Contratti di forniture, beni e servizi\r\nAnno 2019")),
                               fx.path("Intestazione.xml"))
                  .ok());

  const KvStatus filled = TabulonFill(fx.options(fx.path("tpl.xlsx")));
  ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
  const QJsonObject book = ReadWorkbook(fx.path("out.xlsx"));

  // The CRLF in the header comes out as a single LF.
  EXPECT_EQ(cell(book, "A1").toString(), qs("Contratti di forniture, beni e servizi\nAnno 2019"));
  EXPECT_TRUE(cell(book, "A1", "bold").toBool());
  // Three contracts fill rows 4 to 6. The relative formula in D follows its own row, so D5 reads
  // =B5*2.
  for (int i = 0; i < 3; ++i) {
    const QByteArray row = QByteArray::number(4 + i);
    EXPECT_EQ(cell(book, "A" + row).toString(), avcp.rows[i][0].toString()) << i;
    EXPECT_EQ(cell(book, "A" + row, "fill").toString(), qs("FFFFFF00")) << i;
    EXPECT_EQ(cell(book, "B" + row).toDouble(), avcp.rows[i][7].toDouble()) << i;
    EXPECT_EQ(cell(book, "B" + row, "fmt").toString(), qs("#,##0.00")) << i;
    EXPECT_EQ(cell(book, "C" + row, "fmt").toString(), qs("dd/mm/yyyy")) << i;
    EXPECT_EQ(cell(book, "D" + row).toString(), qs("=B") + row + qs("*2")) << i;
    // The expected text takes iAvcId as 1, 2 and 3 for the three contracts.
    EXPECT_EQ(cell(book, "E" + row).toString(), qs("n. %1: %2").arg(i + 1).arg(avcp.rows[i][3].toString())) << i;
  }
  EXPECT_EQ(cell(book, "C4").toString(), qs("2019-01-01T00:00:00"));
  EXPECT_TRUE(cell(book, "C5").isNull()) << "a null date leaves the cell empty";
  EXPECT_EQ(cell(book, "H4").toString(), qs("2019-01-31T00:00:00"));
  EXPECT_NE(cell(book, "H4", "fmt").toString(), qs("General")) << "a date shows as a date, not as a number";
  // Two extra rows push everything below row 4 down by 2. Totale goes from row 5 to row 7, and the
  // SUM over the single band row grows to B4:B6.
  EXPECT_EQ(cell(book, "A7").toString(), qs("Totale"));
  EXPECT_EQ(cell(book, "B7").toString(), qs("=SUM(B4:B6)"));
  EXPECT_TRUE(cell(book, "B7", "bold").toBool());
  // B6 moves to B8; its B5 reference becomes B7 and its range grows like the total's.
  EXPECT_EQ(cell(book, "B8").toString(), qs("=B7/COUNT(B4:B6)"));
  EXPECT_EQ(cell(book, "A10").toString(), qs("Fine"));
  // Fine goes from A8 to A10, which is the last row.
  EXPECT_EQ(book[qs("max_row")].toInt(), 10);
  // The merge on the repeated row is repeated on every filled row.
  EXPECT_EQ(book[qs("merged")].toArray(), (QJsonArray{qs("F4:G4"), qs("F5:G5"), qs("F6:G6")}));
}

// An empty data set leaves its row once, blank, so the total below reads 0
// instead of pointing at nothing.
TEST(TabulonFill, AnEmptyDataSetLeavesOneBlankRow) {
  Fixture fx;
  MakeTemplate(fx.path("tpl.xlsx"), qs(kContractsTemplate));
  ASSERT_TRUE(KvDataPacketSave(AvcpPacket(0), fx.path("avcp.xml")).ok());
  ASSERT_TRUE(KvDataPacketSave(IntestazionePacket(qs("Anno 2019")), fx.path("Intestazione.xml")).ok());
  ASSERT_TRUE(TabulonFill(fx.options(fx.path("tpl.xlsx"))).ok());
  const QJsonObject book = ReadWorkbook(fx.path("out.xlsx"));
  // With no records nothing moves. Row 4 keeps the template's fill with no value, the SUM still
  // names only row 4, and Fine stays at A8.
  EXPECT_TRUE(cell(book, "A4").isNull());
  EXPECT_EQ(cell(book, "A4", "fill").toString(), qs("FFFFFF00"));
  EXPECT_EQ(cell(book, "B5").toString(), qs("=SUM(B4:B4)"));
  EXPECT_EQ(cell(book, "A8").toString(), qs("Fine"));
}

// Reference moves on their own: what moves, what grows, what stays.
TEST(TabulonFill, FormulasFollowTheRowsTheyName) {
  // Each band pairs a template row with the number of rows it became. mapOf returns the band map
  // for a sheet name: empty means the formula's own sheet, and nullptr means a sheet whose rows
  // did not move.
  TabulonRowMap own;
  own.bands = {{4, 3}, {10, 2}};  // row 4 became 3 rows, row 10 two
  TabulonRowMap other;
  other.bands = {{2, 5}};
  const auto mapOf = [&](const QString& sheet) -> const TabulonRowMap* {
    if (sheet.isEmpty()) return &own;
    if (sheet == qs("Altro foglio") || sheet == qs("Altro")) return &other;
    return nullptr;
  };
  // bandRow and copy place the formula's own cell when it sits in a repeated row; 0, 0 means a
  // cell outside any band.
  struct Case {
    const char* formula;
    int bandRow, copy;
    const char* moved;
  } cases[] = {
      {"SUM(B4:B4)", 0, 0, "SUM(B4:B6)"},
      {"SUM($B$3:$B$5)+B2", 0, 0, "SUM($B$3:$B$7)+B2"},
      {"B11*C10", 0, 0, "B14*C12"},
      {"SUM(B4:B10)", 0, 0, "SUM(B4:B13)"},
      {"B4*2+$B$4", 4, 2, "B6*2+$B$4"},
      {"IF(A4=\"B4\",LOG10(B5),0)", 0, 0, "IF(A4=\"B4\",LOG10(B7),0)"},
      {"'Altro foglio'!C3+Altro!C2:C2+Terzo!C9", 0, 0, "'Altro foglio'!C7+Altro!C2:C6+Terzo!C9"},
      {"SUM(5:5)+SUM(A:A)", 0, 0, "SUM(7:7)+SUM(A:A)"},
  };
  // B11 lies past both bands and moves by 2+1 to 14. C10 starts the second band and moves by the
  // first band's 2 to 12. SUM(B4:B10) keeps its start, and its end takes the second band's whole
  // span, reaching 13. In copy 2 of row 4, B4 becomes B6 while $B$4 stays. Text inside quotes and
  // whole-column ranges are left alone, and Terzo has no map. The other sheet's band of 5 moves C3
  // to C7 and widens C2:C2 to C2:C6.
  for (const Case& c : cases)
    EXPECT_EQ(TabulonMoveFormula(qs(c.formula), mapOf, c.bandRow, c.copy), qs(c.moved)) << c.formula;
}

// Failures say what and where, with the step under way, and leave no file.
TEST(TabulonFill, ErrorsNameTheStepAndLeaveNoOutput) {
  Fixture fx;
  MakeTemplate(fx.path("tpl.xlsx"), qs(kContractsTemplate));
  MakeTemplate(fx.path("two.xlsx"), qs("ws['A1'] = '{{avcp.CIG}} {{Intestazione.Row1}}'"));
  MakeTemplate(fx.path("field.xlsx"), qs("ws['A1'] = '{{avcp.Importo}}'"));
  ASSERT_TRUE(KvDataPacketSave(AvcpPacket(2), fx.path("avcp.xml")).ok());
  ASSERT_TRUE(KvDataPacketSave(IntestazionePacket(qs("x")), fx.path("Intestazione.xml")).ok());
  // A date field written as dd/mm/yyyy, which the load rejects, naming the value and the field.
  WriteFile(fx.path("rotto.xml"), "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"D\" fieldtype=\"date\"/></FIELDS>"
            "</METADATA><ROWDATA><ROW D=\"31/12/2019\"/></ROWDATA></DATAPACKET>");
  // 1avcp.xml gives a data set name that starts with a digit. AVCP.dat beside avcp.xml gives two
  // sources whose names differ only by case.
  QFile::copy(fx.path("avcp.xml"), fx.path("1avcp.xml"));
  QFile::copy(fx.path("avcp.xml"), fx.path("AVCP.dat"));
  // A file with an .xls name whose content is not a zip, which is rejected while the template is
  // assigned.
  WriteFile(fx.path("vecchio.xls"), "\xd0\xcf\x11\xe0 not a zip");

  const QString out = fx.path("out.xlsx");
  // Each case gives the template, the source list, text the error must contain, and the step that
  // must close the message.
  struct Case {
    QString tpl, sources;
    QString error, operation;
  } cases[] = {
      {fx.path("tpl.xlsx"), fx.path("rotto.xml"), qs("il valore \"31/12/2019\" del campo D"),
       qs("Loading source CDS: ") + fx.path("rotto.xml")},
      {fx.path("tpl.xlsx"), fx.path("1avcp.xml"), qs("Il nome \"1avcp\""), qs("Loading source CDS: ") + fx.path("1avcp.xml")},
      {fx.path("tpl.xlsx"), fx.path("avcp.xml;") + fx.path("AVCP.dat"), qs("lo stesso insieme di dati AVCP"),
       qs("Loading source CDS: ") + fx.path("avcp.xml;") + fx.path("AVCP.dat")},
      {fx.path("vecchio.xls"), fx.sources(), qs("non è una cartella di lavoro .xlsx"),
       qs("Assigning XLS template: ") + fx.path("vecchio.xls")},
      {fx.path("tpl.xlsx"), fx.path("avcp.xml"), qs("l'insieme di dati Intestazione (cella A1 del foglio Foglio1)"),
       qs("Creating output file: ") + out},
      {fx.path("two.xlsx"), fx.sources(), qs("nomina due insiemi di dati (avcp e Intestazione)"),
       qs("Creating output file: ") + out},
      {fx.path("field.xlsx"), fx.sources(), qs("il campo Importo dell'insieme di dati avcp"),
       qs("Creating output file: ") + out},
  };
  // Source and template errors fail before any output is made. A data set missing from the
  // sources, two data sets in one cell, or an unknown field fail while the output is created. In
  // every case out.xlsx must not exist afterwards. The fifth case passes only avcp.xml, so the
  // Intestazione tag in A1 has no data.
  for (const Case& c : cases) {
    const KvStatus filled = TabulonFill(fx.options(c.tpl, c.sources));
    ASSERT_FALSE(filled.ok()) << c.error.toStdString();
    EXPECT_TRUE(filled.error().contains(c.error)) << filled.error().toStdString();
    EXPECT_TRUE(filled.error().endsWith(qs("\n\n\nCURRENT OPERATION: ") + c.operation)) << filled.error().toStdString();
    EXPECT_FALSE(QFile::exists(out)) << c.error.toStdString();
  }
}

// The template shipped for the yearly publication names the data sets and
// fields the export writes; every contract lands in its row.
TEST(TabulonFill, ThePublicationTemplateTakesTheExportedFields) {
  Fixture fx;
  const KvDataPacket avcp = AvcpPacket(4);
  ASSERT_TRUE(KvDataPacketSave(avcp, fx.path("avcp.xml")).ok());
  ASSERT_TRUE(KvDataPacketSave(IntestazionePacket(qs("Contratti di forniture, beni e servizi\r\nAnno 2019")),
                               fx.path("Intestazione.xml"))
                  .ok());
  // TABULON_TEMPLATES is a path fixed at build time to the shipped templates.
  const KvStatus filled = TabulonFill(fx.options(qs(TABULON_TEMPLATES "/avcp.xlsx")));
  ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
  const QJsonObject book = ReadWorkbook(fx.path("out.xlsx"));
  const QJsonObject cells = book[qs("cells")].toObject();
  // every exported text shows somewhere in the sheet, the CIG once per contract
  QStringList texts;
  // Every value is turned into a string through QVariant, so numbers and text can be looked up
  // alike.
  for (const QJsonValue& c : cells) texts << c.toObject()[qs("v")].toVariant().toString();
  EXPECT_TRUE(texts.contains(qs("Contratti di forniture, beni e servizi\nAnno 2019")));
  for (const QVariantList& row : avcp.rows) {
    // The CIG must show exactly once per contract, so the repeated row is neither skipped nor
    // doubled.
    EXPECT_EQ(texts.count(row[0].toString()), 1) << row[0].toString().toStdString();
    for (int f : {1, 2, 3, 4}) EXPECT_TRUE(texts.contains(row[f].toString())) << f;
    // Field 5 may hold a CRLF, which the output stores as an LF.
    EXPECT_TRUE(texts.contains(row[5].toString().replace(qs("\r\n"), qs("\n"))));
  }
  EXPECT_FALSE(texts.join(' ').contains(qs("{{"))) << "no tag is left unfilled";
  bool totalFound = false;
  // The total is a SUM formula whose text contains "4:", as a range starting at the repeated row
  // does.
  for (const QString& t : texts) totalFound = totalFound || (t.startsWith(qs("=SUM(")) && t.contains(qs("4:")));
  EXPECT_TRUE(totalFound) << texts.join(qs(" | ")).toStdString();
}

// Excel writes a formula copied down a column once, shared by the cells below;
// each of those cells gets its own formula and moves with its row.
TEST(TabulonFill, SharedFormulasBecomeTheirCellsOwnAndMove) {
  Fixture fx;
  // The script saves the template, then rewrites the sheet XML. C6 becomes the shared master
  // covering C6:C7, and C7 only points at it by si="0".
  MakeTemplate(fx.path("tpl.xlsx"), qs(R"(
ws['A4'] = '{{avcp.CIG}}'
ws['B4'] = '{{avcp.Importo_aggiudicazione}}'
ws['B6'] = 1
ws['B7'] = 2
ws['C6'] = '=B6+SUM(B4:B4)'
ws['C7'] = '=SHARED()'
wb.save(sys.argv[1])
import zipfile
src = zipfile.ZipFile(sys.argv[1])
parts = {n: src.read(n) for n in src.namelist()}
src.close()
sheet = parts['xl/worksheets/sheet1.xml'].decode()
sheet = sheet.replace('<f>B6+SUM(B4:B4)</f>', '<f t="shared" ref="C6:C7" si="0">B6+SUM(B4:B4)</f>')
sheet = sheet.replace('<f>SHARED()</f>', '<f t="shared" si="0"/>')
assert 'si="0"/>' in sheet
parts['xl/worksheets/sheet1.xml'] = sheet.encode()
with zipfile.ZipFile(sys.argv[1], 'w') as out:
    for n, data in parts.items():
        out.writestr(n, data)
class Saved:  # the workbook is written already
    def save(self, path):
        pass
wb = Saved()
)"));
  // Three contracts add two rows, so template rows 6 and 7 land on rows 8 and 9.
  ASSERT_TRUE(KvDataPacketSave(AvcpPacket(3), fx.path("avcp.xml")).ok());
  const KvStatus filled = TabulonFill(fx.options(fx.path("tpl.xlsx"), fx.path("avcp.xml")));
  ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
  const QJsonObject book = ReadWorkbook(fx.path("out.xlsx"));
  // C6 becomes C8: B6 follows to B8, and SUM(B4:B4) grows over the filled band.
  EXPECT_EQ(cell(book, "C8").toString(), qs("=B8+SUM(B4:B6)"));
  // the copy one row down names row 5 of the template, which moved to row 7
  EXPECT_EQ(cell(book, "C9").toString(), qs("=B9+SUM(B7:B7)")) << "relative to its own cell, as Excel shares it";
}
