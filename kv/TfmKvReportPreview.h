#pragma once

#include "KvReport.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

// The pages of a report on screen: page by page, with zoom, "Stampa"
// (the system's print dialog) and "Esporta PDF". A window of its own, or a
// pane inside another window (the designer).
class TfmKvReportPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TfmKvReportPreview(QWidget* parent = nullptr);

  void SetDocument(const TKvReportDocument& document);
  const TKvReportDocument& Document() const { return m_document; }
  // An empty preview with a text in its place (why there is nothing to show).
  void ShowMessage(const QString& text);

  int CurrentPage() const { return m_page; }  // 0-based
  void GoToPage(int page);
  // Zoom 1 is the paper's size on a 96 dpi screen; 0 fits the page's width.
  void SetZoom(double zoom);
  double Zoom() const { return m_zoom; }

  // Writes the PDF; the file name is asked by AskPdfPath (a save dialog
  // unless a test sets it). An empty name cancels.
  std::function<QString(const QString& suggested)> AskPdfPath;
  KvStatus ExportPdf(const QString& path) const;

  QPushButton* FirstButton() const { return m_first; }
  QPushButton* PriorButton() const { return m_prior; }
  QPushButton* NextButton() const { return m_next; }
  QPushButton* LastButton() const { return m_last; }
  QPushButton* PrintButton() const { return m_print; }
  QPushButton* PdfButton() const { return m_pdf; }
  QComboBox* ZoomBox() const { return m_zoomBox; }
  QLabel* PageLabel() const { return m_pageLabel; }
  QLabel* PageImage() const { return m_image; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void print();
  void exportPdf();

  TKvReportDocument m_document;
  int m_page = 0;
  double m_zoom = 1.0;
  bool m_fitWidth = false;  // the zoom follows the view's width
  QPushButton* m_first;
  QPushButton* m_prior;
  QPushButton* m_next;
  QPushButton* m_last;
  QPushButton* m_print;
  QPushButton* m_pdf;
  QComboBox* m_zoomBox;
  QLabel* m_pageLabel;
  QScrollArea* m_scroll;
  QLabel* m_image;
};
