#pragma once

#include "TfmKvMultiSelect.h"

class QComboBox;

// "Seleziona": the procedures a purchase print is made of. The combo
// "Seleziona:" offers the procedures not archived (the default) or the
// archived ones; the list is filtered again when the combo changes.
class TfmPuxSelectStampe : public TfmKvMultiSelect {
  Q_OBJECT
 public:
  explicit TfmPuxSelectStampe(QWidget* parent = nullptr);

  QComboBox* cbSeleziona;
  // The first column of the current row; -1 until a row is current.
  int IdScelto() const;

 protected:
  QString BuildFilter() override;
};

// A plain selection window (the supplier of a single-supplier print): the
// first column of the current row is the chosen id, -1 at start.
class TfmPuxSelNormal : public TfmKvMultiSelect {
  Q_OBJECT
 public:
  explicit TfmPuxSelNormal(QWidget* parent = nullptr);
  int IdScelto() const;
};
