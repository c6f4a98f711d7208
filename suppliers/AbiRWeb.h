#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBEdit;

// The supplier's web sites.
class TfrSitiWeb : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrSitiWeb(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBEdit* xdeSito;

  // The save action: a site made of blanks is refused.
  bool Salva();
};
