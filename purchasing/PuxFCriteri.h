#pragma once

#include "TfmKvChildDB.h"
#include "TfrKvDBFrames.h"

class QSplitter;
class TdmPuxCriteri;
class TKvDBEdit;
class TKvDBNumberEdit;

// The comparison criteria: code, description and the weight of the price.
// A criterion that a procedure uses is never deleted.
class TfrPuxCriteri : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxCriteri(TdmPuxCriteri& dm, QWidget* parent = nullptr);
  TKvDBEdit* xdeCodice;
  TKvDBEdit* xdeDescrizione;
  TKvDBNumberEdit* xdnPeso;

  // The criterion's id of the current row, -1 when none.
  int CriterioCorrente() const;
  // The save action: the weight rule, then the post. True when stored.
  bool Salva();
  // The delete action: refused while a procedure uses the criterion.
  bool Cancella();

 private:
  TdmPuxCriteri& dm;
};

// The details of the criterion above, heaviest first; a new detail belongs
// to that criterion, which is stored first when it is being typed.
class TfrPuxDettCriteri : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  TfrPuxDettCriteri(TdmPuxCriteri& dm, TfrPuxCriteri& criteri, QWidget* parent = nullptr);
  TKvDBEdit* xdeCodice;
  TKvDBEdit* xdeDescrizione;
  TKvDBNumberEdit* xdnPeso;

  bool Salva();
};

// The window "Criteri di Comparazione": the criteria above, the details of
// the current one below.
class TfmPuxCriteri : public TfmKvChildDB {
  Q_OBJECT
 public:
  explicit TfmPuxCriteri(QWidget* parent = nullptr);
  ~TfmPuxCriteri() override;

  TdmPuxCriteri* dm;
  QSplitter* spCriteri;
  TfrPuxCriteri* frPuxCriteri;
  TfrPuxDettCriteri* frPuxDettCriteri;

 protected:
  void FormShow() override;
  void FormClose() override;
};
