/*
 * Builds the editable grid of account delegates on the module's xqcDelegatiConto collection. The
 * detail holds edits for surname, name, fiscal code and the two validity dates, and the five grid
 * columns are bound to the same fields. The post action is routed to Salva, which hands
 * ControllaDelegato's verdict on the current row to SalvaScheda.
 */
#include "AbiRDel.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"

TfrDelegatiConto::TfrDelegatiConto(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frDelegatiConto"));
  SetDataSet(dm.xqcDelegatiConto);
  ConfirmDelete = true;
  xdeCognome = AddDBEdit(QStringLiteral("xdeCognome"), QStringLiteral("SDEGCOGNOME"), QStringLiteral("Cognome"));
  xdeNome = AddDBEdit(QStringLiteral("xdeNome"), QStringLiteral("SDEGNOME"), QStringLiteral("Nome"));
  xdeCodFiscale = AddDBEdit(QStringLiteral("xdeCodFiscale"), QStringLiteral("SDEGCODFISCALE"), QStringLiteral("Codice fiscale"));
  xdeCodFiscale->SetUpperCase(true);
  xddInizio = AddDBDate(QStringLiteral("xddInizio"), QStringLiteral("DSTART"), QStringLiteral("Inizio validità"));
  xddFine = AddDBDate(QStringLiteral("xddFine"), QStringLiteral("DEND"), QStringLiteral("Fine validità"));
  grFrame->SetColumns({{.field = "SDEGCOGNOME", .caption = "Cognome", .width = 160},
                       {.field = "SDEGNOME", .caption = "Nome", .width = 140},
                       {.field = "SDEGCODFISCALE", .caption = "Codice fiscale", .width = 140},
                       {.field = "DSTART", .caption = "Inizio validità", .width = 90},
                       {.field = "DEND", .caption = "Fine validità", .width = 90}});
  // The frame's post action now runs Salva, so a save passes through ControllaDelegato before
  // SalvaScheda writes anything.
  xacPostExecute = [this] { Salva(); };
}

bool TfrDelegatiConto::Salva() {
  return SalvaScheda(*this, ControllaDelegato(*DataSet()));
}
