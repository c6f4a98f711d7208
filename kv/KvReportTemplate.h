#pragma once

#include "KvResult.h"

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// A report template, read from its text (the language is described in
// docs/report-templates.md). Reading checks everything that can be checked
// without data: the structure, every attribute, every expression and format,
// so that a clerk editing a copy sees the mistake with its line number.
namespace KvRpt {

// One piece of a text object: literal text or an expression in brackets.
struct Piece {
  enum class Kind { Literal, Field, Variable, Page, Pages, Row, Sum, Count };
  Kind kind = Kind::Literal;
  QString text;     // the literal, or the variable's name
  QString dataset;  // Field, Sum, Count
  QString field;    // Field, Sum
  QString format;   // empty: the value's own form; "@NAME": the format a variable gives
  int line = 0;     // line of the template, for the messages of a print
};

struct TextObject {
  QRectF rect;  // millimetres, relative to the band
  std::vector<Piece> pieces;
  double fontSize = 0;  // 0: the report's font size
  bool bold = false;
  bool italic = false;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
  bool grow = false;    // the object (and its band) grows to hold the whole text
  bool border = false;
};

struct PictureObject {
  QRectF rect;
  QString name;
};

struct LineObject {
  QPointF from, to;
  double width = 0.2;  // mm
};

struct BoxObject {
  QRectF rect;
  double width = 0.2;  // mm; 0 draws no border
  QColor fill;         // invalid: not filled
};

struct Band {
  double height = 0;  // mm
  std::vector<TextObject> texts;
  std::vector<PictureObject> pictures;
  std::vector<LineObject> lines;
  std::vector<BoxObject> boxes;
  int line = 0;
};

// A band repeated for each row of a data set, with its own header and
// footer, and nested data (the details of the current row).
struct Data {
  QString dataset;
  QList<QPair<QString, QString>> links;  // detail field = master field
  std::unique_ptr<Band> header;
  bool repeatHeader = false;  // the header again at the top of each new page
  std::unique_ptr<Band> row;
  std::vector<std::unique_ptr<Data>> children;
  std::unique_ptr<Band> footer;
  bool newPage = false;  // each row after the first starts a new page
  int line = 0;
};

struct Template {
  QString title;
  QPageSize::PageSizeId pageSize = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins{15, 15, 15, 15};  // mm: left, top, right, bottom
  QString fontFamily = QStringLiteral("DejaVu Sans");
  double fontSize = 9;
  std::unique_ptr<Band> pageHeader, titleBand, pageFooter, summary;
  std::vector<std::unique_ptr<Data>> data;

  // Names the template refers to, for callers that supply them.
  QStringList DataSets() const;
  QStringList Pictures() const;
};

// Reads a template; a failure says in Italian what is wrong and where.
KvResult<std::shared_ptr<const Template>> Parse(const QString& text);

// A value as the report writes it: format "" the value's own form (dates
// dd/mm/yyyy, numbers with the decimal comma); "n0".."n6" numbers with that
// many decimals and the thousands dot; "#0.00"-style patterns (a comma before
// the point asks for the thousands dot); "d" dd/mm/yyyy; "dt" with hh:mm.
QString FormatValue(const QVariant& value, const QString& format);
// Whether a format is one of the above.
bool ValidFormat(const QString& format);

}  // namespace KvRpt
