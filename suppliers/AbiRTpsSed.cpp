/*
 * Builds the grid of the current office's types on xqcTipoSede. It uses one lookup over the rows
 * of TTPS_TIPOSEDE not marked deleted, and one column showing STPSDESCL. Edit is locked for good.
 * seguiStato runs at construction and on every state or data change of xdsMain. Salva passes
 * ControllaTipoSede's result to SalvaScheda.
 */
#include "AbiRTpsSed.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

TfrTipoSede::TfrTipoSede(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frTpSede"));
  SetDataSet(dm.xqcTipoSede);
  ConfirmDelete = true;
  SetActionLocked(xacEdit, true);
  xdlTipoSede = AddDBLookup(QStringLiteral("xdlTipoSede"), QStringLiteral("ITPSID"), QStringLiteral("Tipologia di sede"));
  xdlTipoSede->SetListCommandText(QStringLiteral(
      "SELECT ITPSID, STPSDESCS, STPSDESCL FROM TTPS_TIPOSEDE WHERE (DDELETE IS NULL) AND ##WHERE## ORDER BY ITPSID"));
  xdlTipoSede->SetKeyField(QStringLiteral("ITPSID"));
  xdlTipoSede->SetListField(QStringLiteral("STPSDESCL"));
  xdlTipoSede->SetSearchCaption(QStringLiteral("Tipologie di sedi"));
  xdlTipoSede->SetSearchWidth(500);
  xdlTipoSede->SearchColumns().SetColumns({{.field = "ITPSID", .caption = "Codice", .width = 50},
                                           {.field = "STPSDESCL", .caption = "Descrizione", .width = 400}});
  // Copying STPSDESCL only while editing fills the grid's column for the new row; a change while
  // browsing writes nothing.
  xdlTipoSede->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    if (editing()) DataSet()->SetFieldValue(QStringLiteral("STPSDESCL"), l.ListValue(QStringLiteral("STPSDESCL")));
  };
  grFrame->SetColumns({{.field = "STPSDESCL", .caption = "Tipologia sede", .width = 300}});
  xacPostExecute = [this] { Salva(); };
  connect(xdsMain, &TKvDataSource::stateChange, this, &TfrTipoSede::seguiStato);
  connect(xdsMain, &TKvDataSource::dataChange, this, &TfrTipoSede::seguiStato);
  seguiStato();
}

void TfrTipoSede::seguiStato() {
  // A type is chosen only for a new row: a stored one is removed, not changed.
  xdlTipoSede->SetReadOnly(xdsMain->State() != KvState::Insert);
  TKvQueryCollection* c = DataSet();
  bool ok = false;
  // Insert stays locked when the collection is missing or closed, or its ISEBID parameter is null,
  // non-numeric, zero or negative.
  const int sede = c ? c->Param(QStringLiteral("ISEBID")).toInt(&ok) : -1;
  SetActionLocked(xacInsert, !(c && c->Active() && ok && sede > 0));
}

bool TfrTipoSede::Salva() {
  return SalvaScheda(*this, ControllaTipoSede(*DataSet()));
}
