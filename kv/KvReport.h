#pragma once

#include "KvReportDataSet.h"
#include "KvReportTemplate.h"
#include "KvResult.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class TKvQueryCollection;

// The pages of a printed report, ready to paint: on a PDF file, a printer
// or a preview image. Copies share the pages.
class TKvReportDocument {
 public:
  struct Pages;
  TKvReportDocument() = default;
  explicit TKvReportDocument(std::shared_ptr<const Pages> pages) : m_pages(std::move(pages)) {}

  int PageCount() const;
  QSizeF PageSizeMm() const;
  QPageLayout::Orientation Orientation() const;
  QString Title() const;

  // Paints page (0-based) on painter, whose device is the page at its own
  // resolution (origin at the paper's corner).
  void PaintPage(QPainter& painter, int page) const;
  // A page as an image; zoom 1 is the paper's size on a 96 dpi screen.
  QImage PageImage(int page, double zoom) const;
  // The pages first..last (0-based, -1: to the end) on a PDF writer or a
  // printer (origin at the paper's corner).
  KvStatus PaintAll(QPagedPaintDevice& device, int first = 0, int last = -1) const;
  // What a PDF file tells about itself besides its title (kept in the
  // file's XMP metadata, which document readers show).
  struct PdfInfo {
    QString author;
    QString subject;
    QString producer;
  };
  // The PDF file, written whole or not at all.
  KvStatus WritePdf(const QString& path, const PdfInfo& info = {}) const;

 private:
  std::shared_ptr<const Pages> m_pages;
};

// A report: a template, the data sets it reads by name, a value supplier
// for its variables and pictures by name. Prepare lays the pages out; a
// data set that is missing or fails to open stops it with its text.
class TKvReport {
 public:
  TKvReport();
  ~TKvReport();

  // Reads the template text; a failure tells what is wrong and where.
  KvStatus SetTemplateText(const QString& text);
  std::shared_ptr<const KvRpt::Template> Template() const { return m_template; }
  // Reads the template or customised copy with that id from the database.
  KvStatus Load(int id);
  int ReportId() const { return m_reportId; }      // the id loaded (0: text set directly)
  int TemplateId() const { return m_templateId; }  // the template whose data it prints

  void SetDataSet(const QString& name, std::shared_ptr<KvReportDataSet> dataSet);
  void SetRows(const QString& name, const QStringList& fields, const QList<QVariantList>& rows);
  void SetCollection(const QString& name, TKvQueryCollection* collection);
  void ClearDataSets();

  // Answers a report variable by name (as written in the template);
  // an invalid value prints nothing.
  std::function<QVariant(const QString& name)> ValueSupplier;

  void SetPicture(const QString& name, const QImage& image);
  QImage Picture(const QString& name) const;  // null when none was set
  void ClearPictures();

  KvResult<TKvReportDocument> Prepare();
  // Prepare and write the PDF; no file on failure.
  KvStatus ExportPdf(const QString& path, const TKvReportDocument::PdfInfo& info = {});

 private:
  std::shared_ptr<const KvRpt::Template> m_template;
  int m_reportId = 0;
  int m_templateId = 0;
  QHash<QString, std::shared_ptr<KvReportDataSet>> m_dataSets;  // upper-case names
  QHash<QString, QImage> m_pictures;                             // upper-case names
};
