#pragma once

#include "TfrKvDBFrames.h"

class TComCapFraEdit;
class TdmBeneficiari;
class TKvDBEdit;
class TKvDBLookupEdit;

// The payees of the current account: who signs the receipt, with fiscal
// code and address. A payee with a name has all of them.
class TfrQuietanzante : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrQuietanzante(TdmBeneficiari& dm, QWidget* parent = nullptr);
  ~TfrQuietanzante() override;

  TKvDBEdit* xdeNominativo;
  TKvDBEdit* xdeCodFiscale;
  TKvDBEdit* xdeIndirizzo;
  TKvDBLookupEdit* xdlComune;
  TKvDBEdit* xdeCap;
  TKvDBEdit* xdeQuartiere;
  TComCapFraEdit* ComCap;

  bool Salva();

 private:
  void seguiConto();
  TdmBeneficiari& m_dm;
};
