#pragma once

#include "TfrKvDBFrames.h"

#include "KvResult.h"

#include <QPair>
#include <QVariant>

class QLabel;
class QPushButton;
class TdmBeneficiari;
class TKvDBCheckBox;
class TKvDBDateEdit;
class TKvDBEdit;
class TKvDBLookupEdit;

// The payment methods and bank accounts of the supplier shown
// (xqcDatiBancari): method, bank and branch, account number with its CIN,
// the IBAN's country and check digits, the IBAN itself (typed only through
// the IBAN dialog, or computed), BIC, end of validity, dedicated account and
// foreign bank.
//
// A save checks what the method needs (an account, a bank and its branch),
// pads a short account number of a bank in Italy to twelve characters, and
// never stores an IBAN that disagrees with bank, branch and account unless
// the clerk refuses the correction, in which case no IBAN is stored.
class TfrDatiBancari : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrDatiBancari(TdmBeneficiari& modulo, QWidget* parent = nullptr);
  ~TfrDatiBancari() override;

  TKvDBLookupEdit* xdlModPag;
  TKvDBLookupEdit* xdlABI;
  TKvDBLookupEdit* xdlCAB;
  TKvDBEdit* xdeNumCC;
  TKvDBEdit* xdCIN;
  TKvDBEdit* xdeStato;
  TKvDBEdit* xdeCinInt;
  TKvDBEdit* xdeIban;
  TKvDBEdit* xdeBic;
  TKvDBDateEdit* xddDataFinVal;
  TKvDBCheckBox* xckContoDed;
  TKvDBCheckBox* ckBancaEstera;
  QPushButton* btnInsIban;
  QLabel* lbBanca;
  QLabel* lbSportello;
  QLabel* lbTotCaratteri;

  // The save action: the account rules, then the post; true when posted.
  bool Salva();
  // The IBAN dialog: an accepted IBAN fills the account's coordinates (bank
  // and branch created when missing); a cancelled one leaves the IBAN
  // unconfirmed, so the save of this row stores none.
  void InserisciIban();
  // Whether the IBAN of the row being typed is confirmed.
  bool IbanConfermato() const { return m_ibanConfermato; }
  // Empties the bank and branch names shown.
  void PulisciEtichette();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void datiCambiati();
  void statoCambiato();
  void bancaCambiata(int oldKey, int newKey);
  void aggiornaEtichette();
  void abilitaNazionali(bool on);
  bool rifiuta(const QString& text, QWidget* focus);
  bool sedeInItalia(int iBanId, int iSprId) const;
  void imposta(const QString& field, const QVariant& value);

  TdmBeneficiari* dm;
  bool m_ibanConfermato = true;
  int m_metodoBanche = -1;
  bool m_etichetteLette = false;
  QPair<QVariant, QVariant> m_chiaviEtichette;
};
