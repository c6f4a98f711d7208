#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBDateEdit;
class TKvDBEdit;

// The persons delegated to operate the current account, by surname and
// name. New rows belong to the account shown; none without an account.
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

 private:
  void seguiConto();
};
