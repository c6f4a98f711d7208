/*
 * Shows the module's xqcDurc collection in a read-only grid with four columns (code, description,
 * assignment date and expiry date), with no detail fields and no save logic.
 */
#include "AbiRDurc.h"

#include "AbiMBen.h"
#include "TKvDBGrid.h"

TfrAbiDurc::TfrAbiDurc(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBROGrid(parent) {
  setObjectName(QStringLiteral("frDurc"));
  SetDataSet(dm.xqcDurc);
  grFrame->SetColumns({{.field = "SCCDCODICE", .caption = "Codice", .width = 160},
                       {.field = "SCCDLDESC", .caption = "Descrizione", .width = 320},
                       {.field = "DCCDDATAASSEGN", .caption = "Data assegnazione", .width = 130},
                       {.field = "DCCDDATASCAD", .caption = "Data scadenza", .width = 110}});
}
