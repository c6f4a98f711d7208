/*
 * Edits the payees of the current account from xqcQuietanzante: name, fiscal code, address, and a
 * municipality/CAP/quarter trio driven by a TComCapFraEdit bound to the module's
 * QuietanzanteComCap. seguiConto locks insertion whenever the collection's ISPRBENID parameter is
 * not a positive number, and runs again each time the collection opens or closes. Salva checks the
 * row, resolves the place trio, then posts.
 */
#include "AbiRQuietanzante.h"

#include "AbiMBen.h"
#include "AbiUComCap.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

TfrQuietanzante::TfrQuietanzante(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent), m_dm(dm) {
  setObjectName(QStringLiteral("frQuietanzante"));
  SetDataSet(dm.xqcQuietanzante);
  ConfirmDelete = true;
  xdeNominativo = AddDBEdit(QStringLiteral("xdeNominativo"), QStringLiteral("SQUINOMINATIVO"), QStringLiteral("Nominativo"));
  xdeCodFiscale =
      AddDBEdit(QStringLiteral("xdeCodFiscale"), QStringLiteral("SQUICODICEFISCALE"), QStringLiteral("Codice Fiscale"));
  xdeCodFiscale->SetUpperCase(true);
  xdeIndirizzo = AddDBEdit(QStringLiteral("xdeIndirizzo"), QStringLiteral("SQUIINDIRIZZO"), QStringLiteral("Indirizzo"));
  xdlComune = AddDBLookup(QStringLiteral("xdlComune"), QStringLiteral("ISRPCID"), QStringLiteral("Comune"));
  xdeCap = AddDBEdit(QStringLiteral("xdeCap"), QStringLiteral("SCAPVALUE"), QStringLiteral("CAP"));
  xdeQuartiere = AddDBEdit(QStringLiteral("xdeQuartiere"), QStringLiteral("SFRAQUADESC"), QStringLiteral("Quartiere"));
  // ComCap ties the lookup, CAP and quarter edits to dm.QuietanzanteComCap, which Salva fills with
  // the account id before resolving.
  ComCap = new TComCapFraEdit(*this, *xdlComune, *xdeCap, *xdeQuartiere, dm.QuietanzanteComCap);
  grFrame->SetColumns({{.field = "SQUINOMINATIVO", .caption = "Nominativo", .width = 260},
                       {.field = "SQUICODICEFISCALE", .caption = "Codice Fiscale", .width = 150}});
  xacPostExecute = [this] { Salva(); };
  for (auto signal : {&TKvQueryCollection::opened, &TKvQueryCollection::closed})
    connect(dm.xqcQuietanzante, signal, this, &TfrQuietanzante::seguiConto);
  seguiConto();
}

TfrQuietanzante::~TfrQuietanzante() = default;

void TfrQuietanzante::seguiConto() {
  // No account, no payee.
  TKvQueryCollection* c = DataSet();
  bool ok = false;
  const int conto = c->Param(QStringLiteral("ISPRBENID")).toInt(&ok);
  // A null, non-numeric or zero parameter leaves ok false or conto not above 0, so insertion stays
  // locked. A value of 57 on an open collection unlocks it.
  SetActionLocked(xacInsert, !(c->Active() && ok && conto > 0));
}

bool TfrQuietanzante::Salva() {
  if (const auto r = ControllaQuietanzante(*DataSet())) return MostraRifiuto(*this, *r);
  bool ok = false;
  const int conto = DataSet()->Param(QStringLiteral("ISPRBENID")).toInt(&ok);
  // The account id, or -1 when the parameter is not a number, goes on the shared record before
  // Risolvi runs. A failed resolution keeps the row in editing with focus on CAP, and nothing is
  // posted.
  m_dm.QuietanzanteComCap.iId = ok ? conto : -1;
  if (!ComCap->Risolvi([](TComCapFraType& r) { return TdmBeneficiari::RisolviComCap(r); })) {
    KvMessageDlg(QStringLiteral("Attenzione!\r\nImpossibile registrare comune, CAP e quartiere del quietanzante."),
                 TMsgDlgType::mtError, mbOK);
    xdeCap->setFocus();
    return false;
  }
  return PostAndReport();
}
