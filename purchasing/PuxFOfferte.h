#pragma once

#include "TfmKvChildDB.h"

class TdmPuxOfferte;
class TfrPuxOfferte;

// "Offerte": the offers of the working institute and financial year, each
// with its prices and marks. Refuses to open without a working institute
// and financial year.
class TfmPuxOfferte : public TfmKvChildDB {
  Q_OBJECT
 public:
  explicit TfmPuxOfferte(QWidget* parent = nullptr);
  ~TfmPuxOfferte() override;

  TdmPuxOfferte* dmPuxOfferte;
  TfrPuxOfferte* frPuxOfferte;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose() override;
};
