/*
 * Builds the supplier's web-site grid on xqcWeb, with one bound edit and one column for SSWBSITO.
 * Deletes ask for confirmation, and the post action runs Salva, which passes the required-field
 * check on SSWBSITO to SalvaScheda.
 */
#include "AbiRWeb.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "TKvDBGrid.h"

TfrSitiWeb::TfrSitiWeb(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frWeb"));
  SetDataSet(dm.xqcWeb);
  ConfirmDelete = true;
  xdeSito = AddDBEdit(QStringLiteral("xdeSito"), QStringLiteral("SSWBSITO"), QStringLiteral("Sito Web"));
  grFrame->SetColumns({{.field = "SSWBSITO", .caption = "Sito Web", .width = 400}});
  xacPostExecute = [this] { Salva(); };
}

bool TfrSitiWeb::Salva() {
  return SalvaScheda(*this, ControllaObbligatorio(*DataSet(), QStringLiteral("SSWBSITO"), QStringLiteral("Sito Web")));
}
