/*
 * Dialog that takes one IBAN, cleans it up as it is typed and validates it on OK. Each edit goes
 * through digitato, which rewrites the text in capitals without blanks and updates the character
 * count. Iban and BancaEstera read the result, and CanAccept picks the Italian or the foreign
 * check according to the checkbox.
 */
#include "AbiFInsertIBAN.h"

#include "AbiCBankClass.h"
#include "KvMessageDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
QString senzaSpazi(QString text) {
  text.remove(QLatin1Char(' '));
  return text;
}
}  // namespace

TfmInsertIBAN::TfmInsertIBAN(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("fmInsertIBAN"));
  setWindowTitle(QStringLiteral("Inserire l' IBAN della Banca"));
  auto* etichetta = new QLabel(QStringLiteral("Inserisci l'IBAN"), Content());
  edIban = new QLineEdit(Content());
  edIban->setObjectName(QStringLiteral("edIban"));
  edIban->setMaxLength(34);  // the longest IBAN of any country
  edIban->setMinimumWidth(300);
  QFont mono = edIban->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  edIban->setFont(mono);
  etichetta->setBuddy(edIban);
  lbTotCaratteri = new QLabel(Content());
  lbTotCaratteri->setObjectName(QStringLiteral("lbTotCaratteri"));
  ckBancaEstera = new QCheckBox(QStringLiteral("Banca Estera"), Content());
  ckBancaEstera->setObjectName(QStringLiteral("ckBancaEstera"));

  auto* riga = new QHBoxLayout;
  riga->addWidget(edIban, 1);
  riga->addWidget(lbTotCaratteri);
  ContentLayout()->addWidget(etichetta);
  ContentLayout()->addLayout(riga);
  ContentLayout()->addWidget(ckBancaEstera);
  connect(edIban, &QLineEdit::textChanged, this, [this](const QString& t) { digitato(t); });
  // Runs once on empty text so that the count label shows 0 before any typing.
  digitato(QString());
}

void TfmInsertIBAN::digitato(const QString& text) {
  const QString pulito = senzaSpazi(text.toUpper());
  // Only a changed text is written back. setText fires textChanged again, and the second pass
  // finds nothing to change, so the handler does not loop.
  if (pulito != text) {
    // The cursor moves left by the blanks removed before it: in "IT60 X" with the cursor after X
    // (position 6, one blank before it), it lands at 5, again right after the X in "IT60X".
    const int cursore = edIban->cursorPosition() - int(text.left(edIban->cursorPosition()).count(QLatin1Char(' ')));
    edIban->setText(pulito);  // comes back here once, unchanged
    edIban->setCursorPosition(cursore);
    return;
  }
  lbTotCaratteri->setText(QStringLiteral("Tot. Caratteri: %1").arg(pulito.size()));
}

QString TfmInsertIBAN::Iban() const {
  return senzaSpazi(edIban->text().trimmed());
}

bool TfmInsertIBAN::BancaEstera() const {
  return ckBancaEstera->isChecked();
}

bool TfmInsertIBAN::CanAccept() {
  // A foreign IBAN mistyped would send the payment nowhere: its check digits
  // are checked too; an account of a country without IBAN is taken as typed.
  if (BancaEstera() ? IbanEstero(Iban()) != TIbanEstero::Errato : IbanValido(Iban())) return true;
  // On refusal the focus goes back to the field for correction, and false refuses the accept.
  KvMessageDlg(QStringLiteral("IBAN non corretto"), TMsgDlgType::mtError, mbOK);
  edIban->setFocus();
  return false;
}
