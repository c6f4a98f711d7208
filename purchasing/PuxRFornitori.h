#pragma once

#include "PuxRDettaglioPreventivo.h"

class TKvDBLookupEdit;

// The suppliers invited to quote for one procedure (the "Fornitori" page of
// the procedures window). Only a supplier in use can be invited, once per
// procedure; an invitation that an offer refers to keeps its supplier and
// cannot be removed; nothing changes while the procedure is locked.
class TfrPuxFornitori : public TfrPuxDettaglioPreventivo {
  Q_OBJECT
 public:
  explicit TfrPuxFornitori(QWidget* parent = nullptr);
  ~TfrPuxFornitori() override;

  TKvQueryCollection* xqcFornitori;
  TKvDBLookupEdit* xdlFornitore;

  // Closes the list and reopens it for the procedure (-1: none, nothing can
  // be added); a locked procedure is shown read-only.
  void SetPreventivo(int iPreId, bool bloccato);

  std::optional<Rifiuto> Controlla(bool perCancellare = false) const override;
  void SeguiRiga() override;

  static QString TestoFornitoreDoppio();
  static QString TestoFornitoreStoricizzato();
  static QString TestoOffertaCollegata();
  static QString TestoCambioConOfferta();
  static QString TestoPreventivoBloccato();

 private:
  bool m_bloccato = false;
};
