#pragma once

#include "KvReport.h"
#include "KvResult.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfmKvReportPreview;

// Edits the text of a report template and saves it as a customised copy:
// the text on the left, the preview on the right refreshed on demand, the
// reading's message (in Italian, with its line) below the text.
class TfmKvReportDesigner : public QWidget {
  Q_OBJECT
 public:
  explicit TfmKvReportDesigner(QWidget* parent = nullptr);

  // Loads a template or a copy from the database.
  KvStatus Load(int id);
  int ReportId() const { return m_id; }          // what was loaded or last saved; 0 for none
  int TemplateId() const { return m_templateId; }  // the template whose data it prints

  void SetText(const QString& text);
  QString Text() const;

  // Gives the report its data sets, variables and pictures for the preview
  // (the print module of the template). Without it, each data set the
  // template names shows one empty row, so that the layout can be seen.
  // It must ask nothing: the preview is refreshed again and again.
  std::function<KvStatus(TKvReport& report, int templateId)> PrepareData;
  // After each preview is laid out (or failed): the data closed again.
  std::function<void()> PreviewDone;

  // "Aggiorna anteprima": reads the text and lays the pages out.
  KvStatus RefreshPreview();
  // "Salva come copia": a new customised copy of the template with the
  // description typed; the designer then edits that copy.
  KvResult<int> SaveCopy();

  QPlainTextEdit* Editor() const { return m_editor; }
  QLineEdit* DescriptionEdit() const { return m_description; }
  QLabel* MessageLabel() const { return m_message; }
  QPushButton* RefreshButton() const { return m_refresh; }
  QPushButton* SaveButton() const { return m_save; }
  TfmKvReportPreview* Preview() const { return m_preview; }

 private:
  void showOutcome(const KvStatus& status);

  int m_id = 0;
  int m_templateId = 0;
  QPlainTextEdit* m_editor;
  QLineEdit* m_description;
  QLabel* m_message;
  QPushButton* m_refresh;
  QPushButton* m_save;
  TfmKvReportPreview* m_preview;
};
