#pragma once

#include "KvDataPacket.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <vector>

// A data set the template can name: the packet of one data file.
struct TabulonDataSet {
  QString name;
  KvDataPacket packet;
};

// Where the rows of a filled sheet went. A band is a template row repeated
// once per row of its data set (once, left blank, when the set is empty);
// the rows below it move down by the extra copies.
struct TabulonRowMap {
  struct Band {
    int row = 0;    // template row, 1-based
    int count = 1;  // rows it became
  };
  std::vector<Band> bands;  // by row

  // First filled row of template row `row`, and its last (they differ for a band).
  int start(int row) const;
  int end(int row) const;
};

// The formula with its row references moved to the filled sheet: a reference
// below a band moves down, a range that ends on or below a band grows with
// it (so a total under the rows covers them all). Inside copy `copy` of band
// row `bandRow`, a relative reference to that row follows the copy. mapOf
// gives the map of a sheet by name ("" the formula's own sheet), nullptr
// for a sheet that does not change.
QString TabulonMoveFormula(const QString& formula, const std::function<const TabulonRowMap*(const QString&)>& mapOf,
                           int bandRow = 0, int copy = 0);

// An Office Open XML workbook used as a template. Open reads it whole;
// Fill repeats its band rows and puts the data in; Save writes the result.
class TabulonWorkbook {
 public:
  static KvResult<TabulonWorkbook> Open(const QString& path);
  KvStatus Fill(const QList<TabulonDataSet>& dataSets);
  KvStatus Save(const QString& path) const;

 private:
  struct Entry {
    QString name;
    QByteArray data;
  };
  std::vector<Entry> m_entries;

  Entry* entry(const QString& name);
};
