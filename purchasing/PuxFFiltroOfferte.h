#pragma once

#include "TfmKvDialog.h"

class TKvDBGrid;
class TKvQueryCollection;

// "Filtro Offerte": the procedures of the working institute and year,
// newest number first; "&Applica" hands back the chosen one.
class TfmPuxFiltroOfferte : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmPuxFiltroOfferte(QWidget* parent = nullptr);
  ~TfmPuxFiltroOfferte() override;

  TKvQueryCollection* qquPreventivi;
  TKvDBGrid* grPreventivi;

  // The procedure chosen (IPREID), -1 when none.
  int Preventivo() const;
  int exec() override;
};
