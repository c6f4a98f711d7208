#pragma once

#include "TfrKvDBFrames.h"

class QLineEdit;
class TdmBeneficiari;
class TKvDBDateEdit;
class TKvDBLookupEdit;

// The substitutions of the supplier: the supplier it replaces (read only)
// and the one supplier that replaces it, with the date. "Sostituito" and
// "Sostituente" move the supplier list to either.
class TfrSostituzioni : public TfrKvDBRW {
  Q_OBJECT
 public:
  explicit TfrSostituzioni(TdmBeneficiari& dm, QWidget* parent = nullptr);

  QLineEdit* edSostituito;
  QLineEdit* edDataSostituito;
  TKvDBLookupEdit* xdlSostituente;
  TKvDBDateEdit* xddDataSostituzione;
  QAction* acSostituito;
  QAction* acSostituente;

  bool Salva();
  bool VaiASostituito();
  bool VaiASostituente();

 private:
  void seguiStato();
  TdmBeneficiari& m_dm;
};
