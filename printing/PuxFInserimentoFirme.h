#pragma once

#include "TfmKvDialog.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class TKvDBDateEdit;

// What a print is signed with: the school head, the administrative
// director and the approval date, as the clerk confirmed them. The print
// module hands these to the report as FIRMA_DIRIGENTE, FIRMA_DIRETTORE and
// DATA_APPROVAZIONE.
struct TFirmeStampa {
  QString dirigente;
  QString direttore;
  QString dataApprovazione;  // the date as typed in the window, dd/mm/yyyy; empty when left out
};

// "Inserimento Firme": before a print the clerk confirms or changes the
// names of the signatories and gives the approval date. OK runs the
// checks one by one; each one the clerk declines puts the focus back on
// its field and keeps the window open.
class TfmPuxInserimentoFirmeRPT : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmPuxInserimentoFirmeRPT(QWidget* parent = nullptr);
  ~TfmPuxInserimentoFirmeRPT() override;

  QLabel* laAttenzione;
  QLineEdit* edFirmaDirigenteScolastico;
  QLineEdit* edFirmaDirettore;
  TKvDBDateEdit* edDataApprovazioneModC;

  // The names the window opens with (the signatories of the year).
  void SetFirme(const TFirmeStampa& firme);
  // What the clerk confirmed; meaningful once the window closed with OK.
  TFirmeStampa Firme() const { return m_confermate; }

 protected:
  bool CanAccept() override;

 private:
  TFirmeStampa m_confermate;
};

// Shows the signatures window over parent with the given names and an
// empty date. The confirmed names and date at OK; nothing when the clerk
// cancels, which aborts the print.
std::optional<TFirmeStampa> ChiediFirme(const TFirmeStampa& proposte, QWidget* parent = nullptr);
