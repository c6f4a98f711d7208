#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBDateEdit;
class TKvDBEdit;

// The persons delegated to operate the current account, by surname and
// name. New rows belong to the account shown (the window locks the insert
// while the supplier has no account; the module refuses a row without one).
class TfrDelegatiConto : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrDelegatiConto(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBEdit* xdeCognome;
  TKvDBEdit* xdeNome;
  TKvDBEdit* xdeCodFiscale;
  TKvDBDateEdit* xddInizio;
  TKvDBDateEdit* xddFine;

  bool Salva();
};
