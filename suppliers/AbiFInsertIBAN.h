#pragma once

#include "TfmKvDialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

// The IBAN typed or pasted whole: capitals, no blanks (a pasted IBAN in
// print format loses them), with its character count. OK takes an Italian
// IBAN only when it is valid, a foreign one ("Banca Estera") unless it reads
// as an IBAN with wrong check digits.
class TfmInsertIBAN : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmInsertIBAN(QWidget* parent = nullptr);

  QLineEdit* edIban;
  QLabel* lbTotCaratteri;
  QCheckBox* ckBancaEstera;

  // The IBAN accepted: trimmed, without blanks.
  QString Iban() const;
  bool BancaEstera() const;

 protected:
  bool CanAccept() override;

 private:
  void digitato(const QString& text);
};
