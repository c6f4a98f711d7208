#pragma once

#include "TfmKvChildDB.h"

class TdmPuxPrevProspetto;
class TfrPuxPrevProspetto;

// "Prospetti Comparativi": the comparison chart of the procedures of the
// working institute and financial year. Refuses to open without a working
// institute and financial year.
class TfmPuxPrevProspetto : public TfmKvChildDB {
  Q_OBJECT
 public:
  explicit TfmPuxPrevProspetto(QWidget* parent = nullptr);
  ~TfmPuxPrevProspetto() override;

  TdmPuxPrevProspetto* dmPuxPrevProspetto;
  TfrPuxPrevProspetto* frPuxPrevProspetto;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose() override;
};
