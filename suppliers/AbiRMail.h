#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBCheckBox;
class TKvDBEdit;

// The supplier's e-mail addresses; the ticked ones are printed.
class TfrEmail : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrEmail(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBEdit* xdeEmail;
  TKvDBCheckBox* xckVisualizza;

  // The save action: an address made of blanks is refused.
  bool Salva();
};
