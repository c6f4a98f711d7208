/*
 * Builds the template editor: on the left of a splitter a description line, a monospaced editor, a
 * message label and the refresh and save buttons, and on the right the preview. Load fills the
 * editor from KvReportStore and keeps the loaded id and its template id. RefreshPreview and
 * SaveCopy each read the editor's text into a new TKvReport, and showOutcome writes that reading's
 * result below the text. SaveCopy refuses until a template is loaded (m_templateId stays 0
 * before). A refresh takes its data from PrepareData or, without it, from a BlankRows for each
 * data set.
 */
#include "TfmKvReportDesigner.h"

#include "KvMessageDlg.h"
#include "KvReportStore.h"
#include "TfmKvReportPreview.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Stands in for a data set the designer has no data for: any field, one
// empty row.
class BlankRows : public KvReportDataSet {
 public:
  KvStatus Open() override { return {}; }
  int RowCount() const override { return 1; }
  // Every field name maps to column 0 and Value is always empty, so each field prints blank on the
  // single row.
  int FieldIndex(const QString&) const override { return 0; }
  QVariant Value(int, int) const override { return {}; }
};

}  // namespace

TfmKvReportDesigner::TfmKvReportDesigner(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Modifica report"));
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);

  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  m_description = new QLineEdit(left);
  m_description->setMaxLength(255);
  form->addRow(QStringLiteral("Descrizione della copia:"), m_description);
  leftLayout->addLayout(form);
  m_editor = new QPlainTextEdit(left);
  m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_editor->setTabChangesFocus(false);
  leftLayout->addWidget(m_editor, 1);
  m_message = new QLabel(left);
  m_message->setWordWrap(true);
  m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  leftLayout->addWidget(m_message);
  auto* buttons = new QHBoxLayout;
  m_refresh = new QPushButton(QStringLiteral("Aggiorna anteprima"), left);
  m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
  m_refresh->setToolTip(QStringLiteral("Rilegge il modello e ridisegna l'anteprima (F5)"));
  m_save = new QPushButton(QStringLiteral("Salva come copia"), left);
  m_save->setToolTip(QStringLiteral("Salva il modello come nuova copia personalizzata"));
  buttons->addWidget(m_refresh);
  buttons->addStretch();
  buttons->addWidget(m_save);
  leftLayout->addLayout(buttons);

  m_preview = new TfmKvReportPreview(splitter);
  splitter->addWidget(left);
  splitter->addWidget(m_preview);
  splitter->setSizes({620, 780});
  m_preview->ZoomBox()->setCurrentIndex(m_preview->ZoomBox()->count() - 1);  // the page's width
  layout->addWidget(splitter);

  // The returned status is dropped because RefreshPreview has already shown it in the message
  // label.
  connect(m_refresh, &QPushButton::clicked, this, [this] { (void)RefreshPreview(); });
  connect(m_save, &QPushButton::clicked, this, [this] {
    // On success the number shown is the id of the new copy, which the designer now holds.
    const KvResult<int> saved = SaveCopy();
    if (!saved) {
      KvShowFailure(saved.failure());
      return;
    }
    KvMessageDlg(QStringLiteral("La copia personalizzata è stata salvata con il numero %1.").arg(*saved),
                 TMsgDlgType::mtInformation, mbOK);
  });
  resize(1400, 900);
}

KvStatus TfmKvReportDesigner::Load(int id) {
  const KvResult<KvReportStore::StoredTemplate> stored = KvReportStore::Load(id);
  if (!stored) return stored.failure();
  m_id = stored->id;
  m_templateId = stored->templateId;
  SetText(stored->text);
  // A custom copy keeps its own description; a template gets "Copia di" before its description, so
  // that saving it names a new copy.
  m_description->setText(KvReportStore::IsCustomId(id) ? stored->description
                                                      : QStringLiteral("Copia di %1").arg(stored->description));
  setWindowTitle(QStringLiteral("Modifica report - %1 (%2)").arg(stored->description).arg(id));
  return {};
}

void TfmKvReportDesigner::SetText(const QString& text) {
  m_editor->setPlainText(text);
  // Clears the last reading's result, so that it cannot appear to describe the new text.
  m_message->clear();
}

QString TfmKvReportDesigner::Text() const { return m_editor->toPlainText(); }

void TfmKvReportDesigner::showOutcome(const KvStatus& status) {
  if (status) {
    m_message->setStyleSheet(QString());
    m_message->setText(QStringLiteral("Il modello è corretto."));
  } else {
    m_message->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The error alone when there is no detail, otherwise the error and the detail on two lines.
    m_message->setText(status.detail().isEmpty() ? status.error() : status.error() + u'\n' + status.detail());
  }
}

KvStatus TfmKvReportDesigner::RefreshPreview() {
  TKvReport report;
  KvStatus status = report.SetTemplateText(Text());
  if (status) {
    if (PrepareData) {
      // PrepareData's status replaces the reading's, so a failure there skips the layout.
      status = PrepareData(report, m_templateId);
    } else {
      for (const QString& name : report.Template()->DataSets()) report.SetDataSet(name, std::make_shared<BlankRows>());
    }
  }
  if (status) {
    const KvResult<TKvReportDocument> doc = report.Prepare();
    if (doc) m_preview->SetDocument(*doc);
    else status = doc.failure();
  }
  // Runs on every path, even when the reading failed, so that data PrepareData opened can be
  // closed each time.
  if (PreviewDone) PreviewDone();
  // A failure from reading, data or layout puts a placeholder in the preview; the reason goes
  // below the text.
  if (!status) m_preview->ShowMessage(QStringLiteral("Anteprima non disponibile."));
  showOutcome(status);
  return status;
}

KvResult<int> TfmKvReportDesigner::SaveCopy() {
  if (m_templateId == 0) return KvFail(QStringLiteral("Nessun report caricato da cui fare una copia."));
  // A copy that does not read would stop every print of it.
  TKvReport report;
  const KvStatus readable = report.SetTemplateText(Text());
  // Shown even when the text reads, so a successful save also reports "Il modello è corretto.".
  showOutcome(readable);
  if (!readable) {
    return KvFail(QStringLiteral("Il modello contiene un errore e non è stato salvato.\n%1").arg(readable.error()));
  }
  const KvResult<int> saved = KvReportStore::SaveCopy(m_templateId, m_description->text(), Text());
  if (!saved) return saved.failure();
  // Later saves still copy from m_templateId, not from this copy; only the id and the title follow
  // the new copy.
  m_id = *saved;
  setWindowTitle(QStringLiteral("Modifica report - %1 (%2)").arg(m_description->text().trimmed()).arg(m_id));
  return saved;
}
