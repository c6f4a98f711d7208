/*
 * Builds and checks bank coordinates and records their bank and branch. TCustomBBAN holds the
 * three domestic parts and pads them on read when Normalize is set. A subclass supplies the
 * national check character, and TIBAN owns a BBAN and prefixes it with the country code and the
 * ISO 7064 check digits. CalcolaIban runs the Italian chain: the parts are set, then IBan calls
 * BBan, which calls CheckDgt, and IbanValido checks an IBAN by rebuilding it from its own parts.
 * The database routines find or insert a bank by ABI and a branch by CAB within it, both in one
 * transaction.
 */
#include "AbiCBankClass.h"

#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "KvSql.h"
#include "KvTransaction.h"

#include <QSqlDatabase>

#include <array>
#include <utility>

namespace {

// True for an empty text. Any character other than an ASCII digit or capital letter gives false,
// and that includes lower case.
bool alfanumerico(const QString& text) {
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

KvFailure caratteriNonAmmessi() {
  return KvFail(QStringLiteral("Le coordinate bancarie possono contenere solo cifre e lettere maiuscole."));
}

}  // namespace

// --- TCustomBBAN ------------------------------------------------------------

TCustomBBAN::TCustomBBAN(QString country, int bankLength, int branchLength, int accountLength)
    : m_country(std::move(country)),
      m_bankLength(bankLength),
      m_branchLength(branchLength),
      m_accountLength(accountLength) {}

TCustomBBAN::~TCustomBBAN() = default;

// With Normalize off the part comes back raw, with no length check. With it on, "123" for length 5
// reads "00123", and a 6-character value fails with tooLong.
KvResult<QString> TCustomBBAN::part(const QString& value, int length, const QString& tooLong, bool upper) const {
  if (!Normalize) return value;
  if (value.size() > length) return KvFail(tooLong);
  const QString padded = value.rightJustified(length, u'0');
  return upper ? padded.toUpper() : padded;
}

KvResult<QString> TCustomBBAN::Bank() const {
  return part(m_bank, m_bankLength,
              QStringLiteral("Codice ABI non può essere di più di %1 caratteri.").arg(m_bankLength), false);
}

KvResult<QString> TCustomBBAN::Branch() const {
  return part(m_branch, m_branchLength,
              QStringLiteral("Codice CAB non può essere di più di %1 caratteri.").arg(m_branchLength), false);
}

KvResult<QString> TCustomBBAN::Account() const {
  return part(m_account, m_accountLength,
              QStringLiteral("Conto Corrente non può essere di %1 caratteri.").arg(m_accountLength), true);
}

// The parts are read, and so validated, in the order bank, branch, account, and the first failure
// is returned. On any failure m_lastCheckDgt keeps its earlier value; only on success is
// ComputeCheckDgt called and its result stored.
KvResult<QString> TCustomBBAN::CheckDgt() {
  const KvResult<QString> bank = Bank();
  if (!bank) return bank;
  const KvResult<QString> branch = Branch();
  if (!branch) return branch;
  const KvResult<QString> account = Account();
  if (!account) return account;
  m_lastCheckDgt = ComputeCheckDgt(*bank + *branch + *account);
  return m_lastCheckDgt;
}

// The check character comes first. With the Italian lengths the result has 1 + 5 + 5 + 12 = 23
// characters.
KvResult<QString> TCustomBBAN::BBan() {
  const KvResult<QString> check = CheckDgt();
  if (!check) return check;
  // Parts already checked by CheckDgt.
  m_lastBBan = *check + *Bank() + *Branch() + *Account();
  return m_lastBBan;
}

// --- TItalianBBAN -----------------------------------------------------------

TItalianBBAN::TItalianBBAN() : TCustomBBAN(QStringLiteral("IT"), 5, 5, 12) {}

// The 22 values are summed and the sum is taken modulo 26 as a letter: a lone "0" in first
// position adds kDispari[0] = 1 and gives "B". A character outside 0-9 and A-Z adds nothing but
// still takes its position, so the odd/even parity of later characters is unchanged.
QString TItalianBBAN::Cin(const QString& parts) {
  // Values of 0-9 and A-Z in odd positions (first, third...); in even
  // positions a digit counts itself and a letter its place in the alphabet.
  static constexpr std::array<int, 26> kDispari = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                                   20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
  int somma = 0;
  for (int i = 0; i < parts.size(); ++i) {
    const QChar c = parts.at(i);
    int indice = -1;
    if (c >= u'0' && c <= u'9')
      indice = c.unicode() - u'0';
    else if (c >= u'A' && c <= u'Z')
      indice = c.unicode() - u'A';
    if (indice < 0) continue;
    somma += (i % 2 == 0) ? kDispari[static_cast<size_t>(indice)] : indice;
  }
  // somma % 26 lies in 0..25, so the result is always exactly one letter from A to Z.
  return QString(QChar(u'A' + somma % 26));
}

QString TItalianBBAN::ComputeCheckDgt(const QString& parts) const {
  return Cin(parts);
}

// --- TIBAN ------------------------------------------------------------------

TIBAN::TIBAN(std::unique_ptr<TCustomBBAN> domestic) : m_domestic(std::move(domestic)) {}

TIBAN::~TIBAN() = default;

KvResult<QString> TIBAN::CheckDigits(const QString& bban, const QString& country) {
  // The country code and "00" go after the BBAN, with "00" holding the place of the check digits.
  // The whole text must be digits and capitals, so a lower-case ABI or CAB, which are never
  // upper-cased, fails here.
  const QString testo = bban + country + QStringLiteral("00");
  if (!alfanumerico(testo)) return caratteriNonAmmessi();
  // Letters become 10..35; the remainder is carried digit by digit, which
  // gives the same result as the chunks of nine digits of ISO 7064.
  int resto = 0;
  for (const QChar c : testo) {
    if (c.isDigit()) {
      resto = (resto * 10 + (c.unicode() - u'0')) % 97;
    } else {
      // A letter stands for two decimal digits, hence the factor 100: 'T' is 19 + 10 = 29.
      const int valore = c.unicode() - u'A' + 10;
      resto = (resto * 100 + valore) % 97;
    }
  }
  // resto lies in 0..96, so the digits run from 2 to 98, padded to two places: a remainder of 96
  // gives "02".
  return QStringLiteral("%1").arg(98 - resto, 2, 10, QLatin1Char('0'));
}

// m_valid drops before any work, so a failed computation leaves the object invalid. The Last
// values from an earlier success stay as they were.
KvResult<QString> TIBAN::IBan() {
  m_valid = false;
  const KvResult<QString> bban = m_domestic->BBan();
  if (!bban) return bban;
  const KvResult<QString> check = CheckDigits(*bban, m_domestic->CountryCode());
  if (!check) return check;
  m_lastCheckDigits = *check;
  m_lastIBan = m_domestic->CountryCode() + *check + *bban;
  m_valid = true;
  return m_lastIBan;
}

// --- Routines ---------------------------------------------------------------

KvResult<TCoordinateIban> CalcolaIban(const QString& abi, const QString& cab, const QString& conto) {
  // The TIBAN owns the Italian BBAN. bban is only a reference into it and is valid only while iban
  // lives in this function.
  TIBAN iban(std::make_unique<TItalianBBAN>());
  TCustomBBAN& bban = iban.DomesticBBAN();
  // Normalize must be on before the parts are read; otherwise they come back unpadded and
  // unchecked.
  bban.Normalize = true;
  bban.SetBank(abi);
  bban.SetBranch(cab);
  bban.SetAccount(conto);
  const KvResult<QString> testo = iban.IBan();
  if (!testo) return testo.failure();
  // The parts are read again here and cannot fail, since IBan has just read the same unchanged
  // parts with success.
  return TCoordinateIban{.stato = bban.CountryCode(),
                         .cinInt = iban.LastCheckDigits(),
                         .cin = bban.LastCheckDgt(),
                         .abi = *bban.Bank(),
                         .cab = *bban.Branch(),
                         .conto = *bban.Account(),
                         .iban = *testo};
}

bool IbanValido(const QString& iban) {
  const QString testo = iban.trimmed();
  // 2 country + 2 check digits + 1 CIN + 5 ABI + 5 CAB + 12 account = 27. The check digits and CIN
  // are not read but recomputed from the parts, so the final comparison tests them together with
  // the "IT" prefix.
  if (testo.size() != 27) return false;
  const KvResult<TCoordinateIban> calcolato = CalcolaIban(testo.mid(5, 5), testo.mid(10, 5), testo.right(12));
  return calcolato && calcolato->iban == testo;
}

TIbanEstero IbanEstero(const QString& testo) {
  const QString t = testo.trimmed();
  const auto lettera = [](QChar c) { return c >= u'A' && c <= u'Z'; };
  const auto cifra = [](QChar c) { return c >= u'0' && c <= u'9'; };
  // Length, character set and the letter-letter-digit-digit start are checked before any
  // arithmetic; a text failing them is NonIban rather than Errato.
  if (t.size() < 15 || t.size() > 34 || !alfanumerico(t) || !lettera(t.at(0)) || !lettera(t.at(1)) ||
      !cifra(t.at(2)) || !cifra(t.at(3)))
    return TIbanEstero::NonIban;
  // ISO 7064 MOD 97-10 over the account followed by country and check digits.
  int resto = 0;
  // The first four characters move to the end, and the whole text, check digits included, must
  // leave remainder 1. alfanumerico has already ruled out everything but capitals and digits, so
  // the non-letter branch only ever sees digits.
  for (const QChar c : t.mid(4) + t.left(4))
    resto = lettera(c) ? (resto * 100 + (c.unicode() - u'A' + 10)) % 97 : (resto * 10 + (c.unicode() - u'0')) % 97;
  return resto == 1 ? TIbanEstero::Valido : TIbanEstero::Errato;
}

KvResult<TBancaSportello> CercaInserisciBanca(const QString& abi, const QSqlDatabase& db) {
  const KvResult<QVariant> trovata =
      // A deleted bank is no bank to pay through: the accounts lists offer
      // only live ones, so the IBAN's bank must be one of them.
      KvSql::Scalar(QStringLiteral("SELECT FIRST 1 BAN.IBANID FROM TBAN_BANCHE BAN WHERE BAN.SBANABI = :ABI AND "
                                   "BAN.DDELETE IS NULL ORDER BY BAN.IBANID"),
                    {{QStringLiteral("ABI"), abi}}, db);
  // A query failure is passed on; a null value below means no live bank has that ABI.
  if (!trovata) return trovata.failure();
  // iSprId stays -1 here; only the branch lookup sets it.
  TBancaSportello esito;
  if (!trovata->isNull()) {
    esito.iBanId = trovata->toInt();
    return esito;
  }
  // The new bank gets only its id, ABI, a short description and today's start date; the other
  // columns are written as NULL.
  const KvResult<int> id = NuovoIdSu(QStringLiteral("TBAN_BANCHE"), db);
  if (!id) return id.failure();
  const KvStatus scritta = KvSql::Exec(
      QStringLiteral("INSERT INTO TBAN_BANCHE (IBANID, ICBAID, ISRPCID, SBANABI, SBANDESCL, SBANDESCS, DSTART) "
                     "VALUES (:IBANID, NULL, NULL, :SBANABI, NULL, :SBANDESCS, CURRENT_DATE)"),
      {{QStringLiteral("IBANID"), *id},
       {QStringLiteral("SBANABI"), abi},
       {QStringLiteral("SBANDESCS"), QStringLiteral("BANCA ABI ") + abi}},
      db);
  if (!scritta) return scritta.failure();
  esito.iBanId = *id;
  esito.nuovaBanca = true;
  return esito;
}

KvResult<TBancaSportello> CercaInserisciSportello(const QString& cab, int iBanId, const QSqlDatabase& db) {
  const KvResult<QVariant> trovato = KvSql::Scalar(
      QStringLiteral("SELECT FIRST 1 CAB.ISPRID FROM TSPR_SPORTELLICAB CAB WHERE CAB.SSPRCAB = :CAB AND "
                     "CAB.IBANID = :ABI AND CAB.DDELETE IS NULL ORDER BY CAB.ISPRID"),
      {{QStringLiteral("CAB"), cab}, {QStringLiteral("ABI"), iBanId}}, db);
  if (!trovato) return trovato.failure();
  TBancaSportello esito;
  // The bank id is set before the lookup result is looked at, so it is carried in both the found
  // and the inserted case; nuovaBanca stays false here.
  esito.iBanId = iBanId;
  if (!trovato->isNull()) {
    esito.iSprId = trovato->toInt();
    return esito;
  }
  const KvResult<int> id = NuovoIdSu(QStringLiteral("TSPR_SPORTELLICAB"), db);
  if (!id) return id.failure();
  const KvStatus scritto = KvSql::Exec(
      QStringLiteral("INSERT INTO TSPR_SPORTELLICAB (ISPRID, IBANID, ISRPCID, SSPRCAB, SSPRDESCL, SSPRDESCS, "
                     "SSPRINDIRIZZO, DSTART, DEND, DDELETE, ILOCKED) VALUES (:ISPRID, :IBANID, NULL, :SSPRCAB, "
                     "NULL, :SSPRDESCS, NULL, CURRENT_DATE, NULL, NULL, NULL)"),
      {{QStringLiteral("ISPRID"), *id},
       {QStringLiteral("IBANID"), iBanId},
       {QStringLiteral("SSPRCAB"), cab},
       {QStringLiteral("SSPRDESCS"), QStringLiteral("Agenzia ") + cab}},
      db);
  if (!scritto) return scritto.failure();
  esito.iSprId = *id;
  esito.nuovoSportello = true;
  return esito;
}

KvResult<TBancaSportello> CercaInserisciBancaSportello(const QString& iban) {
  const QString testo = iban.trimmed();
  // Validity is checked before any database work, so an invalid IBAN starts no transaction.
  if (!IbanValido(testo)) return KvFail(QStringLiteral("IBAN non corretto"));
  const QString abi = testo.mid(5, 5);
  const QString cab = testo.mid(10, 5);
  TBancaSportello esito;
  // Both lookups run on the global connection, the same one the transaction is taken on.
  const QSqlDatabase db = qqoKvGlobConn();
  const KvStatus fatto = KvInTransaction(db, [&]() -> KvStatus {
    const KvResult<TBancaSportello> banca = CercaInserisciBanca(abi, db);
    if (!banca) return banca.failure();
    const KvResult<TBancaSportello> sportello = CercaInserisciSportello(cab, banca->iBanId, db);
    if (!sportello) return sportello.failure();
    // The branch result carries no bank flag of its own, so nuovaBanca is copied from the bank
    // step.
    esito = *sportello;
    esito.nuovaBanca = banca->nuovaBanca;
    return {};
  });
  // A failure from the lambda or from the transaction itself comes back here, and esito is then
  // not returned.
  if (!fatto) return fatto.failure();
  return esito;
}

QString MessaggioNuoveBancheSportelli(const TBancaSportello& esito, const QString& abi, const QString& cab) {
  // Nothing added gives an empty string, which VerificaIbanBancaSportello takes as no message to
  // show.
  if (!esito.nuovaBanca && !esito.nuovoSportello) return {};
  // Lines are ended with "\r\n".
  QString testo = QStringLiteral("Attenzione!!!\r\n");
  if (esito.nuovaBanca)
    testo += QStringLiteral("E' stata aggiunta una nuova Banca con l'ABI: ") + abi + QStringLiteral(".\r\n") +
             QStringLiteral("Controllare i dati della Banca nella sezzione \"BANCHE\".\r\n");
  if (esito.nuovoSportello)
    testo += QStringLiteral("E' stato aggiunto un nuova Sportello con il CAB: ") + cab +
             QStringLiteral(", per la banca ABI: ") + abi + QStringLiteral(".\r\n") +
             QStringLiteral("Controllare i dati dello Sportello nella sezzione \"BANCHE\".");
  return testo;
}

bool VerificaIbanBancaSportello(const QString& iban, int& iBanId, int& iSprId) {
  const QString testo = iban.trimmed();
  // An invalid IBAN returns false with no message and leaves iBanId and iSprId untouched.
  // CercaInserisciBancaSportello checks validity again on its own.
  if (!IbanValido(testo)) return false;
  const KvResult<TBancaSportello> esito = CercaInserisciBancaSportello(testo);
  // KvReport shows the failure and gives false, so the ids are written only on success.
  if (!KvReport(esito)) return false;
  iBanId = esito->iBanId;
  iSprId = esito->iSprId;
  // ABI and CAB are cut from the same positions IbanValido used.
  const QString avviso = MessaggioNuoveBancheSportelli(*esito, testo.mid(5, 5), testo.mid(10, 5));
  if (!avviso.isEmpty()) KvMessageDlg(avviso, TMsgDlgType::mtInformation, mbOK);
  return true;
}
