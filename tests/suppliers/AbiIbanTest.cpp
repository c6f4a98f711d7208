/*
 * Tests the check of Italian and foreign IBANs, the building of an Italian IBAN from ABI, CAB and
 * account, and the CIN calculator, using literal case tables. Then, on the demo database, it tests
 * how an IBAN finds or creates its bank and branch, and the one-time recomputation of every
 * supplier's IBAN. The database fixtures run between PuxDbTest set-up and tear-down, with
 * KvMessageScript active from Begin to End, so each test can queue answers and check every message
 * text and type that was shown. The recomputation fixture points PUX_ROOT at a temporary directory
 * and swaps the shell's document opener for a recorder, so the error log's path, content and
 * opening can be checked.
 */
#include "AbiCBankClass.h"
#include "AbiUConti.h"
#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "PuxTestDb.h"
#include "TKvAttShell.h"
#include "TfmKvWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// IBANs checked against the published example of the Italian format and
// accounts of the demo data; every expected verdict was worked out apart
// from this code (check digits and CIN separately).
struct CasoIban {
  // Raw text handed to IbanValido; the surrounding blanks of one row are kept on purpose so
  // trimming is exercised.
  const char* iban;
  // Expected verdict; perche is printed only when a row fails, to say which rule it was meant to
  // hit.
  bool valido;
  const char* perche;
};

// Most invalid rows change a single character of the published example, so each rule is seen
// failing on its own; the IT40S row passes MOD 97 yet must fail, so the CIN is checked as well as
// the check digits.
const CasoIban kCasiIban[] = {
    {"IT60X0542811101000000123456", true, "published example"},
    {"IT21P0306913000100000012345", true, "demo account"},
    {"IT17Z0611567270000000411278", true, "demo account"},
    {"IT33W0760113000001023984561", true, "demo account"},
    {"IT69Z0760103200000000AB1234", true, "letters in the account"},
    {"  IT60X0542811101000000123456 ", true, "blanks around are trimmed"},
    {"IT61X0542811101000000123456", false, "wrong check digits"},
    {"IT06X0542811101000000123456", false, "check digits swapped"},
    {"IT40S0542811101000000123456", false, "right MOD 97 but wrong CIN"},
    {"IT60Y0542811101000000123456", false, "wrong CIN"},
    {"IT60X0542811101000000123457", false, "one account digit changed"},
    {"IT60X0542811011000000123456", false, "two CAB digits swapped"},
    {"it60x0542811101000000123456", false, "lower case"},
    {"IT60x0542811101000000123456", false, "lower-case CIN"},
    {"IT69Z0760103200000000ab1234", false, "lower-case account"},
    {"IT60 X054 2811 1010 0000 0123 456", false, "print format with blanks"},
    {"IT60X054281110100000012345", false, "26 characters"},
    {"IT60X05428111010000001234560", false, "28 characters"},
    {"DE89370400440532013000", false, "a valid IBAN of another country"},
    {"IT60X05428111010000001234-6", false, "a sign inside the account"},
    {"", false, "empty"},
};

// EXPECT rather than ASSERT, so one failing row is reported with its text and reason without
// hiding the rows after it.
TEST(AbiIban, IbanValidoAgainstKnownCases) {
  for (const CasoIban& c : kCasiIban)
    EXPECT_EQ(IbanValido(QString::fromUtf8(c.iban)), c.valido) << c.iban << " (" << c.perche << ")";
}

// IbanEstero has three outcomes: Valido when the check digits match, Errato when the text has an
// IBAN's shape but the digits do not match, and NonIban for a digits-only number, a four-character
// text, a dashed text or the empty string; blanks around the Swiss example are trimmed.
TEST(AbiIban, ForeignIbanCheckDigitsAreCheckedAndOtherAccountsTakenAsTyped) {
  // Published examples of other countries' IBANs, the same with one
  // character mistyped, and foreign accounts that are no IBAN at all.
  const struct {
    const char* testo;
    TIbanEstero atteso;
  } casi[] = {
      {"DE89370400440532013000", TIbanEstero::Valido},
      {"GB82WEST12345698765432", TIbanEstero::Valido},
      {"FR1420041010050500013M02606", TIbanEstero::Valido},
      {"NL91ABNA0417164300", TIbanEstero::Valido},
      {" CH9300762011623852957 ", TIbanEstero::Valido},
      {"DE89370400440532013001", TIbanEstero::Errato},
      {"GB82WEST12345698765423", TIbanEstero::Errato},
      {"FR1420041010050500013M02607", TIbanEstero::Errato},
      {"NL19ABNA0417164300", TIbanEstero::Errato},
      {"021000021123456789", TIbanEstero::NonIban},
      {"US12", TIbanEstero::NonIban},
      {"AB12-3456-7890-1234", TIbanEstero::NonIban},
      {"", TIbanEstero::NonIban},
  };
  // Latin-1 is enough here because every input is plain ASCII.
  for (const auto& c : casi) EXPECT_EQ(IbanEstero(QString::fromLatin1(c.testo)), c.atteso) << c.testo;
}

// CalcolaIban pads ABI and CAB on the left with zeros to 5 characters and the account to 12, and
// upper-cases the account's letters. For example, "5428" becomes "05428", "ab1234" becomes
// "000000AB1234", and an empty account becomes twelve zeros.
TEST(AbiIban, CalcolaIbanPadsPartsAndGivesEveryPart) {
  struct Caso {
    // conto12 is the account as it must come back, padded to 12 characters.
    const char *abi, *cab, *conto, *iban, *conto12;
  };
  const Caso casi[] = {
      {"05428", "11101", "123456", "IT60X0542811101000000123456", "000000123456"},
      {"5428", "11101", "000000123456", "IT60X0542811101000000123456", "000000123456"},
      {"07601", "03200", "ab1234", "IT69Z0760103200000000AB1234", "000000AB1234"},
      {"1000", "3245", "", "IT44H0100003245000000000000", "000000000000"},
      {"01000", "03245", "348200000001", "IT82M0100003245348200000001", "348200000001"},
  };
  for (const Caso& c : casi) {
    // KvResult holds either the coordinates or an error text; the ASSERT below stops the case
    // before r-> is used on a failed result.
    const KvResult<TCoordinateIban> r = CalcolaIban(c.abi, c.cab, c.conto);
    ASSERT_TRUE(r) << c.iban << ": " << r.error().toStdString();
    const QString atteso = QString::fromLatin1(c.iban);
    EXPECT_EQ(r->iban, atteso);
    EXPECT_EQ(r->stato, QStringLiteral("IT"));
    // The parts are cut from the expected IBAN by position. For IT60X0542811101000000123456,
    // mid(2,2) is "60", mid(4,1) is "X", mid(5,5) is "05428" and mid(10,5) is "11101".
    EXPECT_EQ(r->cinInt, atteso.mid(2, 2));
    EXPECT_EQ(r->cin, atteso.mid(4, 1));
    EXPECT_EQ(r->abi, atteso.mid(5, 5));
    EXPECT_EQ(r->cab, atteso.mid(10, 5));
    EXPECT_EQ(r->conto, QString::fromLatin1(c.conto12));
    // Round trip: whatever CalcolaIban builds must also pass IbanValido.
    EXPECT_TRUE(IbanValido(r->iban));
  }
}

// The refusals are too long an account, an ABI or CAB over 5 characters, and any character other
// than a digit or an upper-case letter. A lower-case letter in the ABI is refused, while the
// account "ab1234" in the previous test was upper-cased and accepted.
TEST(AbiIban, CalcolaIbanRefusesWhatCannotBeAnAccount) {
  const struct {
    const char *abi, *cab, *conto, *messaggio;
  } casi[] = {
      {"05428", "11101", "1234567890123", "Conto Corrente non può essere di 12 caratteri."},
      {"054281", "11101", "123456", "Codice ABI non può essere di più di 5 caratteri."},
      {"05428", "111011", "123456", "Codice CAB non può essere di più di 5 caratteri."},
      {"05428", "11101", "12-456", "Le coordinate bancarie possono contenere solo cifre e lettere maiuscole."},
      {"0542a", "11101", "123456", "Le coordinate bancarie possono contenere solo cifre e lettere maiuscole."},
  };
  for (const auto& c : casi) {
    const KvResult<TCoordinateIban> r = CalcolaIban(c.abi, c.cab, QString::fromUtf8(c.conto));
    ASSERT_FALSE(r) << c.conto;
    // fromUtf8 is needed because the expected messages contain accented letters.
    EXPECT_EQ(r.error(), QString::fromUtf8(c.messaggio));
  }
}

// The weighted sum is reduced modulo 26 and mapped to A–Z, with A for 0. For example, 30 gives 4,
// which is E, and 25 gives Z. A character outside the tables still takes up a position, which is
// why "-1" puts the 1 in an even place.
TEST(AbiIban, CinUsesOddAndEvenTables) {
  // One character at a time: an odd position takes the odd table, an even
  // one the plain value; anything else counts nothing.
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("0")), QStringLiteral("B"));   // odd 0 = 1
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("X")), QStringLiteral("Z"));   // odd X = 25
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("Z")), QStringLiteral("X"));   // odd Z = 23
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("10")), QStringLiteral("A"));  // 0 + 0
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("1Z")), QStringLiteral("Z"));  // 0 + 25
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("9J")), QStringLiteral("E"));  // 21 + 9 = 30
  EXPECT_EQ(TItalianBBAN::Cin(QStringLiteral("-1")), QStringLiteral("B"));  // - counts 0, even 1
}

// TIBAN takes ownership of the BBAN through the unique_ptr, and DomesticBBAN hands back a
// reference to it, so setters called on bban change what iban computes afterwards.
TEST(AbiIban, ClassesKeepTheLastComputation) {
  TIBAN iban(std::make_unique<TItalianBBAN>());
  TCustomBBAN& bban = iban.DomesticBBAN();
  bban.SetBank(QStringLiteral("5428"));
  bban.SetBranch(QStringLiteral("11101"));
  bban.SetAccount(QStringLiteral("123456"));
  // Without Normalize the parts are taken as they are.
  EXPECT_EQ(*bban.Bank(), QStringLiteral("5428"));
  // Normalize is read when each accessor runs, so turning it on after the setters still pads
  // "5428" to "05428".
  bban.Normalize = true;
  EXPECT_EQ(*bban.Bank(), QStringLiteral("05428"));
  EXPECT_EQ(*iban.IBan(), QStringLiteral("IT60X0542811101000000123456"));
  EXPECT_TRUE(iban.Valid());
  // The Last* accessors report the values from the most recent successful computation: check
  // digits "60", CIN "X", and the BBAN with its CIN in front.
  EXPECT_EQ(iban.LastCheckDigits(), QStringLiteral("60"));
  EXPECT_EQ(bban.LastCheckDgt(), QStringLiteral("X"));
  EXPECT_EQ(bban.LastBBan(), QStringLiteral("X0542811101000000123456"));
  // Thirteen characters is more than an account can hold, so the next computation fails: IBan()
  // tests false and Valid() turns false.
  bban.SetAccount(QStringLiteral("1234567890123"));
  EXPECT_FALSE(iban.IBan());
  EXPECT_FALSE(iban.Valid());
}

// Banks and branches met in an IBAN, on the demo database.
class AbiBancheTest : public PuxDbTest {
 protected:
  // The message script starts after the database is up and stops before it is torn down, so every
  // box shown by the code under test is recorded.
  void SetUp() override {
    PuxDbTest::SetUp();
    KvMessageScript::Begin();
  }
  void TearDown() override {
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }
  int conta(const QString& sql) { return Scalar(sql).toInt(); }
};

// A known ABI and CAB set the out parameters to the existing row ids and show nothing; the bank
// count stays at 8, so no row was added.
TEST_F(AbiBancheTest, KnownBankAndBranchAreFoundWithoutMessage) {
  // Intesa Sanpaolo (03069) Ferrara Sede (13000) are demo rows 1 and 1.
  int banca = -1, sportello = -1;
  ASSERT_TRUE(VerificaIbanBancaSportello(QStringLiteral("IT21P0306913000100000012345"), banca, sportello));
  EXPECT_EQ(banca, 1);
  EXPECT_EQ(sportello, 1);
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBAN_BANCHE")), 8);
}

TEST_F(AbiBancheTest, NewBankAndBranchAreCreatedAndAnnouncedOnce) {
  int banca = -1, sportello = -1;
  // ABI 05428 is unknown. A bank is created with short description "BANCA ABI " plus the ABI, no
  // long description and today's start date, and a branch "Agenzia " plus the CAB is created under
  // it; one information box names both.
  ASSERT_TRUE(VerificaIbanBancaSportello(QStringLiteral("IT60X0542811101000000123456"), banca, sportello));
  // DSTART is compared with the database's CURRENT_DATE rather than the client clock, so both
  // sides come from the same source.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SBANABI || '|' || SBANDESCS || '|' || COALESCE(SBANDESCL, '-') || '|' || "
                                  "CAST(DSTART AS DATE) FROM TBAN_BANCHE WHERE IBANID = %1")
                       .arg(banca))
                .toString(),
            QStringLiteral("05428|BANCA ABI 05428|-|") +
                Scalar(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE")).toDate().toString(Qt::ISODate));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IBANID || '|' || SSPRCAB || '|' || SSPRDESCS FROM TSPR_SPORTELLICAB "
                                  "WHERE ISPRID = %1")
                       .arg(sportello))
                .toString(),
            QStringLiteral("%1|11101|Agenzia 11101").arg(banca));
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList{QStringLiteral(
                "Attenzione!!!\r\nE' stata aggiunta una nuova Banca con l'ABI: 05428.\r\nControllare i dati della "
                "Banca nella sezzione \"BANCHE\".\r\nE' stato aggiunto un nuova Sportello con il CAB: 11101, per la "
                "banca ABI: 05428.\r\nControllare i dati dello Sportello nella sezzione \"BANCHE\".")});
  // Both announcements arrive in a single message box, not one box each.
  ASSERT_EQ(KvMessageScript::Messages().size(), 1);
  EXPECT_EQ(KvMessageScript::Messages().first().type, TMsgDlgType::mtInformation);

  // The same IBAN again finds both and says nothing.
  KvMessageScript::Clear();
  int banca2 = -1, sportello2 = -1;
  ASSERT_TRUE(VerificaIbanBancaSportello(QStringLiteral("IT60X0542811101000000123456"), banca2, sportello2));
  // The second lookup returns the same ids, so the rows made by the first call are found again
  // instead of being duplicated.
  EXPECT_EQ(std::pair(banca2, sportello2), std::pair(banca, sportello));
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

// Branches are matched on bank and CAB together. A CAB used by another bank's branch is not
// reused, so a new branch is created (id above 11) and only the branch is announced, because bank
// 6 already exists.
TEST_F(AbiBancheTest, NewBranchOfAKnownBankNamesOnlyTheBranch) {
  // BancoPosta (07601) has Ferrara Centro 13000, not 03200; the CAB 13000 of
  // another bank must not be taken for it.
  int banca = -1, sportello = -1;
  ASSERT_TRUE(VerificaIbanBancaSportello(QStringLiteral("IT69Z0760103200000000AB1234"), banca, sportello));
  EXPECT_EQ(banca, 6);
  EXPECT_GT(sportello, 11);
  EXPECT_EQ(
      KvMessageScript::Texts(),
      QStringList{QStringLiteral("Attenzione!!!\r\nE' stato aggiunto un nuova Sportello con il CAB: 03200, per la "
                                 "banca ABI: 07601.\r\nControllare i dati dello Sportello nella sezzione "
                                 "\"BANCHE\".")});
  // UniCredit (02008) has no CAB 13000: it gets its own, not Intesa's nor BancoPosta's.
  const KvResult<TCoordinateIban> unicredit = CalcolaIban("02008", "13000", "1");
  ASSERT_TRUE(unicredit);
  ASSERT_TRUE(VerificaIbanBancaSportello(unicredit->iban, banca, sportello));
  EXPECT_EQ(banca, 3);
  EXPECT_NE(sportello, 1);
  EXPECT_NE(sportello, 7);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IBANID FROM TSPR_SPORTELLICAB WHERE ISPRID = %1").arg(sportello)).toInt(), 3);
}

// Rows with DDELETE set are never matched. With the branch deleted, a new live branch is made
// under the same bank; with the bank deleted as well, a new bank is made and the branch is created
// under it, and the single message announces the bank.
TEST_F(AbiBancheTest, DeletedBankOrBranchIsNeverTakenForTheIbans) {
  // Intesa's Ferrara branch (bank 1, CAB 13000) deleted: the IBAN gets a
  // live branch of the same bank, announced as new.
  Exec(QStringLiteral("UPDATE TSPR_SPORTELLICAB SET DDELETE = CURRENT_TIMESTAMP WHERE ISPRID = 1"));
  int banca = -1, sportello = -1;
  ASSERT_TRUE(VerificaIbanBancaSportello(QStringLiteral("IT21P0306913000100000012345"), banca, sportello));
  EXPECT_EQ(banca, 1);
  EXPECT_GT(sportello, 1);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT DDELETE FROM TSPR_SPORTELLICAB WHERE ISPRID = %1").arg(sportello)).isNull());
  // The bank deleted as well: a live bank with the ABI is made, never the
  // deleted one reused.
  Exec(QStringLiteral("UPDATE TBAN_BANCHE SET DDELETE = CURRENT_TIMESTAMP WHERE IBANID = 1"));
  KvMessageScript::Clear();
  ASSERT_TRUE(VerificaIbanBancaSportello(QStringLiteral("IT21P0306913000100000012345"), banca, sportello));
  EXPECT_NE(banca, 1);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT DDELETE FROM TBAN_BANCHE WHERE IBANID = %1").arg(banca)).isNull());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IBANID FROM TSPR_SPORTELLICAB WHERE ISPRID = %1").arg(sportello)).toInt(),
            banca);
  ASSERT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_TRUE(KvMessageScript::Texts().first().contains(QStringLiteral("nuova Banca con l'ABI: 03069")));
}

TEST_F(AbiBancheTest, InvalidIbanCreatesNothing) {
  int banca = -1, sportello = -1;
  // Wrong check digits: the call returns false before touching anything, so the out parameters
  // keep -1, no bank row appears and no box is shown.
  EXPECT_FALSE(VerificaIbanBancaSportello(QStringLiteral("IT61X0542811101000000123456"), banca, sportello));
  EXPECT_EQ(std::pair(banca, sportello), std::pair(-1, -1));
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBAN_BANCHE WHERE SBANABI = '05428'")), 0);
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

// The constraint rejects exactly the branch description this IBAN would produce, so the branch
// insert fails after the bank insert. The bank is undone too (count 0), and one error box is
// shown.
TEST_F(AbiBancheTest, FailedBranchLeavesNoBankBehind) {
  // A branch table that refuses rows: the bank made for the same IBAN goes too.
  Exec(QStringLiteral(
      "ALTER TABLE TSPR_SPORTELLICAB ADD CONSTRAINT CK_NO_AGENZIA CHECK (SSPRDESCS <> 'Agenzia 11101')"));
  int banca = -1, sportello = -1;
  EXPECT_FALSE(VerificaIbanBancaSportello(QStringLiteral("IT60X0542811101000000123456"), banca, sportello));
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBAN_BANCHE WHERE SBANABI = '05428'")), 0);
  ASSERT_EQ(KvMessageScript::Messages().size(), 1);
  EXPECT_EQ(KvMessageScript::Messages().first().type, TMsgDlgType::mtError);
}

// The one-time recomputation of every supplier's IBAN, on the demo suppliers
// with a few accounts spoiled.
class AbiRicalcoloIbanTest : public PuxDbTest {
 protected:
  // The order matters: the database comes first, then message recording, then the temporary root
  // and document opener that the recomputation uses. The opener records the local path and returns
  // true without launching anything.
  void SetUp() override {
    PuxDbTest::SetUp();
    KvMessageScript::Begin();
    // If the temporary directory could not be created, the test stops here rather than writing its
    // log somewhere else.
    ASSERT_TRUE(m_root.isValid());
    qputenv("PUX_ROOT", m_root.path().toUtf8());
    TKvAttShell::SetDocumentOpener([this](const QUrl& url) {
      m_aperti << url.toLocalFile();
      return true;
    });
    // Account 2: number typed short, no IBAN; account 3: wrong CIN and IBAN.
    Exec(
        QStringLiteral("UPDATE TSPRBEN SET SSPRBENNUMCC = '411278', SSPRBENCIN = NULL, SSPRBENCININT = NULL, "
                       "SSPRBENSTATO = NULL, SSPRBENIBAN = NULL WHERE ISPRBENID = 2"));
    Exec(
        QStringLiteral("UPDATE TSPRBEN SET SSPRBENCIN = 'A', SSPRBENIBAN = 'IT00A0306902400100000008652' "
                       "WHERE ISPRBENID = 3"));
    // Left alone: a deleted supplier's account, a deleted account, an
    // account whose payment method is not offered any more.
    Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET DDELETE = CURRENT_TIMESTAMP WHERE IBENID = 5"));
    // 'GUASTO' acts as a marker: if any of these three accounts were recomputed, its IBAN would no
    // longer read 'GUASTO'.
    Exec(QStringLiteral("UPDATE TSPRBEN SET SSPRBENIBAN = 'GUASTO' WHERE ISPRBENID IN (6, 7, 12)"));
    Exec(QStringLiteral("UPDATE TSPRBEN SET DDELETE = CURRENT_TIMESTAMP WHERE ISPRBENID = 7"));
    Exec(QStringLiteral("UPDATE TMPG_MODPAGAM SET LMPGPAG = 0, LMPGRISC = 0 WHERE IMPGID = 10"));
  }
  void TearDown() override {
    // The empty opener and the unset variable keep later tests from inheriting this fixture's root
    // or recorder.
    TKvAttShell::SetDocumentOpener({});
    qunsetenv("PUX_ROOT");
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }
  // An account number no IBAN can hold, on Emilia Digital Service's second account.
  void guastaConto4() { Exec(QStringLiteral("UPDATE TSPRBEN SET SSPRBENNUMCC = '1234567890123' WHERE ISPRBENID = 4")); }
  // All five fields are joined with '|'. In SQL, || with a NULL gives NULL, so one missing field
  // makes the whole string empty.
  QString conto(int id) {
    return Scalar(QStringLiteral("SELECT SSPRBENNUMCC || '|' || SSPRBENCIN || '|' || SSPRBENCININT || '|' || "
                                 "SSPRBENSTATO || '|' || SSPRBENIBAN FROM TSPRBEN WHERE ISPRBENID = %1")
                      .arg(id))
        .toString();
  }
  QString iban(int id) {
    return Scalar(QStringLiteral("SELECT SSPRBENIBAN FROM TSPRBEN WHERE ISPRBENID = %1").arg(id)).toString();
  }
  // QTemporaryDir deletes the directory and the log written under it when the fixture is
  // destroyed.
  QTemporaryDir m_root;
  // Every path the recorder was asked to open, in call order.
  QStringList m_aperti;
};

TEST_F(AbiRicalcoloIbanTest, RewritesComputableAccountsAndNamesTheOthers) {
  guastaConto4();
  // A cash account that names a branch but no account number: no IBAN is
  // made up for an account that does not exist.
  Exec(QStringLiteral("UPDATE TSPRBEN SET ISPRID = 1, SSPRBENNUMCC = ' ' WHERE ISPRBENID = 14"));
  QList<QPair<int, int>> passi;
  // The callback receives done and total counts plus a text; only the counts are kept.
  const KvResult<TEsitoRicalcoloIban> esito = RicalcolaIbanBeneficiari([&](int fatti, int totale, const QString&) {
    passi.append({fatti, totale});
  });
  ASSERT_TRUE(esito) << esito.error().toStdString();
  // '411278' is padded to '000000411278', gets CIN Z and check digits 17, and the full IBAN is
  // rebuilt from the same parts.
  EXPECT_EQ(conto(2), QStringLiteral("000000411278|Z|17|IT|IT17Z0611567270000000411278"));
  // Its other account cannot be computed: the supplier keeps both as they were.
  EXPECT_EQ(iban(3), QStringLiteral("IT00A0306902400100000008652"));
  // errori collects the names of suppliers with at least one account that could not be computed;
  // this supplier's other account 3 keeps its wrong IBAN.
  EXPECT_EQ(esito->errori, QStringList{QStringLiteral("Emilia Digital Service S.p.A.")});
  for (int lasciato : {6, 7, 12}) EXPECT_EQ(iban(lasciato), QStringLiteral("GUASTO")) << lasciato;
  EXPECT_EQ(iban(10), QStringLiteral("DE97700202700660123456"));  // foreign bank, no branch
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE ISPRBENID = 14 AND SSPRBENIBAN IS NULL AND "
                                  "SSPRBENCIN IS NULL AND SSPRBENNUMCC = ' '")),
            1);
  // Progress: once before the first supplier, then once per supplier in use.
  ASSERT_EQ(passi.size(), 15);
  EXPECT_EQ(passi.first(), std::pair(0, 14));
  EXPECT_EQ(passi.last(), std::pair(14, 14));
  EXPECT_EQ(esito->beneficiari, 14);
}

// AggiornaIbanBeneficiari wraps the recomputation with a wait window, a closing message, an error
// log and the opening of that log.
TEST_F(AbiRicalcoloIbanTest, ErrorsGoToTheLogWhichIsOpened) {
  guastaConto4();
  TKvAttShell shell;
  // The wait window, seen while the run goes (it lets timers through).
  QString titolo;
  int massimo = -1;
  QTimer guarda;
  // The wait window lets events through while the run is going, so this zero-interval timer fires
  // during the run and records the title and maximum of a visible wait window that shows progress.
  QObject::connect(&guarda, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* wait = qobject_cast<TfmKvWait*>(w); wait && wait->isVisible() && wait->ProgressVisible()) {
        titolo = wait->Titolo();
        massimo = wait->Maximum();
      }
  });
  guarda.start(0);
  ASSERT_TRUE(AggiornaIbanBeneficiari(shell));
  guarda.stop();
  EXPECT_EQ(titolo, QStringLiteral("Aggiornamento IBAN dei Beneficiari. Attendere..."));
  // The maximum of 14 matches the total passed to the progress callback in the previous test.
  EXPECT_EQ(massimo, 14);
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList{QStringLiteral("Operazione terminata con errori!\r\nControllare i Beneficiari nell'elenco, "
                                       "perchè non è stato possibile calcolare l'IBAN.")});
  // FileErroriIban builds the path from the date alone, so calling it again with today gives the
  // file that the run wrote.
  const QString log = FileErroriIban(QDate::currentDate());
  EXPECT_TRUE(log.startsWith(m_root.path()));
  EXPECT_TRUE(log.endsWith(QStringLiteral("/var/log/fen/ErrorBenIBAN") +
                           QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt")))
      << log.toStdString();
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // One supplier name per line, each ending with a newline.
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Emilia Digital Service S.p.A.\n"));
  // The log was handed to the opener exactly once.
  EXPECT_EQ(m_aperti, QStringList{log});
}

TEST_F(AbiRicalcoloIbanTest, OfferedOnceUntilDone) {
  // Clearing ILOCKED on this row makes the one-time offer pending again.
  Exec(QStringLiteral("UPDATE TYXAR_XMLARCHIVIO SET ILOCKED = NULL WHERE IYXARID = 5002"));
  const QString domanda = QStringLiteral("Eseguire il calcolo automatico dell'IBAN per tutti i Beneficiari?");
  TKvAttShell shell;

  // The answer is queued before the call because the question box appears inside
  // OffriRicalcoloIban.
  KvMessageScript::Answer(mrNo);
  EXPECT_FALSE(OffriRicalcoloIban(shell));
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{domanda});
  EXPECT_TRUE(iban(2).isEmpty());
  // After a No, ILOCKED stays NULL, so the offer comes back on the next call.
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT ILOCKED FROM TYXAR_XMLARCHIVIO WHERE IYXARID = 5002")).isNull());

  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  EXPECT_TRUE(OffriRicalcoloIban(shell));
  EXPECT_EQ(KvMessageScript::Texts(), (QStringList{domanda, QStringLiteral("Operazione terminata!")}));
  EXPECT_EQ(iban(2), QStringLiteral("IT17Z0611567270000000411278"));
  // After a Yes, ILOCKED is set to 1, which stops the offer from appearing again.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT ILOCKED FROM TYXAR_XMLARCHIVIO WHERE IYXARID = 5002")).toInt(), 1);
  // A clean run writes no log and opens nothing.
  EXPECT_FALSE(QFile::exists(FileErroriIban(QDate::currentDate())));
  EXPECT_TRUE(m_aperti.isEmpty());

  KvMessageScript::Clear();
  // Third call: with ILOCKED already set, it returns false without asking anything.
  EXPECT_FALSE(OffriRicalcoloIban(shell));
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

}  // namespace
