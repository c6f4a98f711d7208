/*
 * Presents a TKvQueryCollection as a flat Qt table model. Each column maps to one field: either a
 * field from the declared column list or, when no column is declared, every field of the open
 * collection in its own order. recompute caches each column's field index, whether that field is
 * numeric, and the row count, and it runs inside a model reset so views only ever see the count
 * change between begin and end calls. The collection's signals drive the model: a reset or a count
 * mismatch becomes a full reset, and a single-row change, insert or removal becomes the matching
 * model signal. Edits and sorting are handed back to the collection.
 */
#include "KvCollectionModel.h"

#include "KvFieldKind.h"
#include "KvFieldTitles.h"

#include "KvNumberText.h"
#include "KvQueryCollection.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <vector>

namespace {

bool isNumeric(int typeId) { return KvIsNumeric(QMetaType(typeId)); }

// Up to six decimals (the scale of the suite's amounts), trailing zeros
// dropped, decimal comma, no grouping: what a clerk types back.
QString shortDecimal(double d) {
  // With 'f' and six decimals a finite value always has a point to trim back to: 12.5 gives
  // "12.500000", then "12.5", then "12,5"; 3.0 gives "3.000000", then "3.", then "3".
  QString s = QString::number(d, 'f', 6);
  int end = int(s.size());
  while (end > 0 && s[end - 1] == QLatin1Char('0')) --end;
  if (end > 0 && s[end - 1] == QLatin1Char('.')) --end;
  s.truncate(end);
  // A tiny negative such as -0.0000001 prints as "-0.000000" and trims to "-0", which is shown as
  // 0.
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  return s;
}

}  // namespace

struct TKvCollectionModel::Impl {
  QList<Column> declared;
  QStringList implicitFields;  // every field, when no column is declared
  // The collection's field index for each column, or -1 when the field is not in the collection or
  // the collection is inactive; recompute sizes it and numericColumn to columnCount.
  std::vector<int> fieldOfColumn;
  std::vector<bool> numericColumn;
  // The row count the views know; changed only between begin/end calls, so
  // that the views' bookkeeping always sees a consistent count.
  int rows = 0;
};

TKvCollectionModel::TKvCollectionModel(TKvQueryCollection* collection, QObject* parent)
    : QAbstractTableModel(parent), m_collection(collection), d(std::make_unique<Impl>()) {
  if (collection) {
    // A reset of the collection may change the fields as well as the rows, so the columns are
    // recomputed inside the model reset.
    connect(collection, &TKvQueryCollection::rowsReset, this, [this] {
      beginResetModel();
      recompute();
      endResetModel();
    });
    // The whole row is repainted; a row outside the count the views know is ignored.
    connect(collection, &TKvQueryCollection::rowChanged, this, [this](int row) {
      if (row >= 0 && row < d->rows && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(collection, &TKvQueryCollection::rowInserted, this, [this](int row) {
      // A position the views cannot insert at means the model is out of step, so it falls back to
      // a full reset.
      if (row < 0 || row > d->rows) return resync();
      beginInsertRows(QModelIndex(), row, row);
      ++d->rows;
      endInsertRows();
      // After one insert the count must match the collection's; if it does not, a change was
      // missed, and a reset realigns the model.
      if (d->rows != m_collection->RecordCount()) resync();
    });
    connect(collection, &TKvQueryCollection::rowRemoved, this, [this](int row) {
      // Only a row the views know can be removed; anything else resets the model.
      if (row < 0 || row >= d->rows) return resync();
      beginRemoveRows(QModelIndex(), row, row);
      --d->rows;
      endRemoveRows();
      if (d->rows != m_collection->RecordCount()) resync();
    });
  }
  // Without a collection this leaves the declared columns with no rows and every field index at
  // -1.
  recompute();
}

TKvCollectionModel::~TKvCollectionModel() = default;

TKvQueryCollection* TKvCollectionModel::Collection() const {
  return m_collection.data();
}

// The full reset used whenever the incremental signals disagree with the model's own count.
void TKvCollectionModel::resync() {
  beginResetModel();
  recompute();
  endResetModel();
}

// Must run inside a reset, or in the constructor, because it changes both the column and row
// counts the views hold.
void TKvCollectionModel::recompute() {
  const TKvQueryCollection* c = m_collection.data();
  const bool active = c && c->Active();
  // This must come before columnCount below, which counts implicitFields when no column is
  // declared.
  d->implicitFields = active && d->declared.isEmpty() ? c->FieldNames() : QStringList();
  const int cols = columnCount();
  d->fieldOfColumn.assign(size_t(cols), -1);
  d->numericColumn.assign(size_t(cols), false);
  if (active) {
    for (int i = 0; i < cols; ++i) {
      const int f = c->FieldIndex(FieldOfColumn(i));
      d->fieldOfColumn[size_t(i)] = f;
      d->numericColumn[size_t(i)] = f >= 0 && isNumeric(c->FieldType(f).id());
    }
  }
  // An inactive collection shows no rows, although its declared columns stay.
  d->rows = active ? c->RecordCount() : 0;
}

// An empty list takes the model back to showing every field of the collection.
void TKvCollectionModel::SetColumns(const QList<Column>& columns) {
  beginResetModel();
  d->declared = columns;
  // The collection names a field by its title in its messages to the user.
  if (TKvQueryCollection* c = Collection()) {
    QVariantMap titles = c->property(kKvFieldTitlesProperty).toMap();
    for (const Column& col : columns) {
      // The title key is the last dotted part of the field, trimmed and in upper case, so "a.descr
      // " becomes "DESCR".
      const QString field = col.field.mid(col.field.lastIndexOf(QLatin1Char('.')) + 1).trimmed().toUpper();
      // A title already on the collection is kept; empty captions add nothing.
      if (!col.caption.isEmpty() && !titles.contains(field)) titles.insert(field, col.caption);
    }
    c->setProperty(kKvFieldTitlesProperty, titles);
  }
  recompute();
  endResetModel();
}

const QList<TKvCollectionModel::Column>& TKvCollectionModel::Columns() const {
  return d->declared;
}

// Returns a pointer into the declared list, which SetColumns replaces; changing a column through
// it emits no model signal.
TKvCollectionModel::Column* TKvCollectionModel::ColumnOf(const QString& field) {
  for (Column& c : d->declared)
    if (c.field.compare(field.trimmed(), Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QString TKvCollectionModel::FieldOfColumn(int column) const {
  if (!d->declared.isEmpty()) return column >= 0 && column < d->declared.size() ? d->declared[column].field : QString();
  return column >= 0 && column < d->implicitFields.size() ? d->implicitFields[column] : QString();
}

// Returns the first matching column, or -1 when there is none.
int TKvCollectionModel::ColumnOfField(const QString& field) const {
  const QString f = field.trimmed();
  for (int i = 0; i < columnCount(); ++i)
    if (FieldOfColumn(i).compare(f, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TKvCollectionModel::FieldIndexOfColumn(int column) const {
  return column >= 0 && size_t(column) < d->fieldOfColumn.size() ? d->fieldOfColumn[size_t(column)] : -1;
}

int TKvCollectionModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : d->rows;
}

int TKvCollectionModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(d->declared.isEmpty() ? d->implicitFields.size() : d->declared.size());
}

// Rows are checked against the count the views were told, not against the collection's count, so a
// view never reads past it.
QVariant TKvCollectionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !m_collection) return {};
  const int row = index.row();
  const int col = index.column();
  if (row >= d->rows || size_t(col) >= d->fieldOfColumn.size()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const QVariant v = m_collection->Value(row, d->fieldOfColumn[size_t(col)]);
      // A column's format receives the raw value, which is invalid when the column's field is not
      // in the collection.
      if (!d->declared.isEmpty() && d->declared[col].format) return d->declared[col].format(v);
      return DefaultText(v);
    }
    case Qt::EditRole:
      return m_collection->Value(row, d->fieldOfColumn[size_t(col)]);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter | (d->numericColumn[size_t(col)] ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::DecorationRole:
      // Only these four styling roles go to the RowStyle hook.
      return RowStyle ? RowStyle(row, col, role) : QVariant();
    default:
      return {};
  }
}

QVariant TKvCollectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  // Row headers count from one: row 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (!d->declared.isEmpty()) {
    if (section < 0 || section >= d->declared.size()) return {};
    const Column& c = d->declared[section];
    return c.caption.isEmpty() ? c.field : c.caption;
  }
  return FieldOfColumn(section);
}

Qt::ItemFlags TKvCollectionModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  // Only declared columns can be editable; columns taken from the collection's fields are always
  // read-only.
  if (!d->declared.isEmpty() && index.column() < d->declared.size() && !d->declared[index.column()].readOnly)
    f |= Qt::ItemIsEditable;
  return f;
}

bool TKvCollectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_collection) return false;
  // The collection edits only its current row, so it is moved there first; if it cannot leave a
  // pending edit, the new value is refused.
  if (m_collection->RecNo() != index.row() && !m_collection->MoveTo(index.row())) return false;
  // The collection reports the change through rowChanged.
  return m_collection->SetFieldValue(FieldOfColumn(index.column()), value);
}

// The column becomes the only sort key; the collection then resets, and that reset comes back
// through rowsReset.
void TKvCollectionModel::sort(int column, Qt::SortOrder order) {
  const QString field = FieldOfColumn(column);
  if (!m_collection || field.isEmpty()) return;
  m_collection->SetSort({{field, order == Qt::DescendingOrder}});
}

QString TKvCollectionModel::DefaultText(const QVariant& value) {
  if (value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      // A timestamp at exactly midnight is shown as its date alone.
      if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
      return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
      return shortDecimal(value.toDouble());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("Sì") : QStringLiteral("No");
    case QMetaType::QByteArray:
      return QString::fromUtf8(value.toByteArray());
    default:
      return value.toString();
  }
}

// Values that are not numbers are shown as their own text, and a null is shown as empty text.
std::function<QString(const QVariant&)> TKvCollectionModel::FixedFormat(int decimals, bool thousands) {
  // The same text as a number field of the detail shows.
  return [decimals, thousands](const QVariant& v) {
    if (v.isNull()) return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? KvNumberText::Format(d, decimals, thousands) : v.toString();
  };
}

// A null gives no; other values are yes when they are a non-zero number, so "1" gives yes and "0"
// or "abc" give no.
std::function<QString(const QVariant&)> TKvCollectionModel::FlagFormat(const QString& yes, const QString& no) {
  return [yes, no](const QVariant& v) {
    if (v.isNull()) return no;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? yes : no;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d != 0 ? yes : no;
  };
}
