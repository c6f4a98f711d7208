/*
 * Checks the frame that lists the suppliers invited to one procedure, and the procedures window
 * whose pages hold that frame and the conditions frame. The fixture registers the windows, fixes
 * institute 1 and year 2026, starts the message script and binds a new frame to procedure 12;
 * TearDown undoes these steps in reverse. The tests drive the frame through its actions, through
 * the supplier lookup by typed text and Enter, and through direct Insert, SetFieldValue and Post
 * calls. They then count the invitation rows in TPREBEN. Refusals are checked against the exact
 * texts the frame exposes, such as TestoFornitoreDoppio.
 */
#include "AbiFinestre.h"
#include "PuxAcquistiFixture.h"
#include "PuxFPreventivi.h"
#include "PuxMPreventivi.h"
#include "PuxRCdfPreventivo.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvTestResult.h"
#include "PuxContesto.h"
#include "PuxRFornitori.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace {

// Demo data: procedure 12 (2026/00006) invites suppliers 1, 2 and 6 and has
// no offer; procedure 7 (2026/00001) invites 1, 2 and 6, and the
// invitations of 1 (row 18) and 2 (row 19) have offers; procedure 1 (2025)
// is locked. Supplier 10 is historicized.
class FornitoriPreventivo : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    AbiRegistraFinestre();  // the supplier search window
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2026;
    KvMessageScript::Begin();
    f = std::make_unique<TfrPuxFornitori>();
    f->SetPreventivo(12, false);
  }
  void TearDown() override {
    f.reset();
    KvDialogScript::Clear();
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }

  // Types into the supplier lookup and leaves it with Enter.
  void scegli(const QString& text) {
    // retype replaces the lookup text, and Enter makes the lookup resolve it or show "Valore non
    // trovato" when nothing matches.
    PuxTestInput::retype(f->xdlFornitore->LineEdit(), text);
    PuxTestInput::press(f->xdlFornitore->LineEdit(), Qt::Key_Return);
  }
  int invitati(int preventivo) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM TPREBEN WHERE IPREID = %1").arg(preventivo)).toInt();
  }
  int invitato(int preventivo, int fornitore) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM TPREBEN WHERE IPREID = %1 AND IBENID = %2")
                      .arg(preventivo)
                      .arg(fornitore))
        .toInt();
  }
  // A supplier of the test (ids from 9100) whose historicized flag is NULL,
  // as older data hold: the registry's trigger would fill it in.
  void FornitoreConFlagNullo(int id, const QString& nome) {
    // The trigger is off only for this insert, so the NULL flag survives; the check after it makes
    // sure it did.
    Exec(QStringLiteral("ALTER TRIGGER TBEN_BENEFICIARI_BIU INACTIVE"));
    // The VAT number is the fixed digits followed by the id, so 9100 gives 01234567899100.
    Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC, SBENPARTITAIVA, LBENEND) "
                        "VALUES (%1, '%2', '0123456789%1', NULL)")
             .arg(id)
             .arg(nome));
    Exec(QStringLiteral("ALTER TRIGGER TBEN_BENEFICIARI_BIU ACTIVE"));
    ASSERT_TRUE(Scalar(QStringLiteral("SELECT LBENEND FROM TBEN_BENEFICIARI WHERE IBENID = %1").arg(id)).isNull());
  }

  std::unique_ptr<TfrPuxFornitori> f;
};

TEST_F(FornitoriPreventivo, FollowsTheProcedureItIsGiven) {
  TKvQueryCollection& c = *f->xqcFornitori;
  EXPECT_EQ(c.RecordCount(), 3);
  EXPECT_TRUE(c.Locate(QStringLiteral("IBENID"), 1));
  EXPECT_EQ(c.FieldValue(QStringLiteral("SBENRAGSOC")).toString(), QStringLiteral("Cartoleria Estense S.r.l."));
  EXPECT_EQ(c.FieldValue(QStringLiteral("SBENPARTITAIVA")).toString(), QStringLiteral("01845230380"));
  EXPECT_TRUE(f->xacInsert->isEnabled());

  // Switching procedure reloads the list: procedure 9 has two invitations.
  f->SetPreventivo(9, false);
  EXPECT_EQ(c.RecordCount(), 2);
  EXPECT_EQ(f->Preventivo(), 9);

  // No procedure: nothing listed, nothing can be added.
  f->SetPreventivo(-1, false);
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_FALSE(f->xacInsert->isEnabled());
  // Insert() called directly refuses too, not only the disabled action.
  EXPECT_FALSE(f->Insert());
}

TEST_F(FornitoriPreventivo, InvitingASupplierFollowsTheRules) {
  FornitoreConFlagNullo(9100, QStringLiteral("Zeta Forniture Storiche S.r.l."));
  struct Caso {
    const char* digitato;
    int fornitore;    // what the row holds after typing (-1: none)
    QString messaggio;  // of the lookup or of the save; empty: stored
  };
  // The cases run in order on procedure 12. Each one takes the count first, so only a case that
  // raises no message may add a row.
  const QList<Caso> casi = {
      {"Emilia Digital", 3, {}},
      {"Cartoleria Estense", 1, TfrPuxFornitori::TestoFornitoreDoppio()},  // already invited
      {"Zeta Forniture", 9100, {}},  // a NULL historicized flag is not historicized
      {"Elettroforniture", -1, QStringLiteral("Attenzione!\nValore non trovato.")},  // historicized: not offered
      {"", -1, QStringLiteral("Il campo 'Fornitore' deve avere un valore.")},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.digitato);
    KvMessageScript::Clear();
    const int prima = invitati(12);
    f->xacInsert->trigger();
    // The empty case types nothing and posts the blank row.
    if (*caso.digitato) scegli(QString::fromUtf8(caso.digitato));
    // KeyValue shows what the lookup resolved, with -1 when it found nothing.
    EXPECT_EQ(f->xdlFornitore->KeyValue(), caso.fornitore);
    f->xacPost->trigger();
    const bool salvato = caso.messaggio.isEmpty();
    // value(0) gives an empty string when no message was raised, which matches the empty expected
    // message of a stored case.
    EXPECT_EQ(KvMessageScript::Texts().value(0), caso.messaggio);
    EXPECT_EQ(invitati(12), prima + (salvato ? 1 : 0));
    if (salvato) {
      EXPECT_EQ(invitato(12, caso.fornitore), 1);
      EXPECT_EQ(f->xqcFornitori->GetState(), KvState::Browse);
    } else {
      // The row stays as typed until the clerk mends or cancels it.
      EXPECT_EQ(f->xqcFornitori->GetState(), KvState::Insert);
      // Cancelling drops the refused row, so the next case starts from Browse.
      f->xacCancel->trigger();
    }
  }
  // The three starting invitations plus the two stored here, suppliers 3 and 9100.
  EXPECT_EQ(f->xqcFornitori->RecordCount(), 5);
}

TEST_F(FornitoriPreventivo, TheRulesHoldForAPostThatBypassesTheSaveAction) {
  struct Caso {
    const char* nome;
    int fornitore;
    QString rifiuto;
  };
  const QList<Caso> casi = {
      {"historicized", 10, TfrPuxFornitori::TestoFornitoreStoricizzato()},
      {"deleted", 4, TfrPuxFornitori::TestoFornitoreStoricizzato()},
      {"duplicate", 2, TfrPuxFornitori::TestoFornitoreDoppio()},
  };
  // Supplier 4 is marked deleted for this test, and the save refuses it with the same text as a
  // historicized supplier.
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET DDELETE = CURRENT_TIMESTAMP WHERE IBENID = 4"));
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    ASSERT_TRUE(f->Insert());
    // The id is set on the row without the lookup, so only the rules checked at Post stand between
    // the row and the table.
    f->xqcFornitori->SetFieldValue(QStringLiteral("IBENID"), caso.fornitore);
    const KvStatus posted = f->xqcFornitori->Post();
    // On refusal the KvStatus tests false and its error() carries the text.
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error(), caso.rifiuto);
    f->Cancel();
  }
  // None of the three rows reached the table.
  EXPECT_EQ(invitati(12), 3);
}

TEST_F(FornitoriPreventivo, AnInvitationWithAnOfferKeepsItsSupplierAndCannotBeDeleted) {
  struct Caso {
    int preventivo;
    int riga;
    bool offerta;
  };
  // Row 18 of procedure 7 has an offer; row 31 of procedure 12 has none.
  for (const Caso caso : {Caso{7, 18, true}, Caso{12, 31, false}}) {
    SCOPED_TRACE(caso.riga);
    KvMessageScript::Clear();
    f->SetPreventivo(caso.preventivo, false);
    ASSERT_TRUE(f->xqcFornitori->Locate(QStringLiteral("IPREBENID"), caso.riga));
    // Another supplier on the row would take over the offer.
    f->xacEdit->trigger();
    scegli(QStringLiteral("Didattica Scientifica"));
    // As the read-back of row 31 shows, "Didattica Scientifica" resolves to supplier 8.
    f->xacPost->trigger();
    const int dopo = Scalar(QStringLiteral("SELECT IBENID FROM TPREBEN WHERE IPREBENID = %1").arg(caso.riga)).toInt();
    if (caso.offerta) {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxFornitori::TestoCambioConOfferta()});
      EXPECT_EQ(dopo, 1);
      // The refused edit is cancelled, so the delete starts from Browse.
      f->xacCancel->trigger();
    } else {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList());
      EXPECT_EQ(dopo, 8);
    }
    // Deleting: refused before any question when an offer refers to it.
    KvMessageScript::Clear();
    // Yes is queued in advance; for row 18 the refusal comes before any question, so the answer
    // goes unused.
    KvMessageScript::Answer(mrYes);
    f->xacDelete->trigger();
    const int resta = Scalar(QStringLiteral("SELECT COUNT(*) FROM TPREBEN WHERE IPREBENID = %1").arg(caso.riga)).toInt();
    if (caso.offerta) {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxFornitori::TestoOffertaCollegata()});
      EXPECT_EQ(resta, 1);
    } else {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{"Cancellare il record?"});
      EXPECT_EQ(resta, 0);
    }
  }
  // "No" to the question keeps the row.
  KvMessageScript::Clear();
  // The loop ended on procedure 12 with row 31 gone, which leaves two invitations; answering No
  // keeps them.
  KvMessageScript::Answer(mrNo);
  f->xacDelete->trigger();
  EXPECT_EQ(invitati(12), 2);
}

TEST_F(FornitoriPreventivo, ALockedProcedureChangesNothing) {
  // Procedure 1, locked in the demo data, loads with every editing action disabled and the lookup
  // read-only.
  f->SetPreventivo(1, true);
  EXPECT_EQ(f->xqcFornitori->RecordCount(), 3);
  for (QAction* a : {f->xacInsert, f->xacEdit, f->xacDelete}) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_TRUE(f->xdlFornitore->ReadOnly());

  // Locked by another clerk after the list was read: the save refuses.
  f->SetPreventivo(12, false);
  EXPECT_TRUE(f->xacInsert->isEnabled());
  // The lock is set directly in the table, after the frame has read procedure 12 as open.
  Exec(QStringLiteral("UPDATE TPRE_PREVENTIVI SET ILOCKED = 1 WHERE IPREID = 12"));
  f->xacInsert->trigger();
  scegli(QStringLiteral("Emilia Digital"));
  f->xacPost->trigger();
  // The post checks the lock itself and refuses.
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxFornitori::TestoPreventivoBloccato()});
  EXPECT_EQ(invitati(12), 3);
  f->xacCancel->trigger();
  // Reopened, the list shows the lock.
  f->SetPreventivo(12, false);
  EXPECT_FALSE(f->xacInsert->isEnabled());
  EXPECT_FALSE(f->xacDelete->isEnabled());
}

TEST_F(FornitoriPreventivo, AHistoricizedSupplierAlreadyInvitedStaysListed) {
  // Supplier 6 becomes historicized after being invited to procedure 12.
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET LBENEND = 1 WHERE IBENID = 6"));
  f->SetPreventivo(12, false);
  EXPECT_EQ(f->xqcFornitori->RecordCount(), 3);
  EXPECT_TRUE(f->xqcFornitori->Locate(QStringLiteral("IBENID"), 6));
  EXPECT_EQ(f->xqcFornitori->FieldValue(QStringLiteral("SBENRAGSOC")).toString(),
            QStringLiteral("Libreria Ariostea S.a.s. di Bianchi Laura & C."));
  // The lookup shows the name even though a historicized supplier is not offered for new
  // invitations.
  EXPECT_EQ(f->xdlFornitore->Text(), QStringLiteral("Libreria Ariostea S.a.s. di Bianchi Laura & C."))
      << "the detail names the supplier invited";
}

TEST_F(FornitoriPreventivo, SavingBeforeTheProcedureMovesStoresOrKeepsTheTypedRow) {
  // With nothing typed, SalvaInSospeso has nothing to store and succeeds.
  EXPECT_TRUE(KvOk(f->SalvaInSospeso()));  // nothing typed
  f->xacInsert->trigger();
  scegli(QStringLiteral("Emilia Digital"));
  EXPECT_TRUE(KvOk(f->SalvaInSospeso()));
  EXPECT_EQ(invitato(12, 3), 1);

  f->xacInsert->trigger();
  scegli(QStringLiteral("Cartoleria Estense"));
  // Supplier 1 is already invited, so the pending row is refused, the message is raised and the
  // row is kept in Insert.
  EXPECT_FALSE(KvOk(f->SalvaInSospeso()));
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxFornitori::TestoFornitoreDoppio()});
  EXPECT_EQ(f->xqcFornitori->GetState(), KvState::Insert);
}

TEST_F(FornitoriPreventivo, TheSearchWindowListsSuppliersInUseWithSurnameAndName) {
  FornitoreConFlagNullo(9100, QStringLiteral("Zeta Forniture Storiche S.r.l."));
  QStringList colonne;
  QList<int> fornitori;
  // Queued before the search opens, this callback records the visible headers and every supplier
  // id in the search's data set, then cancels.
  KvDialogScript::Next<TfmKvSearch>([&](TfmKvSearch& s) {
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Fornitori"));
    const QTableView* g = s.Grid();
    ASSERT_NE(g, nullptr);
    for (int c = 0; c < g->model()->columnCount(); ++c)
      if (!g->isColumnHidden(c)) colonne << g->model()->headerData(c, Qt::Horizontal).toString();
    TKvQueryCollection* l = s.GetDataSet();
    for (l->First(); !l->Eof(); l->Next()) fornitori << l->FieldValue(QStringLiteral("IBENID")).toInt();
    s.CancelButton()->click();
  });
  f->xacInsert->trigger();
  f->xdlFornitore->ShowSearchForm();
  EXPECT_EQ(colonne, QStringList({"Ragione Sociale", "Partita IVA", "Codice Fiscale", "Cognome", "Nome"}));
  // The supplier with the NULL flag and supplier 11 are listed; the historicized supplier 10 is
  // not.
  EXPECT_TRUE(fornitori.contains(9100));
  EXPECT_TRUE(fornitori.contains(11));
  EXPECT_FALSE(fornitori.contains(10));
}

// The pages of the procedures window follow its current procedure, and a
// supplier typed for one procedure is stored for that one before moving.
class PaginePreventivo : public Acquisti {};

TEST_F(PaginePreventivo, TheSupplierAndConditionPagesFollowTheCurrentProcedure) {
  Programma p;
  auto* w = p.Apri<TfmPuxPreventivi>("xafPreventivi");
  ASSERT_NE(w, nullptr) << KvMessageScript::Texts().join('|').toStdString();
  TfrPuxFornitori& fornitori = *w->frPuxFornitori;
  TfrPuxCdfPreventivo& condizioni = *w->frPuxCdfPreventivo;
  // Each frame sits on its own tab page of the window.
  EXPECT_EQ(fornitori.parentWidget(), w->tsFornitori);
  EXPECT_EQ(condizioni.parentWidget(), w->tsCondizioni);
  TKvQueryCollection& lista = *w->dmPuxPreventivi->xqcPreventivi;

  // Locating a procedure in the window's list is what moves both pages.
  ASSERT_TRUE(lista.Locate(QStringLiteral("IPREID"), 12));
  EXPECT_EQ(fornitori.Preventivo(), 12);
  EXPECT_EQ(condizioni.Preventivo(), 12);
  EXPECT_EQ(fornitori.xqcFornitori->RecordCount(), 3);
  EXPECT_EQ(condizioni.xqcCdfPreventivi->RecordCount(), 6);

  // A supplier typed and not saved is stored for procedure 12 when the list moves.
  fornitori.xacInsert->trigger();
  PuxTestInput::retype(fornitori.xdlFornitore->LineEdit(), QStringLiteral("Emilia Digital"));
  PuxTestInput::press(fornitori.xdlFornitore->LineEdit(), Qt::Key_Return);
  // Moving the list to 11 first stores the typed "Emilia Digital" (supplier 3) for procedure 12,
  // then reloads the page for 11, which has two invitations.
  ASSERT_TRUE(lista.Locate(QStringLiteral("IPREID"), 11));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TPREBEN WHERE IPREID = 12 AND IBENID = 3")).toInt(), 1);
  EXPECT_EQ(fornitori.Preventivo(), 11);
  EXPECT_EQ(fornitori.xqcFornitori->RecordCount(), 2);

  // Refused, the row stays and the list goes back to its procedure.
  fornitori.xacInsert->trigger();
  PuxTestInput::retype(fornitori.xdlFornitore->LineEdit(), QStringLiteral("Cartoleria Estense"));
  PuxTestInput::press(fornitori.xdlFornitore->LineEdit(), Qt::Key_Return);
  // The result of Locate is left unchecked; the assertions below show the list staying on 11.
  lista.Locate(QStringLiteral("IPREID"), 12);
  // "Cartoleria Estense" is refused as already invited, so the list stays on 11, the page keeps
  // procedure 11 and the row stays in Insert.
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxFornitori::TestoFornitoreDoppio()});
  EXPECT_EQ(lista.FieldValue(QStringLiteral("IPREID")).toInt(), 11);
  EXPECT_EQ(fornitori.Preventivo(), 11);
  EXPECT_EQ(fornitori.xqcFornitori->GetState(), KvState::Insert);
}

}  // namespace
