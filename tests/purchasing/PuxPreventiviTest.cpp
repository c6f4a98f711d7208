/*
 * Tests for the purchasing procedures window and its data module. Each test opens the window
 * through a Programma, drives it through its actions (insert, save, cancel, delete, duplicate,
 * create from requests), scripts the answers to its questions with KvMessageScript and
 * KvDialogScript, and then checks both the messages shown and the rows stored. The fixture fixes
 * the working year and writes rows straight into the tables, so the window meets them as existing
 * data. Some tests add a database exception and trigger that refuse one write, then check that
 * nothing half-done is left behind. One test runs six threads, each on its own named connection,
 * to check the numbering.
 */
#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvDbControls.h"
#include "KvSql.h"
#include "TfrAbzRicerca.h"
#include "KvTestResult.h"
#include "PuxAcquistiFixture.h"
#include "FenFSceltaDate.h"
#include "PuxFPreventivi.h"
#include "PuxFWGeneraPrevRic.h"
#include "PuxMPreventivi.h"
#include "PuxRPreventivi.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <QAction>
#include <QDateEdit>
#include <QTabWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>

#include <latch>
#include <thread>
#include <vector>

namespace {

// Fixture for the tests below. Its helpers build SQL text with QString::arg and run it through
// Exec, bypassing the window, so the rows they add are only ones the window reads.
class Preventivi : public Acquisti {
 protected:
  // The base setup runs first. The year is set after it, so the tests start from these values
  // whatever the base left in Contesto.
  void SetUp() override {
    Acquisti::SetUp();
    Anno(2026);
  }
  // The working year and its days, as the window reads them.
  void Anno(int anno) {
    Contesto.EsercizioFin = anno;
    // The institute passed here is 1, the same IDWGID that Procedura writes and that later queries
    // filter on. The end year and both bounding days of the year come from this one read.
    const FenDateEsercizio d = LeggiDateEsercizio(anno, 1);
    Contesto.InizioEsercizio = d.inizio;
    Contesto.FineEsercizio = d.fine;
  }
  // Only EXPECT is used here, so the helper can still return. A null window is handed back, and
  // each caller then stops with its own ASSERT_NE. The failure text is whatever messages were
  // shown while opening.
  TfmPuxPreventivi* Apri(Programma& p) {
    auto* w = p.Apri<TfmPuxPreventivi>("xafPreventivi");
    EXPECT_NE(w, nullptr) << Messaggi().toStdString();
    return w;
  }
  // Every text shown since the last KvMessageScript::Clear, joined with '|'. A confirmation
  // followed by a refusal therefore compares as "question|refusal", and no message at all compares
  // as an empty string.
  QString Messaggi() { return KvMessageScript::Texts().join('|'); }
  // Reads the first value of the query as an int.
  int Conta(const QString& sql) { return Scalar(sql).toInt(); }
  // A procedure of the working institute written straight into the table.
  void Procedura(int id, int anno, const char* numero, const char* data, int criterio = 1) {
    // The number and the date are spliced into the SQL as Latin-1 text between quotes. The same
    // date fills both the procedure date and the expiry date, through %4 used twice. The
    // description is "Procedura" followed by the id, and the criterion is 1 unless given.
    Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, "
                        "DPREDATASCADENZA, SPREDESCS, ICRCID) VALUES (%1, 1, %2, '%3', '%4', '%4', 'Procedura %1', %5)")
             .arg(id)
             .arg(anno)
             .arg(QLatin1String(numero), QLatin1String(data))
             .arg(criterio));
  }
  // A free criterion, used by no procedure.
  void Criterio(int id) {
    // The criterion starts with ILOCKED 0. Tests can then see a save set it to 1 and a delete or a
    // change put it back.
    Exec(QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, SCRCDESCL, FCRCPESO, ILOCKED) VALUES "
                        "(%1, 'PROVA%1', 'Criterio di prova %1', 1, 0)")
             .arg(id));
  }
  // Turns a UTF-8 literal into a QString, for the long queries built from several adjacent string
  // pieces.
  static QString Sql(const char* testo) { return QString::fromUtf8(testo); }
};

// Lowest id among the working-year procedures that have at least one offer. Offers reach a
// procedure through its items in TPREBEN. With no such procedure MIN gives NULL, so each caller
// asserts an id above 0 before using it.
const char* kConOfferte =
    "SELECT MIN(PB.IPREID) FROM TOFF_OFFERTE O JOIN TPREBEN PB ON PB.IPREBENID = O.IPREBENID JOIN TPRE_PREVENTIVI P "
    "ON P.IPREID = PB.IPREID WHERE P.IPREESERCIZIOFIN = 2026";
// Lowest id among the working-year procedures that no offer reaches through any of their items.
const char* kSenzaOfferte =
    "SELECT MIN(P.IPREID) FROM TPRE_PREVENTIVI P WHERE P.IPREESERCIZIOFIN = 2026 AND NOT EXISTS (SELECT 1 FROM "
    "TOFF_OFFERTE O JOIN TPREBEN PB ON PB.IPREBENID = O.IPREBENID WHERE PB.IPREID = P.IPREID)";

TEST_F(Preventivi, FirstProcedureOfAYearIsNumberOneOnTheFirstDayWithTheDefaultConditionsAndItsCriterionLocked) {
  // An empty year makes the proposed number start at 00001 and the proposed date fall on the first
  // day of the year.
  Anno(2024);  // no procedure in 2024
  Criterio(90);
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  EXPECT_EQ(w->pcDettaglio->currentWidget(), w->tsFornitori);
  EXPECT_FALSE(f.obMail->isEnabled());

  f.xacInsert->trigger();
  EXPECT_EQ(f.xdeCodice->text(), "00001");
  EXPECT_EQ(f.xddData->Text(), "01/01/2024");
  // The comparison-type box stays disabled until a criterion is set. Just below it becomes enabled
  // once criterion 90 is chosen.
  EXPECT_FALSE(f.xckTipoComparazione->isEnabled()) << "no criterion yet";
  PuxTestInput::retype(f.xdeDescrizione, "Cancelleria");
  // The first save has a description but no criterion. It is refused, and the message equals the
  // required-criterion text exactly, so no other message came before it.
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), TdmPuxPreventivi::TestoCriterioObbligatorio());
  f.xdlCriterioComp->SetKeyValue(90);
  EXPECT_TRUE(f.xckTipoComparazione->isEnabled());

  // No expiry date: saved only when the clerk says yes.
  for (const int risposta : {mrNo, mrCancel}) {
    // Cleared on each pass, so Messaggi shows only the question asked by this save attempt.
    KvMessageScript::Clear();
    KvMessageScript::Answer(risposta);
    f.xacPost->trigger();
    EXPECT_EQ(Messaggi(), "Non hai impostato la data di scadenza. Vuoi continuare ugualmente?");
    // Both No and Cancel leave the row in Insert, with nothing stored.
    EXPECT_EQ(w->dmPuxPreventivi->xqcPreventivi->GetState(), KvState::Insert);
  }
  // The answer is scripted before the trigger, because it is consumed by the question that the
  // next save asks.
  KvMessageScript::Answer(mrYes);
  f.xacPost->trigger();
  ASSERT_EQ(w->dmPuxPreventivi->xqcPreventivi->GetState(), KvState::Browse) << Messaggi().toStdString();

  const int id = w->dmPuxPreventivi->IdCorrente();
  EXPECT_EQ(w->PreventivoDettagli(), id) << "the pages follow the new procedure";
  // Joins the number, the stored date in ISO form and ILOCKED, with -1 standing for NULL. "-1"
  // means the new procedure row itself is not locked, while its criterion row is, as checked
  // below.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SPRECOD || '/' || DPREDATA || '/' || COALESCE(ILOCKED, -1) FROM "
                                  "TPRE_PREVENTIVI WHERE IPREID = %1")
                       .arg(id))
                .toString(),
            "00001/2024-01-01/-1");
  // This count and the next one together show the new procedure got exactly the supply conditions
  // marked as default: as many rows as there are defaults, and none that is not a default.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPRECDF WHERE IPREID = %1").arg(id)),
            Conta("SELECT COUNT(*) FROM TCDF_CONDFORNITURA WHERE LCDFDEFAULT = 1"));
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPRECDF C JOIN TCDF_CONDFORNITURA D ON D.ICDFID = C.ICDFID "
                                 "WHERE C.IPREID = %1 AND COALESCE(D.LCDFDEFAULT, 0) <> 1")
                      .arg(id)),
            0);
  EXPECT_EQ(Conta("SELECT ILOCKED FROM TCRC_CRITERICOMP WHERE ICRCID = 90"), 1);

  // Deleted, the procedure frees its criterion.
  KvMessageScript::Clear();
  // No answer is scripted before this delete; the row is gone and the question was still shown.
  f.xacDelete->trigger();
  EXPECT_EQ(Messaggi(), "Cancellare il record?");
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)), 0);
  // Back to 0 because no other procedure uses criterion 90.
  EXPECT_EQ(Conta("SELECT ILOCKED FROM TCRC_CRITERICOMP WHERE ICRCID = 90"), 0);
}

// Numbers 00001 on 10 March and 00003 on 20 March bound the date of 00002.
TEST_F(Preventivi, DateStaysBetweenTheDatesOfTheNeighbouringNumbers) {
  Anno(2024);
  Procedura(901, 2024, "00001", "2024-03-10");
  Procedura(902, 2024, "00002", "2024-03-15");
  Procedura(903, 2024, "00003", "2024-03-20");
  // The two bounds come from the neighbours of 00002: 00001 is dated 10/03 and 00003 is dated
  // 20/03. Any date outside that range is refused with the matching text.
  const QString minimo = TdmPuxPreventivi::TestoDataMinima(QDate(2024, 3, 10));
  const QString massimo = TdmPuxPreventivi::TestoDataMassima(QDate(2024, 3, 20));
  EXPECT_EQ(minimo, "Attenzione!\nEsistono dei movimenti precedenti con data successiva a quella inserita.\n"
                    "Data minima permessa: 10/03/2024.");
  // A message in a case means its save is refused. Cases that store leave 902 changed, and the
  // next case starts from that stored row.
  const struct {
    const char* numero;
    const char* data;
    QString messaggio;  // empty: stored
    const char* salvato = nullptr;  // the number stored, when not as typed
  } casi[] = {
      {"00002", "05/03/2024", minimo},
      {"00002", "25/03/2024", massimo},
      {"00002", "10/03/2024", {}},
      {"00002", "20/03/2024", {}},
      {"00002", "12/03/2024", {}},
      // Typed without its leading zeros: the number 00002 all the same.
      {"2", "05/03/2024", minimo},
      {"2", "13/03/2024", {}, "00002"},
      {"00002", "31/02/2024", "Attenzione!\nLa data immessa non è una data valida."},
      {"00002", "31/12/2023", minimo},
      {"", "10/03/2024", "Attenzione!\n\rCampo Codice obbligatorio."},
      {"00004", "19/03/2024", TdmPuxPreventivi::TestoDataMinima(QDate(2024, 3, 20))},
      {"00004", "01/01/2025", TdmPuxPreventivi::TestoDataMassima(QDate(2024, 12, 31))},
      {"00004", "31/12/2024", {}},
  };
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  for (const auto& caso : casi) {
    SCOPED_TRACE(std::string(caso.numero) + " " + caso.data);
    // Each case edits procedure 902, so the date bounds always come from its neighbours.
    ASSERT_TRUE(c->Locate("IPREID", 902));
    KvMessageScript::Clear();
    PuxTestInput::retype(f.xdeCodice, caso.numero);
    PuxTestInput::retype(f.xddData->LineEdit(), caso.data);
    f.xacPost->trigger();
    EXPECT_EQ(Messaggi(), caso.messaggio);
    if (caso.messaggio.isEmpty()) {
      // The expected value is built from the case itself. For the case "2" on 13/03/2024 it is
      // "00002 2024-03-13", because the typed number is padded and the date is stored in ISO form.
      EXPECT_EQ(Scalar("SELECT SPRECOD || ' ' || DPREDATA FROM TPRE_PREVENTIVI WHERE IPREID = 902").toString(),
                QString::fromLatin1(caso.salvato ? caso.salvato : caso.numero) + ' ' +
                    QDate::fromString(caso.data, "dd/MM/yyyy").toString(Qt::ISODate));
      EXPECT_EQ(f.xdeCodice->text(), QString::fromLatin1(caso.salvato ? caso.salvato : caso.numero));
    } else {
      // A refused save leaves the row in Edit. Cancel drops the typed values, so the next case
      // starts from what is stored.
      EXPECT_EQ(c->GetState(), KvState::Edit);
      f.xacCancel->trigger();
    }
  }
  // A new number takes the latest date of the year.
  f.xacInsert->trigger();
  // The last stored case left 902 as 00004 on 31/12/2024. The highest number plus one is therefore
  // 00005, and the latest date in the year is 31/12/2024.
  EXPECT_EQ(f.xdeCodice->text(), "00005");
  EXPECT_EQ(f.xddData->Text(), "31/12/2024");
}

TEST_F(Preventivi, NumberFieldTakesDigitsOnlyAndAtMostFive) {
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  f.xacInsert->trigger();
  EXPECT_EQ(f.xdeCodice->text(), "00007");
  // The letters, the dash, the space and the comma are dropped, and only the first five digits are
  // kept. That turns this input into 12345.
  PuxTestInput::retype(f.xdeCodice, "1a2-3 ,b4x5678");
  EXPECT_EQ(f.xdeCodice->text(), "12345");
  PuxTestInput::press(f.xdeCodice, Qt::Key_Backspace);
  EXPECT_EQ(f.xdeCodice->text(), "1234");
  f.xacCancel->trigger();

  // A number with letters from older data as the highest: no next number is
  // made up; the clerk is told and types one.
  Procedura(960, 2026, "X0001", "2026-12-01");
  f.xacInsert->trigger();
  EXPECT_EQ(Messaggi(), "Attenzione!\nIl numero di preventivo \"X0001\" non è un numero: impossibile calcolare il "
                        "numero successivo.");
  // The insert still starts. Only the number is left empty for the clerk to type.
  EXPECT_EQ(w->dmPuxPreventivi->xqcPreventivi->GetState(), KvState::Insert);
  EXPECT_EQ(f.xdeCodice->text(), "");
  f.xacCancel->trigger();
}

TEST_F(Preventivi, ProcedureWithAnOfferIsNotDeletedAndTheMessageNamesIt) {
  const int id = Conta(kConOfferte);
  ASSERT_GT(id, 0);
  // The number is read before the window opens, because the refusal message must quote it.
  const QString numero = Scalar(QStringLiteral("SELECT SPRECOD FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)).toString();
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  ASSERT_TRUE(c->Locate("IPREID", id));
  const int righe = c->RecordCount();
  w->frPuxPreventivi->xacDelete->trigger();
  // Two texts are shown: the confirmation, then the refusal. The refusal names the procedure by
  // its number, not by its id.
  EXPECT_EQ(Messaggi(), "Cancellare il record?|Attenzione!! Impossibile cancellare il Preventivo. C'è un'Offerta "
                        "collegata.\nCancellare l'Offerta del Preventivo Numero " +
                            numero + ".");
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)), 1);
  // The list keeps every row, and its current row is still the refused procedure.
  EXPECT_EQ(c->RecordCount(), righe);
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), id);

  // Refused for another reason, the message tells that reason.
  const int senzaOfferte = Conta(kSenzaOfferte);
  // Any delete on TPRE_PREVENTIVI now fails with this exception. The procedure chosen has no
  // offers, so the only reason for the refusal is the trigger.
  Exec("CREATE EXCEPTION E_PROVA 'archivio in sola lettura'");
  Exec("CREATE TRIGGER T_PROVA FOR TPRE_PREVENTIVI BEFORE DELETE AS BEGIN EXCEPTION E_PROVA; END");
  ASSERT_TRUE(c->Locate("IPREID", senzaOfferte));
  KvMessageScript::Clear();
  w->frPuxPreventivi->xacDelete->trigger();
  EXPECT_TRUE(Messaggi().contains("archivio in sola lettura")) << Messaggi().toStdString();
  // The offer text must not be used as a blanket reason when a delete fails for any other cause.
  EXPECT_FALSE(Messaggi().contains("Offerta")) << Messaggi().toStdString();
  EXPECT_EQ(c->RecordCount(), righe);
}

TEST_F(Preventivi, CriterionChangesOnlyWhileNoOfferIsLoaded) {
  const int conOfferte = Conta(kConOfferte);
  const int senzaOfferte = Conta(kSenzaOfferte);
  ASSERT_GT(conOfferte, 0);
  ASSERT_GT(senzaOfferte, 0);
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  // Gives a criterion that differs from the current one. A row on criterion 1 gets 2, and any
  // other row gets 1.
  const auto altroCriterio = [&] { return c->FieldValue("ICRCID").toInt() == 1 ? 2 : 1; };

  ASSERT_TRUE(c->Locate("IPREID", conOfferte));
  const int prima = c->FieldValue("ICRCID").toInt();
  // Chosen in the field: refused at once.
  QString perche;
  // The lookup field is passed as its own sender. The check fails at once and fills the reason
  // string.
  EXPECT_FALSE(f.xdlCriterioComp->OnValidate(*f.xdlCriterioComp, altroCriterio(), perche));
  EXPECT_EQ(perche, "Non puoi cambiare il criterio di comparazione!\nHai delle Offerte caricate.");
  // Set on the row: refused by the save.
  c->SetFieldValue("ICRCID", altroCriterio());
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), "Non puoi cambiare il criterio di comparazione!\nHai delle Offerte caricate.");
  f.xacCancel->trigger();
  // After the cancel, the stored criterion is still the one read before the change.
  EXPECT_EQ(Conta(QStringLiteral("SELECT ICRCID FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(conOfferte)), prima);
  // The same criterion again is no change; none at all is refused.
  EXPECT_TRUE(f.xdlCriterioComp->OnValidate(*f.xdlCriterioComp, prima, perche));
  EXPECT_FALSE(f.xdlCriterioComp->OnValidate(*f.xdlCriterioComp, -1, perche));
  EXPECT_EQ(perche, TdmPuxPreventivi::TestoCriterioObbligatorio());

  KvMessageScript::Clear();
  ASSERT_TRUE(c->Locate("IPREID", senzaOfferte));
  const int nuovo = altroCriterio();
  EXPECT_TRUE(f.xdlCriterioComp->OnValidate(*f.xdlCriterioComp, nuovo, perche));
  c->SetFieldValue("ICRCID", nuovo);
  f.xacPost->trigger();
  // A procedure with no offers takes the new criterion. The save shows nothing, and the stored
  // value changes.
  EXPECT_EQ(Messaggi(), "");
  EXPECT_EQ(Conta(QStringLiteral("SELECT ICRCID FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(senzaOfferte)), nuovo);

  // The criterion chosen is locked with its details; the one left is freed
  // once no procedure uses it.
  Criterio(90);
  Criterio(91);
  Exec("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, SDECDESCL, FDECPESO) VALUES (90, 90, 'D', 'D', 1)");
  // Four lock flags joined with '/', each NULL read as 0: criterion 90, its detail 90, criterion
  // 91 and criterion 1. RDB$DATABASE gives the one row the subqueries need.
  const QString blocchi = Sql(
      "SELECT (SELECT COALESCE(ILOCKED, 0) FROM TCRC_CRITERICOMP WHERE ICRCID = 90) || '/' || (SELECT "
      "COALESCE(ILOCKED, 0) FROM TDEC_DETTCRITERI WHERE IDECID = 90) || '/' || (SELECT COALESCE(ILOCKED, 0) FROM "
      "TCRC_CRITERICOMP WHERE ICRCID = 91) || '/' || (SELECT COALESCE(ILOCKED, 0) FROM TCRC_CRITERICOMP WHERE "
      "ICRCID = 1) FROM RDB$DATABASE");
  c->SetFieldValue("ICRCID", 90);
  f.xacPost->trigger();
  // Choosing 90 locks both the criterion and its detail. Criterion 1, just left, stays at 1.
  EXPECT_EQ(Scalar(blocchi).toString(), "1/1/0/1");
  c->SetFieldValue("ICRCID", 91);
  f.xacPost->trigger();
  // Moving on to 91 frees both criterion 90 and its detail, since no other procedure uses 90 any
  // more.
  EXPECT_EQ(Scalar(blocchi).toString(), "0/0/1/1") << "criterion 1 stays locked: other procedures use it";
  // A lock that cannot be written leaves the procedure as it was.
  Exec("CREATE EXCEPTION E_PROVA 'criterio non aggiornabile'");
  // Every update of a criterion now fails, so the lock that goes with choosing 90 cannot be
  // written.
  Exec("CREATE TRIGGER T_PROVA FOR TCRC_CRITERICOMP BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END");
  c->SetFieldValue("ICRCID", 90);
  f.xacPost->trigger();
  EXPECT_TRUE(Messaggi().contains("criterio non aggiornabile")) << Messaggi().toStdString();
  // The failed save leaves the procedure on 91. The cancel that follows leaves the row in browse
  // for the end of the test.
  EXPECT_EQ(Conta(QStringLiteral("SELECT ICRCID FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(senzaOfferte)), 91);
  f.xacCancel->trigger();
}

TEST_F(Preventivi, DuplicateCopiesArticlesWithStockSuppliersAndConditionsButNoOffers) {
  const int origine = Conta(kConOfferte);
  ASSERT_GT(origine, 0);
  // An article without a stock row in the working year stays behind.
  Exec("INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (9001, '9999999', 'Senza giacenza')");
  Exec(QStringLiteral("INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE, SPREARTNOTE) "
                      "VALUES (9001, %1, 9001, 2, 2, 'nota')")
           .arg(origine));
  // The first article of the origin gets a quantity with three decimals and a note. This is the
  // row later used to check what is carried into the copy.
  Exec(QStringLiteral("UPDATE TPREART SET FPREARTQUANTITA = 12.125, SPREARTNOTE = 'Consegna al plesso' WHERE "
                      "IPREARTID = (SELECT MIN(IPREARTID) FROM TPREART WHERE IPREID = %1)")
           .arg(origine));
  const auto righe = [&](const char* tabella, int id) {
    return Conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IPREID = %2").arg(QLatin1String(tabella)).arg(id));
  };
  // Counts the articles of the origin that have a stock row for institute 1 in 2026. Asserting it
  // is above 0 and below the total means some articles are copied and others stay behind.
  const int articoliConGiacenza = Conta(QStringLiteral(
      "SELECT COUNT(*) FROM TPREART PA JOIN TGIA_GIACENZE G ON G.IARTID = PA.IARTID AND G.IDWGID = 1 AND "
      "G.IGIAESERCIZIOFIN = 2026 WHERE PA.IPREID = %1").arg(origine));
  ASSERT_GT(articoliConGiacenza, 0);
  ASSERT_LT(articoliConGiacenza, righe("TPREART", origine));
  // A locked procedure gives a copy that is free.
  Exec(QStringLiteral("UPDATE TPRE_PREVENTIVI SET ILOCKED = 1 WHERE IPREID = %1").arg(origine));

  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  ASSERT_TRUE(c->Locate("IPREID", origine));
  // The first run answers No to the confirmation. The list stays on the origin, and nothing is
  // copied.
  KvMessageScript::Answer(mrNo);
  w->frPuxPreventivi->acDuplica->trigger();
  EXPECT_EQ(Messaggi(), "Sei sicuro di voler duplicare questo Preventivo?");
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), origine) << "not copied";
  KvMessageScript::Answer(mrYes);
  w->frPuxPreventivi->acDuplica->trigger();
  const int copia = c->FieldValue("IPREID").toInt();
  ASSERT_NE(copia, origine) << Messaggi().toStdString();
  // The copy takes the next free number of the year, not the number of the origin.
  EXPECT_EQ(c->FieldValue("SPRECOD").toString(), "00007");
  EXPECT_EQ(w->PreventivoDettagli(), copia);

  // Joins the header fields of a procedure with '|', mapping each NULL to an empty string or 0.
  // The copy and the origin must give the same text, while the number, the id and the lock are
  // left out.
  const QString campi = QStringLiteral(
      "SELECT SPREDESCS || '|' || COALESCE(SPRENUMPROT, '') || '|' || DPREDATA || '|' || COALESCE(CAST(DPREDATASCADENZA "
      "AS VARCHAR(10)), '') || '|' || ICRCID || '|' || COALESCE(ICCDID_CIG, 0) || '|' || COALESCE(ICCDID_CUP, 0) || '|' || "
      "COALESCE(ISCRID, 0) || '|' || LOFFTIPOCOMP || '|' || CAST(COALESCE(SPRENOTE, '') AS VARCHAR(2000)) FROM "
      "TPRE_PREVENTIVI WHERE IPREID = %1");
  EXPECT_EQ(Scalar(campi.arg(copia)).toString(), Scalar(campi.arg(origine)).toString());
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT ILOCKED FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(copia)).isNull());
  EXPECT_EQ(righe("TPREART", copia), articoliConGiacenza);
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPREART WHERE IPREID = %1 AND IARTID = 9001").arg(copia)), 0);
  // Only the quantity of the origin was set to 12.125, yet both the quantity and the final
  // quantity of the copy read 12.125000.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(FPREARTQUANTITA AS VARCHAR(30)) || '/' || CAST(FPREARTQTAFINALE AS "
                                  "VARCHAR(30)) FROM TPREART WHERE IPREID = %1 AND SPREARTNOTE = 'Consegna al plesso'")
                       .arg(copia))
                .toString(),
            "12.125000/12.125000");
  EXPECT_EQ(righe("TPREBEN", copia), righe("TPREBEN", origine));
  EXPECT_EQ(righe("TPRECDF", copia), righe("TPRECDF", origine)) << "the copied conditions, not the default ones";
  // Items are copied without their offers. No offer reaches any item of the copy, and every item
  // of the copy has a matching item in the origin.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPREBEN PB JOIN TOFF_OFFERTE O ON O.IPREBENID = PB.IPREBENID "
                                 "WHERE PB.IPREID = %1")
                      .arg(copia)),
            0);
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPREBEN C WHERE C.IPREID = %1 AND NOT EXISTS (SELECT 1 FROM "
                                 "TPREBEN O WHERE O.IPREID = %2 AND O.IBENID = C.IBENID)")
                      .arg(copia)
                      .arg(origine)),
            0);
}

// The copy of a procedure is all or nothing: a failure half-way writes
// nothing.
TEST_F(Preventivi, DuplicateInterruptedHalfWayWritesNothing) {
  const int origine = Conta(kConOfferte);
  ASSERT_GT(origine, 0);
  ASSERT_GT(Conta(QStringLiteral("SELECT COUNT(*) FROM TPRECDF WHERE IPREID = %1").arg(origine)), 0);
  // The conditions are copied last: the database refuses them.
  Exec("CREATE EXCEPTION E_PROVA 'copia interrotta'");
  // Every insert into the conditions fails, so the copy breaks on its last step.
  Exec("CREATE TRIGGER T_PROVA FOR TPRECDF BEFORE INSERT AS BEGIN EXCEPTION E_PROVA; END");
  // Counts five tables in one row: the procedures, articles, items and conditions, plus the
  // numbering table. Equal counts afterwards mean no row of the copy was kept and no number was
  // used up.
  const QString conteggi = Sql(
      "SELECT (SELECT COUNT(*) FROM TPRE_PREVENTIVI) || '/' || (SELECT COUNT(*) FROM TPREART) || '/' || "
      "(SELECT COUNT(*) FROM TPREBEN) || '/' || (SELECT COUNT(*) FROM TPRECDF) || '/' || "
      "(SELECT COUNT(*) FROM TPRN_NUMERAZIONI) FROM RDB$DATABASE");
  const QString prima = Scalar(conteggi).toString();
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  ASSERT_TRUE(c->Locate("IPREID", origine));
  const int righe = c->RecordCount();
  w->frPuxPreventivi->acDuplica->trigger();
  EXPECT_TRUE(Messaggi().contains("copia interrotta")) << Messaggi().toStdString();
  EXPECT_EQ(Scalar(conteggi).toString(), prima);
  // The window list neither gains a row nor moves off the origin.
  EXPECT_EQ(c->RecordCount(), righe);
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), origine);
}

// Clerks saving new procedures of one institute and year at the same moment,
// each on its own connection: every procedure gets its own number.
TEST_F(Preventivi, ConcurrentSavesOfNewProceduresGetDistinctNumbers) {
  // Six clerks, each on criterion 100 + i.
  constexpr int kImpiegati = 6;
  // Each clerk its own criterion, so that nothing but the numbering makes
  // the saves wait for each other.
  for (int i = 0; i < kImpiegati; ++i) Criterio(100 + i);
  std::latch pronti(kImpiegati);
  // The vectors are sized before the threads start, so each thread writes only its own slot and no
  // vector grows while they run.
  std::vector<QString> errori(kImpiegati);
  std::vector<QString> proposti(kImpiegati);
  std::vector<std::thread> impiegati;
  for (int i = 0; i < kImpiegati; ++i) {
    impiegati.emplace_back([&, i] {
      const QString nome = QStringLiteral("impiegato%1").arg(i);
      {
        QString errore;
        TdmPuxPreventivi dm;
        // Each thread opens its own connection under the name "impiegato<i>" and points its data
        // module at it. The threads do not share one connection.
        if (KvStatus aperta = KvOpenNamedConnection(nome, target); !aperta) {
          errore = aperta.error();
        } else {
          dm.SetConnectionName(nome);
          if (KvStatus lista = dm.Apri(); !lista) errore = lista.error();
          // Only the first error is kept. A later failure does not overwrite the cause that came
          // before it.
          if (KvStatus nuovo = dm.NuovoPreventivo(); errore.isEmpty() && !nuovo) errore = nuovo.error();
          proposti[i] = dm.CodiceProposto();
          dm.xqcPreventivi->SetFieldValue("SPREDESCS", QStringLiteral("Impiegato %1").arg(i));
          dm.xqcPreventivi->SetFieldValue("ICRCID", 100 + i);
        }
        pronti.arrive_and_wait();  // every number proposed before anyone saves
        // A thread that failed earlier still arrives at the latch above. The others therefore
        // never wait for it, and it skips only the save.
        if (errore.isEmpty())
          if (KvStatus salvato = dm.Salva(); !salvato) errore = salvato.error() + ' ' + salvato.detail();
        errori[i] = errore;
        dm.xqcPreventivi->Close();
        QSqlDatabase::database(nome, false).close();
      }
      QSqlDatabase::removeDatabase(nome);
    });
  }
  for (std::thread& t : impiegati) t.join();
  for (int i = 0; i < kImpiegati; ++i) {
    EXPECT_EQ(errori[i], QString()) << i;
    // Every clerk was proposed 00007, because no save had run yet when the numbers were proposed.
    EXPECT_EQ(proposti[i], "00007") << i;
  }
  QStringList numeri;
  ASSERT_TRUE(KvSql::Rows("SELECT SPRECOD FROM TPRE_PREVENTIVI WHERE IDWGID = 1 AND IPREESERCIZIOFIN = 2026 AND SPREDESCS "
              "STARTING WITH 'Impiegato' ORDER BY SPRECOD",
              {}, [&](const QSqlQuery& q) { numeri << q.value(0).toString(); }));
  // Read in number order, the six saves hold six consecutive numbers. None is repeated and none is
  // skipped.
  EXPECT_EQ(numeri, (QStringList{"00007", "00008", "00009", "00010", "00011", "00012"}));
  // Each procedure locked its own criterion and has its own conditions.
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TCRC_CRITERICOMP WHERE ICRCID >= 100 AND ILOCKED = 1"), kImpiegati);
}

// Articles ticked in the wizard of the requests become the articles of a new
// procedure, saved with it; the notes of the requests go in as values.
TEST_F(Preventivi, ProcedureFromRequestsInsertsTheTickedArticlesWithTheirNotes) {
  // A note with a quote and a line that looks like a statement.
  Exec("UPDATE TRICART SET BRICARTNOTE = 'Per l''aula 3'', poi ''); DELETE FROM TPREART; --' WHERE IRICARTID = 4");
  Criterio(91);
  const int articoliPrima = Conta("SELECT COUNT(*) FROM TPREART");
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;

  // A period without requests.
  KvDialogScript::Next<TfmFenSceltaDate>([](TfmFenSceltaDate& d) {
    EXPECT_EQ(d.windowTitle(), "Scelta Date");
    EXPECT_EQ(d.Dal(), QDate(2026, 1, 1));
    EXPECT_EQ(d.Al(), QDate(2026, 12, 31));
    d.SetDal(QDate(2026, 11, 1));
    d.accept();
  });
  f.acCreaDaRichiesta->trigger();
  EXPECT_EQ(Messaggi(), "Non ci sono Richieste in attesa.");
  EXPECT_EQ(c->GetState(), KvState::Browse);

  KvMessageScript::Clear();
  // The second run keeps the whole year that the date dialog proposes.
  KvDialogScript::Next<TfmFenSceltaDate>([](TfmFenSceltaDate& d) { d.accept(); });
  KvDialogScript::Next<TfmPuxFWGeneraPrevRic>([](TfmPuxFWGeneraPrevRic& wz) {
    TKvQueryCollection& a = *wz.xqcArticoli;
    for (int r = 0; r < a.RecordCount(); ++r) {
      const int art = a.Value(r, a.FieldIndex("IARTID")).toInt();
      // Article 1 is ticked only on its rows with nothing booked yet. The quantity is typed with a
      // comma and stored as 2.125.
      if (art == 1 && a.Value(r, a.FieldIndex("FRICARTQTAPRENOTATA")).toDouble() == 0) {
        wz.CambiaSelezione(r);
        EXPECT_TRUE(wz.ImpostaQuantita(r, "2,125"));
      }
      // Article 3 is ticked without a typed quantity. It goes in with the 3.000000 checked below.
      if (art == 3) wz.CambiaSelezione(r);
    }
    EXPECT_TRUE(wz.Finish());
  });
  f.acCreaDaRichiesta->trigger();
  // The wizard leaves an unsaved new procedure with the articles page shown. The ticked articles
  // are stored only by the save below.
  ASSERT_EQ(c->GetState(), KvState::Insert) << Messaggi().toStdString();
  EXPECT_EQ(w->pcDettaglio->currentWidget(), w->tsArticoli);
  EXPECT_EQ(f.xdeCodice->text(), "00007");
  f.xdlCriterioComp->SetKeyValue(91);
  // An expiry date is typed so the save asks no question about a missing one.
  PuxTestInput::retype(f.xddDataScadenza->LineEdit(), "15/12/2026");
  f.xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << Messaggi().toStdString();
  const int id = w->dmPuxPreventivi->IdCorrente();
  QStringList righe;
  ASSERT_TRUE(KvSql::Rows(QStringLiteral("SELECT IARTID, CAST(FPREARTQUANTITA AS VARCHAR(30)), CAST(FPREARTQTAFINALE "
                                         "AS VARCHAR(30)), CAST(SPREARTNOTE AS VARCHAR(500)) FROM TPREART WHERE "
                                         "IPREID = %1 ORDER BY IARTID").arg(id),
                          {},
                          [&](const QSqlQuery& q) {
                            righe << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                                      q.value(2).toString(), q.value(3).toString());
                          }));
  ASSERT_EQ(righe.size(), 2);
  // The note is stored exactly as it was in the request. The total number of articles grows by
  // only the two inserted, so nothing in the note was run.
  EXPECT_EQ(righe[0], "1|2.125000|2.125000|Per l'aula 3', poi '); DELETE FROM TPREART; --");
  EXPECT_TRUE(righe[1].startsWith("3|3.000000|3.000000|")) << righe[1].toStdString();
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPREART"), articoliPrima + 2);

  // The next new procedure is a plain one again.
  f.xacInsert->trigger();
  f.xdlCriterioComp->SetKeyValue(91);
  PuxTestInput::retype(f.xddDataScadenza->LineEdit(), "15/12/2026");
  f.xacPost->trigger();
  ASSERT_EQ(c->GetState(), KvState::Browse) << Messaggi().toStdString();
  // The articles from the wizard are not carried into the next plain insert.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPREART WHERE IPREID = %1").arg(w->dmPuxPreventivi->IdCorrente())),
            0);
}

// A page's frame as the window sees it: it follows the current procedure
// and saves the row it is typing before the list moves.
class PaginaDiProva : public QWidget {
 public:
  using QWidget::QWidget;
  // Records each procedure the page is told to follow: the id, with '*' added when the procedure
  // is locked.
  void SetPreventivo(int id, bool bloccato) { seguiti << QStringLiteral("%1%2").arg(id).arg(bloccato ? "*" : ""); }
  // Fails with a message while rifiuta is set, and succeeds otherwise.
  KvStatus SalvaInSospeso() {
    if (rifiuta) return KvFail(QStringLiteral("Riga dell'articolo non salvata."));
    return {};
  }
  QStringList seguiti;
  bool rifiuta = false;
};

TEST_F(Preventivi, PagesFollowTheCurrentProcedureAndARefusedSaveKeepsTheListOnIt) {
  // Procedure 9 is locked before the window opens, so the grid can show its padlock.
  Exec("UPDATE TPRE_PREVENTIVI SET ILOCKED = 1 WHERE IPREID = 9");
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  // A locked procedure shows the padlock in "Bloccato", 10 pixels in.
  TKvDBGrid& griglia = *w->frPuxPreventivi->grFrame;
  for (int r = 0; r < c->RecordCount(); ++r) {
    TKvDrawCell cella;
    cella.row = r;
    cella.field = "VUOTO";
    // The padlock is drawn only in the "VUOTO" column, on the row of procedure 9, 10 pixels from
    // the left.
    griglia.OnDrawColumnCell(cella);
    const bool bloccata = c->Value(r, c->FieldIndex("IPREID")).toInt() == 9;
    EXPECT_EQ(cella.image.isNull(), !bloccata) << r;
    if (bloccata) EXPECT_EQ(cella.imageLeft, 10);
  }
  // Installing the page removes the placeholder widget named "segnaposto". It also tells the page
  // the current procedure at once.
  auto* pagina = w->InstallaDettaglio(w->tsArticoli, new PaginaDiProva(w->tsArticoli));
  EXPECT_EQ(pagina->parentWidget(), w->tsArticoli);
  EXPECT_EQ(w->tsArticoli->findChildren<QWidget*>("segnaposto").size(), 0);
  const int primo = c->FieldValue("IPREID").toInt();
  EXPECT_EQ(pagina->seguiti, QStringList{QString::number(primo)});

  ASSERT_TRUE(c->Locate("IPREID", 9));
  ASSERT_TRUE(c->Locate("IPREID", 8));
  // Each move of the list is passed to the page, in order, with 9 marked as locked.
  EXPECT_EQ(pagina->seguiti, (QStringList{QString::number(primo), "9*", "8"}));

  pagina->rifiuta = true;
  // The page refuses to save its row, so the move to 10 is undone. The list stays on 8, and the
  // page is not told about 10.
  c->Locate("IPREID", 10);
  EXPECT_EQ(Messaggi(), "Riga dell'articolo non salvata.");
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), 8);
  EXPECT_EQ(pagina->seguiti.last(), "8");
  // A click on another row of the list: the list and the grid stay on it.
  KvMessageScript::Clear();
  const int riga8 = c->RecNo();
  // Picks row 1 when 8 is on row 0, and row 0 otherwise, so the click always aims at another row.
  const int altra = riga8 == 0 ? 1 : 0;
  griglia.setCurrentIndex(griglia.model()->index(altra, 0));
  EXPECT_EQ(Messaggi(), "Riga dell'articolo non salvata.");
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), 8);
  EXPECT_EQ(griglia.CurrentRow(), riga8);
  // The procedure locked meanwhile: the page's row is saved before the page
  // is told; refused, the page keeps it.
  KvMessageScript::Clear();
  Exec("UPDATE TPRE_PREVENTIVI SET ILOCKED = 1 WHERE IPREID = 8");
  ASSERT_TRUE(KvOk(c->Refresh()));
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), 8);
  // The page is asked to save before it is told that 8 is now locked. Refused, it keeps "8" rather
  // than "8*".
  EXPECT_EQ(Messaggi(), "Riga dell'articolo non salvata.");
  EXPECT_EQ(pagina->seguiti.last(), "8");
  w->frPuxPreventivi->xacInsert->trigger();
  // An insert also needs the page's row saved first, so it is refused.
  EXPECT_EQ(c->GetState(), KvState::Browse) << "no new procedure while the page holds its row";
  EXPECT_EQ(c->FieldValue("IPREID").toInt(), 8);

  pagina->rifiuta = false;
  ASSERT_TRUE(KvOk(c->Refresh()));
  EXPECT_EQ(pagina->seguiti.last(), "8*");
  w->frPuxPreventivi->xacInsert->trigger();
  EXPECT_EQ(c->GetState(), KvState::Insert);
  // A new procedure is followed as -1, since it has no id yet.
  EXPECT_EQ(pagina->seguiti.last(), "-1");
  w->frPuxPreventivi->xacCancel->trigger();
  ASSERT_TRUE(w->CloseWindow());
  // Cancelling and closing the window record no call after -1.
  EXPECT_EQ(pagina->seguiti.last(), "-1");
}

// The choices of contractor offered are those valid at some day of the
// working year; the quick search offers the number and the subject.
TEST_F(Preventivi, ChoicesOfContractorValidInTheYearAndQuickSearchOnNumberAndSubject) {
  // In the working year of 2026, this choice ended on 2 January, so it was still valid on its
  // first day. The choice below ended on 1 January and is not offered, because a range ending on
  // the first day does not count.
  Exec("INSERT INTO TSCR_SCELTACONTR (ISCRID, SSCRSDESC, SSCRLDESC, DSTART, DEND) VALUES (901, 'X1', 'FINITA IL "
       "2 GENNAIO', '2020-01-01', '2026-01-02')");
  Exec("INSERT INTO TSCR_SCELTACONTR (ISCRID, SSCRSDESC, SSCRLDESC, DSTART, DEND) VALUES (902, 'X2', 'FINITA "
       "A CAPODANNO', '2020-01-01', '2026-01-01')");
  Exec("INSERT INTO TSCR_SCELTACONTR (ISCRID, SSCRSDESC, SSCRLDESC, DSTART, DEND) VALUES (903, 'X3', 'DALL''ULTIMO "
       "GIORNO', '2026-12-31', NULL)");
  Exec("INSERT INTO TSCR_SCELTACONTR (ISCRID, SSCRSDESC, SSCRLDESC, DSTART, DEND) VALUES (904, 'X4', 'DALL''ANNO "
       "DOPO', '2027-01-01', NULL)");
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  const struct {
    int id;
    QString testo;  // empty: not offered
  } casi[] = {{901, "X1-FINITA IL 2 GENNAIO"}, {902, {}}, {903, "X3-DALL'ULTIMO GIORNO"}, {904, {}}};
  for (const auto& caso : casi) {
    f.xdlSceltaContraente->SetKeyValue(caso.id);
    EXPECT_EQ(f.xdlSceltaContraente->Text(), caso.testo) << caso.id;
  }
  // Setting the key values edited the current row, so the cancel throws those edits away.
  f.xacCancel->trigger();

  EXPECT_EQ(f.frRicerca->Campi(), (QStringList{"SPRECOD", "SPREDESCS"}));
  // Menu item 1 picks the second field in the list of fields, the description.
  f.frRicerca->VoceMenuClick(1);
  f.frRicerca->edRicerca->setText("TONER");
  // The filter is run directly rather than after the timer's delay.
  f.frRicerca->tmFiltTimer();
  EXPECT_EQ(colonna(*w->dmPuxPreventivi->xqcPreventivi, "SPRECOD"), QStringList{"00005"});
  // The one row found is procedure 11, and the pages now follow it.
  EXPECT_EQ(w->PreventivoDettagli(), 11) << "the pages follow the row found";
}

// A number proposed to a clerk and taken meanwhile by another clerk's
// procedure: the save takes the next one and says so.
TEST_F(Preventivi, ANumberTakenMeanwhileIsReplacedByTheNextOneAndTheClerkIsTold) {
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  f.xacInsert->trigger();
  EXPECT_EQ(f.xdeCodice->text(), "00007");
  f.xdlCriterioComp->SetKeyValue(1);
  PuxTestInput::retype(f.xddDataScadenza->LineEdit(), "15/12/2026");
  // The other clerk's procedure takes 00007 after it was proposed here but before the save.
  Procedura(950, 2026, "00007", "2026-11-30");  // the other clerk
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), "Attenzione!\nIl numero 00007 è stato assegnato nel frattempo ad un altro preventivo: il "
                        "preventivo è stato salvato con il numero 00008.");
  // The save picks the next number, 00008, and the row in the list shows it too.
  EXPECT_EQ(w->dmPuxPreventivi->xqcPreventivi->FieldValue("SPRECOD").toString(), "00008");
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPRE_PREVENTIVI WHERE IPREESERCIZIOFIN = 2026 AND SPRECOD = '00008'"), 1);
  // A number typed by hand is the clerk's own, even when taken.
  KvMessageScript::Clear();
  f.xacInsert->trigger();
  // A typed number is kept even though 00003 exists. The save shows no message, and the year now
  // holds two procedures numbered 00003.
  PuxTestInput::retype(f.xdeCodice, "00003");
  PuxTestInput::retype(f.xddData->LineEdit(), "20/04/2026");
  f.xdlCriterioComp->SetKeyValue(1);
  PuxTestInput::retype(f.xddDataScadenza->LineEdit(), "15/12/2026");
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), "");
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPRE_PREVENTIVI WHERE IPREESERCIZIOFIN = 2026 AND SPRECOD = '00003'"), 2);
}

TEST_F(Preventivi, CodeListsFollowTheProcedureDateAndPrintSaysThereIsNothingToPrint) {
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  // The CIG and CUP lookups are filtered by the procedure date, written as an ISO literal in their
  // SQL.
  ASSERT_TRUE(c->Locate("IPREID", 8));  // 2 March 2026
  EXPECT_EQ(f.DataCodici(), QDate(2026, 3, 2));
  EXPECT_TRUE(f.xdlCig->ListCommandText().contains("'2026-03-02'"));
  EXPECT_TRUE(f.xdlCup->ListCommandText().contains("'2026-03-02'"));
  PuxTestInput::retype(f.xddData->LineEdit(), "05/03/2026");
  // While the date is being typed, DataCodici uses the typed date. After the cancel it goes back
  // to the stored one.
  EXPECT_EQ(f.DataCodici(), QDate(2026, 3, 5)) << "the date being typed";
  f.xacCancel->trigger();
  EXPECT_EQ(f.DataCodici(), QDate(2026, 3, 2));

  f.acStampa->trigger();
  EXPECT_EQ(Messaggi(), "Nessuna stampa associata");
}

// An edited procedure is stored only through its save: sorting the list,
// the quick search and closing the window meet the date bounds too, and a
// refusal keeps the row as typed.
TEST_F(Preventivi, SortQuickSearchAndCloseGoThroughTheSave) {
  Programma p;
  TfmPuxPreventivi* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPreventivi& f = *w->frPuxPreventivi;
  TKvQueryCollection* c = w->dmPuxPreventivi->xqcPreventivi;
  // Procedure 00002 is dated 2 March, which makes that the lowest date allowed for 00003. The 1
  // March typed next is therefore below it.
  ASSERT_TRUE(c->Locate("SPRECOD", "00003"));  // 00002 is dated 2 March
  const int id = c->FieldValue("IPREID").toInt();
  const QString prima = Scalar(QStringLiteral("SELECT DPREDATA FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)).toString();
  PuxTestInput::retype(f.xddData->LineEdit(), "01/03/2026");
  const QString minima = TdmPuxPreventivi::TestoDataMinima(QDate(2026, 3, 2));
  // Checks one refused path: the messages shown, the row still in Edit with the typed date, and
  // the stored date unchanged. It then clears the messages for the next path.
  const auto rifiutato = [&](const char* come, const QString& messaggi) {
    SCOPED_TRACE(come);
    EXPECT_EQ(Messaggi(), messaggi);
    EXPECT_EQ(c->GetState(), KvState::Edit);
    EXPECT_EQ(f.xddData->Text(), "01/03/2026");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DPREDATA FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)).toString(), prima);
    KvMessageScript::Clear();
  };
  // Sorting needs the edited row saved first. The save is refused, so the sort returns false.
  EXPECT_FALSE(f.grFrame->SortByColumn(3));
  rifiutato("sort", minima);
  f.frRicerca->VoceMenuClick(1);
  f.frRicerca->edRicerca->setText("TONER");
  f.frRicerca->tmFiltTimer();
  rifiutato("quick search", minima);
  // Closing asks whether to save. Yes leads to the same refused save, so the window stays open and
  // both texts are shown.
  KvMessageScript::Answer(mrYes);
  EXPECT_FALSE(w->CloseWindow());
  rifiutato("close", "Salvare le modifiche?|" + minima);
  // The cancel drops the typed date left by the last refusal.
  f.xacCancel->trigger();
}

// Without a working institute and year the window says so and stays shut.
TEST_F(Preventivi, NoWindowWithoutAWorkingYear) {
  // -1 makes the working year invalid. The Apri helper is not used here, because it expects a
  // window.
  Contesto.EsercizioFin = -1;
  Programma p;
  EXPECT_EQ(p.Apri<TfmPuxPreventivi>("xafPreventivi"), nullptr);
  EXPECT_EQ(Messaggi(), TestoEsercizioNonValido());
}

}  // namespace
