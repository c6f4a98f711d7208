/*
 * Checks the signatures dialog that ChiediFirme shows before a print, and the signatories archive.
 * Each test queues a handler with KvDialogScript::Next; the handler fills the dialog when
 * ChiediFirme opens it. KvMessageScript records every warning text shown and hands back queued
 * answers in order. In the table test, OK either closes the dialog and yields names and date, or
 * leaves it open with focus on the field to correct. The archive tests open the window through its
 * command, then drive its data module and frame directly.
 */
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "PuxContesto.h"
#include "PuxFInserimentoFirme.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QString kFirme = QStringLiteral(
    "Attenzione!\nTutti i campi delle firme non sono stati compilati.\nContinuare ugualmente con la stampa?");
const QString kDate = QStringLiteral(
    "Attenzione!\nTutti i campi delle date non sono stati compilati.\nContinuare ugualmente con la stampa?");
const QString kErrata = QStringLiteral("Attenzione!\nData Errata");
const QString kAnno = QStringLiteral(
    "Attenzione!\nLa data immessa non è compresa nell'anno finanziario corrente. Continuare ugualmente con la stampa?");
const QString kOggi = QStringLiteral("Attenzione!\nLa data immessa non corrisponde alla data odierna. Continuare?");

// The working institute of the demo, in the financial year of the server's
// today, so that today's date passes every check.
class Firme : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    // The financial year is built from the server's date rather than the machine's, so a date
    // typed as today falls inside it and skips the year question.
    oggi = DataServer();
    ASSERT_TRUE(oggi.isValid());
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = oggi.year();
    Contesto.InizioEsercizio = QDate(oggi.year(), 1, 1);
    Contesto.FineEsercizio = QDate(oggi.year(), 12, 31);
    // From here on message boxes are scripted. TearDown clears pending dialog handlers before
    // ending the script, so nothing queued leaks into the next test.
    KvMessageScript::Begin();
  }
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    Contesto.Reset();
    PuxDbTest::TearDown();
  }
  QDate oggi;
};

struct Caso {
  const char* nome;
  QString dirigente;
  QString direttore;
  QString data;              // typed as is; "oggi", "ieri-anno", "altro-giorno" stand for dates
  QList<int> risposte;       // answers to the questions, in order
  QStringList messaggi;      // texts shown, in order
  bool chiude;               // OK closes the window
  const char* fuoco;         // the field the clerk is sent back to
  // Empty means the print receives exactly the text typed.
  QString firmata = QString();  // the date handed to the print when not the one typed
};

TEST_F(Firme, OkRunsEveryCheckInOrderAndStaysOnTheFieldDeclined) {
  // Yesterday, or tomorrow when today is 1 January, so the date stays in the current year and
  // raises only the not-today question. On 1 January 2026 this gives 02/01/2026.
  const QString altro = (oggi.dayOfYear() == 1 ? oggi.addDays(1) : oggi.addDays(-1)).toString("dd/MM/yyyy");
  // A date a year back fails the financial-year check first. Going on then also fails the today
  // check, so that case needs two answers.
  const QString anno = oggi.addYears(-1).toString("dd/MM/yyyy");
  const QString adesso = oggi.toString("dd/MM/yyyy");
  const QString ds = QStringLiteral("Prof.ssa Maria Grazia Ferraresi");
  const QString dsga = QStringLiteral("Dott. Franco Guidetti");
  const QList<Caso> casi = {
      {"everything filled, today", ds, dsga, adesso, {}, {}, true, ""},
      {"today typed short is handed on in full", ds, dsga, oggi.toString("d/M/yy"), {}, {}, true, "", adesso},
      {"no director, go on", ds, "  ", adesso, {mrYes}, {kFirme}, true, ""},
      {"no director, stop", ds, "  ", adesso, {mrNo}, {kFirme}, false, "edFirmaDirettore"},
      {"both empty, stop: the head's field", "", "", adesso, {mrNo}, {kFirme}, false, "edFirmaDirigenteScolastico"},
      {"no head, stop", " ", dsga, adesso, {mrNo}, {kFirme}, false, "edFirmaDirigenteScolastico"},
      {"no date, go on", ds, dsga, "", {mrYes}, {kDate}, true, ""},
      {"no date, stop", ds, dsga, "", {mrNo}, {kDate}, false, "edData"},
      {"names and date missing, both asked", "", dsga, "", {mrYes, mrYes}, {kFirme, kDate}, true, ""},
      {"not a date", ds, dsga, "31/02/2026", {}, {kErrata}, false, "edData"},
      {"last year, stop", ds, dsga, anno, {mrNo}, {kAnno}, false, "edData"},
      {"last year, go on: asked again as not today", ds, dsga, anno, {mrYes, mrYes}, {kAnno, kOggi}, true, ""},
      {"another day of the year, stop", ds, dsga, altro, {mrNo}, {kOggi}, false, "edData"},
      {"another day of the year, go on", ds, dsga, altro, {mrYes}, {kOggi}, true, ""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // Each case starts with an empty record, and its answers are queued in the order the questions
    // come.
    KvMessageScript::Clear();
    for (int r : c.risposte) KvMessageScript::Answer(r);
    bool chiusa = false;
    QString fuoco;
    KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([&](TfmPuxInserimentoFirmeRPT& d) {
      d.edFirmaDirigenteScolastico->setText(c.dirigente);
      d.edFirmaDirettore->setText(c.direttore);
      // retype is used rather than setText on the date editor, so the editor sees the text as
      // keyed.
      PuxTestInput::retype(d.edDataApprovazioneModC->LineEdit(), c.data);
      d.OkButton()->click();
      // Result and focus are read before Cancel. When OK was refused the dialog is still open, and
      // Cancel closes it so ChiediFirme returns with no value.
      chiusa = d.result() == QDialog::Accepted;
      if (d.focusWidget()) fuoco = d.focusWidget()->objectName();
      if (!chiusa) d.CancelButton()->click();
    });
    // The proposed names are placeholders that the handler overwrites before pressing OK.
    const auto firme = ChiediFirme({QStringLiteral("da cambiare"), QStringLiteral("da cambiare")});
    EXPECT_EQ(KvMessageScript::Texts(), c.messaggi);
    EXPECT_EQ(chiusa, c.chiude);
    // A value comes back only when OK closed the dialog.
    EXPECT_EQ(firme.has_value(), c.chiude);
    if (!c.chiude) {
      EXPECT_EQ(fuoco, QString::fromLatin1(c.fuoco));
    }
    if (firme) {
      // Names come back as typed, untrimmed. In the blank director case that go on, the result is
      // "  " even though the check treated it as empty.
      EXPECT_EQ(firme->dirigente, c.dirigente);
      EXPECT_EQ(firme->direttore, c.direttore);
      // For the short form d/M/yy, the expected date is today in dd/MM/yyyy, so the dialog returns
      // the normalised form.
      EXPECT_EQ(firme->dataApprovazione, c.firmata.isEmpty() ? c.data : c.firmata);
    }
  }
}

TEST_F(Firme, OpensOnTheProposedNamesWithNoDateAndCancelSignsNothing) {
  KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([](TfmPuxInserimentoFirmeRPT& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Inserimento Firme"));
    EXPECT_EQ(d.edFirmaDirigenteScolastico->text(), QStringLiteral("Prof.ssa Maria Grazia Ferraresi"));
    EXPECT_EQ(d.edFirmaDirettore->text(), QStringLiteral("Dott. Franco Guidetti"));
    EXPECT_TRUE(d.edDataApprovazioneModC->IsEmpty());
    EXPECT_EQ(d.focusWidget(), d.edFirmaDirigenteScolastico);
    d.edFirmaDirettore->setText(QStringLiteral("Altro"));
    d.CancelButton()->click();
  });
  // Editing a name and then cancelling still yields no value and raises no message.
  EXPECT_FALSE(ChiediFirme({QStringLiteral("Prof.ssa Maria Grazia Ferraresi"), QStringLiteral("Dott. Franco Guidetti")}));
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

}  // namespace

// The signatories archive the "Firme" command opens.
#include "PuxFFirme.h"
#include "PuxStampeFinestre.h"
#include "KvQueryCollection.h"
#include "TKvDBLookupEdit.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Reuses Firme's setup: institute 1, current year and scripted messages.
class ArchivioFirme : public Firme {};

TEST_F(ArchivioFirme, TheCommandOpensTheInstitutesSignatoriesWithoutTheDeletedOrOtherOnes) {
  // The MDI windows must be registered before the command can open one.
  PuxStampeRegistraFinestre();
  // A signatory of institute 2, which must not be counted among institute 1's.
  Exec(QStringLiteral("INSERT INTO TFIR_FIRME (IFIRID, SFIRNOME, IQUFID, IDWGID, DSTART) "
                      "VALUES (900, 'Dirigente di un altro istituto', 1, 2, '2022-09-01')"));
  TdmPuxAttivazioni registro;
  TdmPuxParametri parametri;
  TfmPuxMain main{registro, parametri};
  // Runs the Firme action through the activation register, as the menu command would.
  ASSERT_TRUE(registro.Run(QStringLiteral("xafFirme")));
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
  QMdiSubWindow* sotto = main.MdiArea()->currentSubWindow();
  ASSERT_NE(sotto, nullptr);
  auto* finestra = qobject_cast<TfmPuxFirme*>(sotto->widget());
  ASSERT_NE(finestra, nullptr);
  EXPECT_EQ(finestra->windowTitle(), QStringLiteral("Firme"));
  const TKvQueryCollection& firme = *finestra->dmFirme->xqcFirme;
  ASSERT_TRUE(firme.Active());
  // Eight signatories of institute 1 in the demo data. Per the test's name, the inserted institute
  // 2 row and deleted ones are excluded.
  EXPECT_EQ(firme.RecordCount(), 8);
  // Locate is reached through const_cast because the collection was bound as const. This name must
  // not be found among those loaded.
  EXPECT_FALSE(const_cast<TKvQueryCollection&>(firme).Locate(QStringLiteral("SFIRNOME"), QStringLiteral("Dott. Franco Guideti")));
}

TEST_F(ArchivioFirme, ASignatoryIsStoredOnlyWhole_AndDeletingOnlyMarksIt) {
  TdmPuxFirme dm;
  TfrPuxFirme f(dm);
  ASSERT_TRUE(dm.Apri());
  struct Caso {
    const char* nome;
    QVariant qualifica;
    QString nome_;
    QString dal, al;
    QString messaggio;
  };
  // The cases run in turn on one record and check the validations in this order. A refused post
  // leaves the record in edit, and the next case corrects it. Equal start and end dates are
  // accepted.
  const QList<Caso> casi = {
      {"no qualification", QVariant(), "Sig. Rossi", "01/09/2026", "", "Il campo 'Qualifica' deve avere un valore."},
      {"blank name", 2, "   ", "01/09/2026", "", "Il campo 'Nome' deve avere un valore."},
      {"no start", 2, "Sig. Rossi", "", "", "Il campo 'Valida dal' deve avere un valore."},
      {"ends before it starts", 2, "Sig. Rossi", "01/09/2026", "31/08/2026",
       "La data di fine validità non può precedere quella di inizio."},
      {"whole", 2, "Sig. Rossi", "01/09/2026", "01/09/2026", ""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    KvMessageScript::Clear();
    // Insert only while browsing; after a refused post the record is still being edited.
    if (dm.xqcFirme->GetState() == KvState::Browse) f.xacInsert->trigger();
    dm.xqcFirme->SetFieldValue(QStringLiteral("IQUFID"), c.qualifica);
    // The qualification is set on the field directly, so the lookup must be refreshed to match it.
    f.xleQualifica->RefreshFromField();
    PuxTestInput::retype(f.xdeNome, c.nome_);
    PuxTestInput::retype(f.xddInizio->LineEdit(), c.dal);
    PuxTestInput::retype(f.xddFine->LineEdit(), c.al);
    f.xacPost->trigger();
    EXPECT_EQ(KvMessageScript::Texts(), c.messaggio.isEmpty() ? QStringList{} : QStringList{c.messaggio});
  }
  EXPECT_EQ(dm.xqcFirme->GetState(), KvState::Browse);
  const QString nuovo = QStringLiteral("SELECT IFIRID FROM TFIR_FIRME WHERE SFIRNOME = 'Sig. Rossi' AND IDWGID = 1");
  const QVariant id = Scalar(nuovo);
  ASSERT_FALSE(id.isNull());
  // After the post, the collection shows the description looked up from qualification 2.
  EXPECT_EQ(dm.xqcFirme->FieldValue(QStringLiteral("SQUADETTLDESC")).toString(),
            QStringLiteral("Direttore dei Servizi Generali e Amministrativi"));

  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  // The single confirmation is answered yes. The row then leaves the collection, but it stays in
  // the table with DDELETE set.
  f.xacDelete->trigger();
  EXPECT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_FALSE(dm.xqcFirme->Locate(QStringLiteral("IFIRID"), id));
  EXPECT_FALSE(Scalar(QStringLiteral("SELECT DDELETE FROM TFIR_FIRME WHERE IFIRID = %1").arg(id.toInt())).isNull());
}

}  // namespace
