/*
 * Tests the supplier registry on the demo database at two levels. At the module level, they cover
 * the text normaliser and control code, how `TdmBeneficiari` saves a natural person, the homonym
 * dialog, and the resolution of place, CAP and fraction links. At the window level, they open
 * `TfmBeneficiari` through the program's command registry and drive it with actions and typing.
 * Every message box and dialog answer is queued beforehand through `KvMessageScript` and
 * `KvDialogScript`. `nuovaPersona` reproduces what the supplier frame does before a post, so
 * module rules can be tested without the window. Teardown clears the scripts and closes the
 * modules, so each test starts with none open.
 */
#include "AbiFBen.h"
#include "AbiFCCIODialog.h"
#include "AbiFinestre.h"
#include "AbiMBen.h"
#include "AbiMCom.h"
#include "AbiRBen.h"
#include "AbiRTel.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxServizi.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBGrid.h"
#include "TdmPuxAttivazioni.h"
#include "TfmKvSearch.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

// The supplier registry on the demo database: the module's save rules, the
// homonym question, the place resolution, and the supplier window driven as
// a clerk does, every answer scripted.

namespace {

using namespace PuxTestInput;

// The whole text a refused save reports for a field, with CR LF between its two lines; tests
// compare full strings, so the caption must match exactly.
QString invalid(const QString& caption) {
  return QStringLiteral("Attenzione!\r\nValore non valido per il campo \"%1\"").arg(caption);
}

const QString kStoricizzare = QStringLiteral("Sei sicuro di voler storicizzare il Beneficiario?");

class Beneficiari : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    KvMessageScript::Begin();
    // Registers the supplier windows with the registry so that `xafBeneficiari` can be run.
    AbiRegistraFinestre();
  }
  void TearDown() override {
    // Scripted dialogs are cleared first so an unused answer cannot reach a dialog opened while
    // the modules close.
    KvDialogScript::Clear();
    KvMessageScript::End();
    ChiudiBeneficiari();
    ChiudiComuni();
    // The open-suppliers service is cleared so no later test calls back into a closed module.
    PuxServizi.ApriBeneficiari = nullptr;
    PuxDbTest::TearDown();
  }

  // Opens the module if needed and makes sure its supplier list is open, since `Append` needs an
  // active list.
  TdmBeneficiari& modulo() {
    EXPECT_TRUE(ApriBeneficiari());
    TdmBeneficiari& dm = *dmBeneficiari();
    if (!dm.xqcBeneficiari->Active()) {
      EXPECT_TRUE(dm.xqcBeneficiari->Open());
    }
    return dm;
  }

  // A natural person typed into the module's list and posted as the
  // supplier frame does.
  KvStatus nuovaPersona(const QString& cognome, const QString& nome, const QDate& nascita,
                        const QString& cf = QString()) {
    TdmBeneficiari& dm = modulo();
    TKvQueryCollection* c = dm.xqcBeneficiari;
    c->Append();
    c->SetFieldValue(QStringLiteral("SANACOGNOME"), cognome);
    c->SetFieldValue(QStringLiteral("SANANOME"), nome);
    if (nascita.isValid()) c->SetFieldValue(QStringLiteral("DANANASCITA"), nascita);
    // The business name is the trimmed surname, one space, then the trimmed name: " De Luca " and
    // "Anna" give "De Luca Anna".
    c->SetFieldValue(QStringLiteral("SBENRAGSOC"), cognome.trimmed() + QLatin1Char(' ') + nome.trimmed());
    if (!cf.isEmpty()) c->SetFieldValue(QStringLiteral("SBENCODFISCALE"), cf);
    // `Ben` is reset each call so nothing from an earlier save, such as a person id, carries into
    // this one.
    dm.Ben = TBenType{};
    dm.Ben.lPersonaFisica = true;
    dm.Ben.sCodFiscale = cf;
    // `PreparaIstruzioni` must run after `Ben` is set and before `Post`, as the frame does.
    dm.PreparaIstruzioni();
    const KvStatus posted = c->Post();
    // A refused row is cancelled so the list leaves Insert and the next call can append again.
    if (!posted) c->Cancel();
    return posted;
  }

  int conta(const QString& sql) { return Scalar(sql).toInt(); }

  // The main window with its command registry, as the program starts it.
  struct Programma {
    // Declared before `main` because `main` is built from references to them, and members are
    // constructed in declaration order.
    TdmPuxAttivazioni registro;
    TdmPuxParametri parametri;
    TfmPuxMain main{registro, parametri};
    // Null when the command fails or the current sub-window does not hold a supplier window.
    TfmBeneficiari* Apri() {
      if (!registro.Run(QStringLiteral("xafBeneficiari"))) return nullptr;
      QMdiSubWindow* corrente = main.MdiArea()->currentSubWindow();
      return corrente ? qobject_cast<TfmBeneficiari*>(corrente->widget()) : nullptr;
    }
  };
};

}  // namespace

// ---------------------------------------------------------------------------
// Text routines

TEST(AbiTesto, NormaliserKeepsWhatIsNormalAndChangesTheRest) {
  const struct {
    const char* in;
    const char* out;
  } casi[] = {
      {"Rossi", "Rossi"},
      {"De Luca", "De Luca"},
      {"Nicolò", "Nicolò"},
      {"Maria Grazia", "Maria Grazia"},
      {"De  Luca", "De Luca"},
      {" Rossi ", "Rossi"},
      {"D'Amico", "D'Amico"},
      {"Dell'Acqua", "Dell'Acqua"},
      {"Sant'Elia Nicolò", "Sant'Elia Nicolò"},
      {"D''Amico", "D'Amico"},
      {"'Amico'", "Amico"},
      {"D' Amico", "D Amico"},
      {"D 'Amico", "D Amico"},
      {"D\u2019Amico", "DAmico"},
      {"Rossi.", "Rossi"},
      {"Rossi-Bianchi", "RossiBianchi"},
      {"Rossi\tBianchi", "Rossi Bianchi"},
      {"", ""},
  };
  // The cases show the rules: blanks are trimmed and runs collapse to one space, and tabs become a
  // space. An apostrophe survives only between two letters, and a doubled one becomes single.
  // Dots, hyphens and the typographic apostrophe are dropped.
  for (const auto& caso : casi) {
    const QString in = QString::fromUtf8(caso.in);
    SCOPED_TRACE(caso.in);
    EXPECT_EQ(AbiTesto::Normalizza(in), QString::fromUtf8(caso.out));
    // Normalising twice changes nothing more.
    EXPECT_EQ(AbiTesto::Normalizza(AbiTesto::Normalizza(in)), AbiTesto::Normalizza(in));
  }
  // The search key is uppercase with accents and spaces removed.
  EXPECT_EQ(AbiTesto::Filtra(QString::fromUtf8("Nicolò  Dè Luca")), QStringLiteral("NICOLODELUCA"));
  // The apostrophe is no part of the search key: D'Amico is found as DAMICO.
  EXPECT_EQ(AbiTesto::Filtra(QStringLiteral("Dell'Acqua")), QStringLiteral("DELLACQUA"));
}

TEST(AbiTesto, ControlCodeDependsOnlyOnSurnameNameAndDate) {
  const QDate d(1975, 3, 14);
  const int a = AbiTesto::CodiceControllo(QStringLiteral("Bianchi"), QStringLiteral("Marco"), d);
  // The code is positive and the same on every call for the same data.
  EXPECT_GT(a, 0);
  EXPECT_EQ(AbiTesto::CodiceControllo(QStringLiteral("Bianchi"), QStringLiteral("Marco"), d), a);
  // The same person typed in another case or with accents is the same person.
  EXPECT_EQ(AbiTesto::CodiceControllo(QStringLiteral("BIANCHI"), QStringLiteral("marco"), d), a);
  EXPECT_NE(AbiTesto::CodiceControllo(QStringLiteral("Bianchi"), QStringLiteral("Marco"), d.addDays(1)), a);
  // Swapping surname and name, or moving a letter across the boundary between them, changes the
  // code, so it is not taken from the joined text alone.
  EXPECT_NE(AbiTesto::CodiceControllo(QStringLiteral("Marco"), QStringLiteral("Bianchi"), d), a);
  EXPECT_NE(AbiTesto::CodiceControllo(QStringLiteral("Bianchim"), QStringLiteral("arco"), d), a);
  // With or without its apostrophe a surname gives the code persons stored
  // before apostrophes were kept already have.
  EXPECT_EQ(AbiTesto::CodiceControllo(QStringLiteral("D'Amico"), QStringLiteral("Anna"), d),
            AbiTesto::CodiceControllo(QStringLiteral("DAmico"), QStringLiteral("Anna"), d));
}

// ---------------------------------------------------------------------------
// Module

TEST_F(Beneficiari, NaturalPersonWritesPersonSupplierAndCategories) {
  const QDate nascita(1980, 2, 29);
  // The fiscal code is typed with a blank at each end, and the stored value at the check below is
  // trimmed.
  ASSERT_TRUE(nuovaPersona(QStringLiteral("Nicolò"), QStringLiteral("De Rosa"), nascita,
                           QStringLiteral(" DRSNCL80B29D548X ")));
  const int ben = dmBeneficiari()->Ben.iBenId;
  const int ana = dmBeneficiari()->Ben.iAnaId;
  ASSERT_GT(ben, 0);
  ASSERT_GT(ana, 0);
  // The supplier row points at the person just written.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IANAID FROM TBEN_BENEFICIARI WHERE IBENID = %1").arg(ben)).toInt(), ana);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACOGNOMENOMEIDX FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)),
            QStringLiteral("NICOLODEROSA"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IIOCTRLCODE FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)).toInt(),
            AbiTesto::CodiceControllo(QStringLiteral("Nicolò"), QStringLiteral("De Rosa"), nascita));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACODFISCALE FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)),
            QStringLiteral("DRSNCL80B29D548X"));
  EXPECT_FALSE(Scalar(QStringLiteral("SELECT DMODIFIED FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)).isNull());
  // A natural person gets exactly one supplier category row, category 2.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = %1 AND IBCAID = 2").arg(ben)), 1);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = %1").arg(ben)), 1);
  // The category-4 code is the person id padded to ten digits with zeros: id 37 gives
  // "0000000037".
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACAGCODE FROM TANACAG WHERE IANAID = %1 AND ICAGID = 4").arg(ana)),
            QStringLiteral("%1").arg(ana, 10, 10, QLatin1Char('0')));
  // A new person has no home address: no office.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE IBENID = %1").arg(ben)), 0);
}

TEST_F(Beneficiari, PersonFieldsRefuseWhatTheNormaliserWouldChange) {
  const QDate d(1970, 1, 1);
  const struct {
    const char* cognome;
    const char* nome;
    bool data;
    // `campo` names the caption expected in the refusal, and null marks input that must be saved.
    const char* campo;  // null: accepted
  } casi[] = {
      {"De  Luca", "Anna", true, "Cognome"},  {"D''Amico", "Anna", true, "Cognome"},
      {"D'", "Anna", true, "Cognome"},        {"Verdi", "'Anna", true, "Nome"},
      {"Rossi.", "Anna", true, "Cognome"},    {"Verdi", "Anna  Maria", true, "Nome"},
      {"Verdi", "Anna-Maria", true, "Nome"},  {"", "Anna", true, "Cognome"},
      {"Verdi", "  ", true, "Nome"},          {"Verdi", "Anna", false, "Data nascita"},
      {" De Luca ", "Anna", true, nullptr},   {"D Amico", "Anna Maria", true, nullptr},
      {"D'Amico", "Anna", true, nullptr},     {"Dell'Acqua", "Maria", true, nullptr},
      {"Sant'Elia", "Nicolò", true, nullptr},
  };
  // Counts before the cases, so the end check can prove that only the accepted cases wrote rows.
  const int persone = conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE"));
  const int fornitori = conta(QStringLiteral("SELECT COUNT(*) FROM TBEN_BENEFICIARI"));
  int accettati = 0;
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::string(caso.cognome) + "/" + caso.nome);
    const KvStatus r = nuovaPersona(QString::fromUtf8(caso.cognome), QString::fromUtf8(caso.nome),
                                    caso.data ? d : QDate());
    if (caso.campo) {
      // `ASSERT` stops at the first wrong acceptance, since the counts below would then be
      // meaningless.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), invalid(QString::fromLatin1(caso.campo)));
    } else {
      EXPECT_TRUE(r) << r.error().toStdString();
      ++accettati;
    }
  }
  // A birth date after today is a slip of the keys.
  const KvStatus futuro = nuovaPersona(QStringLiteral("Verdi"), QStringLiteral("Anna"), QDate::currentDate().addDays(1));
  ASSERT_FALSE(futuro);
  EXPECT_EQ(futuro.error(), invalid(QStringLiteral("Data nascita")));
  // A refused save writes nothing at all.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE")), persone + accettati);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBEN_BENEFICIARI")), fornitori + accettati);
  // Persons typed without fiscal code, or with blanks only, have none
  // (NULL), not an empty one.
  ASSERT_TRUE(nuovaPersona(QStringLiteral("Neri"), QStringLiteral("Luca"), d, QStringLiteral("   ")));
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT SANACODFISCALE FROM TANA_ANAGRAFICHE WHERE IANAID = %1")
                         .arg(dmBeneficiari()->Ben.iAnaId))
                  .isNull());
  // A surname with its apostrophe is stored as typed, keyed without it.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACOGNOMENOMEIDX FROM TANA_ANAGRAFICHE WHERE SANACOGNOME = 'D''Amico'")),
            QStringLiteral("DAMICOANNA"));
}

TEST_F(Beneficiari, HomonymAnsweredSiTakesTheExistingPersonAndNoWritesAnother) {
  const QDate d(1985, 6, 1);
  // The first person is saved with a fiscal code and no dialog, as no person had her control code
  // yet.
  ASSERT_TRUE(nuovaPersona(QStringLiteral("Verdi"), QStringLiteral("Anna"), d, QStringLiteral("VRDNNA85H41D548K")));
  const int prima = dmBeneficiari()->Ben.iAnaId;
  const int codice = AbiTesto::CodiceControllo(QStringLiteral("Verdi"), QStringLiteral("Anna"), d);

  // "SI": the dialog lists the person; the new supplier is tied to it.
  QStringList visti;
  // Queues a handler for the next homonym dialog: it reads the first listed row and answers OK,
  // the "SI" of the question.
  KvDialogScript::Next<TfmCCIODialog>([&](TfmCCIODialog& dlg) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Codice di controllo Beneficiari"));
    for (int c = 0; c < dlg.grOmonimi->columnCount(); ++c) visti << dlg.grOmonimi->item(0, c)->text();
    dlg.OkButton()->click();
  });
  ASSERT_TRUE(nuovaPersona(QStringLiteral("Verdi"), QStringLiteral("Anna"), d));
  // Zero pending handlers proves the dialog was actually shown.
  EXPECT_EQ(KvDialogScript::Pending(), 0);
  // The first four columns are surname, name, birth date as day/month/year and fiscal code.
  EXPECT_EQ(visti.mid(0, 4), (QStringList{"Verdi", "Anna", "01/06/1985", "VRDNNA85H41D548K"}));
  const int ben = dmBeneficiari()->Ben.iBenId;
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IANAID FROM TBEN_BENEFICIARI WHERE IBENID = %1").arg(ben)).toInt(), prima);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE WHERE IIOCTRLCODE = %1").arg(codice)), 1);
  // The person keeps one category row.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANACAG WHERE IANAID = %1").arg(prima)), 1);
  // The new supplier takes the fiscal code of the existing person, though none was typed this
  // time.
  EXPECT_EQ(dmBeneficiari()->Ben.sCodFiscale, QStringLiteral("VRDNNA85H41D548K"));

  // "No": somebody else with the same data, a second person row.
  KvDialogScript::Next<TfmCCIODialog>([](TfmCCIODialog& dlg) { dlg.CancelButton()->click(); });
  ASSERT_TRUE(nuovaPersona(QStringLiteral("Verdi"), QStringLiteral("Anna"), d));
  EXPECT_EQ(KvDialogScript::Pending(), 0);
  // Answering Cancel writes a second person, so two rows now share the control code.
  EXPECT_NE(dmBeneficiari()->Ben.iAnaId, prima);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE WHERE IIOCTRLCODE = %1").arg(codice)), 2);
}

TEST_F(Beneficiari, ExistingPersonWithHomeAddressGivesTheReferenceOffice) {
  // Marco Bianchi of the demo lives in Via Padova (ICOMCAPID 52); his
  // person row gets its control code so that the homonym check finds it.
  const QDate d(1975, 3, 14);
  const int codice = AbiTesto::CodiceControllo(QStringLiteral("Bianchi"), QStringLiteral("Marco"), d);
  // Person 1 gets the code her data give, so the homonym check finds her.
  Exec(QStringLiteral("UPDATE TANA_ANAGRAFICHE SET IIOCTRLCODE = %1 WHERE IANAID = 1").arg(codice));
  // An older address, ended, comes after the current one.
  Exec(QStringLiteral("INSERT INTO TABT_ABITAZ (IABTID, ICOMCAPID, SABTINDIRIZZO, DSTART, DEND) "
                      "VALUES (900, 18, 'Via Vecchia, 1', '2000-01-01', '2010-04-30')"));
  // The ended address is linked to the person and to place 1 through the two link tables, as a
  // current one would be.
  Exec(QStringLiteral("INSERT INTO TANAABT (IANAABTID, IANAID, IABTID) VALUES (900, 1, 900)"));
  Exec(QStringLiteral("INSERT INTO TABTLOC (IABTLOCID, IANAABTID, ILOCID) VALUES (900, 900, 1)"));
  // Answering OK ties the new supplier to person 1, whose addresses then give the office.
  KvDialogScript::Next<TfmCCIODialog>([](TfmCCIODialog& dlg) { dlg.OkButton()->click(); });
  ASSERT_TRUE(nuovaPersona(QStringLiteral("Bianchi"), QStringLiteral("Marco"), d));
  const int ben = dmBeneficiari()->Ben.iBenId;
  QSqlQuery q(qqoKvGlobConn());
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT ICOMCAPID, SSEBINDIRIZZO, LSEBRIFERIMENTO FROM TSEB_SEDIBEN WHERE IBENID = %1")
                         .arg(ben)));
  ASSERT_TRUE(q.next());
  // Exactly one office, on the current address with its link 52 and marked as the reference
  // office, so the ended address gave none.
  EXPECT_EQ(q.value(0).toInt(), 52);
  EXPECT_EQ(q.value(1).toString(), QStringLiteral("Via Padova, 240"));
  EXPECT_EQ(q.value(2).toInt(), 1);
  EXPECT_FALSE(q.next());
}

TEST_F(Beneficiari, ComCapReusesOnlyTheExactTripleAndCreatesTheRest) {
  ASSERT_TRUE(ApriBeneficiari());
  // Ferrara (place 1) with CAP 44121 exists only with a fraction.
  Exec(QStringLiteral("INSERT INTO TFRAQUA (IFRAQUAID, SFRAQUADESC) VALUES (900, 'Borgo Prova')"));
  Exec(QStringLiteral("INSERT INTO TCOMCAP (ICOMCAPID, ICAPID, IFRAQUAID, ISRPCID) VALUES (900, 1, 900, 1)"));
  Exec(QStringLiteral("DELETE FROM TCOMCAP WHERE ISRPCID = 1 AND ICAPID = 1 AND IFRAQUAID IS NULL"));
  const int collegamenti = conta(QStringLiteral("SELECT COUNT(*) FROM TCOMCAP"));

  TComCapFraType r;
  r.iSrpcId = 1;
  r.sCapValue = QStringLiteral(" 44121 ");
  r.sFraQuaDesc = QStringLiteral("  ");
  // The CAP and the fraction are trimmed, so a fraction of blanks counts as none: the fraction
  // link does not match, and a new link without fraction is made.
  const int senza = TdmBeneficiari::RisolviComCap(r);
  ASSERT_GT(senza, 0);
  EXPECT_NE(senza, 900);
  EXPECT_EQ(r.iComCapId, senza);
  EXPECT_EQ(r.iCapId, 1);
  EXPECT_EQ(r.iFraQuaId, -1);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT IFRAQUAID FROM TCOMCAP WHERE ICOMCAPID = %1").arg(senza)).isNull());
  // Asked again: the same row, nothing new.
  EXPECT_EQ(TdmBeneficiari::RisolviComCap(r), senza);
  r.sFraQuaDesc = QStringLiteral("Borgo Prova ");
  // The fraction matches after trimming, so row 900 is returned and only one link was created in
  // this part.
  EXPECT_EQ(TdmBeneficiari::RisolviComCap(r), 900);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TCOMCAP")), collegamenti + 1);

  // A new CAP and fraction: both created, and the link.
  r.sCapValue = QStringLiteral("44199");
  r.sFraQuaDesc = QStringLiteral("Borgo Nuovo");
  const int nuovo = TdmBeneficiari::RisolviComCap(r);
  ASSERT_GT(nuovo, 0);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SCAPVALUE FROM TCAP WHERE ICAPID = %1").arg(r.iCapId)),
            QStringLiteral("44199"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SFRAQUADESC FROM TFRAQUA WHERE IFRAQUAID = %1").arg(r.iFraQuaId)),
            QStringLiteral("Borgo Nuovo"));

  // No CAP (a place abroad, a CAP not known yet): the link without CAP is
  // found again each time, never made twice.
  TComCapFraType senzaCap;
  senzaCap.iSrpcId = 1;
  senzaCap.sCapValue = QStringLiteral("  ");
  senzaCap.sFraQuaDesc = QStringLiteral("Borgo Prova");
  // A blank CAP leaves `iCapId` at -1 and the link's `ICAPID` null.
  const int conFrazione = TdmBeneficiari::RisolviComCap(senzaCap);
  ASSERT_GT(conFrazione, 0);
  EXPECT_EQ(senzaCap.iCapId, -1);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT ICAPID FROM TCOMCAP WHERE ICOMCAPID = %1").arg(conFrazione)).isNull());
  // Counted after the first link without CAP, so the final check covers only the bare link made
  // below.
  const int dopoSenzaCap = conta(QStringLiteral("SELECT COUNT(*) FROM TCOMCAP"));
  EXPECT_EQ(TdmBeneficiari::RisolviComCap(senzaCap), conFrazione);
  senzaCap.sFraQuaDesc.clear();
  // Without fraction too, a distinct bare link is made once and then found again.
  const int nudo = TdmBeneficiari::RisolviComCap(senzaCap);
  ASSERT_GT(nudo, 0);
  EXPECT_NE(nudo, conFrazione);
  EXPECT_EQ(TdmBeneficiari::RisolviComCap(senzaCap), nudo);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TCOMCAP")), dopoSenzaCap + 1);

  // Inside somebody's transaction nothing is created: -1.
  QSqlDatabase db = qqoKvGlobConn();
  // With a transaction already open on the shared connection, resolution returns -1 and leaves
  // `iComCapId` at -1.
  ASSERT_TRUE(db.transaction());
  TComCapFraType altro;
  altro.iSrpcId = 1;
  altro.sCapValue = QStringLiteral("44200");
  EXPECT_EQ(TdmBeneficiari::RisolviComCap(altro), -1);
  EXPECT_EQ(altro.iComCapId, -1);
  db.rollback();
  // After the rollback no CAP row exists, so nothing was written inside the open transaction.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TCAP WHERE SCAPVALUE = '44200'")), 0);
}

TEST_F(Beneficiari, ModuleIsMadeOnceAndRefusedWhenTheRegistryCannotBeRead) {
  ASSERT_TRUE(ApriBeneficiari());
  TdmBeneficiari* primo = dmBeneficiari();
  // A second open reuses the same module instance.
  EXPECT_TRUE(ApriBeneficiari());
  EXPECT_EQ(dmBeneficiari(), primo);
  ChiudiBeneficiari();

  // Without a column the module's query cannot be opened, so opening fails and leaves no module.
  Exec(QStringLiteral("ALTER TABLE TBEN_BENEFICIARI DROP LBENESTERO"));
  EXPECT_FALSE(ApriBeneficiari());
  EXPECT_EQ(dmBeneficiari(), nullptr);

  Programma p;
  // Through the program the failure is reported once, and no MDI window is left behind.
  EXPECT_EQ(p.Apri(), nullptr);
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("Connessione al modulo fallita")});
  EXPECT_TRUE(p.main.MdiChildren().isEmpty());
}

// ---------------------------------------------------------------------------
// Window

namespace {
// Index of the first record whose business name equals the text exactly, or -1.
int riga(TKvQueryCollection* c, const QString& nome) {
  const int f = c->FieldIndex(QStringLiteral("SBENRAGSOC"));
  for (int r = 0; r < c->RecordCount(); ++r)
    if (c->Value(r, f).toString() == nome) return r;
  return -1;
}
QStringList nomi(TKvQueryCollection* c) {
  QStringList out;
  const int f = c->FieldIndex(QStringLiteral("SBENRAGSOC"));
  for (int r = 0; r < c->RecordCount(); ++r) out << c->Value(r, f).toString();
  return out;
}
}  // namespace

TEST_F(Beneficiari, WindowListsActiveSuppliersWithTheirTabsAndNullFlagCountsAsActive) {
  // A row written by another program with no flag at all.
  Exec(QStringLiteral("ALTER TRIGGER TBEN_BENEFICIARI_BIU INACTIVE"));
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET LBENEND = NULL WHERE IBENID = 3"));
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_TRUE(w->SubWindow()->isMaximized());
  TKvQueryCollection* c = w->dm->xqcBeneficiari;
  // The supplier with a NULL flag is listed among the active ones, and the historicized one is
  // not.
  EXPECT_GE(riga(c, QStringLiteral("Emilia Digital Service S.p.A.")), 0);
  EXPECT_LT(riga(c, QStringLiteral("Elettroforniture Ravennati S.r.l.")), 0);
  EXPECT_EQ(c->RecordCount(), 14);

  QStringList schede;
  for (int i = 0; i < w->pcContenitore->count(); ++i) schede << w->pcContenitore->tabText(i);
  EXPECT_EQ(schede, (QStringList{"Sedi", "Pagamenti", "Dati legali", "Telefoni", "E-mail", "Siti Web",
                                 "Rappresentanti", "Sostituzioni", "Elenco durc"}));
  EXPECT_EQ(w->pcContenitore->currentWidget(), w->tsSedi);
  w->pcContenitore->setCurrentWidget(w->tsDurc);
  // `iScheda` follows the index of the tab shown: the last of nine tabs is 8.
  EXPECT_EQ(w->dm->Ben.iScheda, 8);

  // The historicized list, and back.
  w->frBeneficiari->acStor->trigger();
  EXPECT_EQ(nomi(c), QStringList{"Elettroforniture Ravennati S.r.l."});
  EXPECT_EQ(w->frBeneficiari->acStor->text(), QStringLiteral("Visualizza Beneficiari attivi"));
  w->frBeneficiari->acStor->trigger();
  EXPECT_EQ(c->RecordCount(), 14);
  EXPECT_EQ(w->frBeneficiari->acStor->text(), QStringLiteral("Visualizza Beneficiari Storicizzati"));
  EXPECT_TRUE(w->CloseWindow());
  // Closing the window closes its list.
  EXPECT_FALSE(c->Active());
}

TEST_F(Beneficiari, QuickSearchDoublesTheApostropheAndShowsHistoricizedToo) {
  // The new name is written with its apostrophe doubled inside the SQL literal.
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET SBENRAGSOC = 'Cartoleria D''Amico' WHERE IBENID = 10"));
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  EXPECT_EQ(TfrBeneficiari::FiltroRicerca(QStringLiteral("d'amico")),
            QStringLiteral("UPPER(SBENRAGSOC) LIKE '%D''AMICO%'"));
  f->Cerca(QStringLiteral("d'amico"));
  // Supplier 10 is historicized, yet the quick search finds it.
  EXPECT_EQ(nomi(w->dm->xqcBeneficiari), QStringList{"Cartoleria D'Amico"});
  // Whatever the clerk types stays text to look for.
  for (const char* testo : {"'", "''", "\\", "%", "_", "(", ")", "\"", "a' OR 'a' = 'a", "*"}) {
    SCOPED_TRACE(testo);
    f->Cerca(QString::fromUtf8(testo));
    EXPECT_TRUE(w->dm->xqcBeneficiari->Filtered());
    EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  }
  f->Cerca(QStringLiteral("a' OR 'a' = 'a"));
  EXPECT_EQ(w->dm->xqcBeneficiari->RecordCount(), 0);
  // The search action clears the filter: 15 rows are the 14 active suppliers plus the historicized
  // one found by search.
  f->acRicerca->trigger();
  EXPECT_FALSE(w->dm->xqcBeneficiari->Filtered());
  EXPECT_EQ(w->dm->xqcBeneficiari->RecordCount(), 15);

  // Typed in the box: the list follows once the typing pauses.
  type(f->edRicerca, QStringLiteral("ferr"));
  // The filter is not applied on each key, only after the typing pauses, so the test waits up to
  // three seconds.
  EXPECT_FALSE(w->dm->xqcBeneficiari->Filtered());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->dm->xqcBeneficiari->Filtered(); }, 3000));
  EXPECT_EQ(nomi(w->dm->xqcBeneficiari), (QStringList{"Ferramenta Bondenese S.r.l.", "Ferri Alessandro"}));
  // Emptied: every filter is off.
  retype(f->edRicerca, QString());
  EXPECT_FALSE(w->dm->xqcBeneficiari->Filtered());
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
}

TEST_F(Beneficiari, HalfTypedSupplierIsNeverSavedBehindTheRules) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  const int fornitori = conta(QStringLiteral("SELECT COUNT(*) FROM TBEN_BENEFICIARI"));
  f->xacInsert->trigger();
  // A new supplier starts as a legal person, with the detail tabs disabled until it is saved.
  ASSERT_EQ(w->dm->xqcBeneficiari->GetState(), KvState::Insert);
  EXPECT_TRUE(f->rbGiuridica->isChecked());
  EXPECT_FALSE(w->pcContenitore->isEnabled());
  retype(f->xdeNote, QStringLiteral("solo una nota"));

  // The quick search, a sort, and closing all pass through the save.
  f->Cerca(QStringLiteral("cart"));
  EXPECT_EQ(w->dm->xqcBeneficiari->GetState(), KvState::Insert);
  EXPECT_TRUE(KvMessageScript::Texts().contains(invalid(QStringLiteral("Ragione sociale"))))
      << KvMessageScript::Texts().join('|').toStdString();
  KvMessageScript::Clear();
  f->grFrame->SortByColumn(1);
  EXPECT_EQ(w->dm->xqcBeneficiari->GetState(), KvState::Insert);
  KvMessageScript::Clear();
  // Closing asks whether to save, where the answer is yes, then shows the refusal, acknowledged
  // with OK; the window stays open and nothing is written.
  KvMessageScript::Answer(mrYes);     // save the changes?
  KvMessageScript::Answer(mrOk);      // the refusal
  EXPECT_FALSE(w->CloseWindow());
  EXPECT_EQ(w->dm->xqcBeneficiari->GetState(), KvState::Insert);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBEN_BENEFICIARI")), fornitori);

  // Cancelling returns to the list, the details usable again.
  f->xacCancel->trigger();
  EXPECT_TRUE(w->pcContenitore->isEnabled());
}

TEST_F(Beneficiari, LegalSupplierSwitchedToNaturalGetsItsPerson) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  TKvQueryCollection* c = w->dm->xqcBeneficiari;
  ASSERT_TRUE(c->Locate(QStringLiteral("IBENID"), 5));
  EXPECT_TRUE(f->rbGiuridica->isChecked());
  f->ShowDetail();
  // Supplier 5 is legal; switching to natural puts the row in Edit and shows the person fields.
  f->rbFisica->click();
  ASSERT_EQ(c->GetState(), KvState::Edit);
  EXPECT_TRUE(f->xdeCognome->isVisibleTo(f));
  retype(f->xdeCognome, QStringLiteral("Delta"));
  retype(f->xdeNome, QStringLiteral("Mario"));
  retype(f->xddDataNascita->LineEdit(), QStringLiteral("01/02/1960"));
  // A first save refused half-way (historicizing declined after the person
  // was written) leaves nothing behind, and the next save starts over.
  f->ckStoric->click();
  KvMessageScript::Answer(mrNo);
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Edit);
  EXPECT_EQ(w->dm->Ben.iAnaId, -1);
  f->ckStoric->click();
  KvMessageScript::Clear();
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << KvMessageScript::Texts().join('|').toStdString();
  const int ana = Scalar(QStringLiteral("SELECT IANAID FROM TBEN_BENEFICIARI WHERE IBENID = 5")).toInt();
  ASSERT_GT(ana, 0);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACOGNOME FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)),
            QStringLiteral("Delta"));
  // The person gets the supplier's existing fiscal code, since none was retyped.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACODFISCALE FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)),
            QStringLiteral("01429380387"));
  // Becoming natural adds the category-4 person code and flips the supplier category from 1 to 2.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANACAG WHERE IANAID = %1 AND ICAGID = 4").arg(ana)), 1);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = 5 AND IBCAID = 2")), 1);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = 5 AND IBCAID = 1")), 0);
  // The row now reads as a natural person.
  EXPECT_TRUE(f->rbFisica->isChecked());
  EXPECT_EQ(w->dm->Ben.iAnaId, ana);

  // A later edit of the same person writes no second person.
  f->xacEdit->trigger();
  retype(f->xdeNome, QStringLiteral("Mariano"));
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IANAID FROM TBEN_BENEFICIARI WHERE IBENID = 5")).toInt(), ana);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANANOME FROM TANA_ANAGRAFICHE WHERE IANAID = %1").arg(ana)),
            QStringLiteral("Mariano"));

  // And back to a legal person: the supplier lets the person go, the
  // category flips back.
  f->ShowDetail();
  f->rbGiuridica->click();
  ASSERT_EQ(c->GetState(), KvState::Edit);
  EXPECT_FALSE(f->xdeCognome->isVisibleTo(f));
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT IANAID FROM TBEN_BENEFICIARI WHERE IBENID = 5")).isNull());
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = 5 AND IBCAID = 1")), 1);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = 5 AND IBCAID = 2")), 0);
  EXPECT_TRUE(f->rbGiuridica->isChecked());
}

TEST_F(Beneficiari, NewNaturalPersonThroughTheWindow) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  TKvQueryCollection* c = w->dm->xqcBeneficiari;
  f->xacInsert->trigger();
  // Choosing "Fisica" offers the persons already registered; none taken.
  int ricerche = 0;
  // Choosing natural opens the person search once; rejecting it leaves the fields for typing.
  KvDialogScript::Next<TfmKvSearch>([&](TfmKvSearch& s) {
    ++ricerche;
    s.reject();
  });
  f->rbFisica->click();
  EXPECT_EQ(ricerche, 1);
  retype(f->xdeCognome, QStringLiteral("Neri"));
  retype(f->xdeNome, QStringLiteral("Paola"));
  // A two-digit year is refused and the row stays in Insert, while the four-digit one below is
  // saved.
  retype(f->xddDataNascita->LineEdit(), QStringLiteral("03/04/72"));
  retype(f->xdeCodFis, QStringLiteral("NRIPLA72D43D548Z"));
  f->xacPost->trigger();
  // A two-digit year could be either century.
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{invalid(QStringLiteral("Data nascita"))});
  ASSERT_EQ(c->GetState(), KvState::Insert);
  KvMessageScript::Clear();
  retype(f->xddDataNascita->LineEdit(), QStringLiteral("03/04/1972"));
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << KvMessageScript::Texts().join('|').toStdString();
  // The business name was composed from the surname and the name.
  EXPECT_EQ(c->FieldValue(QStringLiteral("SBENRAGSOC")).toString(), QStringLiteral("Neri Paola"));
  EXPECT_FALSE(c->FieldValue(QStringLiteral("IANAID")).isNull());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SANACODFISCALE FROM TANA_ANAGRAFICHE WHERE IANAID = %1")
                       .arg(c->FieldValue(QStringLiteral("IANAID")).toInt())),
            QStringLiteral("NRIPLA72D43D548Z"));
  EXPECT_TRUE(f->rbFisica->isChecked());
}

TEST_F(Beneficiari, HistoricizingAsksAndUntickedAlwaysClearsTheDate) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  TKvQueryCollection* c = w->dm->xqcBeneficiari;
  ASSERT_TRUE(c->Locate(QStringLiteral("IBENID"), 4));

  // No: nothing of the save is written, the row stays to be corrected.
  f->xacEdit->trigger();
  f->ckStoric->click();
  retype(f->xdeNote, QStringLiteral("nota cambiata"));
  KvMessageScript::Answer(mrNo);
  f->xacPost->trigger();
  ASSERT_FALSE(KvMessageScript::Texts().isEmpty());
  EXPECT_EQ(KvMessageScript::Texts().first(), kStoricizzare);
  EXPECT_EQ(c->GetState(), KvState::Edit);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT LBENEND FROM TBEN_BENEFICIARI WHERE IBENID = 4")).toInt(), 0);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT DEND FROM TBEN_BENEFICIARI WHERE IBENID = 4")).isNull());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SBENDESC FROM TBEN_BENEFICIARI WHERE IBENID = 4")),
            QStringLiteral("Banchi, sedie e arredi per aule"));

  // Yes: historicized now, and gone from the active list.
  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  // Answering yes writes the flag and a date, and drops the supplier from the active list.
  f->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kStoricizzare});
  EXPECT_EQ(Scalar(QStringLiteral("SELECT LBENEND FROM TBEN_BENEFICIARI WHERE IBENID = 4")).toInt(), 1);
  EXPECT_FALSE(Scalar(QStringLiteral("SELECT DEND FROM TBEN_BENEFICIARI WHERE IBENID = 4")).isNull());
  EXPECT_LT(riga(c, QStringLiteral("Arredi Scolastici Romagnoli S.r.l.")), 0);

  // Unticking a historicized supplier clears its date.
  KvMessageScript::Clear();
  // In the historicized list, unticking supplier 10 asks nothing and clears both the flag and the
  // date.
  f->acStor->trigger();
  ASSERT_TRUE(c->Locate(QStringLiteral("IBENID"), 10));
  f->xacEdit->trigger();
  f->ckStoric->click();
  f->xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT LBENEND FROM TBEN_BENEFICIARI WHERE IBENID = 10")).toInt(), 0);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT DEND FROM TBEN_BENEFICIARI WHERE IBENID = 10")).isNull());
}

TEST_F(Beneficiari, PersonTakenFromTheArchiveIsOfferedAndNotWrittenTwice) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  TKvQueryCollection* c = w->dm->xqcBeneficiari;
  const int persone = conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE"));
  f->xacInsert->trigger();
  // Chiara Gallo of the demo has no control code yet.
  KvDialogScript::Next<TfmKvSearch>([](TfmKvSearch& s) {
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.GetDataSet()->Locate(QStringLiteral("IANAID"), 4));
    s.ChooseRow(s.GetDataSet()->RecNo());
    s.OkButton()->click();
  });
  f->rbFisica->click();
  EXPECT_EQ(f->xdeCognome->text(), QStringLiteral("Gallo"));
  EXPECT_EQ(f->xdeRagSoc->text(), QStringLiteral("Gallo Chiara"));
  EXPECT_EQ(f->xdeCodFis->text(), QStringLiteral("GLLCHR90A70F257Y"));
  QString primo;
  // The person has just been filled from the archive, and the homonym dialog lists her first; OK
  // ties the supplier to her.
  KvDialogScript::Next<TfmCCIODialog>([&](TfmCCIODialog& dlg) {
    primo = dlg.grOmonimi->item(0, 0)->text();
    dlg.OkButton()->click();
  });
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_EQ(primo, QStringLiteral("Gallo"));
  EXPECT_EQ(c->FieldValue(QStringLiteral("IANAID")).toInt(), 4);
  // Taking a person from the archive writes no new person.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE")), persone);
}

TEST_F(Beneficiari, EditingANaturalPersonAsksNoHomonymQuestionAboutItself) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  TKvQueryCollection* c = w->dm->xqcBeneficiari;
  ASSERT_TRUE(c->Locate(QStringLiteral("SBENRAGSOC"), QStringLiteral("Bianchi Marco")));
  const int ana = c->FieldValue(QStringLiteral("IANAID")).toInt();
  ASSERT_GT(ana, 0);
  // Its stored code is the one its data give, as for a person saved here.
  Exec(QStringLiteral("UPDATE TANA_ANAGRAFICHE SET IIOCTRLCODE = %1 WHERE IANAID = %2")
           .arg(AbiTesto::CodiceControllo(QStringLiteral("Bianchi"), QStringLiteral("Marco"),
                                          c->FieldValue(QStringLiteral("DANANASCITA")).toDate()))
           .arg(ana));
  ASSERT_TRUE(c->Refresh().ok());  // read as the window finds it, or the save meets a change made after
  const int persone = conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE"));
  int domande = 0;
  // Unlike `Next`, `Drive` handles every such dialog and counts it, so a dialog that should not
  // appear would show up in the count.
  KvDialogScript::Drive<TfmCCIODialog>([&](TfmCCIODialog& dlg) {
    ++domande;
    dlg.CancelButton()->click();
  });
  f->xacEdit->trigger();
  retype(f->xdeNote, QStringLiteral("Formatore antincendio"));
  f->xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << KvMessageScript::Texts().join('|').toStdString();
  // The person is its own: nobody to ask about, the same row kept.
  EXPECT_EQ(domande, 0);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TANA_ANAGRAFICHE")), persone);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IANAID FROM TBEN_BENEFICIARI WHERE SBENDESC = 'Formatore antincendio'")).toInt(),
            ana);
}

// Supplier 10 is already historicized, and saving it again with the question answered yes keeps
// its stored date instead of writing the current one.
TEST_F(Beneficiari, HistoricizedSupplierSavedAgainKeepsItsDate) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TfrBeneficiari* f = w->frBeneficiari;
  f->acStor->trigger();
  ASSERT_TRUE(w->dm->xqcBeneficiari->Locate(QStringLiteral("IBENID"), 10));
  f->xacEdit->trigger();
  retype(f->xdeNote, QStringLiteral("Cessata nel 2024"));
  KvMessageScript::Answer(mrYes);
  f->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{kStoricizzare});
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SBENDESC FROM TBEN_BENEFICIARI WHERE IBENID = 10")),
            QStringLiteral("Cessata nel 2024"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT DEND FROM TBEN_BENEFICIARI WHERE IBENID = 10")).toDateTime(),
            QDateTime(QDate(2024, 6, 30), QTime(12, 0)));
}

TEST_F(Beneficiari, DetailsFollowTheSupplierAndTheTabShown) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  TdmBeneficiari* dm = w->dm;
  w->pcContenitore->setCurrentWidget(w->tsPagamenti);
  // The payments tab is index 1, and opening it opens the bank accounts of the current supplier.
  EXPECT_EQ(dm->Ben.iScheda, 1);
  ASSERT_TRUE(dm->xqcDatiBancari->Active());
  ASSERT_TRUE(dm->xqcBeneficiari->Locate(QStringLiteral("IBENID"), 1));
  // The accounts query's `IBENID` parameter follows the supplier selected in the list.
  EXPECT_EQ(dm->xqcDatiBancari->Param(QStringLiteral("IBENID")).toInt(), 1);
  // Only accounts without a deletion date are listed.
  const int conti = conta(QStringLiteral("SELECT COUNT(*) FROM TSPRBEN WHERE IBENID = 1 AND DDELETE IS NULL"));
  EXPECT_EQ(dm->xqcDatiBancari->RecordCount(), conti);
  ASSERT_TRUE(dm->xqcBeneficiari->Locate(QStringLiteral("IBENID"), 2));
  EXPECT_EQ(dm->xqcDatiBancari->Param(QStringLiteral("IBENID")).toInt(), 2);
  // Another tab: the accounts are closed, the e-mail open.
  w->pcContenitore->setCurrentWidget(w->tsMail);
  EXPECT_EQ(dm->Ben.iScheda, 4);
  EXPECT_FALSE(dm->xqcDatiBancari->Active());
  EXPECT_TRUE(dm->xqcEmail->Active() || dm->xqcEmail->CommandText().isEmpty());
}

TEST_F(Beneficiari, WindowWithoutSuppliersOpensEmptyDetails) {
  // Marking every supplier deleted leaves the window with an empty list.
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET DDELETE = CURRENT_TIMESTAMP"));
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->dm->xqcBeneficiari->IsEmpty());
  w->pcContenitore->setCurrentWidget(w->tsPagamenti);
  ASSERT_TRUE(w->dm->xqcDatiBancari->Active());
  // With no supplier the details open with id -1 and show nothing.
  EXPECT_EQ(w->dm->xqcDatiBancari->Param(QStringLiteral("IBENID")).toInt(), -1);
  EXPECT_TRUE(w->dm->xqcDatiBancari->IsEmpty());
  EXPECT_EQ(w->dm->Ben.iBenId, -1);
}

TEST_F(Beneficiari, DetailRowBeingTypedHoldsTheSupplierTheTabAndTheWindow) {
  Programma p;
  TfmBeneficiari* w = p.Apri();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->frNumTel, nullptr);
  ASSERT_TRUE(w->dm->xqcBeneficiari->Locate(QStringLiteral("IBENID"), 1));
  w->pcContenitore->setCurrentWidget(w->tsTelefono);
  TKvQueryCollection* tel = w->dm->xqcTelefoni;
  ASSERT_TRUE(tel->Active());
  const int telefoni = conta(QStringLiteral("SELECT COUNT(*) FROM TTEB_TELEFONO WHERE IBENID = 1"));
  w->frNumTel->xacInsert->trigger();
  ASSERT_EQ(tel->GetState(), KvState::Insert);
  retype(w->frNumTel->xdeTelefono, QStringLiteral("0532 123456"));
  // The supplier cannot move under the row.
  EXPECT_FALSE(w->frBeneficiari->isEnabled());

  // Another tab: "Annulla" stays on the row.
  KvMessageScript::Answer(mrCancel);
  // Cancelling the save question keeps the phone tab (index 3) and the row in Insert.
  w->pcContenitore->setCurrentWidget(w->tsMail);
  EXPECT_EQ(w->pcContenitore->currentWidget(), w->tsTelefono);
  EXPECT_EQ(tel->GetState(), KvState::Insert);
  EXPECT_EQ(w->dm->Ben.iScheda, 3);

  // Closing: "Annulla" keeps the window open and the row typed.
  KvMessageScript::Answer(mrCancel);
  // Cancelling the question on close keeps the window open and the typed number.
  EXPECT_FALSE(w->CloseWindow());
  EXPECT_EQ(tel->GetState(), KvState::Insert);
  EXPECT_EQ(w->frNumTel->xdeTelefono->text(), QStringLiteral("0532 123456"));

  // Another tab, answering yes: the row is saved for the supplier first.
  KvMessageScript::Answer(mrYes);
  // Answering yes saves the phone for supplier 1, then moves to the web tab and enables the list
  // again.
  w->pcContenitore->setCurrentWidget(w->tsWeb);
  EXPECT_EQ(w->pcContenitore->currentWidget(), w->tsWeb);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TTEB_TELEFONO WHERE IBENID = 1")), telefoni + 1);
  EXPECT_TRUE(w->frBeneficiari->isEnabled());
}
