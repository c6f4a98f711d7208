/*
 * Edits the supplier's e-mail rows from the module's xqcEmail collection. The detail has an
 * address field and a print check, and the grid shows only the address. Saving hands
 * ControllaEmail's verdict on the row to SalvaScheda, and deletion is confirmed first.
 */
#include "AbiRMail.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "TKvDBGrid.h"

TfrEmail::TfrEmail(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frEmailBen"));
  SetDataSet(dm.xqcEmail);
  ConfirmDelete = true;
  xdeEmail = AddDBEdit(QStringLiteral("xdeEmail"), QStringLiteral("SEMBEMAIL"), QStringLiteral("Indirizzo E-Mail"));
  xckVisualizza = AddDBCheck(QStringLiteral("xckVisualizza"), QStringLiteral("LEMBVIEW"), QStringLiteral("Visualizza nelle stampe"));
  grFrame->SetColumns({{.field = "SEMBEMAIL", .caption = "E-Mail", .width = 400}});
  xacPostExecute = [this] { Salva(); };
}

bool TfrEmail::Salva() {
  return SalvaScheda(*this, ControllaEmail(*DataSet()));
}
