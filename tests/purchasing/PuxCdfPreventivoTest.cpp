/*
 * Checks the frame that lists the supply conditions of one procedure, driving it through its
 * actions, its note lookup and the load dialog, and reading the database back after each step.
 * Before each test the fixture fixes institute 1 and year 2026, starts the message script and
 * binds a new frame to procedure 12. TearDown destroys the frame before it clears the dialog
 * script and ends the message script. A load-dialog run is queued with KvDialogScript before the
 * action that opens the dialog, so the queued callback plays the clerk's part when the dialog
 * appears.
 */
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvTestResult.h"
#include "PuxContesto.h"
#include "PuxFInsCondFornitura.h"
#include "PuxRCdfPreventivo.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBLookupEdit.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <memory>

namespace {

// Demo data: procedure 12 (2026/00006) states conditions 1 to 6; the
// catalogue holds conditions 1 to 10, of which 7 to 10 are used by other
// procedures only.
class CdfPreventivo : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2026;
    KvMessageScript::Begin();
    f = std::make_unique<TfrPuxCdfPreventivo>();
    f->SetPreventivo(12, false);
  }
  void TearDown() override {
    f.reset();
    KvDialogScript::Clear();
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }

  // The conditions of a procedure as stored, in id order.
  QList<int> condizioni(int preventivo = 12) {
    QList<int> ids;
    // The count comes first, then one single-row query for each position: with six rows the loop
    // asks for ROWS 1 TO 1 through ROWS 6 TO 6. Ordering by ICDFID and then IPRECDFID puts a
    // condition stated twice as two adjacent entries, for example {1, 2, 2, 3}.
    const int n = Scalar(QStringLiteral("SELECT COUNT(*) FROM TPRECDF WHERE IPREID = %1").arg(preventivo)).toInt();
    for (int i = 0; i < n; ++i)
      ids << Scalar(QStringLiteral("SELECT ICDFID FROM TPRECDF WHERE IPREID = %1 ORDER BY ICDFID, IPRECDFID "
                                   "ROWS %2 TO %2")
                        .arg(preventivo)
                        .arg(i + 1))
                 .toInt();
    return ids;
  }
  // The next run of the load dialog ticks these conditions and presses OK
  // (or Annulla); before OK it runs prima.
  void spunta(const QList<int>& ids, bool ok = true, std::function<void()> prima = {}) {
    // The callback runs only when the dialog opens, after spunta has returned, so ids and prima
    // are captured by value.
    KvDialogScript::Next<TfmPuxInsCondFornitura>([=](TfmPuxInsCondFornitura& d) {
      for (int id : ids) {
        // ASSERT_TRUE returns from the callback on failure, so an id missing from the catalogue
        // leaves both buttons unpressed.
        ASSERT_TRUE(d.List()->Locate(QStringLiteral("ICDFID"), id));
        d.SetSelected(d.List()->RecNo(), true);
      }
      // prima runs after the ticks and before the button, so a test can change the database while
      // the dialog is still open.
      if (prima) prima();
      (ok ? d.OkButton() : d.CancelButton())->click();
    });
  }
  void scegli(const QString& text) {
    PuxTestInput::retype(f->cdlNote->LineEdit(), text);
    PuxTestInput::press(f->cdlNote->LineEdit(), Qt::Key_Return);
  }

  std::unique_ptr<TfrPuxCdfPreventivo> f;
};

TEST_F(CdfPreventivo, TheLoadDialogOffersTheWholeCatalogueUnticked) {
  int righe = -1, spuntate = -1;
  QString titolo;
  QStringList colonne;
  KvDialogScript::Next<TfmPuxInsCondFornitura>([&](TfmPuxInsCondFornitura& d) {
    titolo = d.windowTitle();
    righe = d.List()->RecordCount();
    spuntate = d.SelectedCount();
    for (int c = 0; c < d.Grid()->model()->columnCount(); ++c)
      if (!d.Grid()->isColumnHidden(c)) colonne << d.Grid()->model()->headerData(c, Qt::Horizontal).toString();
    d.CancelButton()->click();
  });
  // The callback queued above reads the dialog and presses Annulla, and the checks below rely on
  // title, rows, ticks and headers being recorded by the time trigger returns.
  f->acCaricaCondFornitura->trigger();
  EXPECT_EQ(titolo, QStringLiteral("Inserimento Condizioni di Fornitura"));
  EXPECT_EQ(righe, 10);  // those already stated too
  EXPECT_EQ(spuntate, 0);
  EXPECT_EQ(colonne, QStringList{"Condizione"});
  // Annulla changes nothing.
  EXPECT_EQ(condizioni(), QList<int>({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f->xqcCdfPreventivi->GetState(), KvState::Browse);
}

TEST_F(CdfPreventivo, LoadingTickedConditionsAddsOneRowEachInOnePost) {
  struct Caso {
    const char* nome;
    QList<int> spuntate;
    QList<int> attese;
  };
  const QList<Caso> casi = {
      {"three new", {7, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 9, 10}},
      {"one already stated is added again", {2}, {1, 2, 2, 3, 4, 5, 6, 7, 9, 10}},
  };
  // The cases share one frame and one database, so the second case expects the 7, 9 and 10 stored
  // by the first, plus a second 2.
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    spunta(caso.spuntate);
    f->acCaricaCondFornitura->trigger();
    EXPECT_EQ(KvMessageScript::Texts(), QStringList());
    EXPECT_EQ(condizioni(), caso.attese);
    EXPECT_EQ(f->xqcCdfPreventivi->RecordCount(), caso.attese.size());
    EXPECT_EQ(f->xqcCdfPreventivi->GetState(), KvState::Browse);
    // After each load the frame's insert statements are back to the single one.
    EXPECT_EQ(f->xqcCdfPreventivi->SQLInsert(), QStringList{TfrPuxCdfPreventivo::SqlInsert()});
  }
  // The next condition typed by hand is stored once, by the single statement.
  f->xacInsert->trigger();
  // The text is expected to resolve to condition 8, the only one the loads left out; the eleven
  // rows are the ten after both loads plus this one.
  scegli(QStringLiteral("Installazione"));
  f->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList());
  EXPECT_EQ(condizioni().count(8), 1);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TPRECDF WHERE IPREID = 12")).toInt(), 11);
}

TEST_F(CdfPreventivo, ConfirmingWithNothingTickedLeavesANewRowToType) {
  // The dialog gets an empty list and OK is still pressed.
  spunta({});
  f->acCaricaCondFornitura->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList());
  // With nothing ticked the frame is left in Insert, with the note lookup editable for a row typed
  // by hand.
  EXPECT_EQ(f->xqcCdfPreventivi->GetState(), KvState::Insert);
  EXPECT_FALSE(f->cdlNote->ReadOnly());
  EXPECT_EQ(f->xqcCdfPreventivi->SQLInsert(), QStringList{TfrPuxCdfPreventivo::SqlInsert()});
  // Saved empty it is refused; with a condition it is stored.
  f->xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{"Il campo 'Note' deve avere un valore."});
  scegli(QStringLiteral("Garanzia"));
  f->xacPost->trigger();
  // The stored list shows that "Garanzia" is condition 7.
  EXPECT_EQ(condizioni(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CdfPreventivo, ALoadThatFailsWritesNoneOfTheTickedConditions) {
  // Another clerk removes a ticked condition from the catalogue before OK.
  Exec(QStringLiteral("DELETE FROM TPRECDF WHERE ICDFID = 8"));
  // Condition 8 is still in the catalogue when it is ticked and is gone before OK; one message and
  // an unchanged list show that 7 and 9 are not written either.
  spunta({7, 8, 9}, true, [this] { Exec(QStringLiteral("DELETE FROM TCDF_CONDFORNITURA WHERE ICDFID = 8")); });
  f->acCaricaCondFornitura->trigger();
  EXPECT_EQ(KvMessageScript::Messages().size(), 1);
  EXPECT_EQ(condizioni(), QList<int>({1, 2, 3, 4, 5, 6}));
  // The frame is back to browsing with the single statement.
  EXPECT_EQ(f->xqcCdfPreventivi->GetState(), KvState::Browse);
  EXPECT_EQ(f->xqcCdfPreventivi->RecordCount(), 6);
  EXPECT_EQ(f->xqcCdfPreventivi->SQLInsert(), QStringList{TfrPuxCdfPreventivo::SqlInsert()});
}

TEST_F(CdfPreventivo, ALockedRowCannotBeRemovedAndDisablesTheLoad) {
  Exec(QStringLiteral("UPDATE TPRECDF SET ILOCKED = 1 WHERE IPREID = 12 AND ICDFID = 3"));
  // Reloading the procedure makes the frame read the lock set by the UPDATE above.
  f->SetPreventivo(12, false);
  TKvQueryCollection& c = *f->xqcCdfPreventivi;
  ASSERT_TRUE(c.Locate(QStringLiteral("ICDFID"), 3));
  // While the cursor is on locked row 3, insert, delete and load are all disabled.
  for (QAction* a : {f->xacInsert, f->xacDelete, f->acCaricaCondFornitura})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  // A delete from code meets the same rule.
  EXPECT_EQ(c.Delete().error(), TfrPuxCdfPreventivo::TestoRigaBloccata());
  ASSERT_TRUE(c.Locate(QStringLiteral("ICDFID"), 4));
  for (QAction* a : {f->xacInsert, f->xacDelete, f->acCaricaCondFornitura})
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  // The confirmation is answered Yes in advance, so the delete of row 4 goes through.
  KvMessageScript::Answer(mrYes);
  f->xacDelete->trigger();
  EXPECT_EQ(condizioni(), QList<int>({1, 2, 3, 5, 6}));
}

TEST_F(CdfPreventivo, AStoredConditionIsNotChangedOnlyAddedOrRemoved) {
  // While browsing, Edit is hidden and the lookup is read-only: a stored row can be removed but
  // not retyped.
  EXPECT_FALSE(f->xacEdit->isVisible());
  EXPECT_TRUE(f->cdlNote->ReadOnly());
  // A text that names no condition is refused by the lookup.
  f->xacInsert->trigger();
  scegli(QStringLiteral("Nessuna condizione così"));
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{"Attenzione!\nValore non trovato."});
  // After the refusal the lookup holds the key -1.
  EXPECT_EQ(f->cdlNote->KeyValue(), -1);
  f->xacCancel->trigger();
  EXPECT_EQ(condizioni(), QList<int>({1, 2, 3, 4, 5, 6}));
}

TEST_F(CdfPreventivo, WithoutAProcedureNothingCanBeAdded) {
  // -1 binds the frame to no procedure.
  f->SetPreventivo(-1, false);
  EXPECT_TRUE(f->xqcCdfPreventivi->IsEmpty());
  EXPECT_FALSE(f->xacInsert->isEnabled());
  EXPECT_FALSE(f->acCaricaCondFornitura->isEnabled());
  // The direct call refuses as well, not only the disabled actions.
  EXPECT_FALSE(f->InserisciCondizioni({1}));
}

TEST_F(CdfPreventivo, SavingBeforeTheProcedureMovesStoresOrKeepsTheTypedRow) {
  f->xacInsert->trigger();
  scegli(QStringLiteral("Garanzia"));
  // A completed typed row is stored by SalvaInSospeso, and condition 7 appears once.
  EXPECT_TRUE(KvOk(f->SalvaInSospeso()));
  EXPECT_EQ(condizioni().count(7), 1);
  f->xacInsert->trigger();
  // An insert row with nothing typed is refused and stays in Insert.
  EXPECT_FALSE(KvOk(f->SalvaInSospeso()));
  EXPECT_EQ(f->xqcCdfPreventivi->GetState(), KvState::Insert);
  // Moving on anyway drops the empty row; the new procedure's list shows.
  f->SetPreventivo(11, false);
  // Procedure 11 shows its own six conditions; procedure 12 keeps the 7 stored above and nothing
  // from the empty row.
  EXPECT_EQ(f->xqcCdfPreventivi->RecordCount(), 6);
  EXPECT_EQ(condizioni(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
