/*
 * Fills an .xlsx template with data sets. Open reads every part of the zip archive into memory.
 * Fill parses the workbook, its relationships, the shared texts and the sheets, and finds the
 * cells holding {{Set.Field}} tags. A row holding tags becomes a band that repeats once per data
 * row, and each sheet's TabulonRowMap records how the later rows shift. Fill then rebuilds each
 * sheet's rows, moves formulas, ranges and names through rewriteRefs and TabulonMoveFormula, adds
 * date formats via Styles, drops the calculation chain and requests a full recalculation. Save
 * writes the parts back into a new archive.
 */
#include "TabulonXlsx.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

namespace {

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// Fill refuses a sheet whose last row would land beyond this count once the bands are expanded.
constexpr int kMaxRows = 1048576;  // rows of a sheet

// ---- cell references -------------------------------------------------------

int columnNumber(const QString& letters) {
  // Letters read as bijective base 26 with A = 1: "H" gives 8 and "AA" gives 1*26 + 1 = 27.
  int n = 0;
  for (QChar c : letters) n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
  return n;
}

// This is the inverse of columnNumber. For 27, rem is 0 ("A") and n becomes 1, then rem is 0 ("A")
// again, giving "AA". Zero or a negative number gives an empty string.
QString columnLetters(int n) {
  QString s;
  while (n > 0) {
    const int rem = (n - 1) % 26;
    s.prepend(QChar('A' + rem));
    n = (n - 1) / 26;
  }
  return s;
}

// "H12" -> column 8, row 12.
bool splitCell(const QString& ref, int& col, int& row) {
  // The reference needs one to three leading letters followed by a positive row number, so "12",
  // "ABCD1" and "H" are refused. The return value says whether the whole reference was valid.
  int i = 0;
  while (i < ref.size() && ref[i].isLetter()) ++i;
  if (i == 0 || i > 3 || i == ref.size()) return false;
  bool ok = false;
  row = ref.mid(i).toInt(&ok);
  col = columnNumber(ref.left(i));
  return ok && row > 0;
}

QString cellName(int col, int row) { return columnLetters(col) + QString::number(row); }

// One end of a reference as written: [$]letters[$]digits, or a whole row/column.
struct RefEnd {
  bool colAbs = false, rowAbs = false;
  int col = 0, row = 0;  // 0: none (a whole row or a whole column)
};

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$'); }

// The pattern is an optional "$", up to three letters, an optional "$", and up to seven digits.
// "B5", "$B$5", "B" (whole column), "5" or "$5" (whole row) are accepted. A word such as "TAX"
// also parses as a column; rewriteRefs only treats it as one inside a range.
std::optional<RefEnd> parseRefEnd(const QString& w) {
  static const QRegularExpression re(QStringLiteral(R"(^(\$?)([A-Za-z]{1,3})?(\$?)([0-9]{1,7})?$)"));
  const QRegularExpressionMatch m = re.match(w);
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty())) return std::nullopt;
  if (m.captured(2).isEmpty() && !m.captured(3).isEmpty()) return std::nullopt;  // "$$5"
  RefEnd e;
  if (!m.captured(2).isEmpty()) {
    e.colAbs = !m.captured(1).isEmpty();
    e.col = columnNumber(m.captured(2));
    e.rowAbs = !m.captured(3).isEmpty();
  } else {
    // With no letters, the first "$" belongs to the row: "$5" is an absolute whole row.
    e.rowAbs = !m.captured(1).isEmpty();
  }
  if (!m.captured(4).isEmpty()) e.row = m.captured(4).toInt();
  // A "$" after the letters needs digits after it, so "B$" is refused.
  if (m.captured(4).isEmpty() && !m.captured(3).isEmpty()) return std::nullopt;
  return e;
}

QString refEndText(const RefEnd& e) {
  QString s;
  // A zero column or row is left out, so whole rows and whole columns are written back as they
  // were read.
  if (e.col) s += (e.colAbs ? QStringLiteral("$") : QString()) + columnLetters(e.col);
  if (e.row) s += (e.rowAbs ? QStringLiteral("$") : QString()) + QString::number(e.row);
  return s;
}

// Calls fn(sheet, first, last) for every reference in a formula (last is
// null for a single cell) and returns the formula with the changed ends.
// Texts in quotes and function names are left alone.
QString rewriteRefs(const QString& f, const std::function<void(const QString&, RefEnd&, RefEnd*)>& fn) {
  // The formula is copied character by character into out. Only the references passed to fn come
  // out rewritten, in the form refEndText produces.
  QString out;
  out.reserve(f.size() + 8);
  int i = 0;
  const int n = int(f.size());
  while (i < n) {
    const QChar c = f[i];
    // Doubled quotes inside the literal are skipped as one character. In an unterminated literal j
    // reaches n, the rest of the formula is copied, and i goes past the end.
    if (c == QLatin1Char('"')) {  // string literal, "" inside
      int j = i + 1;
      while (j < n) {
        if (f[j] == QLatin1Char('"')) {
          if (j + 1 < n && f[j + 1] == QLatin1Char('"')) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out += f.mid(i, j + 1 - i);
      i = j + 1;
      continue;
    }
    QString sheet, prefix;
    int j = i;
    // Doubled apostrophes in 'It''s'!A1 are collapsed into the sheet name given to fn. The prefix
    // keeps the quoted text exactly as written. A quoted text not followed by "!" is copied
    // unchanged.
    if (c == QLatin1Char('\'')) {  // quoted sheet name
      int k = i + 1;
      while (k < n) {
        if (f[k] == QLatin1Char('\'')) {
          if (k + 1 < n && f[k + 1] == QLatin1Char('\'')) {
            sheet += QLatin1Char('\'');
            k += 2;
            continue;
          }
          break;
        }
        sheet += f[k++];
      }
      if (k + 1 < n && f[k + 1] == QLatin1Char('!')) {
        prefix = f.mid(i, k + 2 - i);
        j = k + 2;
      } else {
        out += f.mid(i, k + 1 - i);
        i = k + 1;
        continue;
      }
    } else if (!isIdentChar(c) || (i > 0 && isIdentChar(f[i - 1]))) {
      out += c;
      ++i;
      continue;
    }
    // a word, maybe a sheet name followed by '!'
    int k = j;
    while (k < n && isIdentChar(f[k])) ++k;
    QString word = f.mid(j, k - j);
    // The "!" case handles an unquoted sheet name such as Sheet1!A1. Since "." and "$" count as
    // word characters, names like "Dati.2" stay whole.
    if (prefix.isEmpty() && k < n && f[k] == QLatin1Char('!')) {
      sheet = word;
      prefix = f.mid(j, k + 1 - j);
      j = k + 1;
      k = j;
      while (k < n && isIdentChar(f[k])) ++k;
      word = f.mid(j, k - j);
    }
    // A word followed by "(" is a function. "LOG10(" would otherwise read as column LOG, row 10.
    const bool call = k < n && f[k] == QLatin1Char('(');
    std::optional<RefEnd> first = call ? std::nullopt : parseRefEnd(word);
    std::optional<RefEnd> last;
    int end = k;
    // Both ends of a range must be of one kind: cells ("A1:B5"), columns ("A:C") or rows ("1:3").
    // For "A1:C" the second end is dropped, A1 alone is a reference, and ":C" is copied after it.
    if (first && k < n && f[k] == QLatin1Char(':')) {
      int m = k + 1;
      while (m < n && isIdentChar(f[m])) ++m;
      last = parseRefEnd(f.mid(k + 1, m - k - 1));
      // both ends of a range are of one kind: cells, rows or columns
      if (last && (bool(first->col) == bool(last->col)) && (bool(first->row) == bool(last->row))) end = m;
      else last.reset();
    }
    const bool wholeOnly = first && (!first->col || !first->row);
    // A bare column or row only counts as a reference inside a range. The "5" in "A1*5" or a name
    // like "TAX" is copied as written.
    if (!first || (wholeOnly && !last)) {  // a name, a number or a function
      out += prefix + word;
      i = k;
      continue;
    }
    // fn receives the unquoted sheet name, or an empty one for the formula's own sheet, and may
    // change both ends in place before they are written back.
    fn(sheet, *first, last ? &*last : nullptr);
    out += prefix + refEndText(*first);
    if (last) out += QLatin1Char(':') + refEndText(*last);
    i = end;
  }
  return out;
}

// Moves a formula of template cell (row0, col0) to (row, col): its relative
// references follow, as when a formula is copied.
QString offsetFormula(const QString& formula, int dRow, int dCol) {
  // Relative ends shift and absolute ones stay, and the missing half of a whole row or whole
  // column is left at zero. "A1+$B$2" moved by dRow 3 and dCol 1 becomes "B4+$B$2".
  return rewriteRefs(formula, [&](const QString&, RefEnd& a, RefEnd* b) {
    for (RefEnd* e : {&a, b}) {
      if (!e) continue;
      if (e->row && !e->rowAbs) e->row += dRow;
      if (e->col && !e->colAbs) e->col += dCol;
    }
  });
}

// ---- Excel values ----------------------------------------------------------

QString numberText(double d) {
  char buf[64];
  // std::to_chars gives the shortest text that reads back to the same double, always with "." as
  // the decimal point, whatever the locale. If the buffer is too small the text is empty.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return QString::fromLatin1(buf, ec == std::errc() ? int(end - buf) : 0);
}

double serialOf(const QDate& date, bool date1904) {
  // With the 1900 date system, counting from 30 December 1899 matches the sheet's serial numbers
  // from March 1900 on, so 1 March 1900 gives 61. In the 1904 system, 1 January 1904 is 0.
  const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  return double(epoch.daysTo(date));
}

// A day has 86,400,000 ms, so 12:00 gives 0.5 and 06:00 gives 0.25.
double fractionOf(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

// A value shown inside a text ("Anno {{Intestazione.Anno}}").
QString displayText(const KvDpField& f, const QVariant& v) {
  // A null value shows as nothing inside the text around it.
  if (!v.isValid()) return {};
  switch (f.type) {
    case KvDpType::Date:
      return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case KvDpType::DateTime:
      return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case KvDpType::Time:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case KvDpType::Boolean:
      return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
      return KvDataPacketText(f.type, v);
  }
}

// ---- XML helpers -----------------------------------------------------------

class ByteWriter : public pugi::xml_writer {
 public:
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

// The XML declaration is kept so that serialize writes it back. A whitespace-only text that is the
// sole child of its element, such as a <t> holding one space, survives parsing.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

QByteArray serialize(const pugi::xml_document& doc) {
  ByteWriter w;
  // Raw format adds no indentation, so the text of cells and formulas goes out exactly as held.
  doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
  return w.out;
}

// Text of an <si> or <is>: its runs, without phonetic hints.
QString richText(const pugi::xml_node& node) {
  QString s;
  for (const pugi::xml_node& child : node.children()) {
    // A plain <t> child or the <t> of each run <r> adds to the text. Other children, such as
    // phonetic runs, add nothing.
    if (qstrcmp(child.name(), "t") == 0) s += QString::fromUtf8(child.text().get());
    else if (qstrcmp(child.name(), "r") == 0) s += QString::fromUtf8(child.child("t").text().get());
  }
  return s;
}

QString partPath(const QString& base, const QString& target) {
  // A leading "/" means a path from the package root. Otherwise target is taken relative to base:
  // with base "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
  // "../docProps/app.xml" gives "docProps/app.xml".
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  QStringList parts = base.split(QLatin1Char('/'));
  for (const QString& p : target.split(QLatin1Char('/'))) {
    if (p == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
    } else if (p != QLatin1String(".")) {
      parts.append(p);
    }
  }
  return parts.join(QLatin1Char('/'));
}

// Cell formats: a date put into a cell with the General format gets a copy
// of the cell's format with a date format, or it would show as a number.
class Styles {
 public:
  // With no styles part, or one that does not parse, m_xfs stays null. withFormat then returns
  // each style unchanged and save writes nothing.
  explicit Styles(QByteArray* xml) : m_xml(xml) {
    if (m_xml && m_doc.load_buffer(m_xml->constData(), size_t(m_xml->size()), kParse, pugi::encoding_utf8))
      m_xfs = m_doc.child("styleSheet").child("cellXfs");
  }
  // Only a style whose number format is General (numFmtId 0) gets a copy, since any other format
  // the template chose is kept. Results are remembered per (style, format) pair, so each pair adds
  // at most one xf. For example, style 3 with format 14 in a list of 7 xfs appends the copy as
  // index 7.
  int withFormat(int style, int numFmtId) {
    if (!m_xfs) return style;
    const auto key = std::make_pair(style, numFmtId);
    if (auto it = m_made.find(key); it != m_made.end()) return it->second;
    pugi::xml_node xf = nth(style);
    int result = style;
    if (xf && xf.attribute("numFmtId").as_int(0) == 0) {
      pugi::xml_node copy = m_xfs.append_copy(xf);
      // Both attributes are removed before being set again, so the copy ends up with exactly one
      // numFmtId and one applyNumberFormat.
      copy.remove_attribute("numFmtId");
      copy.remove_attribute("applyNumberFormat");
      copy.prepend_attribute("applyNumberFormat") = "1";
      copy.prepend_attribute("numFmtId") = numFmtId;
      result = count() - 1;
      // The count attribute of cellXfs follows the new total of xf elements, and is added if the
      // template had none.
      m_xfs.attribute("count") ? void(m_xfs.attribute("count") = count()) : void(m_xfs.append_attribute("count") = count());
      m_changed = true;
    }
    m_made[key] = result;
    return result;
  }
  void save() {
    // The styles part is replaced only if a copy was added.
    if (m_changed) *m_xml = serialize(m_doc);
  }

 private:
  // The count is found by walking the list each time, so it costs one pass per new style.
  int count() const { return int(std::distance(m_xfs.children("xf").begin(), m_xfs.children("xf").end())); }
  // A cell's s attribute is the position of its xf in cellXfs. An index past the end gives a null
  // node, and withFormat leaves that style alone.
  pugi::xml_node nth(int i) {
    for (const pugi::xml_node& xf : m_xfs.children("xf"))
      if (i-- == 0) return xf;
    return {};
  }
  QByteArray* m_xml;
  pugi::xml_document m_doc;
  pugi::xml_node m_xfs;
  std::map<std::pair<int, int>, int> m_made;
  bool m_changed = false;
};

// A field tag in a cell: {{DataSet.Field}}.
const QRegularExpression& tagPattern() {
  // Spaces are allowed inside the braces and around the dot: "{{ Dati . Anno }}" names set Dati
  // and field Anno.
  static const QRegularExpression re(QStringLiteral(R"(\{\{\s*([A-Za-z_][A-Za-z0-9_]*)\s*\.\s*([A-Za-z_][A-Za-z0-9_]*)\s*\}\})"));
  return re;
}

struct Tag {
  QString set, field;
  int setIndex = -1, fieldIndex = -1;
};

struct TemplateCell {
  pugi::xml_node node;
  int col = 0;
  QString text;            // the template text of a string cell with tags
  std::vector<Tag> tags;   // its tags
  // For "Anno {{I.A}} di {{X.Y}}" the literals are "Anno ", " di " and "", so each tag sits
  // between two literals.
  QStringList literals;    // the text around them: one more than the tags
  // When set, the value keeps its own type: number, date, boolean. Otherwise the whole text
  // becomes a string.
  bool single = false;     // the text is one tag and nothing else
};

struct TemplateRow {
  pugi::xml_node node;
  int row = 0;
  std::vector<TemplateCell> cells;
  // The value stays -1 for a row without tags, which is written once.
  int dataSet = -1;  // the data set of a band row
};

struct Sheet {
  QString name, part;
  pugi::xml_document doc;
  std::vector<TemplateRow> rows;
  // Other sheets' formulas, and defined names, find a sheet's row map by the sheet's name.
  TabulonRowMap map;
};

}  // namespace

// ---- row map ---------------------------------------------------------------

int TabulonRowMap::start(int row) const {
  // Each band above the row adds its count minus one rows. Bands are appended in row order, which
  // is why the loop can stop at the first band at or below row. With bands at row 3 (5 copies) and
  // row 6 (2 copies): start(4) = 8, start(6) = 10, start(7) = 12.
  int r = row;
  for (const Band& b : bands) {
    if (b.row >= row) break;
    r += b.count - 1;
  }
  return r;
}

int TabulonRowMap::end(int row) const {
  // The last output row of a template row is the same as start for a plain row. In the example
  // above, end(3) = 7 and end(6) = 11.
  for (const Band& b : bands)
    if (b.row == row) return start(row) + b.count - 1;
  return start(row);
}

QString TabulonMoveFormula(const QString& formula, const std::function<const TabulonRowMap*(const QString&)>& mapOf,
                           int bandRow, int copy) {
  // A reference to a sheet with no bands stays as it is. Within a band row's copy k, a relative
  // reference on the same sheet to that band row points to the same copy, so C3 in copy 2 of row 3
  // becomes C(start(3)+2). Any other first end goes to start and last end to end, so SUM(C3:C3) in
  // a total row grows to C3:C7 with five copies.
  return rewriteRefs(formula, [&](const QString& sheet, RefEnd& a, RefEnd* b) {
    const TabulonRowMap* map = mapOf(sheet);
    if (!map) return;
    const bool ownSheet = sheet.isEmpty() || mapOf(QString()) == map;
    const auto move = [&](RefEnd& e, bool last) {
      if (!e.row) return;
      if (ownSheet && bandRow && e.row == bandRow && !e.rowAbs) e.row = map->start(bandRow) + copy;
      else e.row = last ? map->end(e.row) : map->start(e.row);
    };
    move(a, false);
    if (b) move(*b, true);
  });
}

// ---- workbook ---------------------------------------------------------------

TabulonWorkbook::Entry* TabulonWorkbook::entry(const QString& name) {
  // The search is linear over the parts in archive order, matching names exactly.
  for (Entry& e : m_entries)
    if (e.name == name) return &e;
  return nullptr;
}

KvResult<TabulonWorkbook> TabulonWorkbook::Open(const QString& path) {
  const auto notWorkbook = [&](const QString& why) {
    return KvFail(qs("Il modello %1 non è una cartella di lavoro .xlsx leggibile: %2").arg(path, why));
  };
  int error = 0;
  // The archive is only read, so discarding it closes it without writing.
  std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error),
                                                     &zip_discard);
  if (!zip) {
    zip_error_t ze;
    // libzip's error code becomes its message text.
    zip_error_init_with_code(&ze, error);
    const QString why = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return notWorkbook(why);
  }
  TabulonWorkbook book;
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0) return notWorkbook(qs("archivio danneggiato"));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0), &zip_fclose);
    if (!file) return notWorkbook(QString::fromUtf8(zip_strerror(zip.get())));
    // The stat gives the uncompressed size, and a short read counts as a damaged archive.
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    if (zip_fread(file.get(), data.data(), st.size) != zip_int64_t(st.size))
      return notWorkbook(qs("archivio danneggiato (%1)").arg(QString::fromUtf8(st.name)));
    // Parts keep archive order, and Save writes them back in the same order.
    book.m_entries.push_back({QString::fromUtf8(st.name), std::move(data)});
  }
  // Without xl/workbook.xml the archive is refused at once, before any fill.
  if (!book.entry(qs("xl/workbook.xml"))) return notWorkbook(qs("manca la parte xl/workbook.xml"));
  return book;
}

KvStatus TabulonWorkbook::Fill(const QList<TabulonDataSet>& dataSets) {
  const auto broken = [](const QString& part) {
    return KvFail(qs("Il modello non è una cartella di lavoro valida: la parte %1 non si legge.").arg(part));
  };
  // A missing part parses as a failure, so broken reports it the same way as unreadable XML.
  const auto parse = [](pugi::xml_document& doc, const Entry* e) {
    return e && doc.load_buffer(e->data.constData(), size_t(e->data.size()), kParse, pugi::encoding_utf8);
  };

  // workbook, its parts and the shared texts
  pugi::xml_document workbook, rels, sharedDoc;
  if (!parse(workbook, entry(qs("xl/workbook.xml")))) return broken(qs("xl/workbook.xml"));
  if (!parse(rels, entry(qs("xl/_rels/workbook.xml.rels")))) return broken(qs("xl/_rels/workbook.xml.rels"));
  pugi::xml_node wb = workbook.child("workbook");
  // The workbook's date system decides the serial numbers written for dates. A value of "1" or
  // "true" selects 1904.
  const QString date1904 = QString::fromUtf8(wb.child("workbookPr").attribute("date1904").value());
  const bool is1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");

  std::map<QString, QString> targets;  // relationship id -> part
  QString sharedPart, stylesPart, calcChainPart;
  pugi::xml_node calcChainRel;
  for (const pugi::xml_node& r : rels.child("Relationships").children("Relationship")) {
    const QString type = QString::fromUtf8(r.attribute("Type").value());
    // Relationship targets are relative to the xl folder.
    const QString part = partPath(qs("xl"), QString::fromUtf8(r.attribute("Target").value()));
    targets[QString::fromUtf8(r.attribute("Id").value())] = part;
    if (type.endsWith(QLatin1String("/sharedStrings"))) sharedPart = part;
    if (type.endsWith(QLatin1String("/styles"))) stylesPart = part;
    if (type.endsWith(QLatin1String("/calcChain"))) {
      calcChainPart = part;
      calcChainRel = r;
    }
  }
  // The calculation chain lists the template's formula cells, which the fill moves and copies.
  // Fill drops it here, and at the end its part and content-type entry too.
  if (calcChainRel) rels.child("Relationships").remove_child(calcChainRel);
  std::vector<QString> shared;
  if (!sharedPart.isEmpty()) {
    if (!parse(sharedDoc, entry(sharedPart))) return broken(sharedPart);
    // A tag's shared text is found by its position among the <si> elements, which is the index a
    // cell's <v> holds.
    for (const pugi::xml_node& si : sharedDoc.child("sst").children("si")) shared.push_back(richText(si));
  }

  // the sheets, and which of their rows repeat for a data set
  std::vector<std::unique_ptr<Sheet>> sheets;
  for (const pugi::xml_node& s : wb.child("sheets").children("sheet")) {
    const QString id = QString::fromUtf8(s.attribute("r:id").value());
    auto it = targets.find(id);
    // Sheets whose relationship or part is missing, or whose root is not a worksheet, are left out
    // of the fill and kept as they are.
    if (it == targets.end()) continue;
    auto sheet = std::make_unique<Sheet>();
    sheet->name = QString::fromUtf8(s.attribute("name").value());
    sheet->part = it->second;
    const Entry* e = entry(sheet->part);
    if (!e) continue;
    if (!parse(sheet->doc, e)) return broken(sheet->part);
    if (!sheet->doc.child("worksheet")) continue;  // a chart sheet
    sheets.push_back(std::move(sheet));
  }

  const auto findSet = [&](const QString& name) {
    for (qsizetype i = 0; i < dataSets.size(); ++i)
      if (!dataSets[i].name.isEmpty() && dataSets[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  };

  for (auto& sheet : sheets) {
    pugi::xml_node sheetData = sheet->doc.child("worksheet").child("sheetData");
    int nextRow = 1;
    for (pugi::xml_node rn : sheetData.children("row")) {
      TemplateRow row;
      row.node = rn;
      // A row without an r attribute follows the previous one, as does a cell without one below.
      row.row = rn.attribute("r").as_int(nextRow);
      nextRow = row.row + 1;
      int nextCol = 1;
      for (pugi::xml_node cn : rn.children("c")) {
        TemplateCell cell;
        cell.node = cn;
        int col = nextCol, r = row.row;
        if (cn.attribute("r")) splitCell(QString::fromUtf8(cn.attribute("r").value()), col, r);
        cell.col = col;
        nextCol = col + 1;
        const char* t = cn.attribute("t").value();
        // Only string cells, shared or inline, can hold tags. Numbers and formula results have no
        // text here.
        if (qstrcmp(t, "s") == 0) {
          const int index = cn.child("v").text().as_int(-1);
          if (index >= 0 && size_t(index) < shared.size()) cell.text = shared[size_t(index)];
        } else if (qstrcmp(t, "inlineStr") == 0) {
          cell.text = richText(cn.child("is"));
        }
        QRegularExpressionMatchIterator it = tagPattern().globalMatch(cell.text);
        int literalStart = 0;
        while (it.hasNext()) {
          // Each match closes the literal before it. "Anno {{I.A}}" gives the literal "Anno " and
          // then, after the loop, "".
          const QRegularExpressionMatch m = it.next();
          cell.literals.append(cell.text.mid(literalStart, m.capturedStart() - literalStart));
          literalStart = int(m.capturedEnd());
          Tag tag{m.captured(1), m.captured(2)};
          cell.single = m.capturedStart() == 0 && m.capturedLength() == cell.text.size();
          const QString where = qs("cella %1 del foglio %2").arg(cellName(col, row.row), sheet->name);
          tag.setIndex = findSet(tag.set);
          if (tag.setIndex < 0)
            return KvFail(qs("Il modello nomina l'insieme di dati %1 (%2), che non è tra i file di dati.").arg(tag.set, where));
          tag.fieldIndex = dataSets[tag.setIndex].packet.fieldIndex(tag.field);
          if (tag.fieldIndex < 0)
            return KvFail(qs("Il modello nomina il campo %1 dell'insieme di dati %2 (%3), che non ha quel campo.")
                              .arg(tag.field, dataSets[tag.setIndex].name, where));
          // All tags of one row must name the same data set, because the whole row repeats for
          // that set.
          if (row.dataSet >= 0 && row.dataSet != tag.setIndex)
            return KvFail(qs("La riga %1 del foglio %2 nomina due insiemi di dati (%3 e %4): una riga si ripete per uno solo.")
                              .arg(row.row)
                              .arg(sheet->name, dataSets[row.dataSet].name, dataSets[tag.setIndex].name));
          row.dataSet = tag.setIndex;
          cell.tags.push_back(tag);
        }
        cell.literals.append(cell.text.mid(literalStart));
        if (cell.tags.size() != 1) cell.single = false;
        row.cells.push_back(std::move(cell));
      }
      if (row.dataSet >= 0)
        sheet->map.bands.push_back({row.row, int(std::max<qsizetype>(1, dataSets[row.dataSet].packet.rows.size()))});
      sheet->rows.push_back(std::move(row));
    }
    // The last template row has the largest end, so testing it alone covers the whole sheet.
    if (!sheet->rows.empty() && sheet->map.end(sheet->rows.back().row) > kMaxRows)
      return KvFail(qs("I dati non stanno nel foglio %1: supererebbero le %2 righe di un foglio.").arg(sheet->name).arg(kMaxRows));
  }

  std::map<QString, const TabulonRowMap*> mapsByName;
  for (auto& sheet : sheets)
    if (!sheet->map.bands.empty()) mapsByName[sheet->name.toLower()] = &sheet->map;
  const auto mapsFor = [&](const Sheet* own) {
    return [&, own](const QString& name) -> const TabulonRowMap* {
      // An unqualified reference belongs to the sheet the formula sits on. With no such sheet (own
      // is null, as for defined names) it is never moved.
      if (name.isEmpty()) return own && !own->map.bands.empty() ? &own->map : nullptr;
      auto it = mapsByName.find(name.toLower());
      return it == mapsByName.end() ? nullptr : it->second;
    };
  };

  Entry* stylesEntry = stylesPart.isEmpty() ? nullptr : entry(stylesPart);
  Styles styles(stylesEntry ? &stylesEntry->data : nullptr);

  // rebuild each sheet's rows
  for (auto& sheet : sheets) {
    pugi::xml_node ws = sheet->doc.child("worksheet");
    pugi::xml_node oldData = ws.child("sheetData");
    const auto mapOf = mapsFor(sheet.get());
    // Formulas need rewriting when this sheet has bands, or when any sheet has bands that this
    // sheet's formulas might reference.
    const bool moves = !sheet->map.bands.empty() || !mapsByName.empty();

    // shared formulas become ordinary ones, so that each cell can move alone
    std::map<QString, std::tuple<QString, int, int>> masters;  // si -> formula, row, col
    // Two passes: first the master formula of each shared group is collected by its si, then every
    // member, the master included, gets the master's text moved by its distance from the master.
    // Members whose master has no text keep their shared form.
    for (TemplateRow& row : sheet->rows)
      for (TemplateCell& cell : row.cells) {
        pugi::xml_node f = cell.node.child("f");
        if (!f || qstrcmp(f.attribute("t").value(), "shared") != 0) continue;
        const QString si = QString::fromUtf8(f.attribute("si").value());
        const QString text = QString::fromUtf8(f.text().get());
        // Only the master of a shared group carries the formula text; the other cells of the group
        // have an empty <f> with the same si.
        if (!text.isEmpty()) masters[si] = {text, row.row, cell.col};
      }
    for (TemplateRow& row : sheet->rows)
      for (TemplateCell& cell : row.cells) {
        pugi::xml_node f = cell.node.child("f");
        if (!f || qstrcmp(f.attribute("t").value(), "shared") != 0) continue;
        const auto it = masters.find(QString::fromUtf8(f.attribute("si").value()));
        if (it == masters.end()) continue;
        const auto& [text, r0, c0] = it->second;
        const QString own = offsetFormula(text, row.row - r0, cell.col - c0);
        f.remove_attribute("t");
        f.remove_attribute("ref");
        f.remove_attribute("si");
        f.text().set(own.toUtf8().constData());
      }

    // The new sheetData goes in beside the old one, which stays as the source of the copies until
    // it is removed below. Its attributes are copied across.
    pugi::xml_node newData = ws.insert_child_after("sheetData", oldData);
    for (const pugi::xml_attribute& a : oldData.attributes()) newData.append_attribute(a.name()) = a.value();

    for (const TemplateRow& row : sheet->rows) {
      const int copies = row.dataSet >= 0 ? std::max<int>(1, int(dataSets[row.dataSet].packet.rows.size())) : 1;
      const KvDataPacket* packet = row.dataSet >= 0 ? &dataSets[row.dataSet].packet : nullptr;
      const int first = sheet->map.start(row.row);
      for (int k = 0; k < copies; ++k) {
        const int out = first + k;
        // Each copy starts as the template row with its cells, so its <c> children line up one to
        // one with row.cells.
        pugi::xml_node rn = newData.append_copy(row.node);
        rn.attribute("r") ? void(rn.attribute("r") = out) : void(rn.prepend_attribute("r") = out);
        // values is null for a plain row and for the single blank copy of an empty data set.
        const QVariantList* values = packet && k < packet->rows.size() ? &packet->rows[k] : nullptr;
        size_t index = 0;
        for (pugi::xml_node cn : rn.children("c")) {
          const TemplateCell& cell = row.cells[index++];
          const QByteArray name = cellName(cell.col, out).toLatin1();
          cn.attribute("r") ? void(cn.attribute("r") = name.constData())
                            : void(cn.prepend_attribute("r") = name.constData());
          if (pugi::xml_node f = cn.child("f")) {
            if (moves) {
              const QString moved = TabulonMoveFormula(QString::fromUtf8(f.text().get()), mapOf,
                                                       row.dataSet >= 0 ? row.row : 0, k);
              f.text().set(moved.toUtf8().constData());
              if (pugi::xml_attribute ref = f.attribute("ref")) {  // array formula range
                const QString movedRef = TabulonMoveFormula(QString::fromUtf8(ref.value()), mapOf,
                                                            row.dataSet >= 0 ? row.row : 0, k);
                ref = movedRef.toUtf8().constData();
              }
            }
            // Formula cells are never filled with data, even if they also hold tags.
            cn.remove_child("v");  // a cached result would be stale; the workbook recalculates on opening
            continue;
          }
          // Cells without tags, such as headings or constants, keep their template content in
          // every copy.
          if (cell.tags.empty()) continue;
          // the cell takes the data; its style stays
          cn.remove_attribute("t");
          while (cn.first_child()) cn.remove_child(cn.first_child());
          if (!values) continue;  // an empty data set leaves the row blank
          if (cell.single) {
            const Tag& tag = cell.tags.front();
            const KvDpField& field = packet->fields[tag.fieldIndex];
            const QVariant& v = (*values)[tag.fieldIndex];
            // A null field leaves the cell empty, but styled.
            if (!v.isValid()) continue;
            const int style = cn.attribute("s").as_int(0);
            const auto setStyle = [&](int fmt) {
              const int s = styles.withFormat(style, fmt);
              if (s != style) cn.attribute("s") ? void(cn.attribute("s") = s) : void(cn.append_attribute("s") = s);
            };
            switch (field.type) {
              case KvDpType::String:
              case KvDpType::WideString:
              case KvDpType::Memo:
              case KvDpType::Blob:
                break;  // as text, below
              case KvDpType::Boolean:
                cn.append_attribute("t") = "b";
                cn.append_child("v").text().set(v.toBool() ? "1" : "0");
                continue;
              case KvDpType::Date:
                // The built-in number formats 14, 22 and 21 are date, date and time, and time.
                // setStyle applies one only to a cell whose format is General.
                setStyle(14);
                cn.append_child("v").text().set(numberText(serialOf(v.toDate(), is1904)).toLatin1().constData());
                continue;
              case KvDpType::DateTime:
                setStyle(22);
                cn.append_child("v").text().set(
                    numberText(serialOf(v.toDateTime().date(), is1904) + fractionOf(v.toDateTime().time()))
                        .toLatin1()
                        .constData());
                continue;
              case KvDpType::Time:
                setStyle(21);
                cn.append_child("v").text().set(numberText(fractionOf(v.toTime())).toLatin1().constData());
                continue;
              // Any other type, a number, goes into <v> as the KvDataPacketText of its type.
              default:  // numbers, written as the packet has them
                cn.append_child("v").text().set(KvDataPacketText(field.type, v).toLatin1().constData());
                continue;
            }
          }
          // Mixed text and tags, or a tag of text type, become one string: the literals with each
          // value shown by displayText between them.
          QString filled = cell.literals.front();
          for (size_t t = 0; t < cell.tags.size(); ++t) {
            const Tag& tag = cell.tags[t];
            filled += displayText(packet->fields[tag.fieldIndex], (*values)[tag.fieldIndex]);
            filled += cell.literals[qsizetype(t) + 1];
          }
          filled.replace(QLatin1String("\r\n"), QLatin1String("\n"));
          // An empty result leaves the cell with no value rather than an empty string.
          if (filled.isEmpty()) continue;
          cn.append_attribute("t") = "inlineStr";
          pugi::xml_node tn = cn.append_child("is").append_child("t");
          // xml:space="preserve" keeps leading and trailing spaces of the filled text.
          tn.append_attribute("xml:space") = "preserve";
          tn.text().set(filled.toUtf8().constData());
        }
      }
    }
    ws.remove_child(oldData);

    if (moves) {
      // ranges that name rows of the sheet: the used range, merged cells,
      // conditional formats, validations, hyperlinks, filters, page breaks
      const auto moveRefList = [&](pugi::xml_attribute a) {
        if (!a) return;
        QStringList refs = QString::fromUtf8(a.value()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& r : refs) r = TabulonMoveFormula(r, mapOf);
        a = refs.join(QLatin1Char(' ')).toUtf8().constData();
      };
      moveRefList(ws.child("dimension").attribute("ref"));
      moveRefList(ws.child("autoFilter").attribute("ref"));
      for (pugi::xml_node n : ws.children("conditionalFormatting")) moveRefList(n.attribute("sqref"));
      for (pugi::xml_node n : ws.child("dataValidations").children("dataValidation")) moveRefList(n.attribute("sqref"));
      for (pugi::xml_node n : ws.child("hyperlinks").children("hyperlink")) moveRefList(n.attribute("ref"));
      for (pugi::xml_node n : ws.child("rowBreaks").children("brk"))
        n.attribute("id") = sheet->map.end(n.attribute("id").as_int());
      if (pugi::xml_node merges = ws.child("mergeCells")) {
        std::vector<pugi::xml_node> bandMerges;
        for (pugi::xml_node m : merges.children("mergeCell")) {
          int c1, r1, c2, r2;
          const QStringList ends = QString::fromUtf8(m.attribute("ref").value()).split(QLatin1Char(':'));
          // A merge inside a single band row with more than one copy is repeated once per copy.
          // Every other merge is moved like any range. The band merges are handled after the loop
          // because that changes the list being walked.
          if (ends.size() == 2 && splitCell(ends[0], c1, r1) && splitCell(ends[1], c2, r2) && r1 == r2 &&
              sheet->map.end(r1) != sheet->map.start(r1)) {
            bandMerges.push_back(m);  // a merge within a band row: one per copy
            continue;
          }
          moveRefList(m.attribute("ref"));
        }
        for (pugi::xml_node m : bandMerges) {
          int c1, r1, c2, r2;
          const QStringList ends = QString::fromUtf8(m.attribute("ref").value()).split(QLatin1Char(':'));
          splitCell(ends[0], c1, r1);
          splitCell(ends[1], c2, r2);
          for (int r = sheet->map.start(r1); r <= sheet->map.end(r1); ++r)
            merges.append_child("mergeCell").append_attribute("ref") =
                (cellName(c1, r) + QLatin1Char(':') + cellName(c2, r)).toLatin1().constData();
          merges.remove_child(m);
        }
        // The count attribute matches the mergeCell elements that remain.
        merges.attribute("count") = int(std::distance(merges.children().begin(), merges.children().end()));
      }
    }
    // Each sheet goes back into its part before the next is filled. The shared strings part is
    // left as it was, since filled cells use inline strings.
    entry(sheet->part)->data = serialize(sheet->doc);
  }
  // Styles are saved once, after every sheet, because any sheet may have added a format.
  styles.save();

  // names (print areas, titles) that point into moved rows
  if (!mapsByName.empty())
    for (pugi::xml_node dn : wb.child("definedNames").children("definedName"))
      dn.text().set(TabulonMoveFormula(QString::fromUtf8(dn.text().get()), mapsFor(nullptr)).toUtf8().constData());
  // the workbook recalculates its formulas on opening; the calculation chain
  // of the template no longer matches its cells
  pugi::xml_node calcPr = wb.child("calcPr");
  // calcPr must follow these elements in the workbook's schema order. The loop leaves before at
  // the last of them that is present.
  if (!calcPr) {  // its place in the workbook's fixed order of elements
    pugi::xml_node before = wb.child("sheets");
    for (const char* name : {"functionGroups", "externalReferences", "definedNames"})
      if (pugi::xml_node n = wb.child(name)) before = n;
    calcPr = wb.insert_child_after("calcPr", before);
  }
  // Removing and then adding the attribute leaves exactly one fullCalcOnLoad, set to 1.
  calcPr.remove_attribute("fullCalcOnLoad");
  calcPr.append_attribute("fullCalcOnLoad") = "1";
  entry(qs("xl/workbook.xml"))->data = serialize(workbook);
  // The calculation chain goes from the relationships, the parts and the content-type overrides.
  // If [Content_Types].xml does not parse, it is left as it was.
  if (!calcChainPart.isEmpty()) {
    entry(qs("xl/_rels/workbook.xml.rels"))->data = serialize(rels);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.name == calcChainPart; }),
                    m_entries.end());
    pugi::xml_document types;
    if (parse(types, entry(qs("[Content_Types].xml")))) {
      const QByteArray partName = (QLatin1Char('/') + calcChainPart).toUtf8();
      pugi::xml_node root = types.child("Types");
      if (pugi::xml_node o = root.find_child_by_attribute("Override", "PartName", partName.constData())) root.remove_child(o);
      entry(qs("[Content_Types].xml"))->data = serialize(types);
    }
  }
  return {};
}

KvStatus TabulonWorkbook::Save(const QString& path) const {
  int error = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  const auto fail = [&](const QString& why) {
    return KvFail(qs("Impossibile scrivere il file %1: %2").arg(path, why));
  };
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const QString why = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return fail(why);
  }
  for (const Entry& e : m_entries) {
    // The buffer is not handed to libzip to free, so m_entries must stay alive until zip_close,
    // which reads them.
    zip_source_t* src = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index =
        src ? zip_file_add(zip, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    // the fastest deflate: sheet XML is repetitive, so it still shrinks about
    // tenfold, and the default level spends most of a big fill compressing
    if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
      // A source not yet added to the archive is still the caller's to free. Once added, the
      // archive owns it.
      if (src && index < 0) zip_source_free(src);
      const QString why = QString::fromUtf8(zip_strerror(zip));
      zip_discard(zip);
      return fail(why);
    }
  }
  // libzip writes a temporary file and renames it over the target on close,
  // so a failed write leaves no half-written workbook behind.
  if (zip_close(zip) != 0) {
    const QString why = QString::fromUtf8(zip_strerror(zip));
    // A failed zip_close leaves the handle open, so it is discarded to free it without writing.
    zip_discard(zip);
    return fail(why);
  }
  return {};
}
