/*
 * Drives the publication data window against the demo database. The DatiAvcp fixture fixes
 * institute 1 and year 2026, registers the windows and captures every message. Each test builds a
 * Programma, opens the window through its registered command, then works the contract frame and
 * the participant frame through their actions and fields. It reads the results back with Conta and
 * Scalar. Messages are compared as one string joined by '|'. Empty means none was shown.
 */
#include "AbiFinestre.h"
#include "FenFinestre.h"
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxAvcpFinestre.h"
#include "PuxContesto.h"
#include "PuxFInserisci.h"
#include "PuxFDatiAvcp.h"
#include "PuxRPartecAggiudic.h"
#include "PuxRPrevAvcp.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>

#include <tuple>

namespace {

// The expected message text when none was shown: Messaggi() joins an empty list into an empty
// string.
const QString kVuoto;

// The demo database in institute 1 and financial year 2026, whose contracts
// are 12 (CIG 10), 13 (CIG 11, awardee supplier 1) and 14 (CIG 12), with
// every window the publication data opens registered and every message
// scripted.
class DatiAvcp : public PuxDbTest {
 protected:
  // The base set-up comes first, because the year's dates are read from the database it prepares.
  void SetUp() override {
    PuxDbTest::SetUp();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2026;
    const FenDateEsercizio d = LeggiDateEsercizio(2026, 1);
    Contesto.InizioEsercizio = d.inizio;
    Contesto.FineEsercizio = d.fine;
    AbiRegistraFinestre();
    FenRegistraFinestre();
    PuxAvcpRegistraFinestre();
    // From here on messages are recorded rather than shown; TearDown ends the recording.
    KvMessageScript::Begin();
  }
  void TearDown() override {
    // Dialog scripts are cleared before the base tear-down, so nothing one test queued reaches the
    // next.
    KvDialogScript::Clear();
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }

  // The main window; its command opens the publication data window.
  struct Programma {
    // Declared before main, so both exist before main is built with references to them.
    TdmPuxAttivazioni registro;
    TdmPuxParametri parametri;
    TfmPuxMain main{registro, parametri};
    TfmPuxDatiAvcp* Apri() {
      // A command that does not run gives nullptr; the callers then print the recorded messages to
      // show why.
      if (!registro.Run(QStringLiteral("xafInsIntDati"))) return nullptr;
      QMdiSubWindow* corrente = main.MdiArea()->currentSubWindow();
      // The window just opened is the current subwindow; qobject_cast gives nullptr if it is of
      // another kind.
      return corrente ? qobject_cast<TfmPuxDatiAvcp*>(corrente->widget()) : nullptr;
    }
  };

  QString Messaggi() { return KvMessageScript::Texts().join('|'); }
  int Conta(const QString& sql) { return Scalar(sql).toInt(); }
  // A CIG of the codes archive; a null text or date is written as NULL.
  void Cig(int id, const char* codice, const char* descrizione, const char* data) {
    // Example: "Senza data" becomes 'Senza data' in the SQL, and nullptr becomes NULL without
    // quotes.
    auto testo = [](const char* t) { return t ? QStringLiteral("'%1'").arg(QString::fromUtf8(t)) : QStringLiteral("NULL"); };
    Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) "
                        "VALUES (%1, 1, '%2', %3, %4)")
             .arg(id)
             .arg(QLatin1String(codice), testo(descrizione), testo(data)));
  }
  // Every such contract has choice 31, institute 1, year 2026 and date 2026-05-01. %1 is used
  // twice, so Contratto(9001, 9001) is described as "Contratto 9001".
  void Contratto(int id, int cig) {
    Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, ISCRID, IDWGID, IAVCESERCIZIOFIN, DAVCDATA, "
                        "SAVCLDESC) VALUES (%1, %2, 31, 1, 2026, '2026-05-01', 'Contratto %1')")
             .arg(id)
             .arg(cig));
  }
};

TEST_F(DatiAvcp, ListsTheContractsOfTheYearNewestCigFirstAndTheParticipantsFollow) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Inserimento / Integrazione Dati"));
  TKvQueryCollection& c = *w->frPuxPrevAvcp->xqcAvcp;
  QStringList cig;
  // Reads SCCDCODICE row by row, so the list below checks the order shown as well as the codes.
  for (int r = 0; r < c.RecordCount(); ++r) cig << c.Value(r, c.FieldIndex(QStringLiteral("SCCDCODICE"))).toString();
  EXPECT_EQ(cig, (QStringList{"BA6D2F9E31", "BA1C5E8D02", "B9F41A6C87"}));

  TfrPuxPartecAggiudic& partecipanti = *w->frPuxPartecAggiudic;
  for (const int contratto : {13, 12, 14}) {
    SCOPED_TRACE(contratto);
    // Moving the contract list must carry the participant frame along: its contract and its row
    // count match the table.
    ASSERT_TRUE(c.Locate(QStringLiteral("IAVCID"), contratto));
    EXPECT_EQ(partecipanti.Contratto(), contratto);
    EXPECT_EQ(partecipanti.xqcMain->RecordCount(),
              Conta(QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IAVCID = %1").arg(contratto)));
  }
  // A contract being typed has no participants yet.
  w->frPuxPrevAvcp->xacInsert->trigger();
  // A contract still being inserted has no id, so the participant frame holds -1 and cannot add
  // rows.
  EXPECT_EQ(partecipanti.Contratto(), -1);
  EXPECT_FALSE(partecipanti.xacInsert->isEnabled());
}

TEST_F(DatiAvcp, AContractNeedsAnUnusedCigWithDescriptionAndDateAndAChoiceOfContractor) {
  // CIG 9001 is already taken by contract 9001, yet its placeholder code lets it be chosen again.
  // 9002 lacks a description, 9003 a date, and 9004 both.
  Cig(9001, "X00000000A", "Segnaposto", "2026-01-10");
  Contratto(9001, 9001);
  Cig(9002, "C9002NODES", nullptr, "2026-01-10");
  Cig(9003, "C9003NODAT", "Senza data", nullptr);
  Cig(9004, "C9004NONUL", nullptr, nullptr);
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  TfrPuxPrevAvcp& f = *w->frPuxPrevAvcp;
  struct Caso {
    int cig;  // 0: none
    int scelta;
    QString messaggio;  // empty: stored
  };
  // The cases run in order. The refused {13, 0} leaves CIG 13 free, so the last case can store it,
  // and the checks after the loop find that row.
  const QList<Caso> casi = {
      {0, 31, QStringLiteral("Il campo 'Codice CIG' deve avere un valore.")},
      {10, 31, TfrPuxPrevAvcp::TestoCigDoppio()},              // contract 12 has it
      {9002, 31, TfrPuxPrevAvcp::TestoCigSenzaDescrizione()},
      {9003, 31, TfrPuxPrevAvcp::TestoCigSenzaData()},
      {9004, 31, TfrPuxPrevAvcp::TestoCigSenzaData()},          // both missing: the date's text
      {13, 0, QStringLiteral("Il campo 'Scelta contraente' deve avere un valore.")},
      {9001, 31, kVuoto},  // a placeholder code may be used again
      {4, 31, kVuoto},     // used in 2025 only
      {13, 31, kVuoto},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.cig);
    // Cleared for each case, so Messaggi() holds only what this post produced.
    KvMessageScript::Clear();
    const int prima = Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP"));
    f.xacInsert->trigger();
    if (caso.cig) f.xqcAvcp->SetFieldValue(QStringLiteral("ICCDID_CIG"), caso.cig);
    if (caso.scelta) f.xqcAvcp->SetFieldValue(QStringLiteral("ISCRID"), caso.scelta);
    f.xacPost->trigger();
    EXPECT_EQ(Messaggi(), caso.messaggio);
    const bool salvato = caso.messaggio.isEmpty();
    // Exactly one row is added when no message was expected and none otherwise, so a refused post
    // wrote nothing.
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP")), prima + (salvato ? 1 : 0));
    // A refused post leaves the insert open; cancelling it lets the next case start a fresh one.
    if (!salvato) f.xacCancel->trigger();
  }
  // The contract typed in belongs to the working institute and year, takes
  // the CIG's description as its object and, having no date, 2013-01-01.
  const QString riga = QStringLiteral("SELECT %1 FROM TAVC_AVCP WHERE ICCDID_CIG = 13");
  EXPECT_EQ(Scalar(riga.arg("IDWGID")).toInt(), 1);
  EXPECT_EQ(Scalar(riga.arg("IAVCESERCIZIOFIN")).toInt(), 2026);
  EXPECT_EQ(Scalar(riga.arg("SAVCLDESC")).toString(), QStringLiteral("Noleggio di fotocopiatrici multifunzione per 36 mesi"));
  // No date was typed, so the stored date is the 2013-01-01 default.
  EXPECT_EQ(Scalar(riga.arg("DAVCDATA")).toDate(), QDate(2013, 1, 1));
  EXPECT_TRUE(Scalar(riga.arg("SAVCIMPORTDA")).isNull());
  EXPECT_TRUE(Scalar(riga.arg("DAVCDATAPUBBAVCP")).isNull());

  // Editing keeps its own CIG, but cannot take another contract's.
  ASSERT_TRUE(f.xqcAvcp->Locate(QStringLiteral("IAVCID"), 14));
  for (const auto& [cig, messaggio] : {std::pair{12, kVuoto}, std::pair{11, TfrPuxPrevAvcp::TestoCigDoppio()}}) {
    SCOPED_TRACE(cig);
    KvMessageScript::Clear();
    f.xacEdit->trigger();
    f.xqcAvcp->SetFieldValue(QStringLiteral("ICCDID_CIG"), cig);
    f.xacPost->trigger();
    EXPECT_EQ(Messaggi(), messaggio);
    // The refused edit is cancelled, which is why contract 14 still holds CIG 12 at the end.
    if (!messaggio.isEmpty()) f.xacCancel->trigger();
  }
  EXPECT_EQ(Scalar(QStringLiteral("SELECT ICCDID_CIG FROM TAVC_AVCP WHERE IAVCID = 14")).toInt(), 12);
}

TEST_F(DatiAvcp, AContractOrParticipantWithoutANewIdIsNotStored) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  ASSERT_TRUE(w->frPuxPrevAvcp->xqcAvcp->Locate(QStringLiteral("IAVCID"), 12));
  // Replaces the id procedure with one that always returns 0, so every new id the frames ask for
  // fails.
  Exec(QStringLiteral("CREATE OR ALTER PROCEDURE PYSETGETID (STABLENAME VARCHAR(63), ICNTID INTEGER) RETURNS "
                      "(L_ICNTID INTEGER) AS BEGIN L_ICNTID = 0; SUSPEND; END"));
  TfrPuxPrevAvcp& f = *w->frPuxPrevAvcp;
  f.xacInsert->trigger();
  f.xqcAvcp->SetFieldValue(QStringLiteral("ICCDID_CIG"), 13);
  f.xqcAvcp->SetFieldValue(QStringLiteral("ISCRID"), 31);
  f.xacPost->trigger();
  EXPECT_TRUE(Messaggi().contains(QStringLiteral("Impossibile ottenere un nuovo identificativo per TAVC_AVCP.")))
      << Messaggi().toStdString();
  // After the failure the record stays in Insert, with the typed values kept.
  EXPECT_EQ(f.xqcAvcp->GetState(), KvState::Insert);
  f.xacCancel->trigger();

  KvMessageScript::Clear();
  TfrPuxPartecAggiudic& partecipanti = *w->frPuxPartecAggiudic;
  // Cancelling the contract insert brought the list back to contract 12, located before it.
  ASSERT_EQ(partecipanti.Contratto(), 12);
  partecipanti.xacInsert->trigger();
  partecipanti.xqcMain->SetFieldValue(QStringLiteral("IBENID"), 1);
  partecipanti.xacPost->trigger();
  EXPECT_TRUE(Messaggi().contains(QStringLiteral("Impossibile ottenere un nuovo identificativo per TAAG_AVCPAGGIUDIC.")))
      << Messaggi().toStdString();
  partecipanti.xacCancel->trigger();
  // Neither failure left a row behind under the id 0 the procedure returned.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP WHERE IAVCID = 0")), 0);
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IAAGID = 0")), 0);
}

TEST_F(DatiAvcp, TheCigIsChosenByItsCodeAndItsDescriptionFollows) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  TfrPuxPrevAvcp& f = *w->frPuxPrevAvcp;
  f.xacInsert->trigger();
  // Typing the code and pressing Return finds the CIG by code, and the description field fills in
  // from it.
  PuxTestInput::retype(f.xdlCig->LineEdit(), QStringLiteral("BB0E3A7C45"));
  PuxTestInput::press(f.xdlCig->LineEdit(), Qt::Key_Return);
  EXPECT_EQ(f.xdlCig->KeyValue(), 13);
  EXPECT_EQ(f.xdlCigDesc->Text(), QStringLiteral("Noleggio di fotocopiatrici multifunzione per 36 mesi"));
  f.xqcAvcp->SetFieldValue(QStringLiteral("ISCRID"), 31);
  // Posted other than by the save action (the grid, a move), the rules and
  // the default date hold as well.
  EXPECT_TRUE(f.Post().ok());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT DAVCDATA FROM TAVC_AVCP WHERE ICCDID_CIG = 13 AND IAVCESERCIZIOFIN = 2026")).toDate(),
            QDate(2013, 1, 1));
  f.xacInsert->trigger();
  f.xqcAvcp->SetFieldValue(QStringLiteral("ICCDID_CIG"), 13);
  f.xqcAvcp->SetFieldValue(QStringLiteral("ISCRID"), 31);
  // The second insert with CIG 13 in the same year is refused with the duplicate text.
  EXPECT_EQ(f.Post().error(), TfrPuxPrevAvcp::TestoCigDoppio());
  f.Cancel();
  // After Cancel the list is back on the contract stored just before, with code BB0E3A7C45.
  EXPECT_EQ(f.xqcAvcp->FieldValue(QStringLiteral("SCCDCODICE")).toString(), QStringLiteral("BB0E3A7C45"));

  // A code that cannot be published is refused as it is chosen.
  Cig(9003, "C9003NODAT", "Senza data", nullptr);
  KvMessageScript::Clear();
  f.xacInsert->trigger();
  PuxTestInput::retype(f.xdlCig->LineEdit(), QStringLiteral("C9003NODAT"));
  PuxTestInput::press(f.xdlCig->LineEdit(), Qt::Key_Return);
  EXPECT_EQ(Messaggi(), TfrPuxPrevAvcp::TestoCigSenzaData());
  // The refused code leaves no key chosen (-1), and the date text is shown as the code is chosen.
  EXPECT_EQ(f.xdlCig->KeyValue(), -1);
  f.Cancel();
}

TEST_F(DatiAvcp, DeletingAContractDeletesItsParticipantsInOneTransaction) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  TfrPuxPrevAvcp& f = *w->frPuxPrevAvcp;
  const QString partecipanti = QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IAVCID = %1");
  const QString contratti = QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP WHERE IAVCID = %1");
  ASSERT_GT(Conta(partecipanti.arg(14)), 0);
  ASSERT_GT(Conta(partecipanti.arg(13)), 0);

  // The contract row cannot go (something else refers to it): its
  // participants stay too.
  Exec(QStringLiteral("CREATE TABLE TPROVA_RIF (IAVCID INTEGER REFERENCES TAVC_AVCP (IAVCID))"));
  Exec(QStringLiteral("INSERT INTO TPROVA_RIF (IAVCID) VALUES (13)"));
  ASSERT_TRUE(f.xqcAvcp->Locate(QStringLiteral("IAVCID"), 13));
  const int prima = Conta(partecipanti.arg(13));
  // Answers yes to the confirmation that the delete asks for.
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  EXPECT_FALSE(Messaggi().isEmpty());
  EXPECT_EQ(Conta(contratti.arg(13)), 1);
  // The contract row failed, so its participants are unchanged: both deletions succeed or neither
  // does.
  EXPECT_EQ(Conta(partecipanti.arg(13)), prima);

  KvMessageScript::Clear();
  ASSERT_TRUE(f.xqcAvcp->Locate(QStringLiteral("IAVCID"), 14));
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  EXPECT_EQ(Conta(contratti.arg(14)), 0);
  EXPECT_EQ(Conta(partecipanti.arg(14)), 0);
  EXPECT_GT(Conta(partecipanti.arg(12)), 0);  // the others' stay
  // Three contracts minus the one deleted.
  EXPECT_EQ(f.xqcAvcp->RecordCount(), 2);
}

TEST_F(DatiAvcp, UntickingTheAwardeeClearsItsAwardAndTickingOpensIt) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  ASSERT_TRUE(w->frPuxPrevAvcp->xqcAvcp->Locate(QStringLiteral("IAVCID"), 13));
  TfrPuxPartecAggiudic& f = *w->frPuxPartecAggiudic;
  TKvQueryCollection& c = *f.xqcMain;
  auto valore = [this](const char* campo) {
    return Scalar(QStringLiteral("SELECT %1 FROM TAAG_AVCPAGGIUDIC WHERE IAAGID = 25").arg(QLatin1String(campo)));
  };
  // Row 25 of contract 13 is the awardee, so its award fields start enabled.
  ASSERT_TRUE(c.Locate(QStringLiteral("IAAGID"), 25));  // supplier 1, awardee
  EXPECT_TRUE(f.xdnImpAggiudic->isEnabled());
  EXPECT_TRUE(f.xddDataFineLav->isEnabled());

  f.xacEdit->trigger();
  // Unticking in edit mode disables the four award fields at once.
  f.xckAggiudicatario->click();
  EXPECT_FALSE(f.xdnImpAggiudic->isEnabled());
  EXPECT_FALSE(f.xdnImpLiquidato->isEnabled());
  EXPECT_FALSE(f.xddDataInizioLav->isEnabled());
  EXPECT_FALSE(f.xddDataFineLav->isEnabled());
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), kVuoto);
  EXPECT_EQ(valore("LAAGAGGIUDIC").toInt(), 0);
  for (const char* importo : {"FAAGIMPAGGIUDIC", "FAAGIMPLIQUIDATO"}) {
    // The amounts are stored as 0, not NULL, while the dates below become NULL.
    EXPECT_FALSE(valore(importo).isNull()) << importo;
    EXPECT_EQ(valore(importo).toDouble(), 0.0) << importo;
  }
  EXPECT_TRUE(valore("DAAGDATAINIZIOLAV").isNull());
  EXPECT_TRUE(valore("DAAGDATAFINELAV").isNull());

  // Ticked again, the award can be typed.
  f.xacEdit->trigger();
  f.xckAggiudicatario->click();
  EXPECT_TRUE(f.xdnImpAggiudic->isEnabled());
  EXPECT_TRUE(f.xddDataInizioLav->isEnabled());
  // Set as text, the way a typed value would arrive.
  c.SetFieldValue(QStringLiteral("FAAGIMPAGGIUDIC"), QStringLiteral("1234.56"));
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), kVuoto);
  EXPECT_EQ(valore("LAAGAGGIUDIC").toInt(), 1);
  // Compared as the database's text so no floating-point rounding enters the check.
  EXPECT_EQ(valore("CAST(FAAGIMPAGGIUDIC AS VARCHAR(30))").toString(), QStringLiteral("1234.560000"));
}

TEST_F(DatiAvcp, TheLabelsGiveWhatTheBookkeepingKnowsOfTheSupplierAndTheCig) {
  // A contract of its own with supplier 1 as awardee (row 9010) and supplier 2 as a plain
  // participant (row 9011).
  Cig(9010, "C9010TOTAL", "Totali", "2026-02-01");
  Contratto(9010, 9010);
  Exec(QStringLiteral("INSERT INTO TAAG_AVCPAGGIUDIC (IAAGID, IAVCID, IBENID, LAAGAGGIUDIC) VALUES (9010, 9010, 1, 1)"));
  Exec(QStringLiteral("INSERT INTO TAAG_AVCPAGGIUDIC (IAAGID, IAVCID, IBENID, LAAGAGGIUDIC) VALUES (9011, 9010, 2, 0)"));
  // Movements of supplier 1 on the CIG: (type, state, bookkeeping, total, paid); only the first commitment
  // and the first payment order count.
  const QList<std::tuple<int, int, int, const char*, const char*>> movimenti = {
      {3, 1, 1, "1000.50", "0"}, {3, 5, 1, "999", "0"}, {3, 1, 2, "888", "0"},
      {4, 4, 1, "0", "400.25"},  {4, 3, 1, "0", "77"}};
  // Ids 9100 to 9104, one per movement.
  int id = 9100;
  for (const auto& [tipo, stato, cor, totale, pagato] : movimenti)
    Exec(QStringLiteral("INSERT INTO TMOV_MOVIMENTI (IMOVID, IDWGID, ITPMID, ISTMVID, ICORID, IBENID, ICCDID_CIG, "
                        "FMOVIMPTOTALE, FMOVIMPPAGATO) VALUES (%1, 1, %2, %3, %4, 1, 9010, %5, %6)")
             .arg(id++)
             .arg(tipo)
             .arg(stato)
             .arg(cor)
             .arg(QLatin1String(totale), QLatin1String(pagato)));
  // Orders: one open (2 x 10.50 + 3 x 1.00), one cancelled.
  Exec(QStringLiteral("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, IBENID, ISTOID, ICORID, ICCDID_CIG) VALUES (9100, 1, 1, 3, 1, 9010)"));
  // Order 9101 has state 5; its line of 5 x 100 must not appear in the total.
  Exec(QStringLiteral("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, IBENID, ISTOID, ICORID, ICCDID_CIG) VALUES (9101, 1, 1, 5, 1, 9010)"));
  Exec(QStringLiteral("INSERT INTO TOMGART (IOMGARTID, IOMGID, FOMGARTQUANTITA, FOMGARTIMPORTOUNI) VALUES (9100, 9100, 2, 10.5)"));
  Exec(QStringLiteral("INSERT INTO TOMGART (IOMGARTID, IOMGID, FOMGARTQUANTITA, FOMGARTIMPORTOUNI) VALUES (9101, 9100, 3, 1)"));
  Exec(QStringLiteral("INSERT INTO TOMGART (IOMGARTID, IOMGID, FOMGARTQUANTITA, FOMGARTIMPORTOUNI) VALUES (9102, 9101, 5, 100)"));

  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  ASSERT_TRUE(w->frPuxPrevAvcp->xqcAvcp->Locate(QStringLiteral("IAVCID"), 9010));
  TfrPuxPartecAggiudic& f = *w->frPuxPartecAggiudic;
  struct Caso {
    int riga;
    QString impegnato, pagato, ordinato;
  };
  // Row 9010 shows 1000.50 from the first movement, while 999 (state 5) and 888 (bookkeeping 2)
  // are left out. Paid is 400.25, and the 77 of state 3 is left out. Ordered is 2 x 10.50 + 3 x
  // 1.00 = 24.00. Labels use '.' for thousands and ',' for decimals. Row 9011 shows the prefixes
  // with nothing after them.
  for (const Caso& caso : {Caso{9010, "1.000,50", "400,25", "24,00"}, Caso{9011, "", "", ""}}) {
    SCOPED_TRACE(caso.riga);
    ASSERT_TRUE(f.xqcMain->Locate(QStringLiteral("IAAGID"), caso.riga));
    EXPECT_EQ(f.laImpegnato->text(), QStringLiteral("Totale impegnato: ") + caso.impegnato);
    EXPECT_EQ(f.laPagato->text(), QStringLiteral("Totale pagato: ") + caso.pagato);
    EXPECT_EQ(f.laOrdinato->text(), QStringLiteral("Totale ordine al netto dell'iva: ") + caso.ordinato);
  }
  // A new row starts with empty labels.
  f.xacInsert->trigger();
  // A new row drops even the prefixes.
  EXPECT_EQ(f.laImpegnato->text(), kVuoto);
  EXPECT_EQ(f.laOrdinato->text(), kVuoto);
}

TEST_F(DatiAvcp, AParticipantThatIsNotAnAwardeeShowsNoAward) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  // Contract 4 (2025): row 9 is the awardee, row 11 a participant holding zeros.
  Contesto.EsercizioFin = 2025;
  w->frPuxPartecAggiudic->SetContratto(4);
  TfrPuxPartecAggiudic& f = *w->frPuxPartecAggiudic;
  TKvQueryCollection& c = *f.xqcMain;
  QImage immagine(200, 20, QImage::Format_ARGB32);
  QPainter pittore(&immagine);
  // Locates the row, asks the grid to draw one cell of it, and returns the cell so the test can
  // read what the grid chose.
  auto disegna = [&](int iaagid, const char* campo) {
    TKvDrawCell cella;
    c.Locate(QStringLiteral("IAAGID"), iaagid);
    cella.row = c.RecNo();
    cella.field = QString::fromLatin1(campo);
    cella.rect = QRect(0, 0, 200, 20);
    cella.painter = &pittore;
    f.grFrame->OnDrawColumnCell(cella);
    return cella;
  };
  for (const char* campo : {"FAAGIMPAGGIUDIC", "DAAGDATAINIZIOLAV", "DAAGDATAFINELAV", "FAAGIMPLIQUIDATO"}) {
    SCOPED_TRACE(campo);
    // For the non-awardee each award column is drawn by the frame and not by the grid's default
    // drawing.
    EXPECT_FALSE(disegna(11, campo).defaultDrawing);  // drawn "---"
    EXPECT_TRUE(disegna(9, campo).defaultDrawing);
  }
  EXPECT_TRUE(disegna(11, "SBENRAGSOC").defaultDrawing);
  // The VUOTO column carries an image only for the awardee, placed 30 pixels from the left.
  EXPECT_TRUE(disegna(11, "VUOTO").image.isNull());
  const TKvDrawCell spunta = disegna(9, "VUOTO");
  EXPECT_FALSE(spunta.image.isNull());
  EXPECT_EQ(spunta.imageLeft, 30);
}

TEST_F(DatiAvcp, AParticipantIsAddedToTheContractShownWithASupplierInUse) {
  // A supplier whose historicized flag is NULL, as older data hold.
  Exec(QStringLiteral("ALTER TRIGGER TBEN_BENEFICIARI_BIU INACTIVE"));
  Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC, SBENPARTITAIVA, LBENEND) "
                      "VALUES (9200, 'Zeta Forniture Storiche S.r.l.', '01234567890', NULL)"));
  Exec(QStringLiteral("ALTER TRIGGER TBEN_BENEFICIARI_BIU ACTIVE"));
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  ASSERT_TRUE(w->frPuxPrevAvcp->xqcAvcp->Locate(QStringLiteral("IAVCID"), 12));
  TfrPuxPartecAggiudic& f = *w->frPuxPartecAggiudic;
  struct Caso {
    const char* digitato;
    int fornitore;
    QString messaggio;
  };
  const QList<Caso> casi = {
      {"", -1, QStringLiteral("Il campo 'Fornitore' deve avere un valore.")},
      {"Zeta Forniture", 9200, kVuoto},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.digitato);
    KvMessageScript::Clear();
    const int prima = Conta(QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IAVCID = 12"));
    f.xacInsert->trigger();
    // An empty text types nothing, so no supplier is chosen and the key stays -1.
    if (*caso.digitato) {
      PuxTestInput::retype(f.xleFornitore->LineEdit(), QString::fromUtf8(caso.digitato));
      PuxTestInput::press(f.xleFornitore->LineEdit(), Qt::Key_Return);
    }
    EXPECT_EQ(f.xleFornitore->KeyValue(), caso.fornitore);
    f.xacPost->trigger();
    EXPECT_EQ(Messaggi(), caso.messaggio);
    const bool salvato = caso.messaggio.isEmpty();
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IAVCID = 12")), prima + (salvato ? 1 : 0));
    if (!salvato) f.xacCancel->trigger();
  }
  // A participant added this way is not the awardee.
  EXPECT_EQ(Conta(QStringLiteral("SELECT LAAGAGGIUDIC FROM TAAG_AVCPAGGIUDIC WHERE IBENID = 9200 AND IAVCID = 12")), 0);
}

TEST_F(DatiAvcp, AParticipantBeingTypedIsSavedForItsContractBeforeTheListMoves) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  TKvQueryCollection& contratti = *w->frPuxPrevAvcp->xqcAvcp;
  TfrPuxPartecAggiudic& f = *w->frPuxPartecAggiudic;
  ASSERT_TRUE(contratti.Locate(QStringLiteral("IAVCID"), 13));
  ASSERT_TRUE(f.xqcMain->Locate(QStringLiteral("IAAGID"), 25));
  f.xacEdit->trigger();
  f.xckAggiudicatario->click();
  // Moving the contract list while row 25 is being edited saves the untick first: the flag is 0 in
  // the table before the frame reloads for contract 14.
  contratti.Locate(QStringLiteral("IAVCID"), 14);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT LAAGAGGIUDIC FROM TAAG_AVCPAGGIUDIC WHERE IAAGID = 25")).toInt(), 0);
  EXPECT_EQ(f.Contratto(), 14);

  // A row that cannot be saved keeps the list on its contract.
  f.xacInsert->trigger();
  // The empty new row cannot be saved, so the move is refused. The list stays on 14 and the row
  // stays in Insert, with the required-field message shown.
  contratti.Locate(QStringLiteral("IAVCID"), 12);
  EXPECT_EQ(Messaggi(), QStringLiteral("Il campo 'Fornitore' deve avere un valore."));
  EXPECT_EQ(contratti.FieldValue(QStringLiteral("IAVCID")).toInt(), 14);
  EXPECT_EQ(f.Contratto(), 14);
  EXPECT_EQ(f.xqcMain->GetState(), KvState::Insert);
}

TEST_F(DatiAvcp, BulkGenerationAddsTheTickedCigsAndShowsTheLastOne) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  TfrPuxPrevAvcp& f = *w->frPuxPrevAvcp;
  TKvQueryCollection& contratti = *f.xqcAvcp;
  ASSERT_TRUE(contratti.Locate(QStringLiteral("IAVCID"), 14));
  const int prima = Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP"));

  // Cancelled: nothing is written and the list stays where it was.
  QStringList offerti;
  // Records which CIG ids the dialog offers, then cancels it.
  KvDialogScript::Next<TfmPuxInserisci>([&](TfmPuxInserisci& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Inserisci dati dagli Ordini"));
    for (int r = 0; r < d.xqcMain->RecordCount(); ++r)
      offerti << d.xqcMain->Value(r, d.xqcMain->FieldIndex(QStringLiteral("ICCDID"))).toString();
    d.CancelButton()->click();
  });
  f.acInsDaOrdini->trigger();
  // CIG 15 is the only one offered.
  EXPECT_EQ(offerti, QStringList{QStringLiteral("15")});
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP")), prima);
  EXPECT_EQ(contratti.FieldValue(QStringLiteral("IAVCID")).toInt(), 14);

  KvDialogScript::Next<TfmPuxInserisci>([](TfmPuxInserisci& d) {
    // Ticks every CIG offered, here only 15, and confirms.
    d.SelezionaTutti();
    d.OkButton()->click();
  });
  f.acInsDaOrdini->trigger();
  EXPECT_EQ(Messaggi(), kVuoto);
  // Looked up by CIG and year, since the id is generated during the run.
  const int nuovo = Conta(QStringLiteral("SELECT IAVCID FROM TAVC_AVCP WHERE ICCDID_CIG = 15 AND IAVCESERCIZIOFIN = 2026"));
  ASSERT_GT(nuovo, 0);
  EXPECT_EQ(contratti.FieldValue(QStringLiteral("IAVCID")).toInt(), nuovo);
  EXPECT_EQ(contratti.FieldValue(QStringLiteral("SCCDCODICE")).toString(),
            Scalar(QStringLiteral("SELECT SCCDCODICE FROM TCCD_CIGCUPDURC WHERE ICCDID = 15")).toString());
  EXPECT_EQ(w->frPuxPartecAggiudic->Contratto(), nuovo);
  // The new contract comes with one participant row already in place.
  EXPECT_EQ(w->frPuxPartecAggiudic->xqcMain->RecordCount(), 1);

  // Nothing left to generate from orders: the list stays on the new contract.
  ASSERT_TRUE(contratti.Locate(QStringLiteral("IAVCID"), 12));
  KvDialogScript::Next<TfmPuxInserisci>([](TfmPuxInserisci& d) {
    EXPECT_EQ(d.xqcMain->RecordCount(), 0);
    d.CancelButton()->click();
  });
  f.acInsDaOrdini->trigger();
  // After cancelling a dialog that offered nothing, the current contract is again the new one, not
  // contract 12.
  EXPECT_EQ(contratti.FieldValue(QStringLiteral("IAVCID")).toInt(), nuovo);
}

}  // namespace
