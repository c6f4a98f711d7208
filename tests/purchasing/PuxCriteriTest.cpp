/*
 * Checks the comparison-criteria window: the criteria list, the detail list that follows the
 * current criterion, the rule that a weight is 1 to 10 on both lists, and the deletion of
 * criteria. Most tests open the window through the program of the Acquisti fixture and act through
 * each frame's insert, edit, post, cancel and delete actions. One test posts through the data
 * module directly. The tables are read back with SQL, and the messages raised on the way are
 * collected by KvMessageScript and compared as texts.
 */
#include "KvDbControls.h"
#include "PuxAcquistiFixture.h"
#include "PuxFCriteri.h"
#include "PuxMCriteri.h"
#include "TKvDBGrid.h"

#include <QAction>

namespace {

class Criteri : public Acquisti {
 protected:
  // Demo criteria: 1 "MINPREZZO" (2 details), 2 "OEPV" (4 details), both
  // used by procedures of 2025 and 2026.
  TfmPuxCriteri* Apri(Programma& p) {
    // Opens the window by its action name; if that fails, the collected messages are printed with
    // the failed check.
    auto* w = p.Apri<TfmPuxCriteri>("xafCriteri");
    EXPECT_NE(w, nullptr) << KvMessageScript::Texts().join('|').toStdString();
    return w;
  }
  // Joins all message texts with '|', so an empty string means no message was raised.
  QString Errori() { return KvMessageScript::Texts().join('|'); }
};

TEST_F(Criteri, DetailsFollowTheCriterionUnderTheCursorHeaviestFirst) {
  Programma p;
  TfmPuxCriteri* w = Apri(p);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Criteri di Comparazione"));
  EXPECT_TRUE(w->SubWindow()->isMaximized());
  TKvQueryCollection* criteri = w->dm->xqcCriteri;
  TKvQueryCollection* dettagli = w->dm->xqcDecCriteri;
  // The expected lists fix the order of the details for each criterion.
  ASSERT_TRUE(criteri->Locate("ICRCID", 2));
  EXPECT_EQ(colonna(*dettagli, "SDECDESCS"), (QStringList{"QUALITA", "CAM", "CONSEGNA", "ASSISTENZA"}));
  ASSERT_TRUE(criteri->Locate("ICRCID", 1));
  EXPECT_EQ(colonna(*dettagli, "SDECDESCS"), (QStringList{"CONSEGNA", "CONFORMITA"}));

  // A new detail belongs to the criterion shown above it.
  TfrPuxDettCriteri& d = *w->frPuxDettCriteri;
  // The cursor was left on criterion 1, so the new detail belongs to it.
  d.xacInsert->trigger();
  PuxTestInput::retype(d.xdeCodice, "PROVA");
  PuxTestInput::retype(d.xdnPeso, "7");
  d.xacPost->trigger();
  EXPECT_EQ(Errori(), "");
  // Joins the criterion id and the weight cast to integer, so criterion 1 with weight 7 reads
  // "1/7".
  EXPECT_EQ(Scalar("SELECT ICRCID || '/' || CAST(FDECPESO AS INTEGER) FROM TDEC_DETTCRITERI WHERE SDECDESCS = "
                   "'PROVA'")
                .toString(),
            "1/7");

  // A detail being typed is stored before the list moves to another
  // criterion.
  d.xacInsert->trigger();
  PuxTestInput::retype(d.xdeCodice, "SEGUE");
  // Moving the master while the detail is still in Insert stores "SEGUE" under criterion 1, with
  // no message.
  ASSERT_TRUE(criteri->Locate("ICRCID", 2));
  EXPECT_EQ(Errori(), "");
  EXPECT_EQ(Scalar("SELECT ICRCID FROM TDEC_DETTCRITERI WHERE SDECDESCS = 'SEGUE'").toInt(), 1);
  ASSERT_TRUE(criteri->Locate("ICRCID", 1));

  // A detail typed under a criterion still being typed stores the criterion first.
  TfrPuxCriteri& c = *w->frPuxCriteri;
  // Criterion "NUOVO" is still unsaved when its detail is posted.
  c.xacInsert->trigger();
  PuxTestInput::retype(c.xdeCodice, "NUOVO");
  d.xacInsert->trigger();
  PuxTestInput::retype(d.xdeCodice, "SUO");
  d.xacPost->trigger();
  EXPECT_EQ(Errori(), "");
  EXPECT_EQ(Scalar("SELECT C.SCRCDESCS || '/' || CAST(C.FCRCPESO AS INTEGER) || '/' || CAST(D.FDECPESO AS INTEGER) "
                   "FROM TDEC_DETTCRITERI D JOIN TCRC_CRITERICOMP C ON C.ICRCID = D.ICRCID WHERE D.SDECDESCS = 'SUO'")
                .toString(),
            "NUOVO/1/1")
      << "both weights default to 1";

  // Closing the window deactivates both data sets.
  ASSERT_TRUE(w->CloseWindow());
  EXPECT_FALSE(criteri->Active());
  EXPECT_FALSE(dettagli->Active());
}

// The weight of the price and of a detail: an integer from 1 to 10.
TEST_F(Criteri, WeightIsAnIntegerFromOneToTen) {
  const QString interi = QStringLiteral("Sono ammessi solo numeri interi.");
  const QString intervallo = QStringLiteral("Il peso deve essere un valore compreso tra 1 e 10");
  // Each entry pairs a typed weight with the single message its post must raise. Commas, words, an
  // empty field and "1.000" fall under the integer rule; 0, 11 and -3 fall under the range rule.
  const struct {
    const char* digitato;
    QString messaggio;  // empty: stored
  } casi[] = {{"0", intervallo},   {"11", intervallo}, {"-3", intervallo}, {"1,5", interi}, {"2,0", interi},
              {"tre", interi},     {"", interi},       {"1.000", interi},  {"1", {}},       {"10", {}}};
  Programma p;
  TfmPuxCriteri* w = Apri(p);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->dm->xqcCriteri->Locate("ICRCID", 2));
  // The same cases run through the criterion frame and the detail frame, each with the query that
  // reads back the weight being edited.
  struct Frame {
    const char* nome;
    TfrKvDBRWGrid* frame;
    TKvDBNumberEdit* peso;
    const char* lettura;
  } frames[] = {{"criterio", w->frPuxCriteri, w->frPuxCriteri->xdnPeso,
                 "SELECT CAST(FCRCPESO AS VARCHAR(20)) FROM TCRC_CRITERICOMP WHERE ICRCID = 2"},
                {"dettaglio", w->frPuxDettCriteri, w->frPuxDettCriteri->xdnPeso,
                 "SELECT CAST(FDECPESO AS VARCHAR(20)) FROM TDEC_DETTCRITERI WHERE IDECID = 3"}};
  for (const Frame& f : frames) {
    for (const auto& c : casi) {
      SCOPED_TRACE(std::string(f.nome) + " '" + c.digitato + "'");
      // Clears the messages so that each case sees only its own.
      KvMessageScript::Clear();
      if (f.frame == w->frPuxDettCriteri) {
        // Detail 3 is located again before each case, so the edit works on the row that f.lettura
        // reads.
        ASSERT_TRUE(w->dm->xqcDecCriteri->Locate("IDECID", 3));
      }
      // The stored value before the edit, used to show that a refused post leaves it unchanged.
      const QString prima = Scalar(f.lettura).toString();
      f.frame->xacEdit->trigger();
      PuxTestInput::retype(f.peso, QString::fromUtf8(c.digitato));
      f.frame->xacPost->trigger();
      if (c.messaggio.isEmpty()) {
        EXPECT_EQ(Errori(), "");
        // Compared as numbers: both the cast of the stored weight and the typed text are turned
        // into doubles.
        EXPECT_EQ(Scalar(f.lettura).toString().toDouble(), QString::fromUtf8(c.digitato).toDouble());
      } else {
        EXPECT_EQ(KvMessageScript::Texts(), QStringList{c.messaggio});
        EXPECT_TRUE(KvEditing(f.frame->DataSet()->GetState())) << "the row stays as typed";
        // A second Post called on the data set must fail too, so the rule does not live only in
        // the post action.
        EXPECT_FALSE(f.frame->DataSet()->Post().ok()) << "nor does a post behind the window store it";
        EXPECT_EQ(Scalar(f.lettura).toString(), prima);
        // Cancelling returns the frame to browsing for the next case.
        f.frame->xacCancel->trigger();
      }
    }
  }
}

// A weight set without the window's save is held to the same rule.
TEST_F(Criteri, WeightRuleHoldsForEveryPost) {
  // A data module of its own, opened without the window.
  TdmPuxCriteri dm;
  ASSERT_TRUE(dm.Apri().ok());
  // Zero, a fraction and a null double must each be refused at Post.
  for (const QVariant& peso : {QVariant(0), QVariant(2.5), QVariant(QMetaType::fromType<double>())}) {
    SCOPED_TRACE(peso.toString().toStdString());
    ASSERT_TRUE(dm.xqcCriteri->Insert());
    dm.xqcCriteri->SetFieldValue("SCRCDESCS", "X");
    dm.xqcCriteri->SetFieldValue("FCRCPESO", peso);
    EXPECT_FALSE(dm.xqcCriteri->Post().ok());
    // Cancel drops the row, so the next case starts a new insert.
    dm.xqcCriteri->Cancel();
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCRC_CRITERICOMP WHERE SCRCDESCS = 'X'").toInt(), 0);
}

// A criterion used by a procedure of any institute or year is never deleted;
// a free one goes, with its details, after the confirmation.
TEST_F(Criteri, DeletionRefusedWhileAnyProcedureUsesTheCriterion) {
  // Criterion 90 and its detail 901 exist only for this test.
  Exec("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, FCRCPESO) VALUES (90, 'LIBERO', 1)");
  Exec("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, FDECPESO) VALUES (901, 90, 'A', 1)");
  const QString usato =
      QStringLiteral("Impossibile cancellare il criterio di comparazione!\nCriterio utilizzato per delle Offerte!");
  const QString conferma = QStringLiteral("Cancellare il record?");
  const struct {
    const char* caso;
    const char* procedura;  // a procedure that uses criterion 90, or none
    int risposta;
    QStringList messaggi;
    int restano;  // criteria 90 left
  } casi[] = {
      {"altro istituto", "2, 2026", mrYes, {usato}, 1},
      {"altro anno", "1, 2019", mrYes, {usato}, 1},
      {"anno di lavoro", "1, 2026", mrYes, {usato}, 1},
      {"libero, risposta no", nullptr, mrNo, {conferma}, 1},
      {"libero", nullptr, mrYes, {conferma}, 0},
  };
  Programma p;
  TfmPuxCriteri* w = Apri(p);
  ASSERT_NE(w, nullptr);
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    // Procedure 990 is removed first, so only the current case's procedure refers to criterion 90.
    Exec("DELETE FROM TPRE_PREVENTIVI WHERE IPREID = 990");
    // The case's text supplies institute and year: "2, 2026" gives VALUES (990, 2, 2026, '99999',
    // 90).
    if (c.procedura)
      Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, ICRCID) VALUES (990, "
                          "%1, '99999', 90)")
               .arg(QLatin1String(c.procedura)));
    KvMessageScript::Clear();
    ASSERT_TRUE(w->dm->xqcCriteri->Locate("ICRCID", 90));
    // The answer is set before the delete, for the confirmation if one is asked.
    KvMessageScript::Answer(c.risposta);
    w->frPuxCriteri->xacDelete->trigger();
    EXPECT_EQ(KvMessageScript::Texts(), c.messaggi);
    if (c.messaggi == QStringList{usato}) {
      // The refusal comes as an error message and without the confirmation.
      EXPECT_EQ(KvMessageScript::Messages()[0].type, TMsgDlgType::mtError);
    }
    // Both counts must match the same number, so a deleted criterion takes its details with it.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCRC_CRITERICOMP WHERE ICRCID = 90").toInt(), c.restano);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TDEC_DETTCRITERI WHERE ICRCID = 90").toInt(), c.restano);
  }
}

}  // namespace
