/*
 * Lists an application's reports from KvReportStore in a tree and drives the preview pane and the
 * designer from the current item. Each item stores its report id under kIdRole, and folders store
 * 0, so GetRptId() > 0 tells whether a report is chosen. PreviewSelected loads that report, lets
 * the PrepareData hook supply its data, lays it out and hands the document to the preview;
 * PrintDone runs afterwards. design() opens a self-deleting designer window that gets DesignData
 * and PrintDone, and the tree is re-read from the store once that window is destroyed.
 */
#include "TfmKvRptTreeView.h"

#include "KvMessageDlg.h"
#include "KvReportStore.h"
#include "TfmKvReportDesigner.h"
#include "TfmKvReportPreview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data role holding the report id; 0 marks a folder.
constexpr int kIdRole = Qt::UserRole + 1;
}

TfmKvRptTreeView::TfmKvRptTreeView(int applicationId, QWidget* parent)
    : QWidget(parent), m_applicationId(applicationId) {
  setWindowTitle(QStringLiteral("Stampe"));
  setObjectName(QStringLiteral("fmKvRptTreeView"));
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  m_tree = new QTreeWidget(left);
  m_tree->setObjectName(QStringLiteral("tvReport"));
  m_tree->setHeaderLabels({QStringLiteral("Stampa"), QStringLiteral("Codice")});
  m_tree->header()->setStretchLastSection(false);
  m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  m_previewButton = new QPushButton(QStringLiteral("Anteprima"), left);
  m_designButton = new QPushButton(QStringLiteral("Modifica"), left);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_previewButton);
  buttons->addWidget(m_designButton);
  buttons->addStretch();
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(m_tree);
  leftLayout->addLayout(buttons);
  m_preview = new TfmKvReportPreview(splitter);
  m_preview->ShowMessage(QStringLiteral("Scegliere una stampa e premere \"Anteprima\"."));
  splitter->addWidget(left);
  splitter->addWidget(m_preview);
  // Extra width goes to the preview side of the splitter.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({520, 580});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);

  // Shared by the button and double clicks; any failure is shown through KvShowFailure.
  auto preview = [this] {
    const KvStatus shown = PreviewSelected();
    if (!shown) KvShowFailure(shown.failure());
  };
  connect(m_previewButton, &QPushButton::clicked, this, preview);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [preview](QTreeWidgetItem* item) {
    // A double click on a folder (id 0) does not try a preview.
    if (item->data(0, kIdRole).toInt() > 0) preview();
  });
  connect(m_designButton, &QPushButton::clicked, this, &TfmKvRptTreeView::design);
  // Both buttons are enabled only while a report, not a folder, is current.
  auto enable = [this] {
    const bool report = GetRptId() > 0;
    m_previewButton->setEnabled(report);
    m_designButton->setEnabled(report);
  };
  connect(m_tree, &QTreeWidget::currentItemChanged, this, enable);
  resize(1100, 700);
  const KvStatus read = Refresh();
  // A failed first read is shown as text in the preview pane instead of in a dialog.
  if (!read) m_preview->ShowMessage(read.error());
  // Called once by hand so the buttons match whatever Refresh left current.
  enable();
}

KvStatus TfmKvRptTreeView::Refresh() {
  // The chosen id is read before clear() so the same report can be selected again afterwards.
  const int chosen = GetRptId();
  const KvResult<QList<KvReportStore::Entry>> entries = KvReportStore::List(m_applicationId);
  // On failure the tree is left untouched.
  if (!entries) return entries.failure();
  m_tree->clear();
  QTreeWidgetItem* folder = nullptr;
  QTreeWidgetItem* parentTemplate = nullptr;
  for (const KvReportStore::Entry& e : *entries) {
    // A new folder starts whenever the category differs from the previous entry's. Entries of one
    // category must therefore come one after another; if a category recurs later, it gets a second
    // folder.
    if (!folder || folder->text(0) != e.category) {
      folder = new QTreeWidgetItem(m_tree, {e.category});
      folder->setData(0, kIdRole, 0);
      folder->setExpanded(true);
    }
    // A custom copy goes under the most recent non-custom entry read, or under the folder if none
    // has been read yet.
    auto* item = new QTreeWidgetItem(e.custom && parentTemplate ? parentTemplate : folder,
                                     {e.description, QString::number(e.id)});
    item->setData(0, kIdRole, e.id);
    item->setToolTip(0, e.description);  // long descriptions are cut in the column
    if (!e.custom) parentTemplate = item;
  }
  m_tree->expandAll();
  // If the id is gone, SelectReport finds nothing and the current item stays unset.
  if (chosen > 0) SelectReport(chosen);
  return {};
}

int TfmKvRptTreeView::GetRptId() const {
  const QTreeWidgetItem* item = m_tree->currentItem();
  return item ? item->data(0, kIdRole).toInt() : 0;
}

bool TfmKvRptTreeView::SelectReport(int id) {
  // Walks every item, folders included, depth-first; the first item with the id wins.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    if ((*it)->data(0, kIdRole).toInt() == id) {
      m_tree->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

KvStatus TfmKvRptTreeView::PreviewSelected() {
  const int id = GetRptId();
  if (id <= 0) return KvFail(QStringLiteral("Scegliere una stampa."));
  TKvReport report;
  KvStatus step = report.Load(id);
  if (!step) return step;
  // From here on, the guard's destructor calls PrintDone on every return, whether or not preparing
  // succeeds. A failed Load returns before the guard exists, so PrintDone is not called then.
  struct Done {
    const std::function<void()>& done;
    ~Done() {
      if (done) done();
    }
  } done{PrintDone};
  if (PrepareData) {
    // Gets the template's id, so a customised copy is given its template's data.
    step = PrepareData(report, report.TemplateId());
    if (!step) return step;
  }
  const KvResult<TKvReportDocument> document = report.Prepare();
  if (!document) return document.failure();
  m_preview->SetDocument(*document);
  return {};
}

void TfmKvRptTreeView::design() {
  const int id = GetRptId();
  if (id <= 0) return;
  // A designer with no parent is a window of its own; WA_DeleteOnClose frees it when it closes.
  auto* designer = new TfmKvReportDesigner();
  designer->setAttribute(Qt::WA_DeleteOnClose);
  // The hooks are copied at this moment; changing them later does not reach a designer that is
  // already open.
  designer->PrepareData = DesignData;
  designer->PreviewDone = PrintDone;
  const KvStatus loaded = designer->Load(id);
  if (!loaded) {
    // Deleted directly because it was never shown, and the destroyed handler is not connected yet,
    // so no Refresh runs.
    delete designer;
    KvShowFailure(loaded.failure());
    return;
  }
  // A copy saved in the designer shows in the tree once it closes.
  connect(designer, &QObject::destroyed, this, [this] {
    const KvStatus read = Refresh();
    if (!read) KvShowFailure(read.failure());
  });
  designer->show();
}
