/*
 * Shows messages as Qt message boxes with Italian titles and button captions, and returns the
 * modal result of the button pressed. A process-wide script state can stand in for the dialog:
 * between Begin and End no box opens, each call takes the next queued answer (or a fallback chosen
 * from the buttons offered), and every message is recorded with its answer for Messages and Texts
 * to read back. KvShowFailure builds one message from a failure's text and detail and sends it
 * through the same path, so scripted runs capture it too.
 */
#include "KvMessageDlg.h"

#include "KvLockConflict.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Queued answers are used first in, first out, and shown keeps every message asked while the
// script is active.
struct ScriptState {
  bool active = false;
  QList<int> answers;
  QList<KvMessageScript::Shown> shown;
};

ScriptState& script() {
  static ScriptState state;
  return state;
}

// Used when scripting runs out of answers: the default button if it is offered, otherwise the
// first offered in the order OK, Yes, Cancel, No, Abort, Retry, Ignore; Yes|No with no default
// gives mrYes.
int fallbackAnswer(int buttons, int defaultButton) {
  auto result = [](int button) {
    switch (button) {
      case mbYes: return mrYes;
      case mbNo: return mrNo;
      case mbOK: return mrOk;
      case mbCancel: return mrCancel;
      case mbAbort: return mrAbort;
      case mbRetry: return mrRetry;
      case mbIgnore: return mrIgnore;
      default: return mrNone;
    }
  };
  if (defaultButton && (buttons & defaultButton)) return result(defaultButton);
  for (int b : {int(mbOK), int(mbYes), int(mbCancel), int(mbNo), int(mbAbort), int(mbRetry), int(mbIgnore)})
    if (buttons & b) return result(b);
  return mrOk;
}

}  // namespace

void KvShowFailure(const KvFailure& failure, TMsgDlgType type) {
  // A failure with neither text nor detail shows no box.
  if (failure.text.isEmpty() && failure.detail.isEmpty()) return;  // the user was told already
  QString text = failure.text;
  const QString detail = failure.detail.trimmed();
  // A lock conflict's engine text is for code that retries on it, not for the clerk.
  if (!detail.isEmpty() && !text.contains(detail) && !KvIsLockConflict(detail))
    text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + detail;
  KvMessageDlg(text, type, mbOK);
}

int KvMessageDlg(const QString& text, TMsgDlgType type, int buttons, int, int defaultButton) {
  // The fourth parameter is ignored, and no buttons at all means a single OK.
  if (buttons == 0) buttons = mbOK;
  ScriptState& s = script();
  if (s.active) {
    // A queued answer is returned as it is, even when it names a button that was not offered.
    const int answer = s.answers.isEmpty() ? fallbackAnswer(buttons, defaultButton) : s.answers.takeFirst();
    s.shown.append({text, type, buttons, answer});
    return answer;
  }
  QMessageBox box(QApplication::activeWindow());
  box.setText(text);
  switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QStringLiteral("Attenzione")); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QStringLiteral("Errore")); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); box.setWindowTitle(QStringLiteral("Informazione")); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QStringLiteral("Conferma")); break;
    case TMsgDlgType::mtCustom: box.setWindowTitle(QApplication::applicationName()); break;
  }
  struct Choice { int button; const char* caption; int result; QMessageBox::ButtonRole role; };
  // This order sets the order in which the buttons are added to the box.
  static const Choice choices[] = {
      {mbYes, "&Sì", mrYes, QMessageBox::YesRole},        {mbNo, "&No", mrNo, QMessageBox::NoRole},
      {mbOK, "OK", mrOk, QMessageBox::AcceptRole},          {mbCancel, "Annulla", mrCancel, QMessageBox::RejectRole},
      {mbAbort, "&Interrompi", mrAbort, QMessageBox::RejectRole}, {mbRetry, "&Riprova", mrRetry, QMessageBox::AcceptRole},
      {mbIgnore, "I&gnora", mrIgnore, QMessageBox::AcceptRole},
  };
  QMap<QAbstractButton*, int> results;
  for (const Choice& c : choices) {
    if (!(buttons & c.button)) continue;
    QPushButton* b = box.addButton(QString::fromUtf8(c.caption), c.role);
    results.insert(b, c.result);
    if (c.button == defaultButton) box.setDefaultButton(b);
  }
  box.exec();
  // A box closed without a known button gives mrCancel when Cancel was offered, otherwise mrNone.
  return results.value(box.clickedButton(), (buttons & mbCancel) ? mrCancel : mrNone);
}

namespace KvMessageScript {
// Each Begin discards the answers and records of an earlier script.
void Begin() {
  script() = ScriptState{};
  script().active = true;
}
void End() { script() = ScriptState{}; }
bool Active() { return script().active; }
void Answer(int modalResult) { script().answers.append(modalResult); }
QList<Shown> Messages() { return script().shown; }
QStringList Texts() {
  QStringList out;
  for (const Shown& s : script().shown) out << s.text;
  return out;
}
void Clear() { script().shown.clear(); }
}  // namespace KvMessageScript
