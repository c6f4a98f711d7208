#pragma once

#include <QString>

#include "KvResult.h"

#include <memory>

class QSqlDatabase;

// Bank coordinates: the domestic account number (BBAN) of a country with its
// national check character, and the international IBAN built on it with the
// ISO 13616 check digits (ISO 7064 MOD 97-10).

// The domestic account number: bank, branch and account parts of fixed
// lengths, and the country they belong to. With Normalize on, the parts
// read back padded to their lengths (the account also upper-cased); a part
// longer than its length cannot be padded and is refused.
class TCustomBBAN {
 public:
  virtual ~TCustomBBAN();

  bool Normalize = false;

  void SetBank(const QString& bank) { m_bank = bank; }
  void SetBranch(const QString& branch) { m_branch = branch; }
  void SetAccount(const QString& account) { m_account = account; }
  KvResult<QString> Bank() const;
  KvResult<QString> Branch() const;
  KvResult<QString> Account() const;

  // The national check character of bank + branch + account, kept as the
  // last one computed.
  KvResult<QString> CheckDgt();
  // Check character + bank + branch + account, kept as the last BBAN.
  KvResult<QString> BBan();

  QString CountryCode() const { return m_country; }
  int BankLength() const { return m_bankLength; }
  int BranchLength() const { return m_branchLength; }
  int AccountLength() const { return m_accountLength; }
  QString LastCheckDgt() const { return m_lastCheckDgt; }
  QString LastBBan() const { return m_lastBBan; }

 protected:
  TCustomBBAN(QString country, int bankLength, int branchLength, int accountLength);
  // The check character of the normalized parts joined.
  virtual QString ComputeCheckDgt(const QString& parts) const = 0;

 private:
  KvResult<QString> part(const QString& value, int length, const QString& tooLong, bool upper) const;

  QString m_bank;
  QString m_branch;
  QString m_account;
  QString m_country;
  int m_bankLength;
  int m_branchLength;
  int m_accountLength;
  QString m_lastCheckDgt;
  QString m_lastBBan;
};

// The Italian account number: ABI (5), CAB (5), account (12), and the CIN
// letter computed with the odd/even position tables.
class TItalianBBAN : public TCustomBBAN {
 public:
  TItalianBBAN();
  // The CIN of 22 characters (ABI + CAB + account); a character outside
  // 0-9 and A-Z counts 0.
  static QString Cin(const QString& parts);

 protected:
  QString ComputeCheckDgt(const QString& parts) const override;
};

// The IBAN of a domestic account number: country code, two check digits,
// BBAN. The check digits and the IBAN of the last computation are kept.
class TIBAN {
 public:
  explicit TIBAN(std::unique_ptr<TCustomBBAN> domestic);
  ~TIBAN();

  TCustomBBAN& DomesticBBAN() { return *m_domestic; }
  // Computes the IBAN of the domestic parts. Fails when a part does not fit
  // its length or holds a character other than digits and capital letters.
  KvResult<QString> IBan();

  QString LastCheckDigits() const { return m_lastCheckDigits; }
  QString LastIBan() const { return m_lastIBan; }
  bool Valid() const { return m_valid; }
  void ClearValid() { m_valid = false; }

  // The two ISO 7064 MOD 97-10 check digits of a BBAN for a country.
  static KvResult<QString> CheckDigits(const QString& bban, const QString& country);

 private:
  std::unique_ptr<TCustomBBAN> m_domestic;
  QString m_lastCheckDigits;
  QString m_lastIBan;
  bool m_valid = false;
};

// What an Italian IBAN computation yields: every part, normalized.
struct TCoordinateIban {
  QString stato;   // country code, "IT"
  QString cinInt;  // the two check digits
  QString cin;     // the CIN letter
  QString abi;
  QString cab;
  QString conto;  // the account, padded to 12 and upper-cased
  QString iban;
};

// The Italian IBAN of an ABI, a CAB and an account number (parts padded with
// "0"). An account longer than 12 characters fails with "Conto Corrente non
// può essere di 12 caratteri."; so does, with its own text, an ABI or CAB
// longer than 5 or a part holding other characters than digits and letters.
KvResult<TCoordinateIban> CalcolaIban(const QString& abi, const QString& cab, const QString& conto);

// True when the trimmed text is an Italian IBAN (27 characters) whose check
// digits and CIN are right. Letter case counts: a lower-case IBAN is not valid.
bool IbanValido(const QString& iban);

// What a foreign bank's account text is: an IBAN of any country whose check
// digits are right, one whose check digits are wrong, or no IBAN at all (a
// country without IBAN: the account is taken as it is). It reads as an IBAN
// when it starts with two capital letters and two digits and holds 15 to 34
// digits and capitals.
enum class TIbanEstero { Valido, Errato, NonIban };
TIbanEstero IbanEstero(const QString& testo);

// The bank of an ABI and the branch of a CAB within it, found or created.
struct TBancaSportello {
  int iBanId = -1;
  int iSprId = -1;
  bool nuovaBanca = false;
  bool nuovoSportello = false;
};

// Finds the bank with the ABI, or inserts "BANCA ABI " + ABI; returns its id
// and whether it was created. Runs on db (the global connection when invalid).
KvResult<TBancaSportello> CercaInserisciBanca(const QString& abi, const QSqlDatabase& db);
// Finds the branch with the CAB within the bank, or inserts "Agenzia " + CAB.
KvResult<TBancaSportello> CercaInserisciSportello(const QString& cab, int iBanId, const QSqlDatabase& db);
// Bank and branch of an IBAN found or created in one transaction, so that a
// failure leaves neither half made. Fails with "IBAN non corretto" when the
// IBAN is not valid.
KvResult<TBancaSportello> CercaInserisciBancaSportello(const QString& iban);

// The information message that tells which bank and branch were added;
// empty when nothing was.
QString MessaggioNuoveBancheSportelli(const TBancaSportello& esito, const QString& abi, const QString& cab);

// For the window edge: bank and branch of a valid IBAN found or created, the
// user told what was added. A database failure is shown and gives false, as
// an IBAN that is not valid does (silently: the caller says why).
bool VerificaIbanBancaSportello(const QString& iban, int& iBanId, int& iSprId);
