/*
 * Tests the bank-account frame of the supplier module against the demo database, with every
 * message box and the IBAN dialog scripted. The fixture opens the supplier data module and builds
 * a TfrDatiBancari on it. Each test positions on a supplier with beneficiario, types a new row
 * with digita or edits the current one, triggers the frame's actions, and reads TSPRBEN back
 * through SQL. KvMessageScript answers the boxes and records their texts and types. A callback
 * queued in KvDialogScript drives the IBAN dialog and must be queued before the button that opens
 * it is clicked.
 */
#include "AbiCBankClass.h"
#include "AbiFBen.h"
#include "AbiFInsertIBAN.h"
#include "AbiFinestre.h"
#include "AbiMBen.h"
#include "AbiMCom.h"
#include "AbiRBen.h"
#include "AbiRSprBen.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxServizi.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBLookupEdit.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include <memory>

// The accounts of a supplier on the demo database: the rules of a save with
// every answer scripted, the IBAN dialog, the statements of the accounts.

namespace {

using namespace PuxTestInput;

// The save texts are compared whole against what KvMessageScript records, so each must match the
// frame's text character for character, the \r\n breaks included.
const QString kDomanda = QStringLiteral("Coordinate IBAN non corrette.Correggerle?");
const QString kAbi = QStringLiteral(
    "Attenzione!\r\nIl campo \"ABI\" è obbligatorio\r\nse è valorizzato il campo \"Numero conto corrente\"");
const QString kCab = QStringLiteral("Attenzione!\r\nIl campo \"CAB\" è obbligatorio\r\nse è valorizzato il campo ABI");
const QString kNumero =
    QStringLiteral("Per la modalità di pagamento selezionata è obbligatorio inserire il Numero di Conto Corrente.");
const QString kModalita = QStringLiteral("Attenzione!\r\nModalità di pagamento obbligatoria");
const QString kNumeroConAbi =
    QStringLiteral("Attenzione!\r\n\"Numero di conto corrente\" obbligatorio\r\nse è valorizzato il campo \"ABI\"");
const QString kBic = QStringLiteral("Per le banche estere è obbligatorio il codice BIC");

class DatiBancari : public PuxDbTest {
 protected:
  // The message script begins before the module opens, so any box raised from here on is recorded
  // and answered rather than shown. A fatal ASSERT here makes gtest skip the test body, but
  // TearDown still runs; fr.reset() copes with a frame never built.
  void SetUp() override {
    PuxDbTest::SetUp();
    KvMessageScript::Begin();
    AbiRegistraFinestre();
    ASSERT_TRUE(ApriBeneficiari());
    dm = dmBeneficiari();
    ASSERT_TRUE(dm->xqcBeneficiari->Open());
    // The frame works on the module's queries, which is why TearDown destroys it before
    // ChiudiBeneficiari closes the module.
    fr = std::make_unique<TfrDatiBancari>(*dm);
    fr->resize(900, 500);
    fr->show();
  }
  void TearDown() override {
    // The frame is reset first, then the scripts are cleared, then the modules are closed: the
    // reverse of SetUp.
    fr.reset();
    KvDialogScript::Clear();
    KvMessageScript::End();
    ChiudiBeneficiari();
    ChiudiComuni();
    PuxDbTest::TearDown();
  }

  // The accounts of a supplier, as the payments tab shows them.
  void beneficiario(int iBenId) {
    // Scheda 1 is set before AggiornaDettagli, and the assertion expects that call to leave the
    // accounts query open for the located supplier.
    ASSERT_TRUE(dm->xqcBeneficiari->Locate(QStringLiteral("IBENID"), iBenId));
    dm->Ben.iScheda = 1;
    dm->AggiornaDettagli();
    ASSERT_TRUE(dm->xqcDatiBancari->Active());
  }
  // Rows removed through the frame keep their row with DDELETE set (see the statements test), so
  // only rows with no DDELETE are counted.
  int conti(int iBenId) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE IBENID = %1 AND DDELETE IS NULL").arg(iBenId))
        .toInt();
  }
  // The stored coordinates of the supplier's newest account.
  QString ultimo(int iBenId) {
    // The newest row is joined into number|CIN|CININT|country|IBAN|branch. COALESCE turns NULLs
    // into empty text and a missing branch into 0, so an account saved without an IBAN at branch 1
    // reads "000000054321|Z|99|IT||1".
    return Scalar(QStringLiteral("SELECT FIRST 1 COALESCE(SSPRBENNUMCC, '') || '|' || COALESCE(SSPRBENCIN, '') || '|' "
                                 "|| COALESCE(SSPRBENCININT, '') || '|' || COALESCE(SSPRBENSTATO, '') || '|' || "
                                 "COALESCE(SSPRBENIBAN, '') || '|' || COALESCE(ISPRID, 0) FROM TSPRBEN WHERE IBENID = "
                                 "%1 ORDER BY ISPRBENID DESC")
                      .arg(iBenId))
        .toString();
  }

  // A new account typed as a clerk does: method, bank by its ABI, branch
  // chosen, account number typed.
  struct Conto {
    // The defaults mean "leave the field alone": digita sets a number only when it is above zero
    // and a text only when its first character is not null. A method or branch of 0 is also
    // skipped.
    int metodo = -1;
    const char* abi = "";
    int sportello = -1;
    const char* numero = "";
    bool estera = false;
    const char* bic = "";
    bool fine = false;
    const char* stato = "";
    const char* cinInt = "";
    const char* cin = "";
  };
  // Each call triggers insert, so each call starts a fresh row. The bank is resolved before the
  // branch is set because choosing another bank drops the branch. An ASSERT failing here returns
  // only from digita, not from the calling test.
  void digita(const Conto& c) {
    fr->xacInsert->trigger();
    ASSERT_EQ(dm->xqcDatiBancari->GetState(), KvState::Insert);
    if (c.metodo > 0) fr->xdlModPag->SetKeyValue(c.metodo);
    if (*c.abi) {
      retype(fr->xdlABI->LineEdit(), QString::fromLatin1(c.abi));
      // ResolveText turns the typed ABI into the bank's key. On failure the ABI is streamed into
      // the message.
      ASSERT_TRUE(fr->xdlABI->ResolveText()) << c.abi;
    }
    if (c.sportello > 0) fr->xdlCAB->SetKeyValue(c.sportello);
    if (*c.numero) retype(fr->xdeNumCC, QString::fromLatin1(c.numero));
    if (c.estera) fr->ckBancaEstera->click();
    if (*c.bic) retype(fr->xdeBic, QString::fromLatin1(c.bic));
    // A fixed end-of-validity date marks the account as ended; the case that sets it needs no
    // account number.
    if (c.fine) fr->xddDataFinVal->SetDate(QDate(2030, 6, 30));
    if (*c.stato) retype(fr->xdeStato, QString::fromLatin1(c.stato));
    if (*c.cinInt) retype(fr->xdeCinInt, QString::fromLatin1(c.cinInt));
    if (*c.cin) retype(fr->xdCIN, QString::fromLatin1(c.cin));
  }

  // The module is not owned here; ChiudiBeneficiari closes it. The frame is owned through fr.
  TdmBeneficiari* dm = nullptr;
  std::unique_ptr<TfrDatiBancari> fr;
};

}  // namespace

// Each case types a new row and posts it. A refused case must raise exactly its one error text,
// stay in Insert and add no row. A saved case must raise nothing, return to Browse and add exactly
// one row.
TEST_F(DatiBancari, SaveRefusesWhatTheMethodNeedsAndStoresWhatItDoesNot) {
  // Supplier 13 has a cash account only. Intesa (03069) Ferrara (branch 1).
  const struct {
    Conto conto;
    const char* messaggio;  // empty: saved
    const char* perche;
  } casi[] = {
      {{.metodo = 3}, "numero", "a transfer needs an account number"},
      {{.metodo = 3, .numero = "123456"}, "abi", "an account number needs its bank"},
      {{.metodo = 3, .abi = "03069", .numero = "123456"}, "cab", "a bank needs its branch"},
      {{.abi = "03069", .sportello = 1, .numero = "123456"}, "modalita", "no payment method"},
      {{.metodo = 1, .abi = "03069", .sportello = 1}, "numeroabi", "bank and branch without account number"},
      {{.metodo = 3, .estera = true}, "bic", "a foreign bank without BIC"},
      {{.metodo = 10, .numero = "123456"}, "", "a postal account needs no ABI"},
      {{.metodo = 1}, "", "cash needs nothing"},
      {{.metodo = 11}, "numero", "a postal transfer needs an account number"},
      {{.metodo = 12}, "", "a set-off needs no account"},
      {{.metodo = 19}, "", "an external document needs no account"},
      {{.metodo = 3, .estera = true, .bic = "HYVEDEMMXXX"}, "", "a foreign account needs no domestic number"},
      {{.metodo = 3, .fine = true}, "", "an ended account needs no number"},
      {{.metodo = 2000001}, "", "a method of the school's own needs nothing"},
  };
  // A payment method with a key outside the shipped ones is inserted before the loop so the last
  // case can choose it.
  Exec(
      QStringLiteral("INSERT INTO TMPG_MODPAGAM (IMPGID, SMPGDESCL, SMPGDESCS, LMPGRISC, LMPGPAG) VALUES "
                     "(2000001, 'Modalità propria', 'Propria', 0, 1)"));
  // These keys are the short names used in the messaggio column of the table above.
  const QMap<QString, QString> testi{
      {"numero", kNumero},          {"abi", kAbi}, {"cab", kCab}, {"modalita", kModalita},
      {"numeroabi", kNumeroConAbi}, {"bic", kBic}};
  beneficiario(13);
  for (const auto& c : casi) {
    // Cleared for each case, so Texts holds only what this case's post raised.
    KvMessageScript::Clear();
    const int prima = conti(13);
    digita(c.conto);
    fr->xacPost->trigger();
    if (*c.messaggio) {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{testi.value(QString::fromLatin1(c.messaggio))}) << c.perche;
      ASSERT_FALSE(KvMessageScript::Messages().isEmpty());
      EXPECT_EQ(KvMessageScript::Messages().first().type, TMsgDlgType::mtError) << c.perche;
      EXPECT_EQ(dm->xqcDatiBancari->GetState(), KvState::Insert) << c.perche;
      EXPECT_EQ(conti(13), prima) << c.perche;
      // The refused row is dropped, so the next case's insert starts from Browse.
      fr->xacCancel->trigger();
    } else {
      EXPECT_TRUE(KvMessageScript::Texts().isEmpty())
          << c.perche << ": " << KvMessageScript::Texts().join('|').toStdString();
      EXPECT_EQ(dm->xqcDatiBancari->GetState(), KvState::Browse) << c.perche;
      EXPECT_EQ(conti(13), prima + 1) << c.perche;
    }
  }
  // Only a number at a bank or branch seated in Italy is padded: the postal
  // account without a bank keeps its number as typed.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE IBENID = 13 AND SSPRBENNUMCC = '123456'")).toInt(),
            1);
}

// A 5-digit number at Intesa, branch 1 (CAB 13000), leaves the IBAN parts to be computed. The
// frame asks first.
TEST_F(DatiBancari, MissingIbanPartsAreComputedOnYesAndTheSaveStopsOnNo) {
  beneficiario(13);
  // A short number at a bank whose branch is in Italy is padded to twelve.
  digita({.metodo = 3, .abi = "03069", .sportello = 1, .numero = "12345"});
  // The answer is queued before the post that asks the question. The question comes as a warning,
  // not an error.
  KvMessageScript::Answer(mrNo);
  fr->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kDomanda});
  EXPECT_EQ(KvMessageScript::Messages().first().type, TMsgDlgType::mtWarning);
  EXPECT_EQ(dm->xqcDatiBancari->GetState(), KvState::Insert);
  // Still 1: only the supplier's cash account, so answering No saved nothing.
  EXPECT_EQ(conti(13), 1);
  // What the parts typed make, for the clerk to see.
  EXPECT_EQ(fr->xdeIban->text(), QStringLiteral("0306913000000000012345"));

  // On the second post the same question is asked again. With Yes the parts are computed and the
  // row is saved.
  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  fr->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kDomanda});
  ASSERT_EQ(dm->xqcDatiBancari->GetState(), KvState::Browse);
  // The expected parts come from the unpadded "12345", while the stored number reads 000000012345.
  // The field above showed the 22 characters 03069 + 13000 + 000000012345.
  const KvResult<TCoordinateIban> atteso = CalcolaIban("03069", "13000", "12345");
  ASSERT_TRUE(atteso);
  EXPECT_EQ(ultimo(13), QStringLiteral("000000012345|%1|%2|IT|%3|1").arg(atteso->cin, atteso->cinInt, atteso->iban));
  EXPECT_TRUE(IbanValido(atteso->iban));
}

// The reference parts for ABI 03069, CAB 13000 and a number already twelve digits long.
TEST_F(DatiBancari, WrongIbanPartsAreCorrectedOrLeaveNoIban) {
  const KvResult<TCoordinateIban> giusto = CalcolaIban("03069", "13000", "000000054321");
  ASSERT_TRUE(giusto);
  beneficiario(13);
  // Right parts: stored without a question.
  digita({.metodo = 3,
          .abi = "03069",
          .sportello = 1,
          .numero = "000000054321",
          .stato = "IT",
          .cinInt = giusto->cinInt.toLatin1().constData(),
          .cin = giusto->cin.toLatin1().constData()});
  // With country, CININT and CIN all matching, the post raises no question.
  fr->xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_EQ(ultimo(13), QStringLiteral("000000054321|%1|%2|IT|%3|1").arg(giusto->cin, giusto->cinInt, giusto->iban));

  // A wrong CIN, corrected.
  const Conto sbagliato{
      .metodo = 3, .abi = "03069", .sportello = 1, .numero = "000000054321", .stato = "IT", .cinInt = "99", .cin = "Z"};
  // digita inserts a second row. The wrong CIN "Z" and CININT "99" are answered Yes and replaced
  // by the computed parts, so the newest row equals the reference.
  digita(sbagliato);
  KvMessageScript::Answer(mrYes);
  fr->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kDomanda});
  EXPECT_EQ(ultimo(13), QStringLiteral("000000054321|%1|%2|IT|%3|1").arg(giusto->cin, giusto->cinInt, giusto->iban));

  // Not corrected: the row is saved, but with no IBAN at all.
  KvMessageScript::Clear();
  // The same wrong parts with No: the row is still saved (Browse), keeping Z and 99 as typed but
  // with an empty IBAN.
  digita(sbagliato);
  KvMessageScript::Answer(mrNo);
  fr->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kDomanda});
  EXPECT_EQ(dm->xqcDatiBancari->GetState(), KvState::Browse);
  EXPECT_EQ(ultimo(13), QStringLiteral("000000054321|Z|99|IT||1"));

  // A number no IBAN can hold is refused with the reason.
  KvMessageScript::Clear();
  // Thirteen digits cannot fit the twelve an account number takes. The post is refused with the
  // reason and the row stays in Insert.
  digita({.metodo = 3, .abi = "03069", .sportello = 1, .numero = "1234567890123"});
  fr->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("Conto Corrente non può essere di 12 caratteri.")});
  EXPECT_EQ(dm->xqcDatiBancari->GetState(), KvState::Insert);
}

// Account 1 is edited to a postal account with no bank. The stored number stays unpadded, the old
// IBAN is dropped and the branch becomes NULL, which ultimo-style COALESCE reads as 0.
TEST_F(DatiBancari, AnIbanOfAnotherAccountIsNotKeptWhenTheBankIsTakenAway) {
  // Account 1: Intesa, Ferrara, 100000012345, IBAN IT21P0306913000100000012345.
  beneficiario(1);
  fr->xacEdit->trigger();
  fr->xdlModPag->SetKeyValue(10);  // a postal account needs no bank
  // Clearing the bank also leaves no branch, as the branch follows the bank.
  fr->xdlABI->Clear();
  retype(fr->xdeNumCC, QStringLiteral("1234567"));
  fr->xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  ASSERT_EQ(dm->xqcDatiBancari->GetState(), KvState::Browse);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(SSPRBENNUMCC, '') || '|' || COALESCE(SSPRBENIBAN, '') || '|' || "
                                  "COALESCE(ISPRID, 0) FROM TSPRBEN WHERE ISPRBENID = 1"))
                .toString(),
            QStringLiteral("1234567||0"));

  // A row with the IBAN of its own number but no bank in the registry keeps
  // it when something else is changed.
  const KvResult<TCoordinateIban> postale = CalcolaIban("07601", "02400", "1234567");
  ASSERT_TRUE(postale);
  // An IBAN built from the row's own number is written straight into the table. beneficiario then
  // runs AggiornaDettagli again so the frame reads the updated row.
  Exec(QStringLiteral("UPDATE TSPRBEN SET SSPRBENIBAN = '%1' WHERE ISPRBENID = 1").arg(postale->iban));
  beneficiario(1);
  fr->xacEdit->trigger();
  retype(fr->xdeBic, QStringLiteral("BPPIITRRXXX"));
  fr->xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  // Changing only the BIC leaves that IBAN in place.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SSPRBENIBAN FROM TSPRBEN WHERE ISPRBENID = 1")).toString(), postale->iban);
}

// btnInsIban stays disabled until a payment method is chosen.
TEST_F(DatiBancari, IbanDialogFillsTheAccountAndCreatesBankAndBranch) {
  beneficiario(13);
  fr->xacInsert->trigger();
  EXPECT_FALSE(fr->btnInsIban->isEnabled());  // no payment method yet
  fr->xdlModPag->SetKeyValue(3);
  ASSERT_TRUE(fr->btnInsIban->isEnabled());
  // The callback runs when the click below opens the dialog. A 27-character IBAN is the Italian
  // length.
  KvDialogScript::Next<TfmInsertIBAN>([](TfmInsertIBAN& d) {
    // Pasted in print format, lower case: capitals, no blanks.
    d.edIban->insert(QStringLiteral("it60 x054 2811 1010 0000 0123 456"));
    EXPECT_EQ(d.edIban->text(), QStringLiteral("IT60X0542811101000000123456"));
    EXPECT_EQ(d.lbTotCaratteri->text(), QStringLiteral("Tot. Caratteri: 27"));
    d.OkButton()->click();
  });
  fr->btnInsIban->click();
  // Exactly one message, announcing the bank created for an ABI missing from the registry.
  ASSERT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_TRUE(KvMessageScript::Texts().first().contains(QStringLiteral("nuova Banca con l'ABI: 05428")));
  EXPECT_EQ(fr->xdlABI->Text(), QStringLiteral("05428"));
  EXPECT_EQ(fr->xdlCAB->Text(), QStringLiteral("11101"));
  EXPECT_EQ(fr->lbBanca->text(), QStringLiteral("BANCA ABI 05428"));
  // The parts come from IT60 X 05428 11101 000000123456: check digits 60 become CININT, X becomes
  // CIN, then ABI, CAB and the 12-digit number.
  EXPECT_EQ(fr->xdeNumCC->text(), QStringLiteral("000000123456"));
  EXPECT_EQ(fr->lbTotCaratteri->text(), QStringLiteral("Tot. Caratteri: 27"));
  KvMessageScript::Clear();
  fr->xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  // The branch was created by the dialog, so its key is read back instead of being fixed in the
  // expectation.
  const int sportello = Scalar(QStringLiteral("SELECT ISPRID FROM TSPR_SPORTELLICAB WHERE SSPRCAB = '11101'")).toInt();
  EXPECT_EQ(ultimo(13), QStringLiteral("000000123456|X|60|IT|IT60X0542811101000000123456|%1").arg(sportello));
  // The grid shows the bank and branch of the new row.
  EXPECT_EQ(dm->xqcDatiBancari->FieldValue(QStringLiteral("SBANABI")).toString(), QStringLiteral("05428"));
}

// Queued first: the callback runs only at the btnInsIban click below. Inside it the dialog refuses
// twice, staying not accepted, and then accepts.
TEST_F(DatiBancari, IbanDialogRefusesAWrongIbanAndTakesAForeignOneAsTyped) {
  KvDialogScript::Next<TfmInsertIBAN>([](TfmInsertIBAN& d) {
    d.edIban->setText(QStringLiteral("IT40S0542811101000000123456"));  // right check digits, wrong CIN
    d.OkButton()->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("IBAN non corretto")});
    // Foreign is checked before the German IBANs are typed.
    d.ckBancaEstera->setChecked(true);
    // A foreign IBAN with a mistyped digit is refused as well.
    KvMessageScript::Clear();
    d.edIban->setText(QStringLiteral("DE89370400440532013001"));
    d.OkButton()->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("IBAN non corretto")});
    d.edIban->setText(QStringLiteral("DE89370400440532013000"));
    d.OkButton()->click();
  });
  beneficiario(9);  // a German supplier with a foreign account
  fr->xacInsert->trigger();
  fr->xdlModPag->SetKeyValue(3);
  fr->btnInsIban->click();
  EXPECT_EQ(fr->xdeIban->text(), QStringLiteral("DE89370400440532013000"));
  EXPECT_TRUE(fr->ckBancaEstera->isChecked());
  // An accepted foreign IBAN disables every domestic part of the account.
  for (QWidget* w :
       std::initializer_list<QWidget*>{fr->xdeStato, fr->xdeNumCC, fr->xdeCinInt, fr->xdCIN, fr->xdlABI, fr->xdlCAB})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  KvMessageScript::Clear();
  fr->xacPost->trigger();
  // The BIC is required for a foreign bank, so the first post is refused.
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kBic});
  // Typed in lower case, the BIC is stored in capitals, as the query below shows.
  retype(fr->xdeBic, QStringLiteral("cobadeffxxx"));
  KvMessageScript::Clear();
  fr->xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT FIRST 1 SSPRBENIBAN || '|' || SSPRBENBIC || '|' || LSPRBENBANESTERA FROM "
                                  "TSPRBEN WHERE IBENID = 9 ORDER BY ISPRBENID DESC"))
                .toString(),
            QStringLiteral("DE89370400440532013000|COBADEFFXXX|1"));
}

// Account 10 of supplier 9 holds the foreign IBAN below and has no bank in the registry.
TEST_F(DatiBancari, CancelledDialogCostsOnlyTheRowBeingTypedItsIban) {
  beneficiario(9);  // account 10: a foreign IBAN, no bank in the registry
  const QString iban = QStringLiteral("DE97700202700660123456");
  fr->xacEdit->trigger();
  // The dialog is cancelled, so the IBAN is not confirmed for this edit.
  KvDialogScript::Next<TfmInsertIBAN>([](TfmInsertIBAN& d) { d.CancelButton()->click(); });
  fr->btnInsIban->click();
  EXPECT_FALSE(fr->IbanConfermato());
  // Cancelled, then the edit dropped: the next edit keeps the IBAN.
  fr->xacCancel->trigger();
  fr->xacEdit->trigger();
  retype(fr->xdeBic, QStringLiteral("HYVEDEMM"));
  fr->xacPost->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SSPRBENIBAN || '|' || SSPRBENBIC FROM TSPRBEN WHERE ISPRBENID = 10")),
            QString(iban + QStringLiteral("|HYVEDEMM")));
  // Cancelled while editing that row: the IBAN was not confirmed, none is stored.
  fr->xacEdit->trigger();
  // This time the cancel and the post fall in the same edit, and the post stores no IBAN.
  KvDialogScript::Next<TfmInsertIBAN>([](TfmInsertIBAN& d) { d.CancelButton()->click(); });
  fr->btnInsIban->click();
  fr->xacPost->trigger();
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT SSPRBENIBAN FROM TSPRBEN WHERE ISPRBENID = 10")).isNull());
}

// The labels show the bank name and the branch name with its address on a second line.
TEST_F(DatiBancari, BankListFollowsTheMethodAndTheBranchFollowsTheBank) {
  beneficiario(1);  // account 1: Intesa, Ferrara Sede
  EXPECT_EQ(fr->lbBanca->text(), QStringLiteral("Intesa Sanpaolo"));
  EXPECT_EQ(fr->lbSportello->text(), QStringLiteral("Ferrara Sede\nCorso Porta Reno, 19 -- Ferrara (FE)"));
  fr->xacEdit->trigger();
  // The branch takes no typing; Backspace empties it.
  press(fr->xdlCAB->LineEdit(), Qt::Key_5, QStringLiteral("5"));
  // The digit is ignored and the CAB stays 13000.
  EXPECT_EQ(fr->xdlCAB->Text(), QStringLiteral("13000"));
  // Another bank drops the branch of the old one.
  retype(fr->xdlABI->LineEdit(), QStringLiteral("02008"));
  ASSERT_TRUE(fr->xdlABI->ResolveText());
  // After UniCredit is resolved the branch key is -1: the old branch is dropped.
  EXPECT_EQ(fr->xdlCAB->KeyValue(), -1);
  EXPECT_EQ(fr->lbBanca->text(), QStringLiteral("UniCredit"));
  fr->xdlCAB->SetKeyValue(3);
  EXPECT_EQ(fr->xdlCAB->Text(), QStringLiteral("13001"));
  fr->xdlCAB->LineEdit()->setFocus();
  // With the cursor mid-field, a single Backspace empties the whole code rather than one
  // character.
  fr->xdlCAB->LineEdit()->setCursorPosition(2);
  press(fr->xdlCAB->LineEdit(), Qt::Key_Backspace);
  EXPECT_TRUE(fr->xdlCAB->Text().isEmpty());
  ASSERT_TRUE(fr->xdlCAB->ResolveText());  // leaving the field
  EXPECT_EQ(fr->xdlCAB->KeyValue(), -1);
  // A transfer to the central bank offers the Bank of Italy alone.
  fr->xdlModPag->SetKeyValue(5);
  // Under method 5 Intesa cannot be resolved; only 01000 can, with key 2.
  retype(fr->xdlABI->LineEdit(), QStringLiteral("03069"));
  EXPECT_FALSE(fr->xdlABI->ResolveText());
  retype(fr->xdlABI->LineEdit(), QStringLiteral("01000"));
  EXPECT_TRUE(fr->xdlABI->ResolveText());
  EXPECT_EQ(fr->xdlABI->KeyValue(), 2);
  // Cancel leaves account 1 unchanged for TearDown.
  fr->xacCancel->trigger();
}

// These steps work on the query collection directly, without the frame.
TEST_F(DatiBancari, AccountStatementsKeepTheOwnerAndMarkDeletion) {
  TKvQueryCollection* c = dm->xqcDatiBancari;
  beneficiario(13);
  // No branch is stored as NULL, never as 0.
  c->Append();
  c->SetFieldValue(QStringLiteral("IMPGID"), 1);
  // A branch of 0 is stored as NULL. The count of 2 is the supplier's existing account plus this
  // one.
  c->SetFieldValue(QStringLiteral("ISPRID"), 0);
  ASSERT_TRUE(c->Post());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE IBENID = 13 AND ISPRID IS NULL")).toInt(), 2);
  // Removing an account marks it: payments made to it keep their account.
  const int id = c->FieldValue(QStringLiteral("ISPRBENID")).toInt();
  // Delete only sets DDELETE, so the row remains while conti drops back to 1.
  ASSERT_TRUE(c->Delete());
  EXPECT_FALSE(Scalar(QStringLiteral("SELECT DDELETE FROM TSPRBEN WHERE ISPRBENID = %1").arg(id)).isNull());
  EXPECT_EQ(conti(13), 1);
  // With no supplier shown a new account would belong to nobody.
  dm->xqcBeneficiari->SetFilter(QStringLiteral("IBENID = -5"));
  // The filter matches no supplier, so no supplier is current when the next row is appended.
  ASSERT_TRUE(dm->xqcBeneficiari->SetFiltered(true));
  c->Append();
  c->SetFieldValue(QStringLiteral("IMPGID"), 1);
  // The post fails on loading the first parameter, and no row without a supplier reaches the
  // table.
  const KvStatus orfano = c->Post();
  EXPECT_FALSE(orfano);
  EXPECT_EQ(orfano.error(), QStringLiteral("Errore caricamento parametro 1"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE IBENID IS NULL")).toInt(), 0);
  // Cancel takes the collection out of Insert before TearDown.
  c->Cancel();
}

TEST_F(DatiBancari, PaymentsTabOfTheWindowShowsTheAccountsAndOffersTheRecomputationOnce) {
  Exec(QStringLiteral("UPDATE TYXAR_XMLARCHIVIO SET ILOCKED = NULL WHERE IYXARID = 5002"));
  // The fixture's frame is destroyed so that only the window's frame works on the module.
  fr.reset();
  TdmPuxAttivazioni registro;
  TdmPuxParametri parametri;
  TfmPuxMain main{registro, parametri};
  // The answer is queued before Run, which asks the recomputation question once as the window
  // opens.
  KvMessageScript::Answer(mrNo);
  ASSERT_TRUE(registro.Run(QStringLiteral("xafBeneficiari")));
  QMdiSubWindow* sub = main.MdiArea()->currentSubWindow();
  // qobject_cast yields null when the sub-window holds another widget, and a missing sub-window
  // gives null too; the ASSERT catches both.
  auto* w = sub ? qobject_cast<TfmBeneficiari*>(sub->widget()) : nullptr;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList{QStringLiteral("Eseguire il calcolo automatico dell'IBAN per tutti i Beneficiari?")});
  ASSERT_NE(w->frDatiBanca, nullptr);
  ASSERT_TRUE(
      w->dm->xqcBeneficiari->Locate(QStringLiteral("SBENRAGSOC"), QStringLiteral("Emilia Digital Service S.p.A.")));
  w->pcContenitore->setCurrentWidget(w->tsPagamenti);
  // The located supplier has two accounts.
  EXPECT_EQ(w->dm->xqcDatiBancari->RecordCount(), 2);
  EXPECT_TRUE(w->frDatiBanca->isVisibleTo(w));
  // The other tabs' lists are closed, not being typed: the supplier list moves.
  EXPECT_TRUE(w->frBeneficiari->isEnabled());
  // Editing an account disables the supplier list. Cancelling enables it again.
  w->frDatiBanca->xacEdit->trigger();
  EXPECT_FALSE(w->frBeneficiari->isEnabled());
  w->frDatiBanca->xacCancel->trigger();
  EXPECT_TRUE(w->frBeneficiari->isEnabled());
  // Screenshots are taken only when PUX_SCREENSHOTS names a directory. The second shows the
  // account detail with the splitter set.
  if (const QByteArray dir = qgetenv("PUX_SCREENSHOTS"); !dir.isEmpty()) {
    main.resize(1280, 800);
    main.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/conti.png"));
    w->frDatiBanca->ShowDetail();
    main.resize(1280, 1000);
    w->spBeneficiari->setSizes({260, 700});
    main.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/conto.png"));
  }
  // The window must close with no row left being edited.
  EXPECT_TRUE(w->CloseWindow());
}
