/*
 * An ordered list of named print parameters, looked up by name in any letter case and listed as
 * text for diagnostics.
 */
#include "mbaURptParams.h"

// Duplicate names are kept; Find returns the first.
void TRptParams::Add(const QString& name, const QVariant& value) { m_items.push_back({name, value}); }

const TRptParam* TRptParams::Find(const QString& name) const {
  for (const TRptParam& p : m_items) {
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
  }
  return nullptr;
}

QString TRptParams::Listing() const {
  QString text = QStringLiteral("Lista parametri: (%1)").arg(Count());
  for (const TRptParam& p : m_items) {
    text += QStringLiteral("\n\rName: %1 Value: %2;").arg(p.Name, p.Value.toString());
  }
  return text;
}
