#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;

// The DURC codes that concern the supplier (read only).
class TfrAbiDurc : public TfrKvDBROGrid {
  Q_OBJECT
 public:
  explicit TfrAbiDurc(TdmBeneficiari& dm, QWidget* parent = nullptr);
};
