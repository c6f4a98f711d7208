/*
 * Builds the supplier's telephone grid on the data module's xqcTelefoni collection. It binds three
 * controls for number, description and the print flag, and shows three grid columns; the last one,
 * VUOTO, holds no data and is drawn as a tick. Deletes ask for confirmation. The post action runs
 * Salva, which passes the required-field check on STEBTELEFONO to SalvaScheda.
 */
#include "AbiRTel.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"

TfrNumTelefono::TfrNumTelefono(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frNumTel"));
  SetDataSet(dm.xqcTelefoni);
  ConfirmDelete = true;
  xdeTelefono = AddDBEdit(QStringLiteral("xdeTelefono"), QStringLiteral("STEBTELEFONO"), QStringLiteral("Numero telefonico"));
  xdeDescrizione = AddDBEdit(QStringLiteral("xdeDescrizione"), QStringLiteral("STEBDESC"), QStringLiteral("Descrizione"));
  xckVisualizza = AddDBCheck(QStringLiteral("xckVisualizza"), QStringLiteral("LTEBVIEW"), QStringLiteral("Visualizza il Numero"));
  grFrame->SetColumns({{.field = "STEBTELEFONO", .caption = "Numero di telefono", .width = 160},
                       {.field = "STEBDESC", .caption = "Descrizione", .width = 350},
                       {.field = "VUOTO", .caption = "Visualizzato", .width = 80, .sortable = false}});
  // The printed numbers carry a tick.
  TKvQueryCollection* telefoni = dm.xqcTelefoni;
  // Only the VUOTO cell is drawn here: its text is cleared and a tick is centred when the row's
  // LTEBVIEW is 1. For example, a cell 80 wide with an image 16 wide gives imageLeft 32.
  grFrame->OnDrawColumnCell = [telefoni](TKvDrawCell& cella) {
    if (cella.field != QLatin1String("VUOTO")) return;
    cella.text.clear();
    // The index is looked up on each draw, so a collection without LTEBVIEW just shows an empty
    // cell.
    const int campo = telefoni->FieldIndex(QStringLiteral("LTEBVIEW"));
    if (campo < 0 || telefoni->Value(cella.row, campo).toInt() != 1) return;
    cella.image = TKvDBGrid::TickImage();
    cella.imageLeft = (cella.rect.width() - cella.image.width()) / 2;
  };
  xacPostExecute = [this] { Salva(); };
}

bool TfrNumTelefono::Salva() {
  return SalvaScheda(*this, ControllaObbligatorio(*DataSet(), QStringLiteral("STEBTELEFONO"),
                                                  QStringLiteral("Numero telefonico")));
}
