// The detail tabs of a supplier: offices and their reference mark, the
// municipality/CAP/fraction of an address, legal data, contacts,
// representatives with their category rows, substitutions, delegates and
// payees of the current account, the DURC list.

#include "AbiFinestre.h"
#include "AbiMBen.h"
#include "AbiMCom.h"
#include "AbiRDel.h"
#include "AbiRDurc.h"
#include "AbiRLeg.h"
#include "AbiRMail.h"
#include "AbiRQuietanzante.h"
#include "AbiRRappr.h"
#include "AbiRSed.h"
#include "AbiRSos.h"
#include "AbiRTel.h"
#include "AbiRTpsSed.h"
#include "AbiRWeb.h"
#include "AbiUComCap.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace PuxTestInput;

// Text shown when the field with this caption holds a refused value; the cases compare against it
// by caption.
QString invalid(const QString& caption) {
  return TestoCampoNonValido(caption);
}

// Supplier 1 has offices 1 (reference) and 2; supplier 3 offices 4
// (reference) and 5. Supplier 13 represents supplier 3 (category row 16).
class Schede : public PuxDbTest {
 protected:
  // Each step needs the one before it: the windows are registered before the supplier module
  // opens, and dm and its supplier list must be open before mostra or any frame is used. TearDown
  // undoes these steps in reverse order.
  void SetUp() override {
    PuxDbTest::SetUp();
    KvMessageScript::Begin();
    AbiRegistraFinestre();
    ASSERT_TRUE(ApriBeneficiari());
    dm = dmBeneficiari();
    ASSERT_TRUE(dm->xqcBeneficiari->Open());
  }
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    ChiudiBeneficiari();
    ChiudiComuni();
    PuxDbTest::TearDown();
  }

  // Shows the tab iScheda of supplier iBenId, as the window does.
  void mostra(int iBenId, int iScheda) {
    // Closing the details first lets the new tab index take effect. Locate must succeed before
    // AggiornaDettagli loads that tab's datasets for the current supplier.
    dm->ChiudiDettagli();
    dm->Ben.iScheda = iScheda;
    ASSERT_TRUE(dm->xqcBeneficiari->Locate(QStringLiteral("IBENID"), iBenId));
    dm->AggiornaDettagli();
  }

  int conta(const QString& sql) { return Scalar(sql).toInt(); }
  QStringList texts() { return KvMessageScript::Texts(); }

  // Taken from dmBeneficiari in SetUp and never freed here; ChiudiBeneficiari in TearDown closes
  // the module.
  TdmBeneficiari* dm = nullptr;
};

// ---------------------------------------------------------------------------
// Offices

TEST_F(Schede, AReferenceOfficeTakesTheMarkFromTheOtherOfficesOfItsSupplierOnly) {
  // Ticking the reference box on office 2 asks for confirmation. No keeps the edit open with focus
  // on the box; Yes moves the mark from office 1 to office 2, leaving other suppliers' marks
  // alone, so every supplier still has exactly one (15 in all).
  mostra(1, 0);
  TfrSedi f(*dm);
  TKvQueryCollection* sedi = dm->xqcSedi;
  ASSERT_EQ(sedi->RecordCount(), 2);
  ASSERT_TRUE(sedi->Locate(QStringLiteral("ISEBID"), 2));

  // No: nothing changes, the box keeps the focus.
  f.xacEdit->trigger();
  f.xckRiferimento->click();
  // The answer is queued before Post because the question appears during Post.
  KvMessageScript::Answer(mrNo);
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList{TestoNuovaSedeRiferimento()});
  EXPECT_EQ(sedi->GetState(), KvState::Edit);
  EXPECT_EQ(f.focusWidget(), f.xckRiferimento);
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE ISEBID = 2 AND LSEBRIFERIMENTO = 1"), 0);

  // Yes: office 2 alone is the reference of supplier 1; supplier 3 keeps its own.
  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  // This second Post reuses the edit left pending after the No.
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList{TestoNuovaSedeRiferimento()});
  EXPECT_EQ(sedi->GetState(), KvState::Browse);
  EXPECT_EQ(Scalar("SELECT LIST(ISEBID) FROM TSEB_SEDIBEN WHERE LSEBRIFERIMENTO = 1 AND IBENID = 1").toString(),
            QStringLiteral("2"));
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE ISEBID = 4 AND LSEBRIFERIMENTO = 1"), 1);
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE LSEBRIFERIMENTO = 1"), 15) << "one per supplier";
  ASSERT_TRUE(sedi->Locate(QStringLiteral("ISEBID"), 1));
  EXPECT_TRUE(sedi->FieldValue(QStringLiteral("LSEBRIFERIMENTO")).isNull()) << "the list shows the mark gone";
  // ICOMCAPID 49 is unchanged, so posting the mark does not touch the office's address link.
  EXPECT_EQ(Scalar("SELECT ICOMCAPID FROM TSEB_SEDIBEN WHERE ISEBID = 2").toInt(), 49) << "its address unchanged";

  // The reference office is neither unmarked nor deleted while another exists.
  KvMessageScript::Clear();
  ASSERT_TRUE(sedi->Locate(QStringLiteral("ISEBID"), 2));
  f.xacEdit->trigger();
  f.xckRiferimento->click();
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList{TestoNessunaSedeRiferimento()});
  f.xacCancel->trigger();
  KvMessageScript::Clear();
  f.xacDelete->trigger();
  EXPECT_EQ(texts(), QStringList{TestoCancellaSedeRiferimento()});
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE ISEBID = 2 AND DDELETE IS NULL"), 1);
  // The rule holds whatever path posts or deletes.
  ASSERT_TRUE(sedi->Edit());
  sedi->SetFieldValue(QStringLiteral("LSEBRIFERIMENTO"), QVariant());
  EXPECT_EQ(sedi->Post().error(), TestoNessunaSedeRiferimento());
  sedi->Cancel();
  EXPECT_EQ(sedi->Delete().error(), TestoCancellaSedeRiferimento());

  // The other office goes after its confirmation.
  KvMessageScript::Clear();
  // A non-reference office is deleted after only the usual confirmation.
  ASSERT_TRUE(sedi->Locate(QStringLiteral("ISEBID"), 1));
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  EXPECT_EQ(texts(), QStringList{QStringLiteral("Cancellare il record?")});
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE ISEBID = 1 AND DDELETE IS NOT NULL"), 1);
}

// Supplier 900 has no office. Its first office is saved without any question and marked as
// reference, and Modena's single link fills in the CAP.
TEST_F(Schede, TheFirstOfficeIsTheReferenceOneAndTheOnlyOfficeCanGo) {
  Exec("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (900, 'Nuova Ditta S.r.l.')");
  ASSERT_TRUE(dm->xqcBeneficiari->Refresh());
  mostra(900, 0);
  TfrSedi f(*dm);
  f.xacInsert->trigger();
  retype(f.xdeIndirizzo, QStringLiteral("Via Nuova, 1"));
  retype(f.xdlComune->LineEdit(), QStringLiteral("Modena"));
  // ResolveText turns the typed name into the lookup's key; everything after it depends on the
  // municipality being resolved.
  ASSERT_TRUE(f.xdlComune->ResolveText());
  EXPECT_EQ(f.xdeCap->text(), QStringLiteral("41121")) << "one link: its CAP";
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList()) << "no question for the first office";
  EXPECT_EQ(Scalar("SELECT LSEBRIFERIMENTO || '/' || ICOMCAPID FROM TSEB_SEDIBEN WHERE IBENID = 900").toString(),
            QStringLiteral("1/18"));
  // Its types can be added at once.
  TfrTipoSede tipi(*dm);
  tipi.xacInsert->trigger();
  tipi.xdlTipoSede->SetKeyValue(2);
  tipi.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList());
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEBTPS T JOIN TSEB_SEDIBEN S ON S.ISEBID = T.ISEBID WHERE S.IBENID = 900"), 1);

  // Editing the only office and unticking it is refused.
  f.xacEdit->trigger();
  f.xckRiferimento->click();
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList{TestoNessunaSedeRiferimento()});
  f.xacCancel->trigger();
  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  // An office that is the only one may be deleted even though it is the reference; with another
  // office present, that was refused in the previous test.
  f.xacDelete->trigger();
  EXPECT_EQ(texts(), QStringList{QStringLiteral("Cancellare il record?")});
  EXPECT_TRUE(dm->xqcSedi->IsEmpty());

  // The module marks a first office itself, whoever posts it unmarked.
  dm->xqcSedi->Append();
  dm->xqcSedi->SetFieldValue(QStringLiteral("SSEBINDIRIZZO"), QStringLiteral("Via Altra, 2"));
  // KvStatus tests true on success; error() gives the failure text shown on a failed ASSERT.
  const KvStatus posted = dm->xqcSedi->Post();
  ASSERT_TRUE(posted) << posted.error().toStdString();
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE IBENID = 900 AND DDELETE IS NULL AND LSEBRIFERIMENTO = 1"),
            1);
}

// The checks run in a fixed order: a blank address is refused first, then a blank CAP. A
// non-numeric or wrong-length CAP each ask a question, where No or Cancel refuses and Yes accepts,
// and each refusal puts focus on the named field.
TEST_F(Schede, AnOfficeAddressIsCheckedBeforeItIsStored) {
  mostra(2, 0);
  TfrSedi f(*dm);
  const int links = conta("SELECT COUNT(*) FROM TCOMCAP");
  struct Case {
    const char* indirizzo;
    const char* comune;  // typed in the lookup
    const char* cap;
    QList<int> risposte;
    QStringList messaggi;
    bool salvata;
    const char* focus;  // the field the refusal goes to
  };
  const QString italia = invalid(QStringLiteral("CAP"));
  const QList<Case> cases = {
      {"  ", "Cento", "44042", {}, {invalid(QStringLiteral("Indirizzo"))}, false, "xdeIndirizzo"},
      {"Via Roma 1", "Cento", " ", {}, {italia}, false, "xdeCap"},
      {"Via Roma 1", "Cento", "44O42", {mrNo}, {TestoCapNonNumerico()}, false, "xdeCap"},
      {"Via Roma 1", "Cento", "4404", {mrCancel}, {TestoCapLunghezza()}, false, "xdeCap"},
      {"Via Roma 1", "Cento", "4404", {mrYes}, {TestoCapLunghezza()}, true, ""},
      // A foreign place needs no CAP, but both questions still come.
      {"Rue de Rivoli 2", "Paris", "", {mrYes, mrYes}, {TestoCapNonNumerico(), TestoCapLunghezza()}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.indirizzo) + "|" + c.cap);
    KvMessageScript::Clear();
    f.xacInsert->trigger();
    retype(f.xdeIndirizzo, QString::fromUtf8(c.indirizzo));
    retype(f.xdlComune->LineEdit(), QString::fromUtf8(c.comune));
    ASSERT_TRUE(f.xdlComune->ResolveText());
    retype(f.xdeCap, QString::fromUtf8(c.cap));
    // Answers are queued in the order their questions appear during Post.
    for (int r : c.risposte) KvMessageScript::Answer(r);
    f.xacPost->trigger();
    EXPECT_EQ(texts(), c.messaggi);
    // Browse means the row was saved; a refused row stays in insert.
    EXPECT_EQ(dm->xqcSedi->GetState() == KvState::Browse, c.salvata);
    if (!c.salvata) {
      EXPECT_EQ(f.focusWidget()->objectName(), QString::fromLatin1(c.focus));
      // Cancel discards the refused row, so the next case starts a fresh insert.
      f.xacCancel->trigger();
    }
  }
  // The typed CAP 4404 of Cento and the empty CAP of Paris became links.
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TCOMCAP"), links + 2);
  EXPECT_EQ(Scalar("SELECT C.SCAPVALUE FROM TSEB_SEDIBEN S JOIN TCOMCAP L ON L.ICOMCAPID = S.ICOMCAPID "
                   "JOIN TCAP C ON C.ICAPID = L.ICAPID WHERE S.SSEBINDIRIZZO = 'Via Roma 1'")
                .toString(),
            QStringLiteral("4404"));
  // The Paris link has no CAP, shown as 0 by COALESCE, and points to municipality 45.
  EXPECT_EQ(Scalar("SELECT L.ISRPCID || '/' || COALESCE(L.ICAPID, 0) FROM TSEB_SEDIBEN S JOIN TCOMCAP L ON "
                   "L.ICOMCAPID = S.ICOMCAPID WHERE S.SSEBINDIRIZZO = 'Rue de Rivoli 2'")
                .toString(),
            QStringLiteral("45/0"));
  // Supplier 2 still has one reference office: the offices saved here did not take the mark.
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TSEB_SEDIBEN WHERE IBENID = 2 AND LSEBRIFERIMENTO = 1"), 1);
}

TEST_F(Schede, CapAndFractionFollowTheMunicipalityTheSearchAndTheKeys) {
  mostra(1, 0);
  TfrSedi f(*dm);
  ASSERT_TRUE(dm->xqcSedi->Locate(QStringLiteral("ISEBID"), 2));  // Ferrara, 44124 Cona
  // SedeComCap holds the link ids of the office's address; 49 is the link of office 2.
  EXPECT_EQ(dm->SedeComCap.iComCapId, 49);

  // F8 in the CAP lists the links of Ferrara, the current one preselected;
  // choosing another starts an edit and takes its CAP and fraction.
  QStringList offerti;
  int preselezionato = -1;
  // The script handles the next search dialog; it runs while that dialog is modal inside press.
  KvDialogScript::Next<TfmKvSearch>([&](TfmKvSearch& s) {
    TKvQueryCollection* l = s.GetDataSet();
    preselezionato = l->FieldValue(QStringLiteral("ICOMCAPID")).toInt();
    for (int r = 0; r < l->RecordCount(); ++r) offerti << l->Value(r, l->FieldIndex(QStringLiteral("SCAPVALUE"))).toString();
    // Moving the search cursor to link 52 makes it the choice when OK is clicked.
    ASSERT_TRUE(l->Locate(QStringLiteral("ICOMCAPID"), 52));
    s.OkButton()->click();
  });
  press(f.xdeCap, Qt::Key_F8);
  EXPECT_EQ(preselezionato, 49);
  EXPECT_EQ(offerti, QStringList({"44121", "44122", "44123", "44124"}));
  EXPECT_EQ(dm->xqcSedi->GetState(), KvState::Edit);
  // Choosing link 52 started an edit and copied its CAP 44123 and fraction into the fields.
  EXPECT_EQ(f.xdeCap->text(), QStringLiteral("44123"));
  EXPECT_EQ(f.xdeQuartiere->text(), QStringLiteral("Pontelagoscuro"));
  EXPECT_EQ(dm->SedeComCap.iComCapId, 52);

  // Typing in the CAP forgets the link and the fraction.
  type(f.xdeCap, QStringLiteral("9"));
  // type sends keystrokes; any keystroke in the CAP sets both link ids to -1 and empties the
  // fraction.
  EXPECT_EQ(dm->SedeComCap.iComCapId, -1);
  EXPECT_EQ(dm->SedeComCap.iFraQuaId, -1);
  EXPECT_TRUE(f.xdeQuartiere->text().isEmpty());
  // A municipality with several links leaves CAP and fraction to the user.
  retype(f.xdlComune->LineEdit(), QStringLiteral("Comacchio"));
  ASSERT_TRUE(f.xdlComune->ResolveText());
  EXPECT_TRUE(f.xdeCap->text().isEmpty());
  // With several links, only the municipality id (3) is set; the link stays -1 until a CAP is
  // given.
  EXPECT_EQ(dm->SedeComCap.iSrpcId, 3);
  EXPECT_EQ(dm->SedeComCap.iComCapId, -1);
  // A CAP typed with no fraction takes the link without fraction, never one with.
  retype(f.xdeCap, QStringLiteral("44022"));
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList());
  // CAP 44022 typed with no fraction resolves to link 3, the one without a fraction.
  EXPECT_EQ(Scalar("SELECT ICOMCAPID FROM TSEB_SEDIBEN WHERE ISEBID = 2").toInt(), 3);
}

TEST_F(Schede, OfficeTypesAreAddedToTheCurrentOfficeAndNeverChanged) {
  mostra(1, 0);
  TfrSedi sedi(*dm);
  TfrTipoSede f(*dm);
  ASSERT_TRUE(dm->xqcSedi->Locate(QStringLiteral("ISEBID"), 2));
  // The type list shows only the current office's rows, one for office 2.
  EXPECT_EQ(dm->xqcTipoSede->RecordCount(), 1);
  // The edit action counts as absent if it is either hidden or disabled.
  EXPECT_FALSE(f.xacEdit->isVisible() && f.xacEdit->isEnabled());
  // A Post with nothing pending does nothing; the Post after Insert with no type chosen is what
  // gets refused.
  f.xacPost->trigger();
  f.xacInsert->trigger();
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList{invalid(QStringLiteral("Tipologia di sede"))});
  f.xdlTipoSede->SetKeyValue(3);
  f.xacPost->trigger();
  // LIST runs over an ordered subquery so the joined text comes out in a fixed order.
  EXPECT_EQ(Scalar("SELECT LIST(ITPSID) FROM (SELECT ITPSID FROM TSEBTPS WHERE ISEBID = 2 AND DDELETE IS NULL ORDER "
                   "BY ITPSID)")
                .toString(),
            QStringLiteral("3,4"));
  // Grid row 1 is the type just added, shown by its description.
  EXPECT_EQ(f.grFrame->Model()->index(1, 0).data().toString(), QStringLiteral("Sede operativa"));
  // The stored type cannot be switched to another.
  EXPECT_TRUE(f.xdlTipoSede->ReadOnly());
}

// ---------------------------------------------------------------------------
// Legal data

TEST_F(Schede, LegalDataPairTurnoverWithYearAndEachNumberWithItsMunicipality) {
  mostra(3, 2);  // chamber of commerce and court in Bologna
  TfrDatiLegali f(*dm);
  TKvQueryCollection* leg = dm->xqcDatiLegali;
  ASSERT_EQ(leg->RecordCount(), 1);
  // The single legal-data row is edited, never added to.
  EXPECT_FALSE(f.xacInsert->isVisible()) << "one row per supplier";
  struct Case {
    const char* nome;
    // Each lambda captures f by reference and runs after Edit, so its changes belong to that edit.
    std::function<void()> scrivi;
    QString messaggio;
    QWidget* focus;
  };
  const QList<Case> cases = {
      {"turnover without year", [&] { retype(f.xdnAnnoFatt, QString()); retype(f.xdnFatturato, QStringLiteral("1.000,00")); },
       TestoFatturatoAnno(), f.xdnAnnoFatt},
      {"year without turnover", [&] { retype(f.xdnFatturato, QStringLiteral("0")); retype(f.xdnAnnoFatt, QStringLiteral("2024")); },
       TestoFatturatoAnno(), f.xdnFatturato},
      {"year of two digits", [&] { retype(f.xdnAnnoFatt, QStringLiteral("24")); },
       QStringLiteral("Attenzione!\r\nValore non valido per il campo \"Anno di riferimento\""), f.xdnAnnoFatt},
      {"court municipality without number", [&] { retype(f.xdeNumTribunale, QStringLiteral("  ")); },
       TestoComuneIscrizione(), f.xdeNumTribunale},
      {"prefecture number without municipality", [&] { retype(f.xdeNumPrefettura, QStringLiteral("P-1")); },
       TestoComuneIscrizione(), f.xdlComPrefettura->LineEdit()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    KvMessageScript::Clear();
    f.xacEdit->trigger();
    c.scrivi();
    f.xacPost->trigger();
    EXPECT_EQ(texts(), QStringList{c.messaggio});
    EXPECT_EQ(leg->GetState(), KvState::Edit);
    EXPECT_EQ(f.focusWidget(), c.focus);
    // Cancel restores the stored row, so each case starts from the same data.
    f.xacCancel->trigger();
  }
  // Any path: the module refuses too.
  ASSERT_TRUE(leg->Edit());
  // With the chamber-of-commerce municipality removed, its number is left alone, so the module
  // refuses the row.
  leg->SetFieldValue(QStringLiteral("ILEGSRPCCCIA"), QVariant());
  EXPECT_EQ(leg->Post().error(), TestoComuneIscrizione());
  leg->Cancel();
  // A municipality key not above 0, with no number, is stored as none.
  ASSERT_TRUE(leg->Edit());
  // Both 0 and -1 count as "no municipality", and together with no court number they are stored as
  // NULL, shown as -9 by COALESCE.
  leg->SetFieldValue(QStringLiteral("ILEGSRPCPREFETT"), 0);
  leg->SetFieldValue(QStringLiteral("ILEGSRPCTRIBUN"), -1);
  leg->SetFieldValue(QStringLiteral("SLEGNUMTRIBUN"), QVariant());
  ASSERT_TRUE(leg->Post()) << leg->LastError().toStdString();
  EXPECT_EQ(Scalar("SELECT COALESCE(ILEGSRPCPREFETT, -9) || '/' || COALESCE(ILEGSRPCTRIBUN, -9) || '/' || "
                   "ILEGSRPCCCIA FROM TLEG_DATILEGALI WHERE IBENID = 3")
                .toString(),
            QStringLiteral("-9/-9/14"));
}

TEST_F(Schede, NewLegalDataProposeTheYearAndComeOnlyOnAnEmptyList) {
  // Tab 2 of supplier 9 has no row, so Insert is offered.
  mostra(9, 2);  // the foreign supplier has none
  TfrDatiLegali f(*dm);
  ASSERT_TRUE(dm->xqcDatiLegali->IsEmpty());
  ASSERT_TRUE(f.xacInsert->isVisible());
  f.xacInsert->trigger();
  EXPECT_EQ(f.xdnAnnoFatt->text(), QString::number(QDate::currentDate().year()));
  // Letters and signs are ignored by the year field, so the proposed year is left unchanged.
  type(f.xdnAnnoFatt, QStringLiteral("x-"));
  EXPECT_EQ(f.xdnAnnoFatt->text(), QString::number(QDate::currentDate().year())) << "only four digits";
  retype(f.xdnFatturato, QStringLiteral("125.000,50"));
  retype(f.xdePosizInps, QStringLiteral("INPS-9"));
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList());
  // The CAST turns the typed "125.000,50" into 125000.50, however the column stores it; DSTART is
  // set on insert.
  EXPECT_EQ(Scalar("SELECT ILEGANNOFATT || '/' || CAST(FLEGFATTURATO AS NUMERIC(18,2)) || '/' || SLEGPOSIZINPS "
                   "FROM TLEG_DATILEGALI WHERE IBENID = 9 AND DSTART IS NOT NULL")
                .toString(),
            QStringLiteral("%1/125000.50/INPS-9").arg(QDate::currentDate().year()));
  EXPECT_FALSE(f.xacInsert->isVisible());
  // A second row by another path is refused.
  ASSERT_TRUE(dm->xqcDatiLegali->Append());
  dm->xqcDatiLegali->SetFieldValue(QStringLiteral("ILEGANNOFATT"), QVariant());
  EXPECT_FALSE(dm->xqcDatiLegali->Post());
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TLEG_DATILEGALI WHERE IBENID = 9"), 1);
}

// ---------------------------------------------------------------------------
// Contacts

TEST_F(Schede, AContactMadeOfBlanksIsRefusedWithItsFieldsMessage) {
  mostra(4, 3);
  TfrNumTelefono tel(*dm);
  TfrEmail mail(*dm);
  TfrSitiWeb web(*dm);
  // The e-mail and web datasets are set to supplier 4 and opened by hand, so all three frames work
  // on the same supplier at once.
  dm->xqcEmail->SetParam(QStringLiteral("IBENID"), 4);
  dm->xqcWeb->SetParam(QStringLiteral("IBENID"), 4);
  ASSERT_TRUE(dm->xqcEmail->Open());
  ASSERT_TRUE(dm->xqcWeb->Open());
  struct Case {
    TfrKvDBFrame* frame;
    QLineEdit* campo;
    QString caption;
    const char* tabella;
  };
  const QList<Case> cases = {{&tel, tel.xdeTelefono, QStringLiteral("Numero telefonico"), "TTEB_TELEFONO"},
                             {&mail, mail.xdeEmail, QStringLiteral("Indirizzo E-Mail"), "TEMB_EMAIL"},
                             {&web, web.xdeSito, QStringLiteral("Sito Web"), "TSWB_SITIWEB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabella);
    // The table name is filled in per case; the same query is reused below with a DDELETE
    // condition added.
    const QString conteggio = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IBENID = 4").arg(QString::fromLatin1(c.tabella));
    const int prima = conta(conteggio);
    KvMessageScript::Clear();
    c.frame->xacInsert->trigger();
    retype(c.campo, QStringLiteral("   "));
    c.frame->xacPost->trigger();
    EXPECT_EQ(texts(), QStringList{invalid(c.caption)});
    // The blank value is refused before any write, so the row count does not change.
    EXPECT_EQ(conta(conteggio), prima);
    retype(c.campo, QStringLiteral("x@y.it"));
    c.frame->xacPost->trigger();
    EXPECT_EQ(conta(conteggio), prima + 1);
    // Removing marks the row; the list no longer shows it.
    KvMessageScript::Answer(mrYes);
    c.frame->xacDelete->trigger();
    EXPECT_EQ(conta(conteggio + QStringLiteral(" AND DDELETE IS NULL")), prima);
  }
}

// The accepted addresses show that '+', dots and hyphens are allowed. Every refused one is missing
// an '@', has two, lacks a dot in the domain or text after the last dot, lacks a local part, or
// holds blanks or a list.
TEST_F(Schede, AnEmailAddressTheSenderCouldNotUseIsRefused) {
  mostra(4, 4);
  TfrEmail mail(*dm);
  const QString conteggio = QStringLiteral("SELECT COUNT(*) FROM TEMB_EMAIL WHERE IBENID = 4 AND DDELETE IS NULL");
  const int prima = conta(conteggio);
  const struct {
    const char* indirizzo;
    bool valido;
  } casi[] = {
      {"ordini@arrediromagnoli.it", true},  {"m.rossi+gare@pec.studio-rossi.it", true},
      {"ordini.arrediromagnoli.it", false}, {"ordini@arrediromagnoli", false},
      {"ordini@@arrediromagnoli.it", false}, {"a@b.it; c@d.it", false},
      {"@arrediromagnoli.it", false},      {"ordini@arrediromagnoli.", false},
  };
  // Running count of saved addresses, compared against the database after every case.
  int salvati = 0;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.indirizzo);
    KvMessageScript::Clear();
    mail.xacInsert->trigger();
    retype(mail.xdeEmail, QString::fromLatin1(c.indirizzo));
    mail.xacPost->trigger();
    if (c.valido) {
      EXPECT_TRUE(texts().isEmpty());
      ++salvati;
    } else {
      EXPECT_EQ(texts(), QStringList{invalid(QStringLiteral("Indirizzo E-Mail"))});
      // A refused address leaves the dataset editing, and Cancel drops it before the next case.
      EXPECT_TRUE(KvEditing(dm->xqcEmail->GetState()));
      mail.xacCancel->trigger();
    }
    EXPECT_EQ(conta(conteggio), prima + salvati);
  }
  // The module refuses it too, whoever posts.
  dm->xqcEmail->Append();
  // A blank in place of the '@' is refused by the module as well as the frame.
  dm->xqcEmail->SetFieldValue(QStringLiteral("SEMBEMAIL"), QStringLiteral("ordini arrediromagnoli.it"));
  const KvStatus posted = dm->xqcEmail->Post();
  EXPECT_FALSE(posted);
  EXPECT_EQ(posted.error(), invalid(QStringLiteral("Indirizzo E-Mail")));
  dm->xqcEmail->Cancel();
  EXPECT_EQ(conta(conteggio), prima + salvati);
}

TEST_F(Schede, TheShownColumnTicksOnlyTheNumbersToPrint) {
  mostra(1, 3);  // 0532 209417 printed, 0532 764102 not
  TfrNumTelefono f(*dm);
  ASSERT_EQ(dm->xqcTelefoni->RecordCount(), 2);
  // Column 2 is the one whose draw handler the test exercises; its field name is read from the
  // grid.
  const int colonna = 2;
  for (int r = 0; r < 2; ++r) {
    TKvDrawCell cella;
    cella.row = r;
    cella.column = colonna;
    cella.field = f.grFrame->FieldOfColumn(colonna).toUpper();
    // The placeholder "x" shows that the handler empties the text for every row, ticked or not.
    cella.text = QStringLiteral("x");
    f.grFrame->OnDrawColumnCell(cella);
    const bool stampato = dm->xqcTelefoni->Value(r, dm->xqcTelefoni->FieldIndex(QStringLiteral("LTEBVIEW"))).toInt() == 1;
    // An image is drawn only on rows whose LTEBVIEW is 1.
    EXPECT_EQ(!cella.image.isNull(), stampato) << r;
    EXPECT_TRUE(cella.text.isEmpty());
  }
}

// ---------------------------------------------------------------------------
// Representatives

TEST_F(Schede, TheCategoryRowOfARepresentativeLastsWhileItRepresentsSomebody) {
  // Counts supplier ben's category rows with IBCAID 4; the rule keeps this at 1 while ben
  // represents at least one supplier and 0 otherwise.
  auto categoria = [this](int ben) {
    return conta(QStringLiteral("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = %1 AND IBCAID = 4").arg(ben));
  };
  ASSERT_EQ(categoria(13), 1);
  // Supplier 13 also represents supplier 5: one row, still one category row.
  mostra(5, 6);
  TfrRappresentanti f5(*dm);
  f5.xacInsert->trigger();
  f5.xdlRappresentante->SetKeyValue(13);
  // Choosing the representative fills the fiscal-code field from that supplier.
  EXPECT_EQ(f5.xdeCodFiscale->text(), QStringLiteral("FRRLSN68L22C469Q"));
  f5.xacPost->trigger();
  ASSERT_EQ(texts(), QStringList());
  EXPECT_EQ(categoria(13), 1);
  // Removing one of the two links keeps it.
  KvMessageScript::Answer(mrYes);
  // The row deleted is the link just added to supplier 5; supplier 3's link still holds the
  // category.
  f5.xacDelete->trigger();
  EXPECT_EQ(categoria(13), 1);

  // Removing the last one removes it.
  mostra(3, 6);
  TfrRappresentanti f3(*dm);
  ASSERT_EQ(dm->xqcRappresentanti->RecordCount(), 1);
  KvMessageScript::Answer(mrYes);
  // This deletes supplier 13's last link, so its category row goes too.
  f3.xacDelete->trigger();
  EXPECT_EQ(categoria(13), 0);

  // A new representative gets its category row; moving the link to another
  // representative moves the row with it.
  f3.xacInsert->trigger();
  f3.xdlRappresentante->SetKeyValue(2);
  f3.xacPost->trigger();
  EXPECT_EQ(categoria(2), 1);
  f3.xacEdit->trigger();
  // Switching the link from 2 to 6 removes 2's category row and adds one for 6.
  f3.xdlRappresentante->SetKeyValue(6);
  f3.xacPost->trigger();
  EXPECT_EQ(categoria(2), 0);
  EXPECT_EQ(categoria(6), 1);
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TBENBCA WHERE IBENID = 6"), 2) << "its own category stays";
}

// The search lists suppliers sorted by id and leaves out the supplier being shown. The lookup
// ignores typing, Backspace clears it all, and the module refuses the supplier itself or an empty
// key.
TEST_F(Schede, ARepresentativeIsChosenFromTheSearchAndNeverIsTheSupplierItself) {
  mostra(3, 6);
  TfrRappresentanti f(*dm);
  QList<int> offerti;
  KvDialogScript::Next<TfmKvSearch>([&](TfmKvSearch& s) {
    TKvQueryCollection* l = s.GetDataSet();
    for (int r = 0; r < l->RecordCount(); ++r) offerti << l->Value(r, l->FieldIndex(QStringLiteral("IBENID"))).toInt();
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Rappresentante"));
    s.CancelButton()->click();
  });
  f.xacInsert->trigger();
  f.xdlRappresentante->ShowSearchForm();
  EXPECT_FALSE(offerti.contains(3));
  EXPECT_TRUE(offerti.contains(13));
  EXPECT_TRUE(std::is_sorted(offerti.begin(), offerti.end()));

  // Typing does nothing; Backspace clears the whole text.
  f.xdlRappresentante->SetKeyValue(2);
  const QString testo = f.xdlRappresentante->Text();
  type(f.xdlRappresentante->LineEdit(), QStringLiteral("abc"));
  EXPECT_EQ(f.xdlRappresentante->Text(), testo);
  press(f.xdlRappresentante->LineEdit(), Qt::Key_Backspace);
  EXPECT_TRUE(f.xdlRappresentante->LineEdit()->text().isEmpty());
  f.xacCancel->trigger();

  // The module refuses the supplier itself, and no representative.
  KvMessageScript::Clear();
  // QVariant(3) is the supplier being shown; QVariant() is no representative at all.
  for (const QVariant& chi : {QVariant(3), QVariant()}) {
    ASSERT_TRUE(dm->xqcRappresentanti->Append());
    dm->xqcRappresentanti->SetFieldValue(QStringLiteral("IBENID"), chi);
    EXPECT_FALSE(dm->xqcRappresentanti->Post());
    dm->xqcRappresentanti->Cancel();
  }
  // Only the demo's one link remains after both refusals.
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TRPS_RAPPR"), 1);

  // "Rappresentante" goes to the representative in the supplier list.
  ASSERT_TRUE(dm->xqcRappresentanti->Locate(QStringLiteral("IBENID"), 13));
  EXPECT_TRUE(f.acRappresentante->isEnabled());
  // The action moves the supplier list's cursor to the representative.
  f.acRappresentante->trigger();
  EXPECT_EQ(dm->xqcBeneficiari->FieldValue(QStringLiteral("IBENID")).toInt(), 13);
}

// ---------------------------------------------------------------------------
// Substitutions

TEST_F(Schede, ASupplierHasOneDatedSubstituteOtherThanItself) {
  mostra(10, 7);  // substituted by 7 since 2024-07-01
  TfrSostituzioni f(*dm);
  EXPECT_EQ(f.xdlSostituente->Text(), QStringLiteral("Ferramenta Bondenese S.r.l."));
  EXPECT_FALSE(f.xacInsert->isVisible()) << "one substitute";
  EXPECT_TRUE(f.edSostituito->text().isEmpty());

  mostra(7, 7);  // 7 substitutes 10
  // Seen from supplier 7, the "substituted" fields show supplier 10's name and the date of the
  // substitution.
  EXPECT_EQ(f.edSostituito->text(), dm->qcdSostituito->FieldValue(QStringLiteral("SBENRAGSOC")).toString());
  EXPECT_EQ(f.edDataSostituito->text(), QStringLiteral("01/07/2024"));
  ASSERT_TRUE(f.xacInsert->isVisible());
  f.xacInsert->trigger();
  f.xdlSostituente->SetKeyValue(4);
  f.xacPost->trigger();
  // Saving with no date is refused, and focus goes to the date editor.
  EXPECT_EQ(texts(), QStringList{TestoDataSostituzione()});
  EXPECT_EQ(f.focusWidget(), f.xddDataSostituzione->LineEdit());
  f.xdlSostituente->SetKeyValue(7);
  f.xddDataSostituzione->SetDate(QDate(2025, 1, 31));
  KvMessageScript::Clear();
  f.xacPost->trigger();
  // Only the number of messages is checked; supplier 7 as its own substitute is refused.
  ASSERT_EQ(texts().size(), 1) << "not its own substitute";
  f.xdlSostituente->SetKeyValue(4);
  KvMessageScript::Clear();
  f.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList());
  // The substitution is stored with IBENID as the substitute, IBENID_P as the substituted supplier
  // and DSTART as the date.
  EXPECT_EQ(Scalar("SELECT IBENID || '/' || CAST(DSTART AS DATE) FROM TSOS_SOSTITUZIONI WHERE IBENID_P = 7").toString(),
            QStringLiteral("4/2025-01-31"));
  // A second substitute by another path is refused.
  ASSERT_TRUE(dm->xqcSostituente->Append());
  dm->xqcSostituente->SetFieldValue(QStringLiteral("IBENID"), 5);
  // The date is passed as a QDateTime at midnight, since DSTART holds a timestamp.
  dm->xqcSostituente->SetFieldValue(QStringLiteral("DSTART"), QDateTime(QDate(2025, 2, 1), QTime()));
  // Supplier 7 already has a substitute, so a second one is refused.
  EXPECT_FALSE(dm->xqcSostituente->Post());
  dm->xqcSostituente->Cancel();

  // The two "go to" actions.
  f.acSostituito->trigger();
  EXPECT_EQ(dm->xqcBeneficiari->FieldValue(QStringLiteral("IBENID")).toInt(), 10);
  mostra(7, 7);
  f.acSostituente->trigger();
  EXPECT_EQ(dm->xqcBeneficiari->FieldValue(QStringLiteral("IBENID")).toInt(), 4);
}

// ---------------------------------------------------------------------------
// Delegates and payees of the current account

class Conti : public Schede {
 protected:
  // The delegate and payee frames follow the current row of xqcDatiBancari. The fallback statement
  // is parametrised by :IBENID, skips deleted accounts and orders by id. The key field makes
  // Locate by ISPRBENID work.
  void SetUp() override {
    Schede::SetUp();
    // The accounts statement, when the accounts module has not set one.
    if (dm->xqcDatiBancari->CommandText().isEmpty()) {
      dm->xqcDatiBancari->SetCommandText(QStringLiteral(
          "SELECT ISPRBENID, IBENID, SSPRBENNUMCC FROM TSPRBEN WHERE IBENID = :IBENID AND DDELETE IS NULL ORDER BY "
          "ISPRBENID"));
      dm->xqcDatiBancari->SetKeyField(QStringLiteral("ISPRBENID"));
    }
  }
  // First names of the delegates currently loaded, in dataset order.
  QStringList delegati() {
    QStringList out;
    TKvQueryCollection* d = dm->xqcDelegatiConto;
    for (int r = 0; r < d->RecordCount(); ++r) out << d->Value(r, d->FieldIndex(QStringLiteral("SDEGNOME"))).toString();
    return out;
  }
};

TEST_F(Conti, DelegatesAndPayeesFollowTheCurrentAccount) {
  mostra(3, 1);  // accounts 3 and 4, no delegate
  TfrDelegatiConto del(*dm);
  TfrQuietanzante qui(*dm);
  ASSERT_EQ(dm->xqcDatiBancari->RecordCount(), 2);
  ASSERT_TRUE(dm->xqcDatiBancari->Locate(QStringLiteral("ISPRBENID"), 4));
  EXPECT_TRUE(delegati().isEmpty());
  del.xacInsert->trigger();
  retype(del.xdeCognome, QStringLiteral("Neri"));
  retype(del.xdeNome, QStringLiteral("Ada"));
  retype(del.xdeCodFiscale, QStringLiteral("nrxdaa80a41d548x"));
  del.xacPost->trigger();
  ASSERT_EQ(texts(), QStringList());
  // The delegate is stored under account 4, the current one, with its fiscal code upper-cased from
  // "nrxdaa80a41d548x".
  EXPECT_EQ(Scalar("SELECT ISPRBENID || '/' || SDEGCODFISCALE FROM TDEG_DELEGATI WHERE SDEGCOGNOME = 'Neri'").toString(),
            QStringLiteral("4/NRXDAA80A41D548X"));
  ASSERT_TRUE(dm->xqcDatiBancari->Locate(QStringLiteral("ISPRBENID"), 3));
  EXPECT_TRUE(delegati().isEmpty());
  // A delegate still typed when another account is chosen is saved to its
  // own account, not dropped.
  del.xacInsert->trigger();
  retype(del.xdeCognome, QStringLiteral("Verdi"));
  retype(del.xdeNome, QStringLiteral("Ugo"));
  retype(del.xdeCodFiscale, QStringLiteral("VRDGUO70A01D548X"));
  // Changing account while the delegate insert is pending posts it to account 3 before the move.
  ASSERT_TRUE(dm->xqcDatiBancari->Locate(QStringLiteral("ISPRBENID"), 4));
  EXPECT_EQ(Scalar("SELECT ISPRBENID FROM TDEG_DELEGATI WHERE SDEGCOGNOME = 'Verdi'").toInt(), 3);
  EXPECT_EQ(delegati(), QStringList{"Ada"});

  mostra(1, 1);  // account 1: Anna and Stefano Guerrini
  EXPECT_EQ(delegati(), QStringList({"Anna", "Stefano"}));
  EXPECT_TRUE(dm->xqcQuietanzante->IsEmpty());
  mostra(5, 1);  // account 6: Fabbri, delegate and payee
  EXPECT_EQ(delegati(), QStringList{"Luciano"});
  EXPECT_EQ(dm->xqcQuietanzante->FieldValue(QStringLiteral("SQUINOMINATIVO")).toString(), QStringLiteral("Fabbri Luciano"));
  EXPECT_EQ(dm->QuietanzanteComCap.iComCapId, 3);
  // Removing a delegate deletes its row.
  KvMessageScript::Answer(mrYes);
  // Deleting a delegate removes its row rather than marking it, unlike contacts.
  del.xacDelete->trigger();
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TDEG_DELEGATI WHERE IDEGID = 3"), 0);

  // No account: nothing to add to.
  mostra(13, 1);
  Exec("UPDATE TSPRBEN SET DDELETE = CURRENT_TIMESTAMP WHERE IBENID = 13");
  // mostra is called again after the UPDATE so the account list reloads without the deleted
  // accounts.
  mostra(13, 1);
  EXPECT_FALSE(qui.xacInsert->isVisible());
  TKvQueryCollection* d = dm->xqcDelegatiConto;
  ASSERT_TRUE(d->Append());
  // The required fields are filled so that the only reason left for refusal is the missing
  // account.
  for (const char* campo : {"SDEGCOGNOME", "SDEGNOME", "SDEGCODFISCALE"}) d->SetFieldValue(QString::fromLatin1(campo), "X");
  EXPECT_EQ(d->Post().error(), QStringLiteral("Attenzione!\r\nNessun conto selezionato."));
  d->Cancel();
}

TEST_F(Conti, DelegatesAndPayeesRefuseWhatTheyNeed) {
  mostra(1, 1);
  TfrDelegatiConto del(*dm);
  TfrQuietanzante qui(*dm);
  struct Case {
    const char* cognome;
    const char* nome;
    const char* cf;
    QString caption;
  };
  // Each case blanks one required field; the message names that field, and Cancel discards the
  // row.
  for (const Case& c : {Case{" ", "Ada", "X", QStringLiteral("Cognome")}, Case{"Neri", "", "X", QStringLiteral("Nome")},
                        Case{"Neri", "Ada", "  ", QStringLiteral("Codice fiscale")}}) {
    KvMessageScript::Clear();
    del.xacInsert->trigger();
    retype(del.xdeCognome, QString::fromUtf8(c.cognome));
    retype(del.xdeNome, QString::fromUtf8(c.nome));
    retype(del.xdeCodFiscale, QString::fromUtf8(c.cf));
    del.xacPost->trigger();
    EXPECT_EQ(texts(), QStringList{invalid(c.caption)});
    del.xacCancel->trigger();
  }
  // Still 3 rows, the demo's own, so no refused delegate was written.
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TDEG_DELEGATI"), 3);

  // A payee without a name needs nothing else.
  KvMessageScript::Clear();
  qui.xacInsert->trigger();
  qui.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList());
  // The payee is saved to account 1 with no municipality link.
  EXPECT_EQ(conta("SELECT COUNT(*) FROM TQUI_QUIETANZANTE WHERE ISPRBENID = 1 AND ICOMCAPID IS NULL"), 1);
  // With a name, each missing field in turn.
  qui.xacInsert->trigger();
  const QList<std::pair<QLineEdit*, QString>> passi = {
      {qui.xdeNominativo, QStringLiteral("Codice Fiscale del quietanzante")},
      {qui.xdeCodFiscale, QStringLiteral("Indirizzo del quietanzante")},
      {qui.xdeIndirizzo, QStringLiteral("Comune del quietanzante")},
  };
  // Each step fills the field named and expects the next missing one to be reported, which also
  // fixes the order of the checks: fiscal code, address, municipality.
  for (const auto& [campo, manca] : passi) {
    KvMessageScript::Clear();
    retype(campo, QStringLiteral("Valore"));
    qui.xacPost->trigger();
    EXPECT_EQ(texts(), QStringList{invalid(manca)});
  }
  retype(qui.xdlComune->LineEdit(), QStringLiteral("Comacchio"));  // several CAPs: none taken
  ASSERT_TRUE(qui.xdlComune->ResolveText());
  KvMessageScript::Clear();
  qui.xacPost->trigger();
  // Comacchio has several CAPs, so none is chosen and the CAP is reported missing.
  EXPECT_EQ(texts(), QStringList{invalid(QStringLiteral("CAP del quietanzante"))});
  retype(qui.xdeCap, QStringLiteral("44022"));
  KvMessageScript::Clear();
  qui.xacPost->trigger();
  EXPECT_EQ(texts(), QStringList());
  // CAP 44022 resolves to link 3, and the payee goes to account 1.
  EXPECT_EQ(Scalar("SELECT ISPRBENID || '/' || ICOMCAPID FROM TQUI_QUIETANZANTE WHERE SQUINOMINATIVO = 'Valore'")
                .toString(),
            QStringLiteral("1/3"));
}

// ---------------------------------------------------------------------------
// DURC list

TEST_F(Schede, TheDurcListGathersTheCodesNamedByAnythingOfTheSupplier) {
  // Four DURC codes, each named by one source for supplier 11; one named for
  // another supplier; a CIG named for supplier 11.
  const char* codici[] = {"DURC-MGM", "DURC-MOV", "DURC-OMG", "DURC-OFF", "DURC-ALTRO", "CIG-11"};
  // Rows 9000 to 9005 are inserted. The last one is of type 1, the others of type 3, with month
  // digit 6 - i: 9000 gets month 6 and 9003 month 3, so later codes have earlier dates.
  for (int i = 0; i < 6; ++i)
    Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, DCCDDATAASSEGN) VALUES (%1, %2, "
                        "'%3', '2026-0%4-01')")
             .arg(9000 + i)
             .arg(i == 5 ? 1 : 3)
             .arg(QString::fromLatin1(codici[i]))
             .arg(6 - i % 6));
  Exec("INSERT INTO TMGM_MOVMAGAZZINO (IMGMID, IBENID, ICCDID_DURC) VALUES (9000, 11, 9000)");
  Exec("INSERT INTO TMOV_MOVIMENTI (IMOVID, IBENID, ICCDID_DURC, ICCDID_CIG) VALUES (9000, 11, 9001, 9005)");
  Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IBENID, ICCDID_DURC) VALUES (9000, 11, 9002)");
  // The lowest existing estimate gives TPREBEN a valid parent row.
  const int procedura = Scalar("SELECT MIN(IPREID) FROM TPRE_PREVENTIVI").toInt();
  Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (9000, %1, 11)").arg(procedura));
  Exec("INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, ICCDID_DURC) VALUES (9000, 9000, 9003)");
  Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IBENID, ICCDID_DURC) VALUES (9001, 12, 9004)");
  // Code 9000 is named twice for supplier 11 but must appear once.
  Exec("INSERT INTO TMGM_MOVMAGAZZINO (IMGMID, IBENID, ICCDID_DURC) VALUES (9001, 11, 9000)");  // named twice

  mostra(11, 8);
  TfrAbiDurc f(*dm);
  QStringList elenco;
  TKvQueryCollection* d = dm->xqcDurc;
  for (int r = 0; r < d->RecordCount(); ++r) elenco << d->Value(r, d->FieldIndex(QStringLiteral("SCCDCODICE"))).toString();
  // Ordered by ascending date, months 3 to 6. The other supplier's code and the type 1 row are
  // left out.
  EXPECT_EQ(elenco, QStringList({"DURC-OFF", "DURC-OMG", "DURC-MOV", "DURC-MGM"})) << "by assignment date";
  // The list is built from other tables, so nothing can be added to it here.
  EXPECT_FALSE(f.xacInsert->isEnabled());
}

}  // namespace
