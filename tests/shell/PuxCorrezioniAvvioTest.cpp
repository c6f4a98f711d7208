/*
 * Tests the one-time data corrections run at startup: filling blank procedure numbers, migrating
 * procedures into publication records, recoding the choice of contractor, filling institute and
 * year of publication records, linking DURC records to a supplier and putting the province of the
 * main seat into the context. PuxCorrezioniAvvio runs the steps in sequence, stops at the first
 * that fails and can collect warnings for the user; each step can also be called alone. Most tests
 * use a fixture whose database starts with the schema only; the last one uses the default fixture.
 */
#include "PuxContesto.h"
#include "KvTestResult.h"
#include "PuxCorrezioniAvvio.h"
#include "PuxTestDb.h"

#include <QSqlQuery>

namespace {

class Correzioni : public PuxDbTest {
 protected:
  // Schema only, so each test inserts exactly the rows its counts and numbers depend on.
  PuxTestDb::Content content() const override { return PuxTestDb::Content::Schema; }
  // Inserts a procedure of institute 1, dated 1 March of the year and described as "Procedura
  // <id>"; an empty code is stored as '' and scr 0 is stored as NULL.
  void Procedura(int id, int year, const QString& code, int scr = 0) {
    Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, ISCRID, DPREDATA, "
                        "SPREDESCS) VALUES (%1, 1, %2, '%3', %4, '%2-03-01', 'Procedura %1')")
             .arg(id).arg(year).arg(code).arg(scr ? QString::number(scr) : QStringLiteral("NULL")));
  }
  QString Codice(int id) {
    return Scalar(QStringLiteral("SELECT SPRECOD FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)).toString();
  }
  int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
};

// Numbering is per institute and year and zero-padded to five digits: in 2020 the highest is
// 00007, so the blank code gives 00008 and the spaces-only code 00009, while 2021 has no numbers
// yet and starts at 00001.
TEST_F(Correzioni, BlankProcedureNumbersGetTheNextNumbersOfTheirInstituteAndYear) {
  Procedura(1, 2020, QStringLiteral("00001"));
  Procedura(2, 2020, QStringLiteral("00007"));
  Procedura(3, 2020, QString());
  Procedura(4, 2020, QStringLiteral("   "));
  Procedura(5, 2021, QString());
  ASSERT_TRUE(KvOk(PuxCorrezioni::NumeriPreventivi()));
  EXPECT_EQ(Codice(3), QStringLiteral("00008"));
  EXPECT_EQ(Codice(4), QStringLiteral("00009"));  // not a second 00008
  EXPECT_EQ(Codice(5), QStringLiteral("00001"));
  EXPECT_EQ(Codice(1), QStringLiteral("00001"));
  ASSERT_TRUE(PuxCorrezioni::NumeriPreventivi());  // all present: nothing changes
  EXPECT_EQ(Codice(4), QStringLiteral("00009"));
}

// The migration runs only when archive row 30001 exists: without it nothing is inserted, with it
// each procedure gives one publication record and each of the two supplier links of procedure 1
// gives one award row.
TEST_F(Correzioni, MigrationIntoPublicationDataRunsOnceAndNeverWithoutItsRow) {
  Procedura(1, 2020, QStringLiteral("00001"));
  Procedura(2, 2020, QStringLiteral("00002"));
  Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (501, 'Cartoleria Estense s.r.l.')"));
  Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (502, 'Ufficio Moderno s.n.c.')"));
  Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (10, 1, 501)"));
  Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (11, 1, 502)"));
  Exec(QStringLiteral("INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, IOFFMARCATO, FOFFIMPAGGIUDIC) VALUES (20, 10, 1, 950.5)"));
  Exec(QStringLiteral("INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, IOFFMARCATO) VALUES (21, 11, 0)"));
  ASSERT_TRUE(KvOk(PuxCorrezioni::MigrazioneAvcp()));
  EXPECT_EQ(Count(QStringLiteral("TAVC_AVCP")), 0);  // no row 30001

  Exec(QStringLiteral("INSERT INTO TYXAR_XMLARCHIVIO (IYXARID) VALUES (30001)"));
  ASSERT_TRUE(KvOk(PuxCorrezioni::MigrazioneAvcp()));
  EXPECT_EQ(Count(QStringLiteral("TAVC_AVCP")), 2);
  EXPECT_EQ(Count(QStringLiteral("TAAG_AVCPAGGIUDIC")), 2);
  // The record is tagged with the id of its source procedure and takes the procedure's
  // description; the award amount comes from the offer.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT A.SAVCLDESC FROM TAVC_AVCP A WHERE A.SAVCIMPORTDA = 'INSERT AUTO: 1'")).toString(),
            QStringLiteral("Procedura 1"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT G.FAAGIMPAGGIUDIC FROM TAAG_AVCPAGGIUDIC G WHERE G.IBENID = 501")).toDouble(),
            950.5);
  // The archive row is marked with "1", and that mark is what makes the next call insert nothing.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(BYXARXMLFILE AS VARCHAR(10)) FROM TYXAR_XMLARCHIVIO WHERE IYXARID = 30001"))
                .toString(),
            QStringLiteral("1"));
  ASSERT_TRUE(PuxCorrezioni::MigrazioneAvcp());  // marked: a restart inserts nothing
  EXPECT_EQ(Count(QStringLiteral("TAVC_AVCP")), 2);
}

// Procedures from 2019 on with code 5 move to 23 while 2018 keeps 5; publication records with 13
// move to 31 only for 2021. The second run must leave 23 at 23.
TEST_F(Correzioni, ChoiceOfContractorMovesToThe2019CodingOnce) {
  Procedura(1, 2018, QStringLiteral("00001"), 5);
  Procedura(2, 2019, QStringLiteral("00001"), 5);
  Procedura(3, 2020, QStringLiteral("00001"), 23);
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, IDWGID, IAVCESERCIZIOFIN, ISCRID) VALUES (1, 1, 2018, 13)"));
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, IDWGID, IAVCESERCIZIOFIN, ISCRID) VALUES (2, 1, 2021, 13)"));
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(KvOk(PuxCorrezioni::SceltaContraente2019()));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISCRID FROM TPRE_PREVENTIVI WHERE IPREID = 1")).toInt(), 5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISCRID FROM TPRE_PREVENTIVI WHERE IPREID = 2")).toInt(), 23);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISCRID FROM TPRE_PREVENTIVI WHERE IPREID = 3")).toInt(), 23);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISCRID FROM TAVC_AVCP WHERE IAVCID = 1")).toInt(), 13);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISCRID FROM TAVC_AVCP WHERE IAVCID = 2")).toInt(), 31);
  }
}

// Record 3 has neither institute nor year: it takes institute 4 from record 2, the newest by both
// id and date, and the year 2019 from its own date.
TEST_F(Correzioni, PublicationRecordsWithoutInstituteTakeTheNewestOnesAndTheirDateYear) {
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, IDWGID, IAVCESERCIZIOFIN, DAVCDATA) VALUES (1, 3, 2020, '2020-05-01')"));
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, IDWGID, IAVCESERCIZIOFIN, DAVCDATA) VALUES (2, 4, 2021, '2021-05-01')"));
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, DAVCDATA) VALUES (3, '2019-07-15')"));
  ASSERT_TRUE(KvOk(PuxCorrezioni::IstitutoAvcp()));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IDWGID FROM TAVC_AVCP WHERE IAVCID = 3")).toInt(), 4);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IAVCESERCIZIOFIN FROM TAVC_AVCP WHERE IAVCID = 3")).toInt(), 2019);
}

// DURC 70 is used by offer 20, whose supplier link points to supplier 501, so it takes 501; DURC
// 71 is used by no offer and stays NULL.
TEST_F(Correzioni, DurcWithoutSupplierTakesTheSupplierOfAnOfferUsingIt) {
  Procedura(1, 2020, QStringLiteral("00001"));
  Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (501, 'Cartoleria Estense s.r.l.')"));
  Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE) VALUES (70, 3, 'DURC-70')"));
  Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE) VALUES (71, 3, 'DURC-71')"));
  Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (10, 1, 501)"));
  Exec(QStringLiteral("INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, ICCDID_DURC) VALUES (20, 10, 70)"));
  ASSERT_TRUE(KvOk(PuxCorrezioni::FornitoreDurc()));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IBENID FROM TCCD_CIGCUPDURC WHERE ICCDID = 70")).toInt(), 501);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT IBENID FROM TCCD_CIGCUPDURC WHERE ICCDID = 71")).isNull());
}

TEST_F(Correzioni, AFailingStepStopsTheRest) {
  Procedura(1, 2020, QStringLiteral("00001"));
  Procedura(2, 2020, QString());
  Procedura(3, 2020, QString());
  // The database refuses the second renumbering.
  Exec(QStringLiteral("CREATE EXCEPTION E_PROVA 'numerazione rifiutata'"));
  // The trigger rejects updates of procedure 3 only, so the first renumbering succeeds in the
  // database and the second fails.
  Exec(QStringLiteral("CREATE TRIGGER T_PROVA FOR TPRE_PREVENTIVI BEFORE UPDATE AS BEGIN IF (NEW.IPREID = 3) THEN "
                      "EXCEPTION E_PROVA; END"));
  Exec(QStringLiteral("INSERT INTO TYXAR_XMLARCHIVIO (IYXARID) VALUES (30001)"));
  const KvStatus done = PuxCorrezioniAvvio();
  EXPECT_FALSE(done);
  EXPECT_FALSE(done.detail().isEmpty());
  // Procedure 2 is still blank, so the renumbering is not left half-done, and although row 30001
  // exists the migration never ran.
  EXPECT_EQ(Codice(2), QString());  // nothing half-done
  EXPECT_EQ(Count(QStringLiteral("TAVC_AVCP")), 0);  // later steps did not run
}

// A code with letters is skipped when finding the highest number, so procedure 3 gets 00005 after
// 00004, and the code is reported instead of stopping the startup.
TEST_F(Correzioni, ANumberTypedWithLettersIsSkippedAndNamedAndTheLaterStepsRun) {
  Procedura(1, 2020, QStringLiteral("00004"));
  Procedura(2, 2020, QStringLiteral("AB12"));  // typed by hand: no number can follow it
  Procedura(3, 2020, QString());
  Exec(QStringLiteral("INSERT INTO TYXAR_XMLARCHIVIO (IYXARID) VALUES (30001)"));
  QStringList avvisi;
  ASSERT_TRUE(KvOk(PuxCorrezioniAvvio(&avvisi)));
  EXPECT_EQ(Codice(3), QStringLiteral("00005"));
  EXPECT_EQ(Codice(2), QStringLiteral("AB12"));
  EXPECT_EQ(Count(QStringLiteral("TAVC_AVCP")), 3);  // the migration ran after it
  // The warnings are a header followed by one line per unusable code, naming code, year and
  // description.
  ASSERT_EQ(avvisi.size(), 3);
  EXPECT_EQ(avvisi[0], QStringLiteral("Attenzione!"));
  EXPECT_EQ(avvisi[1], QStringLiteral("Il Preventivo Numero \"AB12\" dell'esercizio 2020 (Procedura 2) ha un numero "
                                      "non utilizzabile: il numero deve essere composto da sole cifre."));
  avvisi.clear();
  // With the code made numeric the next start has nothing to report.
  Exec(QStringLiteral("UPDATE TPRE_PREVENTIVI SET SPRECOD = '00006' WHERE IPREID = 2"));
  ASSERT_TRUE(KvOk(PuxCorrezioniAvvio(&avvisi)));
  EXPECT_TRUE(avvisi.isEmpty());
}

TEST_F(PuxDbTest, ProvinceOfTheMainSeatGoesIntoTheContext) {
  ASSERT_TRUE(KvOk(PuxCorrezioniAvvio()));
  EXPECT_EQ(Contesto.Provincia, 1);  // Ferrara in the demo data
  // Moving the main seat to a municipality of province 9 makes the step write 9 into the context.
  Exec(QStringLiteral("UPDATE TSEDINF_SEDEINFO SET ICOMCAPID = (SELECT FIRST 1 ICOMCAPID FROM VCOMCAP WHERE IPROID = 9) "
                      "WHERE ISEDID = 1"));
  ASSERT_TRUE(PuxCorrezioni::Provincia());
  EXPECT_EQ(Contesto.Provincia, 9);
  // Reset so the next check shows what the step leaves when no main seat is found: the step still
  // succeeds and the province ends at 0.
  Contesto.Provincia = 0;
  Exec(QStringLiteral("UPDATE TDWGSED SET IDWGID = 1 WHERE IDWGID IS NULL"));  // no main seat
  ASSERT_TRUE(PuxCorrezioni::Provincia());
  EXPECT_EQ(Contesto.Provincia, 0);
}

}  // namespace
