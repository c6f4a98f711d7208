#pragma once

#include "TfrKvDBFrames.h"

class TComCapFraEdit;
class TdmBeneficiari;
class TKvDBCheckBox;
class TKvDBEdit;
class TKvDBLookupEdit;

// The supplier's offices: address, municipality, CAP and fraction, and the
// mark of the one reference office (the address printed). The first office
// is the reference one; marking another asks first and unmarks the rest;
// the reference office is neither unmarked nor deleted while others exist.
class TfrSedi : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrSedi(TdmBeneficiari& dm, QWidget* parent = nullptr);
  ~TfrSedi() override;

  TKvDBEdit* xdeIndirizzo;
  TKvDBLookupEdit* xdlComune;
  TKvDBEdit* xdeCap;
  TKvDBEdit* xdeQuartiere;
  TKvDBCheckBox* xckRiferimento;
  TComCapFraEdit* ComCap;

  // The save and delete actions.
  bool Salva();
  bool Elimina();

 private:
  TdmBeneficiari& m_dm;
};
