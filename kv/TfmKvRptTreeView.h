#pragma once

#include "KvReport.h"
#include "KvResult.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QTreeWidget;
class TfmKvReportPreview;

// The report tree of an application: its templates by folder, each with
// its customised copies below it. "Anteprima" (or a double click) lays out
// the chosen one in the preview beside the tree; "Modifica" opens it in the
// designer, and a copy saved there joins the tree.
class TfmKvRptTreeView : public QWidget {
  Q_OBJECT
 public:
  explicit TfmKvRptTreeView(int applicationId, QWidget* parent = nullptr);

  // Reads the tree again from the database.
  KvStatus Refresh();
  // The id of the template or copy chosen (0: a folder or nothing).
  int GetRptId() const;
  // Chooses a report by id; false when the tree does not hold it.
  bool SelectReport(int id);
  KvStatus PreviewSelected();

  // Gives a report its data sets and variables before it is laid out (the
  // print module); templateId is the template whose data it prints.
  std::function<KvStatus(TKvReport& report, int templateId)> PrepareData;
  // The same for the preview of the report designer ("Modifica"), which
  // must ask nothing; not set: the designer shows one empty row per data set.
  std::function<KvStatus(TKvReport& report, int templateId)> DesignData;
  // After a report was laid out (or failed to): its data may be closed.
  std::function<void()> PrintDone;

  QTreeWidget* Tree() const { return m_tree; }
  TfmKvReportPreview* Preview() const { return m_preview; }
  QPushButton* PreviewButton() const { return m_previewButton; }
  QPushButton* DesignButton() const { return m_designButton; }

 private:
  void design();

  int m_applicationId;
  QTreeWidget* m_tree;
  TfmKvReportPreview* m_preview;
  QPushButton* m_previewButton;
  QPushButton* m_designButton;
};
