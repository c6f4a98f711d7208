/*
 * Tests for PuxGeneraAvcp and the TfmPuxInserisci dialog. Candidati lists the CIGs a source can
 * publish for a year, and Genera writes a TAVC_AVCP contract with one TAAG_AVCPAGGIUDIC row per
 * supplier. PuxGeneraAvcpTest saves the global Contesto, sets institute 1 and year 2030, and
 * inserts CIG 900 assigned on 2030-02-01. Each test then adds source rows, picks a candidate
 * through candidato and calls Genera. It reads the results back with Scalar and partecipanti.
 * PuxInserisciTest builds on that fixture: it scripts message boxes and adds CIGs 901 and 902
 * before opening the dialog on the orders query.
 */
#include "PuxUGeneraAvcp.h"

#include "KvConnection.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxFInserisci.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBGrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <optional>

using PuxGeneraAvcp::Candidato;
using PuxGeneraAvcp::Fonte;

namespace {

// Formats an amount with two decimals, so 150.5 becomes "150.50"; a null becomes an empty string,
// so a missing amount shows as an empty field in a participant string.
QString soldi(const QVariant& v) { return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2); }
// Formats a date as yyyy-MM-dd; a null becomes an empty string, like soldi.
QString giorno(const QVariant& v) { return v.isNull() ? QString() : v.toDate().toString(Qt::ISODate); }

// Orders of CIG 900: two suppliers, one cancelled order, one just outside the
// date range, and a payment order of supplier 1.
const QStringList kOrdini2030 = {
    "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, "
    "ICCDID_CIG) VALUES (901, 1, '2029-12-01', 1, 1, 1, 100.50, 900)",
    "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, "
    "ICCDID_CIG) VALUES (902, 1, '2030-06-30', 1, 2, 1, 50, 900)",
    "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, "
    "ICCDID_CIG) VALUES (903, 1, '2030-03-03', 2, 1, 1, 70, 900)",
    "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, "
    "ICCDID_CIG) VALUES (904, 1, '2030-04-04', 3, 5, 1, 999, 900)",
    "INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, "
    "ICCDID_CIG) VALUES (905, 1, '2029-11-30', 3, 1, 1, 999, 900)",
    "INSERT INTO TMOV_MOVIMENTI (IMOVID, IMOVESERCIZIOFIN, ITPMID, ISTMVID, ICORID, ICPRID, IMOVTIPOMOV, DSTART, "
    "IBENID, ICCDID_CIG) VALUES (901, 2030, 4, 1, 1, 10, 0, '2030-07-10', 1, 900)",
    "INSERT INTO TLKM_LINKMOV (ILKMID, IMOVID) VALUES (901, 901)",
    "INSERT INTO TMOVLKM (IMOVLKMID, ILKMID, FMOVLKMPAGATO) VALUES (901, 901, 120)",
};

// One row of the table-driven generation test; anno is used both as the Contesto year and as the
// year passed to Candidati, and dati is run as SQL before the candidate is looked up.
struct Caso {
  const char* nome;
  Fonte fonte;
  int anno;
  QStringList dati;
  QString importo;        // amount shown in the selection list
  int scelta;             // choice of contractor written
  QString origine;
  QStringList partecipanti;  // "supplier:awardee:amount:paid:start:end", by supplier
};

}  // namespace

class PuxGeneraAvcpTest : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    salvato = Contesto;
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2030;
    Exec("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
         "(900, 1, 'Z000000900', 'Contratto di prova', '2030-02-01')");
  }
  void TearDown() override {
    Contesto = salvato;
    PuxDbTest::TearDown();
  }

  // Returns the candidate for the given CIG id, or nullopt when the list fails or does not contain
  // it; a failing list is also recorded as a test failure with its text and detail.
  std::optional<Candidato> candidato(Fonte fonte, int anno, int cig) {
    const KvResult<QList<Candidato>> lista = PuxGeneraAvcp::Candidati(fonte, anno);
    EXPECT_TRUE(lista) << lista.failure().text.toStdString() << lista.failure().detail.toStdString();
    if (!lista) return std::nullopt;
    for (const Candidato& c : *lista)
      if (c.iCcdId == cig) return c;
    return std::nullopt;
  }

  // Reads back the participants of contract idAvc, ordered by supplier id, in the
  // "supplier:awardee:amount:paid:start:end" form that Caso::partecipanti uses; null amounts and
  // dates become empty fields.
  QStringList partecipanti(int idAvc) {
    QStringList out;
    QSqlQuery q(qqoKvGlobConn());
    q.prepare("SELECT IBENID, LAAGAGGIUDIC, FAAGIMPAGGIUDIC, FAAGIMPLIQUIDATO, DAAGDATAINIZIOLAV, DAAGDATAFINELAV "
              "FROM TAAG_AVCPAGGIUDIC WHERE IAVCID = :ID ORDER BY IBENID");
    q.bindValue(":ID", idAvc);
    EXPECT_TRUE(q.exec());
    while (q.next())
      out << QStringLiteral("%1:%2:%3:%4:%5:%6")
                 .arg(q.value(0).toInt())
                 .arg(q.value(1).toInt())
                 .arg(soldi(q.value(2)), soldi(q.value(3)), giorno(q.value(4)), giorno(q.value(5)));
    return out;
  }

  // The Contesto found at SetUp, put back by TearDown so the 2030 settings do not outlive the
  // test.
  TContesto salvato;
};

TEST_F(PuxGeneraAvcpTest, EachSourceGeneratesTheContractWithItsSuppliers) {
  // Orders, 2030: order 904 (cancelled) and order 905 (2029-11-30, before 1 December) are left
  // out. Supplier 1 gets 100.50 + 50 = 150.50, and its 120 paid comes from the linked payment
  // movement; supplier 2 gets 70, with nothing paid. The list total is 150.50 + 70 = 220.50. For
  // commitments, the expected 544 is 244 + 300: the total of 911, whose net is 0, plus the net of
  // 912. For invoices it is 1000 - 200 - 100 = 700, with 1000 - 200 = 800 paid.
  const QList<Caso> casi = {
      {"orders", Fonte::Ordini, 2030, kOrdini2030, "220.50", 31, "INSERT DA ORDINE",
       {"1:1:150.50:120.00:2029-12-01:2030-06-30", "2:1:70.00::2030-03-03:2030-03-03"}},
      {"orders up to 2018", Fonte::Ordini, 2018,
       {"INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) "
        "VALUES (906, '2018-05-05', 4, 1, 1, 10, 900)"},
       "10.00", 13, "INSERT DA ORDINE", {"4:1:10.00::2018-05-05:2018-05-05"}},
      {"commitments", Fonte::Impegni, 2030,
       {"INSERT INTO TMOV_MOVIMENTI (IMOVID, IMOVESERCIZIOFIN, ITPMID, ISTMVID, ICORID, DSTART, IBENID, ICCDID_CIG, "
        "FMOVIMPNETTO, FMOVIMPTOTALE) VALUES (911, 2030, 3, 1, 1, '2030-05-01', 4, 900, 0, 244)",
        "INSERT INTO TMOV_MOVIMENTI (IMOVID, IMOVESERCIZIOFIN, ITPMID, ISTMVID, ICORID, DSTART, IBENID, ICCDID_CIG, "
        "FMOVIMPNETTO, FMOVIMPTOTALE) VALUES (912, 2030, 3, 1, 1, '2030-07-01', 4, 900, 300, 366)"},
       "544.00", 31, "INSERT DA IMPEGNO", {"4:1:544.00::2030-05-01:2030-07-01"}},
      // A credit note lowers the amount and what was paid, whether it was
      // recorded with a positive or a negative taxable amount.
      {"invoices with credit notes", Fonte::Fatture, 2030,
       {"INSERT INTO TIDC_INVDOC (IIDCID, ITIDID, DIDCDATA, IBENID, ICCDID_CIG, FIDCIMPONIBILE) "
        "VALUES (921, 1, '2030-03-01', 5, 900, 1000)",
        "INSERT INTO TIDC_INVDOC (IIDCID, ITIDID, DIDCDATA, IBENID, ICCDID_CIG, FIDCIMPONIBILE) "
        "VALUES (922, 2, '2030-04-01', 5, 900, 200)",
        "INSERT INTO TIDC_INVDOC (IIDCID, ITIDID, DIDCDATA, IBENID, ICCDID_CIG, FIDCIMPONIBILE) "
        "VALUES (923, 2, '2030-05-01', 5, 900, -100)",
        "INSERT INTO TIDCMOV (IIDCMOVID, IIDCID, FIDCMOVIMPORTOMAN) VALUES (921, 921, 1000)",
        "INSERT INTO TIDCMOV (IIDCMOVID, IIDCID, FIDCMOVIMPORTOMAN) VALUES (922, 922, 200)"},
       "700.00", 31, "INSERT DA FATTURA", {"5:1:700.00:800.00:2030-03-01:2030-05-01"}},
      {"procedures", Fonte::Preventivi, 2030,
       {"INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, DPREDATA, ICCDID_CIG, ISCRID) "
        "VALUES (930, 1, 2030, '2030-02-10', 900, 5)",
        "INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (931, 930, 6)",
        "INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (932, 930, 7)",
        "INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, DOFFDATA, FOFFIMPORTO, IOFFMARCATO, DOFFDATAINIZIOLAV, "
        "DOFFDATAFINELAV) VALUES (931, 931, '2030-02-20', 400, 1, '2030-03-01', NULL)",
        "INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, DOFFDATA, FOFFIMPORTO, IOFFMARCATO) "
        "VALUES (932, 932, '2030-02-21', 450, 0)"},
       "", 5, "INSERT DA PREVENTIVO", {"6:1:400.00::2030-03-01:2030-02-20", "7:0::::"}},
  };
  // Each case runs teardown and setup again so it starts from the state SetUp builds. TearDown
  // puts the saved Contesto back first, so SetUp saves the original context again and the test's
  // final TearDown still restores it.
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    TearDown();
    SetUp();
    // Overrides the 2030 set by SetUp, so the 2018 case runs under its own year; that case expects
    // choice 13, the other cases 31.
    Contesto.EsercizioFin = caso.anno;
    for (const QString& s : caso.dati) Exec(s);

    // The amount shown in the list is checked before generating; for procedures it is expected to
    // be empty.
    const std::optional<Candidato> c = candidato(caso.fonte, caso.anno, 900);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(soldi(c->fImporto), caso.importo);

    const KvResult<PuxGeneraAvcp::Esito> esito = PuxGeneraAvcp::Genera(caso.fonte, {*c});
    ASSERT_TRUE(esito) << esito.failure().text.toStdString() << esito.failure().detail.toStdString();
    EXPECT_EQ(esito->generati, 1);
    const int id = esito->ultimoId;
    // ISCRID holds the choice of contractor: the year default for orders, commitments and
    // invoices, and the procedure's own ISCRID (5) for procedures.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISCRID FROM TAVC_AVCP WHERE IAVCID = %1").arg(id)).toInt(), caso.scelta);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SAVCIMPORTDA FROM TAVC_AVCP WHERE IAVCID = %1").arg(id)).toString(),
              caso.origine);
    // The contract carries the case year, institute 1, CIG 900 and, as DAVCDATA, the CIG
    // assignment date 2030-02-01 from SetUp, even in the 2018 case.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IAVCESERCIZIOFIN || '/' || IDWGID || '/' || ICCDID_CIG || '/' || "
                                    "DAVCDATA FROM TAVC_AVCP WHERE IAVCID = %1").arg(id)).toString(),
              QStringLiteral("%1/1/900/2030-02-01").arg(caso.anno));
    // In the procedures case, supplier 6 (marked offer) is the awardee at 400, with work start
    // 2030-03-01 and the offer date as the expected end because its end date is NULL; supplier 7
    // (not marked) gets awardee 0 and empty fields.
    EXPECT_EQ(partecipanti(id), caso.partecipanti);
    // Once published for the year, the CIG is no longer offered.
    EXPECT_FALSE(candidato(caso.fonte, caso.anno, 900).has_value());
  }
}

// A contract for the same CIG and year hides the candidate even when it belongs to institute 2,
// not the current institute 1.
TEST_F(PuxGeneraAvcpTest, ACigPublishedByAnotherInstituteIsNotOffered) {
  for (const QString& s : kOrdini2030) Exec(s);
  ASSERT_TRUE(candidato(Fonte::Ordini, 2030, 900).has_value());
  Exec("INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, IDWGID, IAVCESERCIZIOFIN) VALUES (990, 900, 2, 2030)");
  EXPECT_FALSE(candidato(Fonte::Ordini, 2030, 900).has_value());
  // Another year's record does not hide it.
  Exec("UPDATE TAVC_AVCP SET IAVCESERCIZIOFIN = 2029 WHERE IAVCID = 990");
  EXPECT_TRUE(candidato(Fonte::Ordini, 2030, 900).has_value());
}

// CIG 901 has a single supplier 1 order; CIG 900 has suppliers 1 and 2 from kOrdini2030. The
// trigger rejects any participant with IBENID 2, so 901 is passed first and succeeds, and 900 then
// fails partway through its participants.
TEST_F(PuxGeneraAvcpTest, AFailedParticipantLeavesNoHalfContract) {
  for (const QString& s : kOrdini2030) Exec(s);
  Exec("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
       "(901, 1, 'Z000000901', 'Secondo contratto', '2030-01-01')");
  Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) "
       "VALUES (907, '2030-01-10', 1, 1, 1, 10, 901)");
  Exec("CREATE EXCEPTION EX_PROVA_AVCP 'partecipante rifiutato'");
  Exec("CREATE TRIGGER TAAG_PROVA FOR TAAG_AVCPAGGIUDIC BEFORE INSERT AS BEGIN "
       "IF (NEW.IBENID = 2) THEN EXCEPTION EX_PROVA_AVCP; END");
  const std::optional<Candidato> primo = candidato(Fonte::Ordini, 2030, 901);
  const std::optional<Candidato> secondo = candidato(Fonte::Ordini, 2030, 900);
  ASSERT_TRUE(primo && secondo);

  const KvResult<PuxGeneraAvcp::Esito> esito = PuxGeneraAvcp::Genera(Fonte::Ordini, {*primo, *secondo});
  ASSERT_FALSE(esito);
  // The error names the failing CIG code and reports how many contracts were already generated.
  EXPECT_TRUE(esito.failure().text.contains("Z000000900")) << esito.failure().text.toStdString();
  EXPECT_TRUE(esito.failure().text.contains("contratti generati: 1")) << esito.failure().text.toStdString();
  // The first contract stays whole; of the failed one nothing is left.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVC_AVCP WHERE ICCDID_CIG = 901").toInt(), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC a JOIN TAVC_AVCP v ON v.IAVCID = a.IAVCID "
                   "WHERE v.ICCDID_CIG = 901").toInt(), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVC_AVCP WHERE ICCDID_CIG = 900").toInt(), 0);
  // Supplier 1's participant row for CIG 900 would be written before supplier 2's fails; no such
  // row may be left without its contract.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAAG_AVCPAGGIUDIC WHERE IBENID = 1 AND IAVCID NOT IN "
                   "(SELECT IAVCID FROM TAVC_AVCP)").toInt(), 0);
}

TEST_F(PuxGeneraAvcpTest, NoIdFromTheDatabaseStopsWithAClearMessage) {
  for (const QString& s : kOrdini2030) Exec(s);
  const std::optional<Candidato> c = candidato(Fonte::Ordini, 2030, 900);
  ASSERT_TRUE(c);
  // The id procedure is replaced so that it always returns 0. Genera must then stop without
  // writing a contract, neither under CIG 900 nor with id 0.
  Exec("CREATE OR ALTER PROCEDURE PYSETGETID (STABLENAME VARCHAR(63), ICNTID INTEGER) RETURNS (L_ICNTID INTEGER) "
       "AS BEGIN L_ICNTID = 0; SUSPEND; END");
  const KvResult<PuxGeneraAvcp::Esito> esito = PuxGeneraAvcp::Genera(Fonte::Ordini, {*c});
  ASSERT_FALSE(esito);
  EXPECT_TRUE(esito.failure().text.contains("Impossibile ottenere un nuovo identificativo per TAVC_AVCP"))
      << esito.failure().text.toStdString();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TAVC_AVCP WHERE ICCDID_CIG = 900 OR IAVCID = 0").toInt(), 0);
}

// Three procedures share CIG 900: two with choice 5 and one with 41. The expected list holds one
// candidate per distinct choice, so exactly {5, 41}.
TEST_F(PuxGeneraAvcpTest, ACigOfProceduresWithTwoChoicesIsOfferedOncePerChoice) {
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, DPREDATA, ICCDID_CIG, ISCRID) "
       "VALUES (940, 1, 2030, '2030-02-10', 900, 5)");
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, DPREDATA, ICCDID_CIG, ISCRID) "
       "VALUES (941, 1, 2030, '2030-03-10', 900, 41)");
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, DPREDATA, ICCDID_CIG, ISCRID) "
       "VALUES (942, 1, 2030, '2030-04-10', 900, 5)");
  const KvResult<QList<Candidato>> lista = PuxGeneraAvcp::Candidati(Fonte::Preventivi, 2030);
  ASSERT_TRUE(lista);
  QList<int> scelte;
  for (const Candidato& c : *lista) scelte << c.iScrId.toInt();
  std::sort(scelte.begin(), scelte.end());
  EXPECT_EQ(scelte, (QList<int>{5, 41}));
}

// Up to 2018 the default choice is 13, from 2019 on it is 31. A year's range runs from 1 December
// of the year before to 31 December of the year, e.g. 2018-12-01 to 2019-12-31 for 2019.
TEST(PuxGeneraAvcpRegole, DefaultChoiceOfContractorFollowsTheYear) {
  EXPECT_EQ(PuxGeneraAvcp::SceltaPredefinita(2018), 13);
  EXPECT_EQ(PuxGeneraAvcp::SceltaPredefinita(2019), 31);
  EXPECT_EQ(PuxGeneraAvcp::InizioRange(2019), QDate(2018, 12, 1));
  EXPECT_EQ(PuxGeneraAvcp::FineRange(2019), QDate(2019, 12, 31));
}

namespace {

// The CIGs ticked in the dialog, by code, in list order.
QStringList spuntati(const TfmPuxInserisci& d) {
  QStringList out;
  // Scelti gives the ticked candidates in list order, so callers sort the result when only
  // membership matters.
  for (const Candidato& c : d.Scelti()) out << c.sCcdCodice;
  return out;
}

}  // namespace

class PuxInserisciTest : public PuxGeneraAvcpTest {
 protected:
  // KvMessageScript::Begin is called after the base setup, and its End in TearDown runs before the
  // base teardown, so scripted messages cover exactly this test.
  void SetUp() override {
    PuxGeneraAvcpTest::SetUp();
    KvMessageScript::Begin();
    for (const QString& s : kOrdini2030) Exec(s);
    // 901 assigned before 1 December of the year before, 902 without a date.
    Exec("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
         "(901, 1, 'Z000000901', 'Assegnato a novembre', '2029-11-30')");
    Exec("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC) VALUES "
         "(902, 1, 'Z000000902', 'Senza data')");
    Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) "
         "VALUES (911, '2030-01-10', 1, 1, 1, 10, 901)");
    Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) "
         "VALUES (912, '2030-01-11', 2, 1, 1, 20, 902)");
  }
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    PuxGeneraAvcpTest::TearDown();
  }
  // Sets up the dialog the way the orders source does: caption, fifth-column title, then the
  // candidate query, before Apri. A failed ASSERT here returns only from apri, and the calling
  // test goes on.
  void apri(TfmPuxInserisci& d) {
    d.SetCaption(PuxGeneraAvcp::Dati(Fonte::Ordini).titolo);
    d.SetQuintaColonna(PuxGeneraAvcp::Dati(Fonte::Ordini).quintaColonna);
    d.SetCommandText(PuxGeneraAvcp::TestoCandidati(Fonte::Ordini));
    const KvStatus aperto = d.Apri();
    ASSERT_TRUE(aperto) << aperto.failure().detail.toStdString();
  }
};

TEST_F(PuxInserisciTest, TheToolbarTicksAllByDateInvertedOrNoneKeepingTheCurrentRow) {
  // Assigned on the first day that counts.
  Exec("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
       "(903, 1, 'Z000000903', 'Assegnato il primo dicembre', '2029-12-01')");
  Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, DOMGDATAORDINE, IBENID, ISTOID, ICORID, FOMGIMPORTONETTO, ICCDID_CIG) "
       "VALUES (913, '2030-01-12', 2, 1, 1, 30, 903)");
  TfmPuxInserisci d;
  apri(d);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Inserisci dati dagli Ordini"));
  EXPECT_EQ(d.acSelDaDicembre->text(), QStringLiteral("Seleziona CIG > 01/12/2029"));
  EXPECT_EQ(d.acSelDaDicembre->toolTip(), d.acSelDaDicembre->text());
  // Four rows: 900 (2030-02-01), 903 (2029-12-01), 902 (no date) and 901 (2029-11-30).
  ASSERT_EQ(d.xqcMain->RecordCount(), 4);
  // Newest assignment first; a CIG without a date counts as 1 December.
  EXPECT_EQ(d.xqcMain->Value(0, d.xqcMain->FieldIndex(QStringLiteral("ICCDID"))).toInt(), 900);
  EXPECT_EQ(d.xqcMain->Value(3, d.xqcMain->FieldIndex(QStringLiteral("ICCDID"))).toInt(), 901);
  // Row 1 is made current so each step can check that ticking does not move the cursor or leave
  // the dataset out of Browse.
  d.xqcMain->MoveTo(1);
  struct Passo {
    QAction* azione;
    QStringList spuntati;
  };
  // "Select from December" ticks 900 and 903, not 902 without a date or 901 from November.
  // Inverting that gives {901, 902}. Selecting from December after "select all" drops back to two
  // ticks, and Annulla clears them all.
  const QList<Passo> passi = {
      {d.acSelDaDicembre, {"Z000000900", "Z000000903"}},
      {d.acInverti, {"Z000000901", "Z000000902"}},
      {d.acSelTutti, {"Z000000900", "Z000000901", "Z000000902", "Z000000903"}},
      {d.acSelDaDicembre, {"Z000000900", "Z000000903"}},
      {d.acAnnulla, {}},
  };
  for (const Passo& p : passi) {
    SCOPED_TRACE(p.azione->text().toStdString());
    p.azione->trigger();
    QStringList ordinati = spuntati(d);
    ordinati.sort();
    EXPECT_EQ(ordinati, p.spuntati);
    EXPECT_EQ(d.xqcMain->RecNo(), 1);
    EXPECT_EQ(d.xqcMain->GetState(), KvState::Browse);
  }
}

TEST_F(PuxInserisciTest, TheTickColumnTogglesOnDoubleClickAndSpaceOnly) {
  TfmPuxInserisci d;
  apri(d);
  d.show();
  TKvDBGrid* g = d.grMain;
  // Columns are looked up by field name, so the test does not depend on the column order of the
  // query.
  const int spunta = g->Model()->ColumnOfField(QStringLiteral("CHECKED"));
  const int oggetto = g->Model()->ColumnOfField(QStringLiteral("SCCDLDESC"));
  EXPECT_EQ(g->Model()->headerData(g->Model()->ColumnOfField(QStringLiteral("FIMPORTO")), Qt::Horizontal).toString(),
            QStringLiteral("Totale"));
  EXPECT_FALSE(g->isColumnHidden(g->Model()->ColumnOfField(QStringLiteral("FIMPORTO"))));
  EXPECT_EQ(g->Model()->data(g->Model()->index(0, spunta)).toString(), QString());  // the 0/1 never shows

  auto doppioClick = [&](int row, int column) {
    const QModelIndex i = g->Model()->index(row, column);
    // Scrolls first so that visualRect gives a point inside the viewport.
    g->scrollTo(i);
    // A double click is a press, a release and the double click itself.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
  };
  // With no CIG 903 here, the rows are 900, 902 and 901; row 1 is 902 and row 2 is 901.
  doppioClick(1, spunta);
  EXPECT_EQ(spuntati(d), QStringList{"Z000000902"});
  doppioClick(0, oggetto);  // not the tick column
  EXPECT_EQ(spuntati(d), QStringList{"Z000000902"});
  g->setCurrentIndex(g->Model()->index(2, spunta));
  PuxTestInput::press(g, Qt::Key_Space, QStringLiteral(" "));
  // The space key ticks the current row of the tick column; the result keeps list order, 902
  // before 901.
  EXPECT_EQ(spuntati(d), (QStringList{"Z000000902", "Z000000901"}));
  // A letter key must not change a tick, so the space that follows unticks 901 again.
  PuxTestInput::press(g, Qt::Key_A, QStringLiteral("a"));
  PuxTestInput::press(g, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(spuntati(d), QStringList{"Z000000902"});
  // Space on a column other than the tick column leaves the ticks as they are.
  g->setCurrentIndex(g->Model()->index(1, oggetto));
  PuxTestInput::press(g, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(spuntati(d), QStringList{"Z000000902"});

  // A ticked row shows the tick in the middle of its cell.
  TKvDrawCell cella;
  // Row 1 (902) is ticked, so drawing its CHECKED cell must set an image centred in the 40-pixel
  // width, e.g. 12 pixels from the left for a 16-pixel image.
  cella.row = 1;
  cella.field = QStringLiteral("CHECKED");
  cella.rect = QRect(0, 0, 40, 20);
  g->OnDrawColumnCell(cella);
  EXPECT_FALSE(cella.image.isNull());
  EXPECT_EQ(cella.imageLeft, (40 - cella.image.width()) / 2);

  // Procedures have no amount: the column is hidden.
  d.SetQuintaColonna(QString());
  EXPECT_TRUE(g->isColumnHidden(g->Model()->ColumnOfField(QStringLiteral("FIMPORTO"))));
}

TEST_F(PuxInserisciTest, OkNeedsATickedCig) {
  TfmPuxInserisci d;
  apri(d);
  // The scripted callback runs while d.exec() is open. It first presses OK with nothing ticked and
  // expects a warning and no acceptance. Then it ticks row 2 (CIG 901) and presses OK again, which
  // must close the dialog as accepted.
  KvDialogScript::Next<TfmPuxInserisci>([](TfmPuxInserisci& w) {
    w.OkButton()->click();
    EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfmPuxInserisci::TestoNessunaSelezione()});
    EXPECT_EQ(KvMessageScript::Messages().value(0).type, TMsgDlgType::mtWarning);
    EXPECT_NE(w.result(), QDialog::Accepted);
    w.xqcMain->MoveTo(2);
    w.InvertiCorrente();
    w.OkButton()->click();
  });
  ASSERT_EQ(d.exec(), QDialog::Accepted);
  ASSERT_EQ(d.Scelti().size(), 1);
  const Candidato c = d.Scelti().first();
  // The chosen candidate carries CIG 901's description, its assignment date and the 10.00 of order
  // 911.
  EXPECT_EQ(c.iCcdId, 901);
  EXPECT_EQ(c.sCcdLDesc, QStringLiteral("Assegnato a novembre"));
  EXPECT_EQ(c.dCcdDataAssegn, QDate(2029, 11, 30));
  EXPECT_EQ(soldi(c.fImporto), QStringLiteral("10.00"));
  // The warning text is fixed here, with a CR-LF line break between its two sentences.
  EXPECT_EQ(TfmPuxInserisci::TestoNessunaSelezione(),
            QStringLiteral("Selezionare almeno un CIG.\r\nPer selezionare una singola voce, fare doppio click "
                           "sull'ultima colonna."));
}
