/*
 * A multi-select dialog over the supply condition catalogue, keyed by ICDFID. The grid shows only
 * the long description and selects whole rows without editing. Selezionate turns the selected keys
 * into ints.
 */
#include "PuxFInsCondFornitura.h"

#include <QGroupBox>
#include <QTableView>

TfmPuxInsCondFornitura::TfmPuxInsCondFornitura(QWidget* parent) : TfmKvMultiSelect(parent) {
  setObjectName(QStringLiteral("fmPuxInsCondFornitura"));
  SetCaption(QStringLiteral("Inserimento Condizioni di Fornitura"));
  SetCommandText(QStringLiteral(" SELECT TCDF_CONDFORNITURA.ICDFID, TCDF_CONDFORNITURA.SCDFDESCS, "
                                "TCDF_CONDFORNITURA.SCDFDESCL FROM TCDF_CONDFORNITURA"));
  SetKeyField(QStringLiteral("ICDFID"));
  SetColumns({{.field = "SCDFDESCL", .caption = "Condizione", .width = 435},
              {.field = "ICDFID", .caption = "IdBuono", .width = 0, .visible = false}});
  SetMultiSelect(true);
  FilterBox()->hide();  // the catalogue is short: nothing to filter
  Grid()->setShowGrid(true);
  Grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resize(520, 420);
}

TfmPuxInsCondFornitura::~TfmPuxInsCondFornitura() = default;

QList<int> TfmPuxInsCondFornitura::Selezionate() const {
  QList<int> ids;
  // Keys are converted in the order SelectedKeys returns them; a key that is not numeric becomes
  // 0.
  for (const QVariant& key : SelectedKeys()) ids << key.toInt();
  return ids;
}
