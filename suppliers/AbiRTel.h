#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBCheckBox;
class TKvDBEdit;

// The supplier's telephone numbers; the ticked ones are printed.
class TfrNumTelefono : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrNumTelefono(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBEdit* xdeTelefono;
  TKvDBEdit* xdeDescrizione;
  TKvDBCheckBox* xckVisualizza;

  // The save action: a number made of blanks is refused.
  bool Salva();
};
