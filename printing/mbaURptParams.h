#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// A named value handed to a print (for example the procedure to print).
struct TRptParam {
  QString Name;
  QVariant Value;
};

// The parameters of a print, in the order they were added.
class TRptParams {
 public:
  void Add(const QString& name, const QVariant& value);
  // First parameter of that name, whatever the letter case; null when absent.
  const TRptParam* Find(const QString& name) const;
  int Count() const { return static_cast<int>(m_items.size()); }
  const TRptParam& Item(int index) const { return m_items.at(static_cast<size_t>(index)); }
  void Clear() { m_items.clear(); }
  // "Lista parametri: (n)" then one "Name: x Value: y;" line per parameter,
  // for the diagnostics message.
  QString Listing() const;

 private:
  std::vector<TRptParam> m_items;
};

// The count of a list that may be missing (-1 then).
inline int RptParamsCount(const TRptParams* params) { return params ? params->Count() : -1; }
