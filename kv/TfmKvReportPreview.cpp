/*
 * Shows one report document page by page inside a scroll area. Every change ends in refresh():
 * loading a document with SetDocument, moving with GoToPage, changing zoom with SetZoom, or
 * resizing while fit-width is on. refresh() updates the page label and the enabled state of the
 * buttons, then renders the current page into an image label. The navigation buttons, the zoom
 * combo and the PageUp/PageDown and Ctrl+Home/End keys all go through GoToPage or SetZoom, which
 * clamp their input first. Printing and PDF export hand the held document to PaintAll or WritePdf
 * and report any failure through KvShowFailure.
 */
#include "TfmKvReportPreview.h"

#include "KvMessageDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtPrintSupport/qtprintsupportglobal.h>

#if QT_CONFIG(printdialog)
#include <QPrintDialog>
#include <QPrinter>
#endif

TfmKvReportPreview::TfmKvReportPreview(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Anteprima di stampa"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  // Builds one toolbar button. Labels of two characters or fewer, the arrows, are capped at 40 px.
  // Auto-default is turned off so that no button becomes the one Enter presses.
  auto button = [&](const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setToolTip(tip);
    if (text.size() <= 2) b->setMaximumWidth(40);
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  m_first = button(QStringLiteral("|<"), QStringLiteral("Prima pagina"));
  m_prior = button(QStringLiteral("<"), QStringLiteral("Pagina precedente"));
  m_pageLabel = new QLabel(this);
  m_pageLabel->setMinimumWidth(110);
  m_pageLabel->setAlignment(Qt::AlignCenter);
  bar->addWidget(m_pageLabel);
  m_next = button(QStringLiteral(">"), QStringLiteral("Pagina successiva"));
  m_last = button(QStringLiteral(">|"), QStringLiteral("Ultima pagina"));
  bar->addSpacing(12);
  bar->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
  m_zoomBox = new QComboBox(this);
  // Each item keeps its zoom as a factor in its data, so "125%" carries 1.25.
  for (int percent : {50, 75, 100, 125, 150, 200}) m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
  // The data 0.0 is what SetZoom reads as "fit the page's width".
  m_zoomBox->addItem(QStringLiteral("Larghezza pagina"), 0.0);
  // Index 2 is 100%, which matches m_zoom's initial 1.0. The combo is connected only further down,
  // so this does not call SetZoom.
  m_zoomBox->setCurrentIndex(2);
  bar->addWidget(m_zoomBox);
  bar->addStretch();
  m_print = button(QStringLiteral("Stampa"), QStringLiteral("Stampa il documento"));
  m_pdf = button(QStringLiteral("Esporta PDF"), QStringLiteral("Salva il documento in un file PDF"));
  layout->addLayout(bar);
  m_scroll = new QScrollArea(this);
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setBackgroundRole(QPalette::Dark);
  // The label gets no parent here; the scroll area's setWidget takes it over.
  m_image = new QLabel;
  m_image->setAlignment(Qt::AlignCenter);
  m_scroll->setWidget(m_image);
  layout->addWidget(m_scroll, 1);

  connect(m_first, &QPushButton::clicked, this, [this] { GoToPage(0); });
  connect(m_prior, &QPushButton::clicked, this, [this] { GoToPage(m_page - 1); });
  connect(m_next, &QPushButton::clicked, this, [this] { GoToPage(m_page + 1); });
  // When there are no pages this asks for page -1, which GoToPage ignores.
  connect(m_last, &QPushButton::clicked, this, [this] { GoToPage(m_document.PageCount() - 1); });
  connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this] { SetZoom(m_zoomBox->currentData().toDouble()); });
  connect(m_print, &QPushButton::clicked, this, &TfmKvReportPreview::print);
  connect(m_pdf, &QPushButton::clicked, this, &TfmKvReportPreview::exportPdf);
#if !QT_CONFIG(printdialog)
  m_print->setVisible(false);
#endif
  resize(900, 1000);
  // With the empty initial document, refresh disables every button and clears the image.
  refresh();
}

void TfmKvReportPreview::SetDocument(const TKvReportDocument& document) {
  m_document = document;
  // The title is only taken over when the preview is a top-level window, so a pane does not rename
  // its host.
  if (!document.Title().isEmpty() && isWindow()) setWindowTitle(document.Title());
  // The current page survives a reload but is clamped: page 5 in a new 3-page document becomes 2.
  // The max keeps the upper bound at 0 for an empty document, so clamp never gets hi < lo.
  m_page = std::clamp(m_page, 0, std::max(0, document.PageCount() - 1));
  refresh();
}

void TfmKvReportPreview::ShowMessage(const QString& text) {
  // The empty document makes refresh clear the pixmap and disable the buttons. The text is set
  // afterwards so that refresh does not wipe it.
  m_document = TKvReportDocument();
  m_page = 0;
  refresh();
  m_image->setText(text);
  m_image->adjustSize();
}

void TfmKvReportPreview::GoToPage(int page) {
  const int last = m_document.PageCount() - 1;
  if (last < 0) return;
  m_page = std::clamp(page, 0, last);
  refresh();
}

void TfmKvReportPreview::SetZoom(double zoom) {
  // Zero or a negative value switches fit-width on; m_zoom keeps its old factor until refresh
  // computes a new one.
  m_fitWidth = zoom <= 0;
  m_zoom = zoom > 0 ? zoom : m_zoom;
  refresh();
}

void TfmKvReportPreview::refresh() {
  const int pages = m_document.PageCount();
  // m_page is 0-based, so page index 2 of 10 reads "Pagina 3 di 10".
  m_pageLabel->setText(pages > 0 ? QStringLiteral("Pagina %1 di %2").arg(m_page + 1).arg(pages) : QString());
  m_first->setEnabled(m_page > 0);
  m_prior->setEnabled(m_page > 0);
  // With no pages this compares against -1, so Next and Last are disabled as well.
  m_next->setEnabled(m_page < pages - 1);
  m_last->setEnabled(m_page < pages - 1);
  m_print->setEnabled(pages > 0);
  m_pdf->setEnabled(pages > 0);
  if (pages == 0) {
    m_image->setPixmap(QPixmap());
    return;
  }
  if (m_fitWidth) {
    // Converts the page's width from mm to pixels at 96 dpi: 210 mm gives 210 / 25.4 * 96 ≈ 793.7
    // px.
    const double pagePx = m_document.PageSizeMm().width() / 25.4 * 96.0;
    // Leaves a 24 px margin inside the viewport: 818 px wide gives (818 − 24) / 793.7 ≈ 1.0. The
    // 0.2 floor keeps the page readable in a very narrow pane.
    m_zoom = std::max(0.2, (m_scroll->viewport()->width() - 24) / pagePx);
  }
  // The page is rendered at zoom times the device pixel ratio and then tagged with that ratio. At
  // zoom 1 on a ratio-2 screen it is drawn at twice the pixels but shown at its 1x size, so it
  // stays sharp.
  const qreal ratio = devicePixelRatioF();
  QImage image = m_document.PageImage(m_page, m_zoom * ratio);
  image.setDevicePixelRatio(ratio);
  m_image->setPixmap(QPixmap::fromImage(image));
  m_image->adjustSize();
}

void TfmKvReportPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown:
      GoToPage(m_page + 1);
      return;
    case Qt::Key_PageUp:
      GoToPage(m_page - 1);
      return;
    case Qt::Key_Home:
      // Home and End move to the first or last page only with Ctrl; without it they fall through
      // to the base class.
      if (event->modifiers() & Qt::ControlModifier) return GoToPage(0);
      break;
    case Qt::Key_End:
      if (event->modifiers() & Qt::ControlModifier) return GoToPage(m_document.PageCount() - 1);
      break;
    default:
      break;
  }
  // Keys not handled above go to QWidget, which passes them on to the parent.
  QWidget::keyPressEvent(event);
}

void TfmKvReportPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only fit-width depends on the viewport's width, so a fixed zoom is not re-rendered on resize.
  if (m_fitWidth) refresh();
}

KvStatus TfmKvReportPreview::ExportPdf(const QString& path) const { return m_document.WritePdf(path); }

void TfmKvReportPreview::exportPdf() {
  // The suggested name is the title, or "stampa" when there is none. Characters not allowed in
  // Windows file names become "_", so "A/B: C" turns into "A_B_ C".
  QString name = m_document.Title().isEmpty() ? QStringLiteral("stampa") : m_document.Title();
  name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
  const QString suggested = QDir::home().filePath(name + QStringLiteral(".pdf"));
  // When AskPdfPath is set it replaces the save dialog.
  const QString path = AskPdfPath ? AskPdfPath(suggested)
                                  : QFileDialog::getSaveFileName(this, QStringLiteral("Esporta PDF"), suggested,
                                                                 QStringLiteral("Documenti PDF (*.pdf)"));
  if (path.isEmpty()) return;
  const KvStatus written = ExportPdf(path);
  if (!written) {
    KvShowFailure(written.failure());
    return;
  }
  KvMessageDlg(QStringLiteral("Il documento è stato salvato nel file\n%1").arg(QDir::toNativeSeparators(path)),
               TMsgDlgType::mtInformation, mbOK);
}

void TfmKvReportPreview::print() {
#if QT_CONFIG(printdialog)
  QPrinter printer(QPrinter::HighResolution);
  // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
  // area.
  printer.setFullPage(true);
  printer.setDocName(m_document.Title());
  // The dialog opens with the whole document, 1 to PageCount, as its range.
  printer.setFromTo(1, m_document.PageCount());
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Stampa"));
  if (dialog.exec() != QDialog::Accepted) return;
  // Only an explicit page range is honoured, converted to 0-based: pages 2–4 in the dialog become
  // PaintAll(printer, 1, 3). Any other choice prints every page.
  const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
  const KvStatus printed =
      range ? m_document.PaintAll(printer, printer.fromPage() - 1, printer.toPage() - 1) : m_document.PaintAll(printer);
  if (!printed) KvShowFailure(printed.failure());
#endif
}
