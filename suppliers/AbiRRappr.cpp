/*
 * Edits the representatives of the current supplier from xqcRappresentanti. A representative is
 * picked with a search-only lookup on IBENID, and the chosen row also fills the name, fiscal code
 * and VAT fields, shown read only and in the grid. A toolbar action moves the supplier list to the
 * representative. seguiStato enables that action only on a browsed, non-empty list while the
 * supplier list itself is not being edited.
 */
#include "AbiRRappr.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <QAction>

TfrRappresentanti::TfrRappresentanti(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent), m_dm(dm) {
  setObjectName(QStringLiteral("frRappr"));
  SetDataSet(dm.xqcRappresentanti);
  ConfirmDelete = true;
  xdlRappresentante =
      AddDBLookup(QStringLiteral("xdlRappresentante"), QStringLiteral("IBENID"), QStringLiteral("Rappresentante"));
  ImpostaLookupAltroBeneficiario(*xdlRappresentante, QStringLiteral("Rappresentante"), QStringLiteral("Rappresentante"),
                                 [this] {
                                   // The callback reads the current supplier's IBENID parameter
                                   // and returns -1 when it is not a number.
                                   bool ok = false;
                                   const int ben = DataSet()->Param(QStringLiteral("IBENID")).toInt(&ok);
                                   return ok ? ben : -1;
                                 });
  SoloDaRicerca(*xdlRappresentante);
  xdlRappresentante->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    // The values are copied only while editing, so a new row carries the columns the grid shows
    // before any refresh; while browsing, a key change writes nothing.
    if (!editing()) return;
    for (const char* f : {"SBENRAGSOC", "SBENCODFISCALE", "SBENPARTITAIVA"})
      DataSet()->SetFieldValue(QString::fromLatin1(f), l.ListValue(QString::fromLatin1(f)));
  };
  xdeCodFiscale = AddDBEdit(QStringLiteral("xdeCodFiscale"), QStringLiteral("SBENCODFISCALE"), QStringLiteral("Codice fiscale"));
  xdePartitaIva = AddDBEdit(QStringLiteral("xdePartitaIva"), QStringLiteral("SBENPARTITAIVA"), QStringLiteral("Partita I.V.A."));
  // Both fields are filled from the chosen representative, not typed.
  xdeCodFiscale->SetReadOnly(true);
  xdePartitaIva->SetReadOnly(true);
  grFrame->SetColumns({{.field = "SBENRAGSOC", .caption = "Rappresentante", .width = 300},
                       {.field = "SBENCODFISCALE", .caption = "Codice fiscale", .width = 140},
                       {.field = "SBENPARTITAIVA", .caption = "Partita I.V.A.", .width = 120}});

  acRappresentante = new QAction(IconaAvanti(), QStringLiteral("Rappresentante"), this);
  acRappresentante->setObjectName(QStringLiteral("acRappresentante"));
  acRappresentante->setToolTip(QStringLiteral("Vai al Rappresentante"));
  AddToolAction(acRappresentante);
  connect(acRappresentante, &QAction::triggered, this, [this] { VaiARappresentante(); });

  xacPostExecute = [this] { Salva(); };
  connect(xdsMain, &TKvDataSource::stateChange, this, &TfrRappresentanti::seguiStato);
  connect(xdsMain, &TKvDataSource::dataChange, this, &TfrRappresentanti::seguiStato);
  // The action also follows the supplier list's own state, since it stays off while that list is
  // in editing.
  connect(dm.xqcBeneficiari, &TKvQueryCollection::stateChanged, this, &TfrRappresentanti::seguiStato);
  seguiStato();
}

void TfrRappresentanti::seguiStato() {
  TKvQueryCollection* c = DataSet();
  const bool riga = c && c->Active() && !c->IsEmpty() && xdsMain->State() == KvState::Browse;
  acRappresentante->setEnabled(riga && !KvEditing(m_dm.xqcBeneficiari->GetState()));
}

bool TfrRappresentanti::Salva() {
  bool ok = false;
  const int ben = DataSet()->Param(QStringLiteral("IBENID")).toInt(&ok);
  // ControllaRappresentante receives the current supplier id, or -1 when the parameter is not a
  // number, and its verdict goes to SalvaScheda.
  return SalvaScheda(*this, ControllaRappresentante(*DataSet(), ok ? ben : -1));
}

bool TfrRappresentanti::VaiARappresentante() {
  // The enabled state doubles as the precondition, so a call from outside the toolbar obeys the
  // same rules as the button.
  if (!acRappresentante->isEnabled()) return false;
  return VaiABeneficiario(*m_dm.xqcBeneficiari, ChiaveRiga(*DataSet(), QStringLiteral("IBENID")));
}
