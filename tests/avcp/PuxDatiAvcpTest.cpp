#include "AbiFinestre.h"
#include "FenFinestre.h"
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxAvcpFinestre.h"
#include "PuxContesto.h"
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

namespace {

const QString kVuoto;

// The demo database in institute 1 and financial year 2026, whose contracts
// are 12 (CIG 10), 13 (CIG 11, awardee supplier 1) and 14 (CIG 12), with
// every window the publication data opens registered and every message
// scripted.
class DatiAvcp : public PuxDbTest {
 protected:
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
    KvMessageScript::Begin();
  }
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }

  // The main window; its command opens the publication data window.
  struct Programma {
    TdmPuxAttivazioni registro;
    TdmPuxParametri parametri;
    TfmPuxMain main{registro, parametri};
    TfmPuxDatiAvcp* Apri() {
      if (!registro.Run(QStringLiteral("xafInsIntDati"))) return nullptr;
      QMdiSubWindow* corrente = main.MdiArea()->currentSubWindow();
      return corrente ? qobject_cast<TfmPuxDatiAvcp*>(corrente->widget()) : nullptr;
    }
  };

  QString Messaggi() { return KvMessageScript::Texts().join('|'); }
  int Conta(const QString& sql) { return Scalar(sql).toInt(); }
  // A CIG of the codes archive; a null text or date is written as NULL.
  void Cig(int id, const char* codice, const char* descrizione, const char* data) {
    auto testo = [](const char* t) { return t ? QStringLiteral("'%1'").arg(QString::fromUtf8(t)) : QStringLiteral("NULL"); };
    Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) "
                        "VALUES (%1, 1, '%2', %3, %4)")
             .arg(id)
             .arg(QLatin1String(codice), testo(descrizione), testo(data)));
  }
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
  for (int r = 0; r < c.RecordCount(); ++r) cig << c.Value(r, c.FieldIndex(QStringLiteral("SCCDCODICE"))).toString();
  EXPECT_EQ(cig, (QStringList{"BA6D2F9E31", "BA1C5E8D02", "B9F41A6C87"}));

  TfrPuxPartecAggiudic& partecipanti = *w->frPuxPartecAggiudic;
  for (const int contratto : {13, 12, 14}) {
    SCOPED_TRACE(contratto);
    ASSERT_TRUE(c.Locate(QStringLiteral("IAVCID"), contratto));
    EXPECT_EQ(partecipanti.Contratto(), contratto);
    EXPECT_EQ(partecipanti.xqcMain->RecordCount(),
              Conta(QStringLiteral("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IAVCID = %1").arg(contratto)));
  }
  // A contract being typed has no participants yet.
  w->frPuxPrevAvcp->xacInsert->trigger();
  EXPECT_EQ(partecipanti.Contratto(), -1);
  EXPECT_FALSE(partecipanti.xacInsert->isEnabled());
}

TEST_F(DatiAvcp, AContractNeedsAnUnusedCigWithDescriptionAndDateAndAChoiceOfContractor) {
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
    KvMessageScript::Clear();
    const int prima = Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP"));
    f.xacInsert->trigger();
    if (caso.cig) f.xqcAvcp->SetFieldValue(QStringLiteral("ICCDID_CIG"), caso.cig);
    if (caso.scelta) f.xqcAvcp->SetFieldValue(QStringLiteral("ISCRID"), caso.scelta);
    f.xacPost->trigger();
    EXPECT_EQ(Messaggi(), caso.messaggio);
    const bool salvato = caso.messaggio.isEmpty();
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP")), prima + (salvato ? 1 : 0));
    if (!salvato) f.xacCancel->trigger();
  }
  // The contract typed in belongs to the working institute and year, takes
  // the CIG's description as its object and, having no date, 2013-01-01.
  const QString riga = QStringLiteral("SELECT %1 FROM TAVC_AVCP WHERE ICCDID_CIG = 13");
  EXPECT_EQ(Scalar(riga.arg("IDWGID")).toInt(), 1);
  EXPECT_EQ(Scalar(riga.arg("IAVCESERCIZIOFIN")).toInt(), 2026);
  EXPECT_EQ(Scalar(riga.arg("SAVCLDESC")).toString(), QStringLiteral("Noleggio di fotocopiatrici multifunzione per 36 mesi"));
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
    if (!messaggio.isEmpty()) f.xacCancel->trigger();
  }
  EXPECT_EQ(Scalar(QStringLiteral("SELECT ICCDID_CIG FROM TAVC_AVCP WHERE IAVCID = 14")).toInt(), 12);
}

TEST_F(DatiAvcp, TheCigIsChosenByItsCodeAndItsDescriptionFollows) {
  Programma p;
  TfmPuxDatiAvcp* w = p.Apri();
  ASSERT_NE(w, nullptr) << Messaggi().toStdString();
  TfrPuxPrevAvcp& f = *w->frPuxPrevAvcp;
  f.xacInsert->trigger();
  PuxTestInput::retype(f.xdlCig->LineEdit(), QStringLiteral("BB0E3A7C45"));
  PuxTestInput::press(f.xdlCig->LineEdit(), Qt::Key_Return);
  EXPECT_EQ(f.xdlCig->KeyValue(), 13);
  EXPECT_EQ(f.xdlCigDesc->Text(), QStringLiteral("Noleggio di fotocopiatrici multifunzione per 36 mesi"));
  f.xqcAvcp->SetFieldValue(QStringLiteral("ISCRID"), 31);
  f.xacPost->trigger();
  EXPECT_EQ(Messaggi(), kVuoto);
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TAVC_AVCP WHERE ICCDID_CIG = 13 AND IAVCESERCIZIOFIN = 2026")), 1);
  EXPECT_EQ(f.xqcAvcp->FieldValue(QStringLiteral("SCCDCODICE")).toString(), QStringLiteral("BB0E3A7C45"));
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
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  EXPECT_FALSE(Messaggi().isEmpty());
  EXPECT_EQ(Conta(contratti.arg(13)), 1);
  EXPECT_EQ(Conta(partecipanti.arg(13)), prima);

  KvMessageScript::Clear();
  ASSERT_TRUE(f.xqcAvcp->Locate(QStringLiteral("IAVCID"), 14));
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  EXPECT_EQ(Conta(contratti.arg(14)), 0);
  EXPECT_EQ(Conta(partecipanti.arg(14)), 0);
  EXPECT_GT(Conta(partecipanti.arg(12)), 0);  // the others' stay
  EXPECT_EQ(f.xqcAvcp->RecordCount(), 2);
}

}  // namespace
