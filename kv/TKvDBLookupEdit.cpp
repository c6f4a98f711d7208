/*
 * A lookup widget: it holds an integer key (-1 for none) of a row of a list query and shows that
 * row's list field in a line edit. Text the user types is resolved when editing ends. A single
 * match, or a single exact match among several, is chosen; several matches open the search form,
 * and none gives a warning. The drop button fills a completer with every row of the list, and the
 * search button opens a search form built from the same statement. A choice passes OnValidate, is
 * written to the bound data source field, and then fires OnChangeFKValue and keyValueChanged. Rows
 * are cached by key, and a busy counter keeps data source signals and editingFinished from acting
 * while the widget itself queries or writes.
 */
#include "TKvDBLookupEdit.h"

#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvWindowFactory.h"
#include "TfmKvSearch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStringListModel>
#include <QToolButton>

namespace {

using Row = QHash<QString, QVariant>;  // upper-case field name -> value

// Parameter name carrying the key in the condition that showKeyText adds to the query.
const QString kKeyParam = QStringLiteral("KVKEY");
// Search form class used when no other is set; it is built directly if the window factory does not
// register it.
const QString kBaseSearchForm = QStringLiteral("TfmKvSearch");

// On duplicate column names the first column wins.
Row rowOf(const TKvQueryCollection& list, int row) {
  Row r;
  const QStringList names = list.FieldNames();
  for (int f = 0; f < names.size(); ++f)
    if (!r.contains(names[f])) r.insert(names[f], list.Value(row, f));
  return r;
}

int keyOf(const QVariant& v) {
  bool ok = false;
  const int k = v.toInt(&ok);
  // The isNull test keeps a null value, which converts to 0, from becoming key 0. A non-number
  // such as "abc" also gives -1.
  return ok && !v.isNull() ? k : -1;
}

}  // namespace

struct TKvDBLookupEdit::Impl {
  QLineEdit* edit = nullptr;
  QToolButton* searchButton = nullptr;
  QToolButton* dropButton = nullptr;
  QCompleter* completer = nullptr;
  QStringListModel* completerModel = nullptr;
  // Keys in the same order as the completer's strings, so a source row index picks its key.
  QList<int> completerKeys;
  // The whole list is read once; RefreshList and SetListParam reset this flag so it is read again.
  bool completerLoaded = false;

  QString connection;
  TKvSearchStatement statement;
  // When empty, the key is looked up with the list statement itself.
  QString keyTextSql;  // reads the row of the key held; empty: the list
  QString keyField;
  QString listField;
  QString searchField;

  QString searchForm;
  QString searchCaption;
  int searchWidth = 0;
  TKvSearchColumns searchColumns;

  int key = -1;
  // Empty when the key's row could not be read; the edit then shows no text.
  Row row;                // list row of the key
  QHash<int, Row> cache;  // rows of keys already shown
  bool readOnly = false;
  bool dirty = false;  // the user typed since the text was last set
  // A counter, not a flag, because the steps that raise it call each other (ResolveText can open
  // the search form).
  int busy = 0;        // resolving, or writing the bound field

  // QPointer so a deleted collection reads as null instead of dangling.
  QPointer<TKvQueryCollection> source;
  QString dataField;
  // Kept so a rebind or the destructor can drop the signals of the previous collection.
  QList<QMetaObject::Connection> links;

  QList<KvSearchSql::SelectItem> items;
  QString itemsOf;

  const QList<KvSearchSql::SelectItem>& selectItems() {
    // The parsed select list is reused until the statement text changes.
    if (itemsOf != statement.CommandText()) {
      itemsOf = statement.CommandText();
      items = KvSearchSql::SelectList(itemsOf);
    }
    return items;
  }

  // What a condition on a field is written on: a bare name that is a select
  // item's column name stands for the item's expression (an alias cannot be
  // used in WHERE).
  QString expressionOf(const QString& field) {
    // A dotted name is taken as an expression and used as written.
    if (!field.contains(QLatin1Char('.'))) {
      const QString bare = KvSearchSql::BareName(field);
      for (const auto& it : selectItems())
        if (it.name == bare) return it.expression;
    }
    return field.trimmed();
  }

  QString keyName() {
    if (!keyField.isEmpty()) return KvSearchSql::BareName(keyField);
    return selectItems().isEmpty() ? QString() : selectItems().first().name;
  }
  QString keyExpression() {
    if (!keyField.isEmpty()) return expressionOf(keyField);
    return selectItems().isEmpty() ? QString() : selectItems().first().expression;
  }
  QString listName() {
    if (!listField.isEmpty()) return KvSearchSql::BareName(listField);
    const auto& it = selectItems();
    // With select items ID, NAME, CODE the list shows NAME; with only ID it shows ID.
    return it.size() > 1 ? it[1].name : (it.isEmpty() ? QString() : it.first().name);
  }
  QString searchName() { return searchField.isEmpty() ? listName() : KvSearchSql::BareName(searchField); }
  QString searchExpression() {
    if (!searchField.isEmpty()) return expressionOf(searchField);
    if (!listField.isEmpty()) return expressionOf(listField);
    const auto& it = selectItems();
    // Unlike listName there is no fallback to the only item, so a one-item list has no search
    // expression.
    return it.size() > 1 ? it[1].expression : QString();
  }

  // Runs the list with a condition; the caller adds the condition's parameter.
  KvResult<std::unique_ptr<TKvQueryCollection>> run(const QString& where, const QString& param,
                                                    const QVariant& value, const QString& sql = QString()) {
    // Each call opens a new collection that the caller owns. Parameters of the statement come
    // first, then the condition's own.
    auto list = std::make_unique<TKvQueryCollection>();
    list->SetConnectionName(connection);
    for (const auto& p : statement.Params()) list->SetParam(p.first, p.second);
    if (!param.isEmpty()) list->SetParam(param, value);
    list->SetCommandText(
        KvSearchSql::Fill(sql.isEmpty() ? statement.CommandText() : sql, where, QStringLiteral("1")));
    if (KvStatus opened = list->Open(); !opened) return opened.failure();
    return list;
  }
};

// Builds the edit, the drop button and the search button, with focus proxied to the edit. NoFocus
// on the buttons keeps focus, and typing, in the edit when they are clicked.
TKvDBLookupEdit::TKvDBLookupEdit(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  d->edit = new QLineEdit(this);
  d->edit->setObjectName(QStringLiteral("edLookup"));
  d->dropButton = new QToolButton(this);
  d->dropButton->setObjectName(QStringLiteral("buLista"));
  d->dropButton->setArrowType(Qt::DownArrow);
  d->dropButton->setFocusPolicy(Qt::NoFocus);
  d->dropButton->setToolTip(QStringLiteral("Elenco (Alt+Giù)"));
  d->searchButton = new QToolButton(this);
  d->searchButton->setObjectName(QStringLiteral("buCerca"));
  d->searchButton->setText(QStringLiteral("..."));
  d->searchButton->setFocusPolicy(Qt::NoFocus);
  d->searchButton->setToolTip(QStringLiteral("Cerca (F2)"));
  layout->addWidget(d->edit, 1);
  layout->addWidget(d->dropButton);
  layout->addWidget(d->searchButton);
  setFocusProxy(d->edit);

  d->completerModel = new QStringListModel(this);
  d->completer = new QCompleter(d->completerModel, this);
  d->completer->setCaseSensitivity(Qt::CaseInsensitive);
  d->completer->setCompletionMode(QCompleter::PopupCompletion);
  d->completer->setFilterMode(Qt::MatchStartsWith);
  d->completer->setWidget(d->edit);

  // textEdited comes only from the user, not from setText, so dirty marks real typing.
  connect(d->edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    d->dirty = true;
    if (text.isEmpty() || !d->edit->isVisible()) return;
    fillCompleter();
    d->completer->setCompletionPrefix(text);
    d->completer->complete();
  });
  connect(d->edit, &QLineEdit::editingFinished, this, [this] {
    // busy is non-zero while a search form or query runs, and the edit losing focus then must not
    // resolve again.
    if (d->dirty && !d->busy) ResolveText();
  });
  connect(d->completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
          [this](const QModelIndex& index) {
            // The completer shows a filtered proxy, so its row is mapped back to the string
            // model's row to find the key.
            auto* proxy = qobject_cast<QAbstractProxyModel*>(d->completer->completionModel());
            const int source = proxy ? proxy->mapToSource(index).row() : index.row();
            if (source < 0 || source >= d->completerKeys.size()) return;
            // Cleared first, so the editingFinished that follows the popup does not resolve the
            // text again.
            d->dirty = false;
            chooseByUser(d->completerKeys[source], {});
          });
  connect(d->searchButton, &QToolButton::clicked, this, [this] { ShowSearchForm(); });
  connect(d->dropButton, &QToolButton::clicked, this, [this] { ShowDropDown(); });
  d->edit->installEventFilter(this);
  // Installed after the completer's own filter, so it sees the events first.
  d->completer->popup()->installEventFilter(this);
}

TKvDBLookupEdit::~TKvDBLookupEdit() {
  // The collection may outlive this widget, so its signals are cut here.
  for (const auto& link : d->links) disconnect(link);
}

void TKvDBLookupEdit::SetConnectionName(const QString& name) {
  d->connection = name;
  // Each setter that changes what the key's text depends on empties the cache and reads the text
  // again.
  RefreshList();
}

void TKvDBLookupEdit::SetListCommandText(const QString& sql) {
  d->statement.SetCommandText(sql);
  RefreshList();
}

void TKvDBLookupEdit::SetListCommandText(const QStringList& lines) {
  SetListCommandText(lines.join(QLatin1Char('\n')));
}

QString TKvDBLookupEdit::ListCommandText() const {
  return d->statement.CommandText();
}

void TKvDBLookupEdit::SetListParam(const QString& name, const QVariant& value) {
  d->statement.SetParam(name, value);
  // Only the cache and the completer are reset; the shown text is not read again here.
  d->cache.clear();
  d->completerLoaded = false;
}

void TKvDBLookupEdit::SetKeyTextCommandText(const QString& sql) {
  d->keyTextSql = sql;
  RefreshList();
}

void TKvDBLookupEdit::RefreshList() {
  d->cache.clear();
  d->completerLoaded = false;
  showKeyText();
}

void TKvDBLookupEdit::SetKeyField(const QString& field) {
  d->keyField = field;
  RefreshList();
}
QString TKvDBLookupEdit::KeyField() const {
  return d->keyField;
}
void TKvDBLookupEdit::SetListField(const QString& field) {
  d->listField = field;
  RefreshList();
}
QString TKvDBLookupEdit::ListField() const {
  return d->listField;
}
void TKvDBLookupEdit::SetListSearchField(const QString& field) {
  // Only the search form and text resolving use this, so nothing is reread.
  d->searchField = field;
}
QString TKvDBLookupEdit::ListSearchField() const {
  return d->searchField.isEmpty() ? d->listField : d->searchField;
}

void TKvDBLookupEdit::SetSearchForm(const QString& className) {
  d->searchForm = className;
}
QString TKvDBLookupEdit::SearchForm() const {
  return d->searchForm;
}
void TKvDBLookupEdit::SetSearchCaption(const QString& caption) {
  d->searchCaption = caption;
}
void TKvDBLookupEdit::SetSearchWidth(int width) {
  d->searchWidth = width;
}
TKvSearchColumns& TKvDBLookupEdit::SearchColumns() {
  return d->searchColumns;
}

bool TKvDBLookupEdit::ShowSearchForm(const QString& filterText) {
  // Returns whether a key was chosen and accepted; read-only or disabled, nothing opens.
  if (d->readOnly || !isEnabled()) return false;
  bool chosen = false;
  int chosenKey = -1;
  Row chosenRow;

  // Hands the form the connection, statement, key field and columns, and asks it to position on
  // the current key. OnShowSearchForm may set show to false to keep the form from showing.
  auto setUp = [&](QWidget* window) {
    auto* form = qobject_cast<TfmKvSearch*>(window);
    if (!form) return;
    form->SetConnectionName(d->connection);
    form->Statement() = d->statement;
    if (!d->keyField.isEmpty()) form->SetKeyField(d->keyField);
    if (!d->searchCaption.isEmpty()) form->SetCaption(d->searchCaption);
    if (d->searchWidth > 0) form->SetWidth(d->searchWidth);
    if (d->searchColumns.Count() > 0 || d->searchColumns.HasPending()) form->Fields() = d->searchColumns;
    if (d->key >= 0) form->SetLocate(d->keyName(), d->key);
    form->SetFilterFieldName(d->searchName());
    if (!filterText.isEmpty()) form->SetFilterText(filterText);
    bool show = true;
    if (OnShowSearchForm) OnShowSearchForm(*this, *form, show);
    form->SetShowForm(show);
  };
  // Counts as a choice only if the form reports one and its current row has a valid key.
  auto readChoice = [&](QWidget* window) {
    auto* form = qobject_cast<TfmKvSearch*>(window);
    if (!form || !form->Chosen()) return;
    const TKvQueryCollection* list = form->GetDataSet();
    chosenRow = rowOf(*list, list->RecNo());
    chosenKey = keyOf(chosenRow.value(d->keyName()));
    chosen = chosenKey >= 0;
  };

  const QString className = d->searchForm.isEmpty() ? kBaseSearchForm : d->searchForm;
  // Held while the form is open, so editingFinished on focus loss and data source signals do
  // nothing.
  ++d->busy;
  // The base form is built directly only when the factory does not register it. Any other name
  // goes through the factory as a modal window with the two callbacks.
  if (!KvWindowFactory::IsRegistered(className) && className.compare(kBaseSearchForm, Qt::CaseInsensitive) == 0) {
    TfmKvSearch form(window());
    setUp(&form);
    form.exec();
    readChoice(&form);
  } else {
    KvFormOptions options;
    options.modal = true;
    options.onInizializedForm = setUp;
    options.onModalClosed = readChoice;
    const KvFormResult result = KvWindowFactory::Create(className, nullptr, options);
    if (!result.error.isEmpty()) {
      // Lowered before the message box, whose focus change may fire editingFinished.
      --d->busy;
      KvMessageDlg(result.error, TMsgDlgType::mtError, mbOK);
      showKeyText();
      return false;
    }
  }
  --d->busy;
  // Typed text is given up either way, and showKeyText or chooseByUser puts back the key's text.
  d->dirty = false;
  if (!chosen) {
    showKeyText();
    return false;
  }
  // The row read from the form goes along so it is cached and needs no query to show.
  return chooseByUser(chosenKey, chosenRow);
}

void TKvDBLookupEdit::SetDataSource(TKvQueryCollection* collection, const QString& dataField) {
  for (const auto& link : d->links) disconnect(link);
  d->links.clear();
  d->source = collection;
  d->dataField = dataField;
  if (collection) {
    // Ignored while busy, so the widget's own write to the field does not loop back into it.
    auto follow = [this] {
      if (!d->busy) RefreshFromField();
    };
    d->links << connect(collection, &TKvQueryCollection::currentChanged, this, follow);
    d->links << connect(collection, &TKvQueryCollection::rowsReset, this, follow);
    d->links << connect(collection, &TKvQueryCollection::stateChanged, this, follow);
    // Only a change to the current row can change the key shown.
    d->links << connect(collection, &TKvQueryCollection::rowChanged, this, [this, follow](int row) {
      if (d->source && row == d->source->RecNo()) follow();
    });
  }
  RefreshFromField();
}

TKvQueryCollection* TKvDBLookupEdit::DataSource() const {
  return d->source;
}
QString TKvDBLookupEdit::DataField() const {
  return d->dataField;
}

void TKvDBLookupEdit::RefreshFromField() {
  int key = -1;
  // No key when the source is missing, closed or not on a row.
  if (d->source && d->source->Active() && d->source->RecNo() >= 0) key = keyOf(d->source->FieldValue(d->dataField));
  d->key = key;
  d->dirty = false;
  showKeyText();
}

int TKvDBLookupEdit::KeyValue() const {
  return d->key;
}

void TKvDBLookupEdit::SetKeyValue(int key) {
  // Any negative key becomes -1. The key is applied directly, without OnValidate, unlike a choice
  // of the user.
  if (key < 0) key = -1;
  d->dirty = false;
  if (key == d->key) {
    showKeyText();
    return;
  }
  applyKey(key);
}

QString TKvDBLookupEdit::Text() const {
  return d->edit->text();
}

QVariant TKvDBLookupEdit::ListValue(const QString& field) const {
  // The field is reduced to its bare name before the lookup, since the row is keyed by column
  // names.
  return d->key < 0 ? QVariant() : d->row.value(KvSearchSql::BareName(field));
}

void TKvDBLookupEdit::SetReadOnly(bool readOnly) {
  d->readOnly = readOnly;
  d->edit->setReadOnly(readOnly);
  d->searchButton->setEnabled(!readOnly);
  d->dropButton->setEnabled(!readOnly);
}

bool TKvDBLookupEdit::ReadOnly() const {
  return d->readOnly;
}

bool TKvDBLookupEdit::ResolveText() {
  if (d->readOnly) return false;
  d->dirty = false;
  const QString text = d->edit->text().trimmed();
  // An empty text clears the key (through OnValidate), unless there is none already.
  if (text.isEmpty()) return d->key < 0 || chooseByUser(-1, {});
  // The text still shows the current key's row, so nothing needs resolving.
  if (d->key >= 0 && text == d->row.value(d->listName()).toString().trimmed()) return true;

  ++d->busy;
  auto matched = d->run(KvSearchSql::Condition(d->searchExpression()), QLatin1String(KvSearchSql::kSearchParam),
                       KvSearchSql::Pattern(text, false));
  --d->busy;
  if (!KvReport(matched)) {
    showKeyText();
    return false;
  }
  const std::unique_ptr<TKvQueryCollection>& list = *matched;
  // One matching row is chosen as it is.
  int found = list->RecordCount() == 1 ? 0 : -1;
  if (list->RecordCount() > 1) {
    // Among several starting with the text, the one that is the text.
    const int searched = list->FieldIndex(d->searchName());
    const int shown = list->FieldIndex(d->listName());
    int equal = 0;
    for (int r = 0; r < list->RecordCount(); ++r) {
      const bool same =
          (searched >= 0 && list->Value(r, searched).toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) ||
          (shown >= 0 && list->Value(r, shown).toString().trimmed().compare(text, Qt::CaseInsensitive) == 0);
      if (same) {
        ++equal;
        found = r;
      }
    }
    // With text "Rossi" and rows "Rossi", "Rossini", one row is equal and chosen. With "Rossi" and
    // "ROSSI", two are equal and none is chosen.
    if (equal != 1) found = -1;
  }
  if (found >= 0) {
    const Row row = rowOf(*list, found);
    return chooseByUser(keyOf(row.value(d->keyName())), row);
  }
  // Several rows and no single equal one: the search form opens filtered by the text.
  if (list->RecordCount() > 1) return ShowSearchForm(text);
  KvMessageDlg(QStringLiteral("Attenzione!\nValore non trovato."), TMsgDlgType::mtWarning, mbOK);
  showKeyText();
  return false;
}

QAction* TKvDBLookupEdit::windowAction(const QKeySequence& keys) const {
  // Finds an enabled action of this window with that shortcut, so the popup can pass the key on.
  if (keys.isEmpty()) return nullptr;
  for (QAction* action : window()->findChildren<QAction*>()) {
    if (!action->isEnabled() || !action->shortcuts().contains(keys)) continue;
    // Only an action whose key works here: one of a widget holding this edit.
    for (QObject* owner : action->associatedObjects()) {
      auto* w = qobject_cast<QWidget*>(owner);
      if (w && (w == this || w->isAncestorOf(this))) return action;
    }
  }
  return nullptr;
}

void TKvDBLookupEdit::ShowDropDown() {
  if (d->readOnly || !isEnabled()) return;
  fillCompleter();
  d->edit->setFocus();
  // An empty prefix shows every row.
  d->completer->setCompletionPrefix(QString());
  d->completer->complete();
}

// Returns true when there is nothing to resolve; otherwise the result of ResolveText.
bool TKvDBLookupEdit::CommitTyping() {
  if (SuggestionsVisible()) d->completer->popup()->hide();
  if (!d->dirty || d->readOnly) return true;
  return ResolveText();
}

bool TKvDBLookupEdit::SuggestionsVisible() const {
  return d->completer->popup() && d->completer->popup()->isVisible();
}

QLineEdit* TKvDBLookupEdit::LineEdit() const {
  return d->edit;
}
QToolButton* TKvDBLookupEdit::SearchButton() const {
  return d->searchButton;
}
QToolButton* TKvDBLookupEdit::DropDownButton() const {
  return d->dropButton;
}

bool TKvDBLookupEdit::chooseByUser(int key, const QHash<QString, QVariant>& row) {
  if (key < 0) key = -1;
  // Choosing the current key again just restores its text, with no validation and no signals.
  if (key == d->key) {
    showKeyText();
    return true;
  }
  if (OnValidate) {
    QString message;
    if (!OnValidate(*this, key, message)) {
      if (!message.isEmpty()) KvMessageDlg(message, TMsgDlgType::mtError, mbOK);
      showKeyText();
      return false;
    }
  }
  // Cached so showKeyText shows the row without a query.
  if (key >= 0 && !row.isEmpty()) d->cache.insert(key, row);
  applyKey(key);
  return true;
}

void TKvDBLookupEdit::applyKey(int key) {
  // The key is stored and shown first, then the bound field is written under busy, and notices go
  // out only when the key changed.
  const int old = d->key;
  d->key = key;
  showKeyText();
  // The field is written only when the source is open and has that field.
  if (d->source && d->source->Active() && d->source->FieldIndex(d->dataField) >= 0) {
    ++d->busy;
    d->source->SetFieldValue(d->dataField, key < 0 ? QVariant() : QVariant(key));
    --d->busy;
  }
  if (old != key) {
    if (OnChangeFKValue) OnChangeFKValue(*this, old, key);
    emit keyValueChanged(key);
  }
}

void TKvDBLookupEdit::showKeyText() {
  // Cleared first, so a key whose row cannot be found shows empty text.
  d->row.clear();
  if (d->key >= 0) {
    const auto cached = d->cache.constFind(d->key);
    if (cached != d->cache.constEnd()) {
      d->row = *cached;
    } else if (!d->statement.CommandText().isEmpty() && !d->keyExpression().isEmpty()) {
      ++d->busy;
      // With no key text statement the list statement is used, filtered to the key.
      auto list = d->run(QStringLiteral("(%1 = :%2)").arg(d->keyExpression(), kKeyParam), kKeyParam, d->key,
                         d->keyTextSql);
      --d->busy;
      // A key the list does not offer (any more) stays, shown empty unless
      // the key text statement reads it.
      if (list && (*list)->RecordCount() > 0) {
        d->row = rowOf(**list, 0);
        d->cache.insert(d->key, d->row);
      }
    }
  }
  const QString text = d->row.value(d->listName()).toString();
  // setText only on a change; the cursor goes to the start so a long text shows its beginning.
  if (d->edit->text() != text) d->edit->setText(text);
  d->edit->setCursorPosition(0);
}

void TKvDBLookupEdit::fillCompleter() {
  if (d->completerLoaded) return;
  // Set before the query, so a failing query is not run again on each keystroke until a refresh.
  d->completerLoaded = true;
  QStringList texts;
  d->completerKeys.clear();
  ++d->busy;
  auto found = d->run(QStringLiteral("1=1"), QString(), QVariant());
  --d->busy;
  if (found) {
    const std::unique_ptr<TKvQueryCollection>& list = *found;
    const int key = list->FieldIndex(d->keyName());
    const int shown = list->FieldIndex(d->listName());
    texts.reserve(list->RecordCount());
    for (int r = 0; r < list->RecordCount(); ++r) {
      // Texts and keys are appended together, keeping completerKeys aligned with the model's rows.
      texts << list->Value(r, shown).toString();
      d->completerKeys << keyOf(list->Value(r, key));
    }
  }
  d->completerModel->setStringList(texts);
}

bool TKvDBLookupEdit::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* popup = d->completer->popup();
  if (watched == popup && popup->isVisible()) {
    // The suggestion list would swallow the click or key that closes it: a
    // button clicked outside the list, or a key of the window's actions
    // (Ctrl+S...), closes the list and then acts, so one click saves.
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!popup->rect().contains(popup->mapFromGlobal(mouse->globalPosition().toPoint()))) {
        popup->hide();
        auto* button = qobject_cast<QAbstractButton*>(QApplication::widgetAt(mouse->globalPosition().toPoint()));
        // Queued, so the click runs after the popup has closed and this press has been consumed.
        if (button && button->isEnabled())
          QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
      }
    } else if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QKeySequence pressed(key->keyCombination());
      if (QAction* action = windowAction(pressed)) {
        popup->hide();
        // Queued for the same reason: the action runs after the popup has gone.
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        return true;
      }
    }
  }
  if (watched == d->edit && event->type() == QEvent::ShortcutOverride && !d->readOnly) {
    // The edit's own keys win over the window's (F2 is also "Modifica").
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrlF = key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier);
    const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
    if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_F4 || ctrlF || altDown) {
      // Accepting the override stops the window's shortcut, and the key then arrives here as a
      // KeyPress.
      event->accept();
      return true;
    }
  }
  if (watched == d->edit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrlF = key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier);
    if (key->key() == Qt::Key_F2 || ctrlF) {
      // Typed text becomes the search filter only if the user actually typed it.
      ShowSearchForm(d->dirty ? d->edit->text().trimmed() : QString());
      return true;
    }
    if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
      ShowDropDown();
      return true;
    }
  }
  // Every other event goes on as usual.
  return QWidget::eventFilter(watched, event);
}
