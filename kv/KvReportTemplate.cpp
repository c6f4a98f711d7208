/*
 * Parses a report template written as XML into a Template tree, and formats values for printing. A
 * private Reader walks a QXmlStreamReader depth-first. Each read method first rejects unexpected
 * attributes, then reads its own attributes, then consumes its children up to its end tag, so the
 * stream is left where the caller expects it. Every mistake throws Bad with a message and a line,
 * and Parse turns that into a failure, so no partial template is returned. Expressions check
 * formats with ValidFormat, which recognises the forms FormatValue applies.
 */
#include "KvReportTemplate.h"

#include "KvFieldKind.h"
#include "KvNumberText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace KvRpt {

namespace {

// A reading failure: the first mistake met, with its line.
struct Bad {
  QString text;
};

class Reader {
 public:
  explicit Reader(const QString& text) : x(text) {}

  // Reads the root <report> and its attributes, then its children in any order. <page> and each
  // page-level band may appear once; <data> may appear any number of times and keeps document
  // order.
  std::shared_ptr<const Template> Read() {
    auto t = std::make_shared<Template>();
    // An empty or blank text has no start element. nextElement ignores the premature-end error so
    // that this message is given instead of an XML one.
    if (!nextElement()) throw Bad{QStringLiteral("Il modello è vuoto: manca l'elemento <report>.")};
    if (x.name() != u"report") fail(QStringLiteral("Il modello deve iniziare con <report>, non con <%1>.").arg(x.name()));
    // Attributes are checked before any is read, so a misspelled one is reported rather than
    // ignored.
    allow({"title", "font", "font-size"});
    // The title is taken untrimmed and may be empty; attr trims the font name.
    t->title = x.attributes().value(QLatin1String("title")).toString();
    if (has("font")) t->fontFamily = attr("font");
    if (has("font-size")) t->fontSize = positive("font-size");
    bool pageSeen = false;
    while (nextChild()) {
      const QString name = x.name().toString();
      if (name == u"page") {
        if (pageSeen) fail(QStringLiteral("L'elemento <page> è ripetuto alla riga %1.").arg(line()));
        pageSeen = true;
        readPage(*t);
      } else if (name == u"pageheader") {
        single(t->pageHeader, name);
      } else if (name == u"title") {
        single(t->titleBand, name);
      } else if (name == u"pagefooter") {
        single(t->pageFooter, name);
      } else if (name == u"summary") {
        single(t->summary, name);
      } else if (name == u"data") {
        t->data.push_back(readData());
      } else {
        unknown();
      }
    }
    if (x.hasError()) xmlFailure();
    return t;
  }

 private:
  QXmlStreamReader x;

  int line() const { return int(x.lineNumber()); }

  [[noreturn]] void fail(const QString& text) { throw Bad{text}; }
  [[noreturn]] void xmlFailure() {
    fail(QStringLiteral("Il testo del modello non è XML valido (riga %1, colonna %2): %3")
             .arg(x.lineNumber())
             .arg(x.columnNumber())
             .arg(x.errorString()));
  }
  [[noreturn]] void unknown() {
    fail(QStringLiteral("Elemento <%1> non previsto alla riga %2.").arg(x.name()).arg(line()));
  }

  // Moves to the next start element at any depth (for the root).
  bool nextElement() {
    while (!x.atEnd()) {
      x.readNext();
      if (x.isStartElement()) return true;
    }
    // A premature end is not treated as an XML failure here; the caller reports the false return
    // as an empty template.
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) xmlFailure();
    return false;
  }
  // The next child element of the current one; false at its end.
  bool nextChild() {
    // readNextStartElement skips text and comments and stops at the current element's end tag, so
    // a false return leaves the reader on that end tag.
    const bool found = x.readNextStartElement();
    if (x.hasError()) xmlFailure();
    return found;
  }

  bool has(const char* name) const { return x.attributes().hasAttribute(QLatin1String(name)); }
  QString attr(const char* name) const { return x.attributes().value(QLatin1String(name)).toString().trimmed(); }

  // Each attribute must be one of names, compared case-sensitively, so "Height" fails. The first
  // unknown attribute stops the read.
  void allow(std::initializer_list<const char*> names) {
    for (const QXmlStreamAttribute& a : x.attributes()) {
      bool known = false;
      for (const char* n : names) known = known || a.name() == QLatin1String(n);
      if (!known) {
        fail(QStringLiteral("Attributo \"%1\" non previsto in <%2> alla riga %3.").arg(a.name(), x.name()).arg(line()));
      }
    }
  }

  [[noreturn]] void badValue(const char* name) {
    fail(QStringLiteral("Valore non valido per \"%1\" in <%2> alla riga %3: \"%4\".")
             .arg(QLatin1String(name), x.name())
             .arg(line())
             .arg(attr(name)));
  }

  // Reads an attribute as a finite number and accepts a comma as the decimal point: "2,5" gives
  // 2.5. A non-number or non-finite value fails and quotes the raw text. When the attribute is
  // absent, a required one fails and an optional one gives fallback.
  double number(const char* name, bool required = true, double fallback = 0) {
    if (!has(name)) {
      if (required) {
        fail(QStringLiteral("Attributo \"%1\" mancante in <%2> alla riga %3.")
                 .arg(QLatin1String(name), x.name())
                 .arg(line()));
      }
      return fallback;
    }
    bool ok = false;
    const double v = attr(name).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(v)) badValue(name);
    return v;
  }
  // Zero fails here, so sizes, widths and heights must be above 0.
  double positive(const char* name) {
    const double v = number(name);
    if (v <= 0) badValue(name);
    return v;
  }
  // Zero is accepted here, for example a band of height 0 or a point at the edge.
  double nonNegative(const char* name, bool required = true) {
    const double v = number(name, required);
    if (v < 0) badValue(name);
    return v;
  }
  // An absent flag means false. Only the listed spellings count, compared exactly after trimming,
  // so "True" or "yes" fail.
  bool flag(const char* name) {
    if (!has(name)) return false;
    const QString v = attr(name);
    if (v == u"1" || v == u"true" || v == u"si" || v == u"sì") return true;
    if (v == u"0" || v == u"false" || v == u"no") return false;
    badValue(name);
  }

  // Only the attributes present change the Template; the others keep its defaults.
  void readPage(Template& t) {
    allow({"size", "orientation", "margins"});
    if (has("size")) {
      const QString s = attr("size").toUpper();
      if (s == u"A4") t.pageSize = QPageSize::A4;
      else if (s == u"A3") t.pageSize = QPageSize::A3;
      else if (s == u"A5") t.pageSize = QPageSize::A5;
      else badValue("size");
    }
    if (has("orientation")) {
      const QString o = attr("orientation");
      if (o == u"portrait" || o == u"verticale") t.orientation = QPageLayout::Portrait;
      else if (o == u"landscape" || o == u"orizzontale") t.orientation = QPageLayout::Landscape;
      else badValue("orientation");
    }
    if (has("margins")) {
      // Margins are split on commas, so a comma cannot be a decimal point here. "10" gives 10 on
      // every side; "10,15,10,15" gives left 10, top 15, right 10, bottom 15; two or three values
      // fail.
      const QStringList parts = attr("margins").split(u',');
      QList<double> m;
      for (const QString& p : parts) {
        bool ok = false;
        const double v = p.trimmed().toDouble(&ok);
        if (!ok || v < 0) badValue("margins");
        m << v;
      }
      if (m.size() == 1) t.margins = QMarginsF(m[0], m[0], m[0], m[0]);
      else if (m.size() == 4) t.margins = QMarginsF(m[0], m[1], m[2], m[3]);
      else badValue("margins");
    }
    // <page> must be empty, and any child element fails.
    if (nextChild()) unknown();
  }

  // Used for the page-level bands: a second <pageheader>, <title>, <pagefooter> or <summary>
  // fails, and these accept only height.
  void single(std::unique_ptr<Band>& band, const QString& name) {
    if (band) fail(QStringLiteral("L'elemento <%1> è ripetuto alla riga %2.").arg(name).arg(line()));
    band = readBand({"height"});
  }

  // Records the start tag's line, then height, then repeat only when the caller passes somewhere
  // to store it; allow already limits repeat to <header>. Objects are kept in document order
  // within each kind's list.
  std::unique_ptr<Band> readBand(std::initializer_list<const char*> attributes, bool* repeat = nullptr) {
    allow(attributes);
    auto b = std::make_unique<Band>();
    b->line = line();
    b->height = nonNegative("height");
    if (repeat) *repeat = flag("repeat");
    while (nextChild()) {
      const QStringView name = x.name();
      if (name == u"text") b->texts.push_back(readText());
      else if (name == u"picture") b->pictures.push_back(readPicture());
      else if (name == u"line") b->lines.push_back(readLine());
      else if (name == u"box") b->boxes.push_back(readBox());
      else unknown();
    }
    return b;
  }

  // All four are required: x and y may be 0, while w and h must be positive.
  QRectF rect() {
    return QRectF(nonNegative("x"), nonNegative("y"), positive("w"), positive("h"));
  }

  TextObject readText() {
    allow({"x", "y", "w", "h", "size", "bold", "italic", "align", "valign", "grow", "border"});
    TextObject t;
    t.rect = rect();
    if (has("size")) t.fontSize = positive("size");
    t.bold = flag("bold");
    t.italic = flag("italic");
    t.grow = flag("grow");
    t.border = flag("border");
    if (has("align")) {
      const QString a = attr("align");
      if (a == u"left") t.align = Qt::AlignLeft;
      else if (a == u"center") t.align = Qt::AlignHCenter;
      else if (a == u"right") t.align = Qt::AlignRight;
      else badValue("align");
      // Any horizontal align also carries AlignTop; the valign step below replaces that vertical
      // part.
      t.align |= Qt::AlignTop;
    }
    if (has("valign")) {
      const QString a = attr("valign");
      // Keeps the horizontal bits already in align and replaces only the vertical one.
      const Qt::Alignment h = t.align & Qt::AlignHorizontal_Mask;
      if (a == u"top") t.align = h | Qt::AlignTop;
      else if (a == u"middle") t.align = h | Qt::AlignVCenter;
      else if (a == u"bottom") t.align = h | Qt::AlignBottom;
      else badValue("valign");
    }
    // The line of the <text> start tag, taken before the content is read, is given to every piece
    // for later messages.
    const int startLine = line();
    // Runs of white space in the template are one space, as in a web page;
    // <br/> breaks the line.
    QString content;
    // Reads the mixed content up to </text>: character data is appended, each <br/> adds a
    // newline, and any other element fails.
    while (!x.atEnd()) {
      x.readNext();
      if (x.isCharacters()) {
        content += x.text();
      } else if (x.isStartElement()) {
        if (x.name() != u"br") unknown();
        content += QChar(u'\n');
        // Consumes the </br> end tag; a <br> that holds an element fails.
        if (nextChild()) unknown();
      } else if (x.isEndElement()) {
        break;
      }
    }
    if (x.hasError()) xmlFailure();
    static const QRegularExpression spaces(QStringLiteral("[ \\t\\r]*\\n[ \\t\\r\\n]*|[ \\t\\r]+"));
    QString collapsed;
    // Keep the explicit breaks: split on them, collapse each part.
    const QStringList parts = content.split(u'\n');
    for (int i = 0; i < parts.size(); ++i) {
      QString p = parts[i];
      p.replace(spaces, QStringLiteral(" "));
      if (i > 0) collapsed += u'\n';
      collapsed += p;
    }
    // Leading and trailing white space of the whole text is dropped before it is split into
    // pieces.
    t.pieces = pieces(collapsed.trimmed(), startLine);
    return t;
  }

  // Splits the text, in order, into literal and expression pieces, each tagged with atLine.
  // Example: "Pag. [PAGE] di [PAGES]" gives the literal "Pag. ", Page, the literal " di ", Pages.
  // "[[x]]" gives the literal "[x]".
  std::vector<Piece> pieces(const QString& s, int atLine) {
    std::vector<Piece> out;
    QString literal;
    auto flush = [&] {
      if (literal.isEmpty()) return;
      Piece p;
      p.text = literal;
      p.line = atLine;
      out.push_back(p);
      literal.clear();
    };
    for (int i = 0; i < s.size(); ++i) {
      const QChar c = s[i];
      if (c == u'[' && i + 1 < s.size() && s[i + 1] == u'[') {
        literal += u'[';
        ++i;
      } else if (c == u']' && i + 1 < s.size() && s[i + 1] == u']') {
        literal += u']';
        ++i;
      } else if (c == u'[') {
        const int end = s.indexOf(u']', i);
        if (end < 0) {
          // The message quotes up to 30 characters, starting at the '['.
          fail(QStringLiteral("Espressione non chiusa alla riga %1: manca \"]\" dopo \"%2\".").arg(atLine).arg(s.mid(i, 30)));
        }
        // Pending literal text is emitted first so the pieces stay in reading order.
        flush();
        out.push_back(expression(s.mid(i + 1, end - i - 1), atLine));
        i = end;
      } else {
        literal += c;
      }
    }
    flush();
    return out;
  }

  Piece expression(const QString& inside, int atLine) {
    // Groups: 1 is SUM or COUNT, 2 and 3 its data set and field, 4 and 5 a plain name and an
    // optional field, 6 the format after ':'. The whole text must match: "SUM(A.B):#0.00" is a Sum
    // of field B in data set A, with format "#0.00".
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:(SUM|COUNT)\\s*\\(\\s*([A-Za-z_]\\w*)(?:\\.([A-Za-z_]\\w*))?\\s*\\)|([A-Za-z_]\\w*)(?:\\.([A-Za-z_]\\w*))?)"
        "\\s*(?::\\s*(.*?))?\\s*$"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(inside);
    if (!m.hasMatch()) {
      fail(QStringLiteral("Espressione non valida alla riga %1: \"[%2]\".").arg(atLine).arg(inside));
    }
    Piece p;
    p.line = atLine;
    p.format = m.captured(6);
    // A format starting with '@' skips the check; any other non-empty format must pass
    // ValidFormat, so a misspelled one fails while the template is read.
    if (!p.format.isEmpty() && !p.format.startsWith(u'@') && !ValidFormat(p.format)) {
      fail(QStringLiteral("Formato sconosciuto \"%1\" alla riga %2.").arg(p.format).arg(atLine));
    }
    const QString fn = m.captured(1).toUpper();
    // Upper-cased, so "sum(...)" and "Count(...)" are accepted as well.
    if (fn == u"SUM") {
      if (m.captured(3).isEmpty()) {
        fail(QStringLiteral("SUM vuole un campo (data set.CAMPO) alla riga %1: \"[%2]\".").arg(atLine).arg(inside));
      }
      p.kind = Piece::Kind::Sum;
      p.dataset = m.captured(2);
      p.field = m.captured(3);
    } else if (fn == u"COUNT") {
      if (!m.captured(3).isEmpty()) {
        fail(QStringLiteral("COUNT vuole il nome di un data set alla riga %1: \"[%2]\".").arg(atLine).arg(inside));
      }
      p.kind = Piece::Kind::Count;
      p.dataset = m.captured(2);
    } else if (!m.captured(5).isEmpty()) {
      p.kind = Piece::Kind::Field;
      p.dataset = m.captured(4);
      p.field = m.captured(5);
    } else {
      const QString name = m.captured(4);
      // These names compare case-sensitively: "PAGE" is the page number, while "page" becomes a
      // variable named page.
      if (name == u"PAGE") p.kind = Piece::Kind::Page;
      else if (name == u"PAGES") p.kind = Piece::Kind::Pages;
      else if (name == u"ROW") p.kind = Piece::Kind::Row;
      else p.kind = Piece::Kind::Variable;
      // The name is kept exactly as written, for every kind in this branch.
      p.text = name;
    }
    return p;
  }

  PictureObject readPicture() {
    allow({"name", "x", "y", "w", "h"});
    PictureObject p;
    p.name = attr("name");
    // The name is trimmed and required; the rectangle follows the same rules as text.
    if (p.name.isEmpty()) fail(QStringLiteral("Attributo \"name\" mancante in <picture> alla riga %1.").arg(line()));
    p.rect = rect();
    if (nextChild()) unknown();
    return p;
  }

  LineObject readLine() {
    allow({"x1", "y1", "x2", "y2", "width"});
    LineObject l;
    l.from = QPointF(nonNegative("x1"), nonNegative("y1"));
    l.to = QPointF(nonNegative("x2"), nonNegative("y2"));
    // When width is absent, it keeps the LineObject default.
    if (has("width")) l.width = nonNegative("width");
    if (nextChild()) unknown();
    return l;
  }

  BoxObject readBox() {
    allow({"x", "y", "w", "h", "width", "fill"});
    BoxObject b;
    b.rect = rect();
    if (has("width")) b.width = nonNegative("width");
    if (has("fill")) {
      // Any colour QColor can parse is accepted, such as "#ffcc00" or a named colour; anything
      // else fails.
      b.fill = QColor(attr("fill"));
      if (!b.fill.isValid()) badValue("fill");
    }
    if (nextChild()) unknown();
    return b;
  }

  // nested is true only for a <data> inside another <data>, the only place where link is allowed.
  std::unique_ptr<Data> readData(bool nested = false) {
    allow({"dataset", "link", "newpage"});
    auto d = std::make_unique<Data>();
    d->line = line();
    if (!nested && has("link")) {
      fail(QStringLiteral("L'attributo \"link\" alla riga %1 vale solo per un <data> dentro un altro <data>.").arg(line()));
    }
    d->dataset = attr("dataset");
    if (d->dataset.isEmpty()) fail(QStringLiteral("Attributo \"dataset\" mancante in <data> alla riga %1.").arg(line()));
    d->newPage = flag("newpage");
    if (has("link")) {
      // link is a list of name=name pairs separated by ';', such as "A=B; C=D". Empty entries are
      // skipped and each side is trimmed. A pair without exactly one '=', or with an empty side,
      // fails.
      for (const QString& pair : attr("link").split(u';', Qt::SkipEmptyParts)) {
        const QStringList sides = pair.split(u'=');
        if (sides.size() != 2 || sides[0].trimmed().isEmpty() || sides[1].trimmed().isEmpty()) badValue("link");
        d->links.append({sides[0].trimmed(), sides[1].trimmed()});
      }
    }
    while (nextChild()) {
      const QString name = x.name().toString();
      if (name == u"header") {
        if (d->header) fail(QStringLiteral("L'elemento <header> è ripetuto alla riga %1.").arg(line()));
        d->header = readBand({"height", "repeat"}, &d->repeatHeader);
      } else if (name == u"row") {
        if (d->row) fail(QStringLiteral("L'elemento <row> è ripetuto alla riga %1.").arg(line()));
        d->row = readBand({"height"});
      } else if (name == u"footer") {
        if (d->footer) fail(QStringLiteral("L'elemento <footer> è ripetuto alla riga %1.").arg(line()));
        d->footer = readBand({"height"});
      } else if (name == u"data") {
        // Nested <data> recurses, so details can go to any depth and stay in document order.
        d->children.push_back(readData(true));
      } else {
        unknown();
      }
    }
    return d;
  }
};

// Depth-first, parent before children, skipping names already listed in any letter case; the first
// spelling is kept.
void collectData(const Data& d, QStringList& out) {
  if (!out.contains(d.dataset, Qt::CaseInsensitive)) out << d.dataset;
  for (const auto& c : d.children) collectData(*c, out);
}

template <class F>
void forEachBand(const Template& t, F f) {
  for (const Band* b : {t.pageHeader.get(), t.titleBand.get(), t.pageFooter.get(), t.summary.get()}) {
    if (b) f(*b);
  }
  std::function<void(const Data&)> walk = [&](const Data& d) {
    for (const Band* b : {d.header.get(), d.row.get(), d.footer.get()}) {
      if (b) f(*b);
    }
    for (const auto& c : d.children) walk(*c);
  };
  for (const auto& d : t.data) walk(*d);
}

}  // namespace

// First the data sets of <data> elements, then those referenced only by field, SUM or COUNT
// expressions, each listed once whatever its case.
QStringList Template::DataSets() const {
  QStringList out;
  for (const auto& d : data) collectData(*d, out);
  forEachBand(*this, [&](const Band& b) {
    for (const TextObject& t : b.texts) {
      for (const Piece& p : t.pieces) {
        if (!p.dataset.isEmpty() && !out.contains(p.dataset, Qt::CaseInsensitive)) out << p.dataset;
      }
    }
  });
  return out;
}

// Each picture name used by any band, listed once whatever its case, in band-walk order.
QStringList Template::Pictures() const {
  QStringList out;
  forEachBand(*this, [&](const Band& b) {
    for (const PictureObject& p : b.pictures) {
      if (!out.contains(p.name, Qt::CaseInsensitive)) out << p.name;
    }
  });
  return out;
}

// A Bad thrown anywhere while reading becomes the failure, so no partly read template is returned.
KvResult<std::shared_ptr<const Template>> Parse(const QString& text) {
  try {
    return Reader(text).Read();
  } catch (const Bad& bad) {
    return KvFail(bad.text);
  }
}

namespace {

// "#0.00", "#,##0.000": decimals after the point, thousands when a comma.
bool patternFormat(const QString& f, int* decimals, bool* thousands) {
  // Zero or more '#' or ',' characters, then a 0, then optionally '.' and zeros. "#,##0.000" gives
  // 3 decimals with thousands, "#0.00" gives 2 without, "0" gives 0 without, and "0.#" fails.
  static const QRegularExpression re(QStringLiteral("^[#,]*0(?:\\.(0+))?$"));
  const QRegularExpressionMatch m = re.match(f);
  if (!m.hasMatch()) return false;
  *decimals = int(m.capturedLength(1));
  *thousands = f.contains(u',');
  return true;
}

bool fixedFormat(const QString& f, int* decimals) {
  // Exactly 'N' or 'n' and one digit from 0 to 6: "N2" gives 2 decimals, while "N7" or "N10" fail.
  if (f.size() != 2 || (f[0] != u'n' && f[0] != u'N') || f[1] < u'0' || f[1] > u'6') return false;
  *decimals = f[1].digitValue();
  return true;
}

// A date becomes midnight, and a string is tried in three fixed layouts in turn. Any other type,
// or a string none of them parses, gives an invalid QDateTime.
QDateTime asDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    for (const char* f : {"yyyy-MM-dd", "dd/MM/yyyy", "yyyy-MM-ddTHH:mm:ss"}) {
      const QDateTime d = QDateTime::fromString(s, QLatin1String(f));
      if (d.isValid()) return d;
    }
  }
  return {};
}

}  // namespace

// Accepts empty, "d", "dt", N0 to N6, or a '#' pattern; the out-parameters only serve the helpers.
bool ValidFormat(const QString& format) {
  int decimals = 0;
  bool thousands = false;
  return format.isEmpty() || format == u"d" || format == u"dt" || fixedFormat(format, &decimals) ||
         patternFormat(format, &decimals, &thousands);
}

QString FormatValue(const QVariant& value, const QString& format) {
  // Null and invalid values print as empty text, whatever the format.
  if (value.isNull() || !value.isValid()) return QString();
  int decimals = 0;
  // Starts true because fixedFormat never sets it, so "N2" groups thousands; patternFormat
  // overwrites it from the pattern.
  bool thousands = true;
  if (fixedFormat(format, &decimals) || patternFormat(format, &decimals, &thousands)) {
    bool ok = false;
    double v = value.toDouble(&ok);
    // A string that does not convert directly is retried with a comma as the decimal point, so
    // "3,5" gives 3.5. If it still fails, the value prints as its own text.
    if (!ok && value.typeId() == QMetaType::QString) v = value.toString().trimmed().replace(u',', u'.').toDouble(&ok);
    if (!ok) return value.toString();
    return KvNumberText::Format(v, decimals, thousands);
  }
  // Taken for "d" or "dt", and for any date value even without those formats.
  if (format == u"d" || format == u"dt" || value.typeId() == QMetaType::QDate ||
      value.typeId() == QMetaType::QDateTime) {
    const QDateTime d = asDateTime(value);
    if (!d.isValid()) return value.toString();
    // The time shows for "dt", or, with no format, for a QDateTime not exactly at midnight. "d"
    // drops the time.
    const bool withTime = format == u"dt" || (format.isEmpty() && value.typeId() == QMetaType::QDateTime &&
                                              d.time() != QTime(0, 0));
    return d.toString(withTime ? QStringLiteral("dd/MM/yyyy HH:mm") : QStringLiteral("dd/MM/yyyy"));
  }
  // A real number with no numeric format goes to KvNumberText with -1 decimals and no grouping.
  if (KvKindOf(value.metaType()) == KvFieldKind::Real) return KvNumberText::Format(value.toDouble(), -1, false);
  return value.toString();
}

}  // namespace KvRpt
