#pragma once

#include "PuxRDettaglioPreventivo.h"

#include <QList>

class QAction;
class TKvDBLookupEdit;

// The supply conditions the request of one procedure states (the
// "Condizioni di Fornitura" page of the procedures window). A condition is
// added (one typed, or many ticked at once with "Carica Condizioni di
// Fornitura") or removed, never changed; a locked row cannot be removed.
class TfrPuxCdfPreventivo : public TfrPuxDettaglioPreventivo {
  Q_OBJECT
 public:
  explicit TfrPuxCdfPreventivo(QWidget* parent = nullptr);
  ~TfrPuxCdfPreventivo() override;

  TKvQueryCollection* xqcCdfPreventivi;
  TKvDBLookupEdit* cdlNote;
  QAction* acCaricaCondFornitura;

  // Closes the list and reopens it for the procedure (-1: none, nothing can
  // be added). The conditions follow their own rows' locks, not the
  // procedure's: a locked procedure may still state another condition.
  void SetPreventivo(int iPreId, bool bloccato);

  // Adds the conditions in one post: every row or none. An empty list
  // leaves a new row open to be typed. False when nothing was added.
  bool InserisciCondizioni(const QList<int>& condizioni);
  // The statement that stores one typed condition.
  static QString SqlInsert();

  std::optional<Rifiuto> Controlla(bool perCancellare = false) const override;
  void SeguiRiga() override;

  static QString TestoRigaBloccata();

 private:
  void carica();
};
