#pragma once

#include "KvResult.h"
#include "mbaURptParams.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TReportList;

// One print registered in a category of contextual prints: a template (or a
// customised copy of it) with the parameters that restrict it to some
// records. A report without parameters is a general print, offered for
// every record; one with parameters is a specific print.
class TReport {
 public:
  int iStmcID = 0;  // registration (0 for a customised copy)
  int iYRptID = 0;  // template id, or the copy's own id
  int iSccID = 0;   // category
  QString sYRptDesc;
  bool Personalizzato = false;  // a customised copy

  // The registration's parameters, read on first use (none for id 0).
  KvResult<const TRptParams*> Parametri();
  // The customised copies of the template, read on first use.
  KvResult<const TReportList*> Personalizzazioni();
  // No parameters (a failure to read them counts as none).
  bool Generale();

  // True when, for every supplied parameter, the report has one of the same
  // name (any letter case) with an equal value.
  KvResult<bool> Corrisponde(const TRptParams& forniti);

 private:
  std::optional<TRptParams> m_parametri;
  std::shared_ptr<TReportList> m_personalizzazioni;
};

// A list of reports. The reports are shared, so a filtered list refers to
// the same reports as the list it comes from.
class TReportList {
 public:
  // The reports of a category of an application, by description.
  static KvResult<TReportList> Carica(int applicationId, const QString& categoria);

  int Count() const { return static_cast<int>(m_items.size()); }
  TReport& Item(int index) const { return *m_items.at(static_cast<size_t>(index)); }
  void Add(std::shared_ptr<TReport> report) { m_items.push_back(std::move(report)); }
  void Clear() { m_items.clear(); }

  // Every report without parameters; every report when nothing is supplied;
  // otherwise the reports whose parameters match all those supplied.
  KvResult<TReportList> Filtra(const TRptParams& forniti) const;

 private:
  std::vector<std::shared_ptr<TReport>> m_items;
};

// True when a catalogue value (read as text) equals a supplied one: same
// text, or the same number or date written differently ("7.500000" and 7.5).
bool RptValoriUguali(const QVariant& catalogo, const QVariant& fornito);
