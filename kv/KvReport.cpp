/*
 * Lays out a parsed report template against named data sets as pages of positioned items in
 * millimetres, then paints those pages onto images, print devices or a PDF file. Layout walks the
 * template in order: page header, title band, each data block row by row with its nested detail
 * blocks, summary, page footer. It measures every text with the font metrics of a fixed 300 dpi
 * image, and it moves a band to a new page or splits it when the band does not fit. TKvReport
 * keeps the template, data sets and pictures and runs Layout in Prepare. TKvReportDocument shares
 * the finished pages, and page numbers and counts in texts are filled in only when a page is
 * painted.
 */
#include "KvReport.h"

#include "KvFieldKind.h"
#include "KvQueryCollection.h"
#include "KvReportStore.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <vector>

using namespace KvRpt;

namespace {

// Layout is in millimetres; painting is in dots of a 300 dpi page, scaled
// to the device, so that what was measured is what is drawn everywhere.
constexpr double kDpi = 300.0;
// 300 / 25.4 ≈ 11.81 dots per mm; a 210 mm width is about 2480 dots.
constexpr double kDotsPerMm = kDpi / 25.4;
// Used both when wrapping (the width minus twice this) and when painting (the x offset), so
// wrapped lines fit where they are drawn.
constexpr double kPadding = 0.6;  // mm left and right of a text
// Stand-ins for the page number and count, known only when every page is laid out.
constexpr char16_t kPageMark = 0xE000;
constexpr char16_t kPagesMark = 0xE001;

// Size is in points; equality lets fontIndex reuse an entry instead of adding a duplicate.
struct FontSpec {
  double size = 9;
  bool bold = false;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

// One drawable element of a page; which fields matter depends on kind, as marked beside each.
struct Item {
  enum class Kind { Text, Picture, Line, Box };
  Kind kind = Kind::Text;
  QRectF rect;          // mm on the page
  QPointF from, to;     // Line
  QStringList lines;    // Text
  // Indexes both Pages::fonts and the metrics kept beside it, which are filled together.
  int font = 0;         // Text: index into the fonts
  Qt::Alignment align;  // Text
  bool border = false;  // Text
  double width = 0;     // Line, Box
  QColor fill;          // Box
  QString picture;      // Picture
  // When set, PaintPage runs the lines through withMarks before drawing them.
  bool marks = false;   // Text with a page number or count
};

struct Page {
  std::vector<Item> items;
};

// The one device every text is measured on.
const QPaintDevice& referenceDevice() {
  // Built once; 300 / 0.0254 ≈ 11811 dots per metre, so metrics taken on it come out in dots of
  // the 300 dpi layout page.
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    i.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
    i.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    return i;
  }();
  return image;
}

QFont makeFont(const QString& family, const FontSpec& spec, double deviceDpi) {
  QFont f(family);
  // PaintPage scales the painter by deviceDpi/kDpi, so the font is enlarged by the inverse: at 96
  // dpi a 9 pt font is set to 28.125 pt, drawn at scale 0.32, and ends up 12 px, which is 9 pt at
  // 96 dpi.
  f.setPointSizeF(spec.size * kDpi / deviceDpi);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  // Without hinting, glyph advances are not snapped to device pixels, so widths stay close to the
  // reference metrics that Layout used.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(true);
  return f;
}

// page is 1-based; pages is the document's total.
QString withMarks(const QString& s, int page, int pages) {
  QString out = s;
  out.replace(QChar(kPageMark), QString::number(page));
  out.replace(QChar(kPagesMark), QString::number(pages));
  return out;
}

}  // namespace

// Written by Layout during Prepare and then only read by painting; documents hold it through a
// shared pointer.
struct TKvReportDocument::Pages {
  QString title;
  QString fontFamily;
  // Already swapped for landscape, so width is across the page as it is read.
  QSizeF size;  // mm, as the page is read
  QPageSize::PageSizeId sizeId = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  std::vector<FontSpec> fonts;
  std::vector<Page> pages;
  // Keys are upper-case names; PaintPage upper-cases item names to look them up.
  QHash<QString, QImage> pictures;
};

// A document without pages reports zero pages and default values from these accessors.
int TKvReportDocument::PageCount() const { return m_pages ? int(m_pages->pages.size()) : 0; }
QSizeF TKvReportDocument::PageSizeMm() const { return m_pages ? m_pages->size : QSizeF(); }
QPageLayout::Orientation TKvReportDocument::Orientation() const {
  return m_pages ? m_pages->orientation : QPageLayout::Portrait;
}
QString TKvReportDocument::Title() const { return m_pages ? m_pages->title : QString(); }

// An index out of range draws nothing. Items are drawn in stored order, and put stores a band's
// boxes, pictures and lines before its texts, so texts end up on top. save/restore gives the
// caller its painter state back.
void TKvReportDocument::PaintPage(QPainter& painter, int index) const {
  if (!m_pages || index < 0 || index >= PageCount()) return;
  const Pages& d = *m_pages;
  const double deviceDpi = painter.device()->logicalDpiY();
  painter.save();
  // Painting is done in 300 dpi dots; for example a 96 dpi device gives a scale of 0.32.
  painter.scale(painter.device()->logicalDpiX() / kDpi, deviceDpi / kDpi);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  auto dots = [](const QRectF& r) {
    return QRectF(r.x() * kDotsPerMm, r.y() * kDotsPerMm, r.width() * kDotsPerMm, r.height() * kDotsPerMm);
  };
  std::vector<QFont> fonts;
  std::vector<QFontMetricsF> metrics;
  for (const FontSpec& f : d.fonts) {
    fonts.push_back(makeFont(d.fontFamily, f, deviceDpi));
    // Positions come from reference metrics, the same ones Layout used, so line breaks and
    // baselines do not depend on the device.
    metrics.emplace_back(makeFont(d.fontFamily, f, kDpi), &referenceDevice());
  }
  const int pages = PageCount();
  for (const Item& it : d.pages[size_t(index)].items) {
    switch (it.kind) {
      case Item::Kind::Line: {
        // At least one dot wide, so a line of width zero still shows.
        painter.setPen(QPen(Qt::black, std::max(it.width * kDotsPerMm, 1.0)));
        painter.drawLine(QPointF(it.from * kDotsPerMm), QPointF(it.to * kDotsPerMm));
        break;
      }
      case Item::Kind::Box: {
        // A default QColor is invalid and means the box has no fill.
        if (it.fill.isValid()) painter.fillRect(dots(it.rect), it.fill);
        if (it.width > 0) {
          painter.setPen(QPen(Qt::black, it.width * kDotsPerMm));
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(dots(it.rect));
        }
        break;
      }
      case Item::Kind::Picture: {
        const QImage image = d.pictures.value(it.picture.toUpper());
        if (image.isNull()) break;
        const QRectF box = dots(it.rect);
        // Fits the image inside the box, keeps its aspect and centres it: a 200×100 image in a
        // 100×100 dot box becomes 100×50, placed 25 dots below the top.
        QSizeF s = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s), image);
        break;
      }
      case Item::Kind::Text: {
        const QRectF box = dots(it.rect);
        if (it.border) {
          // Text borders are a fixed 0.2 mm.
          painter.setPen(QPen(Qt::black, 0.2 * kDotsPerMm));
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(box);
        }
        const QFontMetricsF& fm = metrics[size_t(it.font)];
        painter.setFont(fonts[size_t(it.font)]);
        painter.setPen(Qt::black);
        const double pad = kPadding * kDotsPerMm;
        // First line height plus one line spacing for each further line, the same formula measure
        // uses.
        const double textHeight = fm.height() + (it.lines.size() - 1) * fm.lineSpacing();
        // Vertical alignment only moves the baseline down (clamped at zero), so text taller than
        // its box keeps its top edge.
        double baseline = box.top() + fm.ascent();
        if (it.align & Qt::AlignVCenter) baseline += std::max(0.0, (box.height() - textHeight) / 2);
        else if (it.align & Qt::AlignBottom) baseline += std::max(0.0, box.height() - textHeight);
        for (const QString& raw : it.lines) {
          const QString line = it.marks ? withMarks(raw, index + 1, pages) : raw;
          const double w = fm.horizontalAdvance(line);
          double x = box.left() + pad;
          if (it.align & Qt::AlignRight) x = box.right() - pad - w;
          else if (it.align & Qt::AlignHCenter) x = box.left() + (box.width() - w) / 2;
          painter.drawText(QPointF(x, baseline), line);
          baseline += fm.lineSpacing();
        }
        break;
      }
    }
  }
  painter.restore();
}

// Renders at 96 dpi times zoom: an A4 width at zoom 1 is 210 / 25.4 × 96 ≈ 793.7, rounded up to
// 794 px. The dots-per-metre set here is what PaintPage reads as the logical dpi. The white fill
// is the paper, because items draw only ink.
QImage TKvReportDocument::PageImage(int page, double zoom) const {
  if (!m_pages || page < 0 || page >= PageCount()) return {};
  const double dpi = 96.0 * zoom;
  const QSize px(int(std::ceil(m_pages->size.width() / 25.4 * dpi)), int(std::ceil(m_pages->size.height() / 25.4 * dpi)));
  QImage image(px, QImage::Format_RGB32);
  image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPage(painter, page);
  return image;
}

// first is clamped into range; a negative last means through the final page, otherwise last is
// clamped to [first, count−1]. With 5 pages, first 3 and last 10, pages 3 and 4 (0-based) are
// printed.
KvStatus TKvReportDocument::PaintAll(QPagedPaintDevice& device, int first, int last) const {
  if (PageCount() == 0) return KvFail(QStringLiteral("Il report non ha pagine da stampare."));
  first = std::clamp(first, 0, PageCount() - 1);
  last = last < 0 ? PageCount() - 1 : std::clamp(last, first, PageCount() - 1);
  // Margins are zero because the item coordinates already include the template margins; the layout
  // is set before begin.
  device.setPageLayout(
      QPageLayout(QPageSize(m_pages->sizeId), m_pages->orientation, QMarginsF(), QPageLayout::Millimeter));
  QPainter painter;
  if (!painter.begin(&device)) return KvFail(QStringLiteral("Impossibile iniziare la stampa."));
  for (int i = first; i <= last; ++i) {
    // A new page is requested only between pages, never before the first one.
    if (i > first && !device.newPage()) return KvFail(QStringLiteral("Impossibile aggiungere una pagina alla stampa."));
    PaintPage(painter, i);
  }
  if (!painter.end()) return KvFail(QStringLiteral("Impossibile completare la stampa."));
  return {};
}

namespace {

// Title and subject go in as default-language alternatives, and every value is HTML-escaped so
// that characters such as < or & cannot break the XML. The creation date is the current UTC time
// in ISO form.
QByteArray xmpMetadata(const QString& title, const TKvReportDocument::PdfInfo& info) {
  auto alt = [](const QString& v) {
    return QStringLiteral("<rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>").arg(v.toHtmlEscaped());
  };
  const QString xml =
      QStringLiteral(
          "<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
          "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
          "<dc:title>%1</dc:title><dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
          "<dc:description>%3</dc:description><pdf:Producer>%4</pdf:Producer><xmp:CreatorTool>Pux</xmp:CreatorTool>"
          "<xmp:CreateDate>%5</xmp:CreateDate>"
          "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>")
          .arg(alt(title), info.author.toHtmlEscaped(), alt(info.subject), info.producer.toHtmlEscaped(),
               QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  return xml.toUtf8();
}

}  // namespace

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed paint,
// which cancels the write, leaves any existing file untouched. The inner scope ends the writer
// before the file is committed.
KvStatus TKvReportDocument::WritePdf(const QString& path, const PdfInfo& info) const {
  if (PageCount() == 0) return KvFail(QStringLiteral("Il report non ha pagine da stampare."));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return KvFail(QStringLiteral("Impossibile scrivere il file \"%1\".").arg(path), file.errorString());
  }
  {
    QPdfWriter pdf(&file);
    // Equal to kDpi, so PaintPage's scale on this device is 1.
    pdf.setResolution(int(kDpi));
    pdf.setTitle(m_pages->title);
    pdf.setCreator(QStringLiteral("Pux"));
    // The XMP packet is attached only when at least one of the extra fields is filled.
    if (!info.author.isEmpty() || !info.subject.isEmpty() || !info.producer.isEmpty()) {
      pdf.setDocumentXmpMetadata(xmpMetadata(m_pages->title, info));
    }
    if (KvStatus s = PaintAll(pdf); !s) {
      file.cancelWriting();
      return s;
    }
  }
  if (!file.commit()) {
    return KvFail(QStringLiteral("Impossibile scrivere il file \"%1\".").arg(path), file.errorString());
  }
  return {};
}

// ---------------------------------------------------------------------------
// Layout

namespace {

// Thrown by fail from any depth of the layout and caught in Prepare, which returns its failure.
struct Bad {
  KvFailure failure;
};

// One data block being iterated; Layout keeps a stack of them with the innermost last.
struct Frame {
  const Data* data = nullptr;
  KvReportDataSet* set = nullptr;
  std::vector<int> rows;  // the rows printed, in order
  int position = -1;      // index into rows
  // position is −1 until the first row starts, so startPage repeats no header for a block that has
  // not begun.
  int current() const { return position >= 0 && position < int(rows.size()) ? rows[size_t(position)] : -1; }
};

// Used for a single Run that fills out. It keeps references to the template, the data sets and the
// supplier, so these must outlive Run.
class Layout {
 public:
  Layout(const Template& t, const QHash<QString, std::shared_ptr<KvReportDataSet>>& sets,
         const std::function<QVariant(const QString&)>& supplier, std::shared_ptr<TKvReportDocument::Pages> out)
      : t(t), sets(sets), supplier(supplier), out(std::move(out)) {}

  void Run() {
    QSizeF size = QPageSize(t.pageSize).size(QPageSize::Millimeter);
    if (t.orientation == QPageLayout::Landscape) size.transpose();
    out->size = size;
    out->sizeId = t.pageSize;
    out->orientation = t.orientation;
    out->title = t.title;
    out->fontFamily = t.fontFamily;
    // The body lies between the header, placed at the top margin, and the footer, which starts at
    // bodyBottom.
    bodyTop = t.margins.top() + (t.pageHeader ? t.pageHeader->height : 0);
    bodyBottom = size.height() - t.margins.bottom() - (t.pageFooter ? t.pageFooter->height : 0);
    width = size.width() - t.margins.left() - t.margins.right();
    // Under 10 mm of body height the layout is abandoned.
    if (bodyBottom - bodyTop < 10) {
      fail(QStringLiteral("Margini, intestazione e piè di pagina non lasciano spazio al contenuto della pagina."));
    }
    startPage();
    if (t.titleBand) place(*t.titleBand);
    for (const auto& d : t.data) runData(*d);
    if (t.summary) place(*t.summary);
    endPage();
  }

 private:
  const Template& t;
  const QHash<QString, std::shared_ptr<KvReportDataSet>>& sets;
  const std::function<QVariant(const QString&)>& supplier;
  std::shared_ptr<TKvReportDocument::Pages> out;
  // opened caches each data set under its upper-case name after its first Open, so later lookups
  // skip dataSet's search.
  std::vector<Frame> stack;
  QHash<QString, KvReportDataSet*> opened;
  // Parallel to out->fonts; fontIndex appends to both.
  std::vector<QFontMetricsF> metrics;
  double bodyTop = 0, bodyBottom = 0, width = 0;
  double y = 0;
  // Stays false until place puts a band on the page; place never starts a new page for a page that
  // is still empty.
  bool pageHasBody = false;

  [[noreturn]] void fail(const QString& text, const QString& detail = QString()) { throw Bad{KvFail(text, detail)}; }

  Page& page() { return out->pages.back(); }

  // Each in-progress block with repeatHeader gets its header measured again, outer blocks first,
  // so fields in it show the current rows. The page header itself does not move y.
  void startPage() {
    out->pages.emplace_back();
    pageHasBody = false;
    if (t.pageHeader) put(*t.pageHeader, t.margins.top());
    y = bodyTop;
    for (const Frame& f : stack) {
      if (f.data->header && f.data->repeatHeader && f.position >= 0) {
        Measured m = measure(*f.data->header);
        const double h = m.height;
        put(y, std::move(m));
        y += h;
      }
    }
  }

  void endPage() {
    // The footer is measured when the page ends, so its fields and sums reflect the state at that
    // moment.
    if (t.pageFooter) put(*t.pageFooter, bodyBottom);
  }

  void newPage() {
    endPage();
    startPage();
  }

  // Lookups ignore case. The first use of a data set opens it; a missing or null entry fails and
  // reports the template line.
  KvReportDataSet* dataSet(const QString& name, int line) {
    const QString key = name.toUpper();
    if (KvReportDataSet* s = opened.value(key)) return s;
    const auto found = sets.find(key);
    if (found == sets.end() || !*found) {
      fail(QStringLiteral("Il data set \"%1\" richiesto dal modello (riga %2) non è disponibile.").arg(name).arg(line));
    }
    open(**found, name);
    opened.insert(key, found->get());
    return found->get();
  }

  void open(KvReportDataSet& s, const QString& name) {
    const KvStatus st = s.Open();
    if (!st) {
      fail(QStringLiteral("Impossibile aprire il data set \"%1\": %2").arg(name, st.error()), st.detail());
    }
  }

  // A negative FieldIndex means the field does not exist, and the layout fails.
  int field(KvReportDataSet& s, const QString& dataset, const QString& name, int line) {
    const int i = s.FieldIndex(name);
    if (i < 0) {
      fail(QStringLiteral("Il campo \"%1\" non esiste nel data set \"%2\" (riga %3 del modello).").arg(name, dataset).arg(line));
    }
    return i;
  }

  // Searches from the innermost block outward and ignores case, so a nested block over the same
  // data set wins.
  const Frame* frameOf(const QString& dataset) const {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (it->data->dataset.compare(dataset, Qt::CaseInsensitive) == 0) return &*it;
    }
    return nullptr;
  }

  void runData(const Data& d) {
    KvReportDataSet* s = dataSet(d.dataset, d.line);
    // A detail may have been reopened for its master's row: open it again.
    open(*s, d.dataset);
    Frame f;
    f.data = &d;
    f.set = s;
    const int n = s->RowCount();
    // Without links every row is printed in order; a negative RowCount gives no rows.
    if (d.links.isEmpty()) {
      f.rows.reserve(size_t(std::max(n, 0)));
      for (int r = 0; r < n; ++r) f.rows.push_back(r);
    } else {
      // The master is the innermost enclosing block. A detail row is kept when every linked field
      // equals the master's current value, and a null on either side never matches: with link
      // ORDER_ID to ID and master ID 7, only rows with ORDER_ID 7 stay.
      const Frame& master = stack.back();
      std::vector<std::pair<int, QVariant>> keys;
      for (const auto& [detailField, masterField] : d.links) {
        const int mi = field(*master.set, master.data->dataset, masterField, d.line);
        keys.emplace_back(field(*s, d.dataset, detailField, d.line), master.set->Value(master.current(), mi));
      }
      for (int r = 0; r < n; ++r) {
        bool match = true;
        for (const auto& [fi, value] : keys) {
          const QVariant v = s->Value(r, fi);
          match = match && !v.isNull() && !value.isNull() && v == value;
        }
        if (match) f.rows.push_back(r);
      }
    }
    // No rows: no header, row or footer band, and nothing is pushed.
    if (f.rows.empty()) return;
    stack.push_back(std::move(f));
    // The header asks for room for one row band, so a header does not end a page by itself.
    const double firstRow = d.row ? d.row->height : 0;
    if (d.header) place(*d.header, firstRow);
    for (size_t i = 0; i < stack.back().rows.size(); ++i) {
      // Fetched again on each pass because the children's runData push onto the stack, which can
      // reallocate it and invalidate earlier references.
      Frame& cur = stack.back();
      cur.position = int(i);
      if (d.newPage && i > 0) newPage();
      // Enter gets the row before the row band and the children are laid out; a failure aborts the
      // layout.
      const KvStatus entered = cur.set->Enter(cur.current());
      if (!entered) {
        fail(QStringLiteral("Impossibile leggere il data set \"%1\": %2").arg(d.dataset, entered.error()), entered.detail());
      }
      if (d.row) place(*d.row);
      for (const auto& c : d.children) runData(*c);
    }
    if (d.footer) place(*d.footer);
    // Popped only after the footer, so sums and counts in the footer still see this block's rows.
    stack.pop_back();
  }

  // --- values

  QVariant fieldValue(const Piece& p) {
    // Uses the current row of the innermost block over this data set, or else the data set's own
    // CurrentRow; a negative row gives a null value.
    KvReportDataSet* s = dataSet(p.dataset, p.line);
    const int fi = field(*s, p.dataset, p.field, p.line);
    const Frame* f = frameOf(p.dataset);
    const int row = f ? f->current() : s->CurrentRow();
    return row < 0 ? QVariant() : s->Value(row, fi);
  }

  // The rows of the innermost block over the data set, or every row when no block is iterating it.
  std::vector<int> rowsOf(const QString& dataset, KvReportDataSet& s) {
    if (const Frame* f = frameOf(dataset)) return f->rows;
    std::vector<int> all;
    for (int r = 0; r < s.RowCount(); ++r) all.push_back(r);
    return all;
  }

  // Nulls are skipped. Each value is rounded to millionths before it is added, so 0.1 + 0.2 adds
  // 100000 and 200000 and yields exactly 0.3.
  QVariant sum(const Piece& p) {
    KvReportDataSet* s = dataSet(p.dataset, p.line);
    const int fi = field(*s, p.dataset, p.field, p.line);
    // In millionths, so that a column of amounts adds up exactly.
    qint64 total = 0;
    bool decimals = false;
    for (int r : rowsOf(p.dataset, *s)) {
      const QVariant v = s->Value(r, fi);
      if (v.isNull()) continue;
      decimals = decimals || KvKindOf(v.metaType()) == KvFieldKind::Real;
      total += std::llround(v.toDouble() * 1e6);
    }
    // With no Real values the result is an integer: 3 + 4 gives 7000000 / 1000000 = 7.
    if (!decimals) return QVariant(total / 1000000);
    return QVariant(double(total) / 1e6);
  }

  QString format(const Piece& p) {
    // A format starting with '@' names a variable whose value is the format; an absent supplier
    // gives an empty string, which ValidFormat then judges.
    if (!p.format.startsWith(u'@')) return p.format;
    const QString name = p.format.mid(1);
    const QString f = supplier ? supplier(name).toString().trimmed() : QString();
    if (!ValidFormat(f)) {
      fail(QStringLiteral("Il formato \"%1\" dato dalla variabile %2 (riga %3 del modello) non è valido.").arg(f, name).arg(p.line));
    }
    return f;
  }

  // Sets *marks only to true, so the caller starts it false, as Item's default does.
  QString text(const TextObject& o, bool* marks) {
    QString s;
    for (const Piece& p : o.pieces) {
      switch (p.kind) {
        case Piece::Kind::Literal:
          s += p.text;
          break;
        case Piece::Kind::Page:
          s += QChar(kPageMark);
          *marks = true;
          break;
        case Piece::Kind::Pages:
          s += QChar(kPagesMark);
          *marks = true;
          break;
        case Piece::Kind::Row:
          // The 1-based position in the innermost block, or 0 outside any block.
          s += QString::number(stack.empty() ? 0 : stack.back().position + 1);
          break;
        case Piece::Kind::Field:
          s += FormatValue(fieldValue(p), format(p));
          break;
        case Piece::Kind::Variable:
          s += FormatValue(supplier ? supplier(p.text) : QVariant(), format(p));
          break;
        case Piece::Kind::Sum:
          s += FormatValue(sum(p), format(p));
          break;
        case Piece::Kind::Count: {
          KvReportDataSet* set = dataSet(p.dataset, p.line);
          s += QString::number(rowsOf(p.dataset, *set).size());
          break;
        }
      }
    }
    return s;
  }

  // A size of zero or below falls back to the template's size. Equal specs share one entry, found
  // by a linear search.
  int fontIndex(const TextObject& o) {
    const FontSpec spec{o.fontSize > 0 ? o.fontSize : t.fontSize, o.bold, o.italic};
    for (size_t i = 0; i < out->fonts.size(); ++i) {
      if (out->fonts[i] == spec) return int(i);
    }
    out->fonts.push_back(spec);
    metrics.emplace_back(makeFont(t.fontFamily, spec, kDpi), &referenceDevice());
    return int(out->fonts.size() - 1);
  }

  // Breaks text into lines that fit width (mm); a word longer than the
  // line is cut where it must be.
  QStringList wrap(const QString& s, const QFontMetricsF& fm, double widthMm) {
    // The width in dots, at least 1 so a tiny or negative width still advances.
    const double w = std::max(widthMm * kDotsPerMm, 1.0);
    auto advance = [&](const QString& part) {
      QString shown = part;
      shown.replace(QChar(kPageMark), QStringLiteral("999")).replace(QChar(kPagesMark), QStringLiteral("999"));
      return fm.horizontalAdvance(shown);
    };
    QStringList lines;
    // Each newline starts a new paragraph; an empty paragraph yields an empty line.
    for (const QString& paragraph : s.split(u'\n')) {
      QString line;
      const QStringList words = paragraph.split(u' ');
      for (const QString& word : words) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        // The first word of a line is always taken even when too wide; the loop below then cuts
        // it.
        if (advance(candidate) <= w || line.isEmpty()) {
          line = candidate;
        } else {
          lines << line;
          line = word;
        }
        // Cuts the longest prefix that fits, keeping at least one character, and repeats on the
        // remainder: a word 2.5 lines wide becomes three lines.
        while (advance(line) > w && line.size() > 1) {
          int cut = line.size() - 1;
          while (cut > 1 && advance(line.left(cut)) > w) --cut;
          lines << line.left(cut);
          line = line.mid(cut);
        }
      }
      lines << line;
    }
    return lines;
  }

  // Coordinates are relative to the band's top-left corner until put moves them.
  struct Measured {
    double height = 0;
    std::vector<Item> texts;   // in the order of the band's texts
    std::vector<Item> others;  // boxes, pictures, lines
  };

  // The band's texts evaluated and wrapped, and the height they need.
  Measured measure(const Band& b) {
    Measured m;
    // Starts at the declared height and only grows.
    m.height = b.height;
    for (const TextObject& o : b.texts) {
      Item it;
      it.kind = Item::Kind::Text;
      it.rect = o.rect;
      it.font = fontIndex(o);
      it.align = o.align;
      it.border = o.border;
      const QFontMetricsF& fm = metrics[size_t(it.font)];
      // Wrapped to the object width minus padding on both sides.
      it.lines = wrap(text(o, &it.marks), fm, o.rect.width() - 2 * kPadding);
      const double lineMm = fm.lineSpacing() / kDotsPerMm;
      const double need = fm.height() / kDotsPerMm + (it.lines.size() - 1) * lineMm;
      // A growing object takes the height its lines need, and the band grows to that object's new
      // bottom.
      if (o.grow && need > o.rect.height()) {
        it.rect.setHeight(need);
        m.height = std::max(m.height, o.rect.y() + need);
      } else {
        // Only the lines that fit the object are shown (at least one).
        const int fit = std::max(1, int((o.rect.height() - fm.height() / kDotsPerMm) / lineMm + 1e-9) + 1);
        while (it.lines.size() > fit) it.lines.removeLast();
      }
      m.texts.push_back(std::move(it));
    }
    for (const BoxObject& o : b.boxes) {
      Item it;
      it.kind = Item::Kind::Box;
      it.rect = o.rect;
      it.width = o.width;
      it.fill = o.fill;
      m.others.push_back(it);
    }
    for (const PictureObject& o : b.pictures) {
      Item it;
      it.kind = Item::Kind::Picture;
      it.rect = o.rect;
      it.picture = o.name;
      m.others.push_back(it);
    }
    for (const LineObject& o : b.lines) {
      Item it;
      it.kind = Item::Kind::Line;
      it.from = o.from;
      it.to = o.to;
      it.width = o.width;
      m.others.push_back(it);
    }
    // Texts that reach the band's bottom follow it when a neighbour grew,
    // so that the cells of a row stay one height.
    if (m.height > b.height) {
      for (size_t i = 0; i < m.texts.size(); ++i) {
        const QRectF& declared = b.texts[i].rect;
        // Texts whose declared bottom is within 0.01 mm of the band's bottom count as reaching it.
        if (std::abs(declared.bottom() - b.height) < 0.01) m.texts[i].rect.setBottom(m.height);
      }
    }
    return m;
  }

  // Positions are relative to the left margin and the given top.
  void put(const Band& b, double top) { put(top, measure(b)); }

  void put(double top, Measured m) {
    const QPointF origin(t.margins.left(), top);
    for (Item& it : m.others) {
      it.rect.translate(origin);
      // Shifted for every kind; only lines use from and to.
      it.from += origin;
      it.to += origin;
      page().items.push_back(std::move(it));
    }
    for (Item& it : m.texts) {
      it.rect.translate(origin);
      page().items.push_back(std::move(it));
    }
  }

  // Leaves in m what fits in the first `room` millimetres and gives the rest,
  // moved to the top: the lines of a long text go on where the page ends.
  Measured split(Measured& m, double room) {
    Measured rest;
    std::vector<Item> texts;
    for (Item& it : m.texts) {
      const QFontMetricsF& fm = metrics[size_t(it.font)];
      const double lineMm = fm.lineSpacing() / kDotsPerMm;
      const double firstMm = fm.height() / kDotsPerMm;
      const int fit = it.rect.top() + firstMm > room + 1e-6
                          ? 0
                          : std::min<int>(int(it.lines.size()), int((room - it.rect.top() - firstMm) / lineMm + 1e-9) + 1);
      if (fit == it.lines.size()) {
        texts.push_back(std::move(it));
        continue;
      }
      // The remaining lines move up by room, clamped at the top of the rest.
      Item next = it;
      next.lines = it.lines.mid(fit);
      next.rect = QRectF(it.rect.left(), std::max(0.0, it.rect.top() - room), it.rect.width(),
                         firstMm + (next.lines.size() - 1) * lineMm);
      rest.texts.push_back(std::move(next));
      if (fit > 0) {
        it.lines = it.lines.mid(0, fit);
        // The kept part ends exactly at room.
        it.rect.setBottom(room);
        texts.push_back(std::move(it));
      }
    }
    m.texts = std::move(texts);
    std::vector<Item> others;
    for (Item& it : m.others) {
      const double top = it.kind == Item::Kind::Line ? std::min(it.from.y(), it.to.y()) : it.rect.top();
      // Boxes, pictures and lines are never cut: one starting above room stays whole even if it
      // crosses room, any other moves to the rest.
      if (top < room) {
        others.push_back(std::move(it));
      } else {
        it.rect.translate(0, -room);
        it.from.ry() -= room;
        it.to.ry() -= room;
        rest.others.push_back(std::move(it));
      }
    }
    m.others = std::move(others);
    for (const Item& it : rest.texts) rest.height = std::max(rest.height, it.rect.bottom());
    for (const Item& it : rest.others) {
      rest.height = std::max(rest.height, it.kind == Item::Kind::Line ? std::max(it.from.y(), it.to.y()) : it.rect.bottom());
    }
    // The rest is at least as tall as the part of the band below room.
    rest.height = std::max(rest.height, m.height - room);
    m.height = room;
    return rest;
  }

  // Places a band at the cursor, on a new page when it does not fit (a band
  // is never cut); keepWith asks for room for what must follow it. Only a
  // band taller than a whole page goes on over the next page.
  void place(const Band& b, double keepWith = 0) {
    Measured m = measure(b);
    // A band that no page can hold starts where it is, not on a new page.
    const bool tallerThanAPage = m.height > bodyBottom - bodyTop + 1e-6;
    // Breaks the page before the band when it does not fit together with keepWith, unless the page
    // has no body yet.
    if (!tallerThanAPage && y + m.height + keepWith > bodyBottom + 1e-6 && pageHasBody) newPage();
    // Only a band taller than the body gets here; it is split page by page until the rest fits.
    while (y + m.height > bodyBottom + 1e-6) {
      const Measured whole = m;
      Measured rest = split(m, std::max(0.0, bodyBottom - y));
      if (m.texts.empty() && m.others.empty() && !pageHasBody) {
        m = whole;  // not one line fits an empty page: print it as it is
        break;
      }
      put(y, std::move(m));
      newPage();
      m = std::move(rest);
    }
    const double h = m.height;
    put(y, std::move(m));
    y += h;
    pageHasBody = true;
  }
};

}  // namespace

TKvReport::TKvReport() = default;
TKvReport::~TKvReport() = default;

// On a parse failure the current template stays; on success both ids go back to zero.
KvStatus TKvReport::SetTemplateText(const QString& text) {
  auto parsed = KvRpt::Parse(text);
  if (!parsed) return parsed.failure();
  m_template = *parsed;
  m_reportId = m_templateId = 0;
  return {};
}

// Store failures are returned as they are; parse errors are wrapped with the id and description,
// and the current template stays.
KvStatus TKvReport::Load(int id) {
  const KvResult<KvReportStore::StoredTemplate> stored = KvReportStore::Load(id);
  if (!stored) return stored.failure();
  auto parsed = KvRpt::Parse(stored->text);
  if (!parsed) {
    return KvFail(QStringLiteral("Il report %1 (\"%2\") non si può stampare: %3").arg(id).arg(stored->description, parsed.error()));
  }
  m_template = *parsed;
  m_reportId = id;
  m_templateId = stored->templateId;
  return {};
}

void TKvReport::SetDataSet(const QString& name, std::shared_ptr<KvReportDataSet> dataSet) {
  // Stored under the upper-case name, which Layout also uses, so a later call with the same name
  // in any case replaces it.
  m_dataSets.insert(name.toUpper(), std::move(dataSet));
}

void TKvReport::SetRows(const QString& name, const QStringList& fields, const QList<QVariantList>& rows) {
  SetDataSet(name, std::make_shared<KvReportRows>(fields, rows));
}

void TKvReport::SetCollection(const QString& name, TKvQueryCollection* collection) {
  SetDataSet(name, std::make_shared<KvReportCollection>(collection));
}

void TKvReport::ClearDataSets() { m_dataSets.clear(); }

// Upper-cased like the lookup in PaintPage.
void TKvReport::SetPicture(const QString& name, const QImage& image) { m_pictures.insert(name.toUpper(), image); }

void TKvReport::ClearPictures() { m_pictures.clear(); }

QImage TKvReport::Picture(const QString& name) const { return m_pictures.value(name.toUpper()); }

// Every call lays out a fresh set of pages. The pictures are copied into the document as they are
// now; any failure thrown during layout is returned.
KvResult<TKvReportDocument> TKvReport::Prepare() {
  if (!m_template) return KvFail(QStringLiteral("Nessun modello di report caricato."));
  auto pages = std::make_shared<TKvReportDocument::Pages>();
  pages->pictures = m_pictures;
  try {
    Layout(*m_template, m_dataSets, ValueSupplier, pages).Run();
  } catch (const Bad& bad) {
    return bad.failure;
  }
  return TKvReportDocument(std::move(pages));
}

// Prepares the document again and writes it; a layout failure is returned before any file is
// touched.
KvStatus TKvReport::ExportPdf(const QString& path, const TKvReportDocument::PdfInfo& info) {
  const KvResult<TKvReportDocument> doc = Prepare();
  if (!doc) return doc.failure();
  return doc->WritePdf(path, info);
}
