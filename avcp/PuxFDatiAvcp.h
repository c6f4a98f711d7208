#pragma once

#include "TfmKvChildDB.h"

class QSplitter;
class TfrPuxPartecAggiudic;
class TfrPuxPrevAvcp;

// "Inserimento / Integrazione Dati": the contracts to publish of the working
// institute and financial year on top, and below the participants and
// awardees of the contract selected there. Refuses to open without a valid
// institute and financial year.
class TfmPuxDatiAvcp : public TfmKvChildDB {
  Q_OBJECT
 public:
  explicit TfmPuxDatiAvcp(QWidget* parent = nullptr);
  ~TfmPuxDatiAvcp() override;

  QSplitter* spDati;
  TfrPuxPrevAvcp* frPuxPrevAvcp;
  TfrPuxPartecAggiudic* frPuxPartecAggiudic;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose() override;

 private:
  // The lower frame follows the current contract, once it has saved the
  // row it was typing for the previous one (refused: the list goes back).
  void seguiContratto();

  bool m_seguendo = false;
};
