#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBLookupEdit;

// The types of the current office (legal, administrative...): added and
// removed, never changed.
class TfrTipoSede : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrTipoSede(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBLookupEdit* xdlTipoSede;

  bool Salva();

 private:
  void seguiStato();
};
