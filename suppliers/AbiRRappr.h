#pragma once

#include "TfrKvDBFrames.h"

class TdmBeneficiari;
class TKvDBEdit;
class TKvDBLookupEdit;

// The suppliers that act as representatives of the current one. A
// representative is chosen only through the search (never the supplier
// itself); "Rappresentante" moves the supplier list to it.
class TfrRappresentanti : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrRappresentanti(TdmBeneficiari& dm, QWidget* parent = nullptr);

  TKvDBLookupEdit* xdlRappresentante;
  TKvDBEdit* xdeCodFiscale;
  TKvDBEdit* xdePartitaIva;
  QAction* acRappresentante;

  bool Salva();
  // The action "Rappresentante": the supplier list goes to the
  // representative of the current row.
  bool VaiARappresentante();

 private:
  void seguiStato();
  TdmBeneficiari& m_dm;
};
