#pragma once

#include "TfrKvDBFrames.h"

class QGroupBox;
class TdmBeneficiari;
class TKvDBEdit;
class TKvDBLookupEdit;
class TKvDBNumberEdit;

// The supplier's legal data: turnover with its year, the registrations with
// the chamber of commerce, the court and the prefecture (number and
// municipality), the social-security position and the insurance code. One
// row per supplier: a new one only while there is none.
class TfrDatiLegali : public TfrKvDBRW {
  Q_OBJECT
 public:
  explicit TfrDatiLegali(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBNumberEdit* xdnFatturato;
  TKvDBNumberEdit* xdnAnnoFatt;
  TKvDBEdit* xdeNumTribunale;
  TKvDBLookupEdit* xdlComTribunale;
  TKvDBEdit* xdeNumPrefettura;
  TKvDBLookupEdit* xdlComPrefettura;
  TKvDBEdit* xdeNumCCIA;
  TKvDBLookupEdit* xdlComCCIA;
  TKvDBEdit* xdePosizInps;
  TKvDBEdit* xdeCodInail;

  // The save action: turnover and year together, each registration with
  // its number and its municipality.
  bool Salva();

 private:
  void seguiStato();
};
