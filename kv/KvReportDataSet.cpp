/*
 * Implements the two data-set kinds. The first is rows held in memory, read by index, where
 * out-of-range reads give an invalid QVariant. The second is a query collection held through a
 * QPointer, so once the collection is destroyed each accessor gives an empty answer: 0 rows, field
 * -1, an invalid value, row -1.
 */
#include "KvReportDataSet.h"

#include "KvQueryCollection.h"

KvReportRows::KvReportRows(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows)) {}

int KvReportRows::FieldIndex(const QString& name) const {
  for (int i = 0; i < m_fields.size(); ++i) {
    // When names repeat, the first case-insensitive match wins.
    if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QVariant KvReportRows::Value(int row, int field) const {
  if (row < 0 || row >= m_rows.size()) return {};
  const QVariantList& r = m_rows[row];
  return field >= 0 && field < r.size() ? r[field] : QVariant();
}

KvReportCollection::KvReportCollection(TKvQueryCollection* collection) : m_collection(collection) {}

KvStatus KvReportCollection::Open() {
  if (!m_collection) return KvFail(QStringLiteral("Il data set non esiste più."));
  // A collection that is already open is left as it is, not reopened.
  if (m_collection->Active()) return {};
  return m_collection->Open();
}

int KvReportCollection::RowCount() const { return m_collection ? m_collection->RecordCount() : 0; }

int KvReportCollection::FieldIndex(const QString& name) const {
  return m_collection ? m_collection->FieldIndex(name) : -1;
}

QVariant KvReportCollection::Value(int row, int field) const {
  return m_collection ? m_collection->Value(row, field) : QVariant();
}

KvStatus KvReportCollection::Enter(int row) {
  // No move is asked for when the collection is gone or is already on that row.
  if (!m_collection || m_collection->RecNo() == row) return {};
  // A row being typed that cannot be stored keeps the collection where it
  // is: its followers would print another row's details.
  if (!m_collection->MoveTo(row)) {
    return KvFail(QStringLiteral("non è possibile passare alla riga da stampare finché la riga in modifica non è "
                                 "salvata o annullata."));
  }
  return {};
}

int KvReportCollection::CurrentRow() const { return m_collection ? m_collection->RecNo() : -1; }
