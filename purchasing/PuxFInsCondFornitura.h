#pragma once

#include "TfmKvMultiSelect.h"

#include <QList>

// "Inserimento Condizioni di Fornitura": every supply condition of the
// catalogue with a tick box, none ticked; the caller reads the ticked ones
// after OK. Conditions a procedure already states are offered too. OK with
// nothing ticked is accepted: the caller then lets the clerk type one.
class TfmPuxInsCondFornitura : public TfmKvMultiSelect {
  Q_OBJECT
 public:
  explicit TfmPuxInsCondFornitura(QWidget* parent = nullptr);
  ~TfmPuxInsCondFornitura() override;

  // The ids of the ticked conditions, in list order.
  QList<int> Selezionate() const;

 protected:
  bool CanAccept() override { return true; }
};
