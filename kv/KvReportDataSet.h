#pragma once

#include "KvResult.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class TKvQueryCollection;

// The rows a report reads, supplied by the caller under a name. The report
// opens a data set when it first needs it (a detail again for every row of
// its master) and tells it which row it is printing, so that data sets that
// follow another one (a query reopened for the current master row) can.
class KvReportDataSet {
 public:
  virtual ~KvReportDataSet() = default;
  // Makes the rows readable; a failure stops the print with its text.
  virtual KvStatus Open() = 0;
  virtual int RowCount() const = 0;
  virtual int FieldIndex(const QString& name) const = 0;  // case-insensitive, -1 when unknown
  virtual QVariant Value(int row, int field) const = 0;
  // The row the report prints now; a failure stops the print.
  virtual KvStatus Enter(int row) {
    Q_UNUSED(row);
    return {};
  }
  // The row read by an expression outside this data set's own band.
  virtual int CurrentRow() const { return RowCount() > 0 ? 0 : -1; }
};

// Rows held in memory: field names and one list of values per row.
class KvReportRows : public KvReportDataSet {
 public:
  KvReportRows() = default;
  KvReportRows(QStringList fields, QList<QVariantList> rows);
  void SetFields(QStringList fields) { m_fields = std::move(fields); }
  void AddRow(QVariantList row) { m_rows.append(std::move(row)); }
  void Clear() { m_rows.clear(); }

  KvStatus Open() override { return {}; }
  int RowCount() const override { return int(m_rows.size()); }
  int FieldIndex(const QString& name) const override;
  QVariant Value(int row, int field) const override;

 private:
  QStringList m_fields;
  QList<QVariantList> m_rows;
};

// A query collection: opened when not open yet (its text is the
// failure), moved to the row being printed so its followers reopen.
class KvReportCollection : public KvReportDataSet {
 public:
  explicit KvReportCollection(TKvQueryCollection* collection);
  KvStatus Open() override;
  int RowCount() const override;
  int FieldIndex(const QString& name) const override;
  QVariant Value(int row, int field) const override;
  KvStatus Enter(int row) override;
  int CurrentRow() const override;

 private:
  QPointer<TKvQueryCollection> m_collection;
};
