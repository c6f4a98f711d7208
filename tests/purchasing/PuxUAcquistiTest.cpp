#include "PuxContesto.h"
#include "PuxTestDb.h"
#include "PuxUAcquisti.h"

namespace {

// A criterion with two details, free, and procedures that use it added by
// the tests (as the procedures window adds them before it locks).
class BloccoCriterio : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2026;
    Exec("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, SCRCDESCL, FCRCPESO) VALUES (90, 'PROVA', 'Prova', 1)");
    Exec("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, FDECPESO) VALUES (901, 90, 'A', 1)");
    Exec("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, FDECPESO) VALUES (902, 90, 'B', 2)");
  }
  void Procedura(int id, int istituto, int anno) {
    Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, ICRCID) "
                        "VALUES (%1, %2, %3, '9%1', 90)")
             .arg(id)
             .arg(istituto)
             .arg(anno));
  }
  void Cancella(int id) { Exec(QStringLiteral("DELETE FROM TPRE_PREVENTIVI WHERE IPREID = %1").arg(id)); }
  // "criterion/locked details/free details", e.g. "1/2/0".
  QString Stato() {
    return QStringLiteral("%1/%2/%3")
        .arg(Scalar("SELECT COALESCE(ILOCKED, 0) FROM TCRC_CRITERICOMP WHERE ICRCID = 90").toInt())
        .arg(Scalar("SELECT COUNT(*) FROM TDEC_DETTCRITERI WHERE ICRCID = 90 AND ILOCKED = 1").toInt())
        .arg(Scalar("SELECT COUNT(*) FROM TDEC_DETTCRITERI WHERE ICRCID = 90 AND COALESCE(ILOCKED, 0) = 0")
                 .toInt());
  }
};

TEST_F(BloccoCriterio, StaBloccatoFinCheUnaProceduraLoUsa) {
  EXPECT_EQ(Stato(), "0/0/2");
  Procedura(901, 1, 2026);
  ASSERT_TRUE(BloccaCriterio(90).ok());
  Procedura(902, 1, 2026);
  ASSERT_TRUE(BloccaCriterio(90).ok());
  EXPECT_EQ(Stato(), "1/2/0");

  Cancella(901);
  ASSERT_TRUE(SbloccaCriterio(90).ok());
  EXPECT_EQ(Stato(), "1/2/0") << "the second procedure still uses it";

  Cancella(902);
  ASSERT_TRUE(SbloccaCriterio(90).ok());
  EXPECT_EQ(Stato(), "0/0/2");
  // Another criterion is left as it was.
  EXPECT_EQ(Scalar("SELECT ILOCKED FROM TCRC_CRITERICOMP WHERE ICRCID = 1").toInt(), 1);
}

// The lock is read by the whole suite: a procedure of another year or of
// another institute keeps the criterion locked.
TEST_F(BloccoCriterio, ProcedureDiAltriAnniEIstitutiLoTengonoBloccato) {
  const struct {
    const char* caso;
    int istituto, anno;
  } casi[] = {{"altro anno", 1, 2025}, {"altro istituto", 2, 2026}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    Procedura(910, c.istituto, c.anno);
    Procedura(911, 1, 2026);
    ASSERT_TRUE(BloccaCriterio(90).ok());
    Cancella(911);
    ASSERT_TRUE(SbloccaCriterio(90).ok());
    EXPECT_EQ(Stato(), "1/2/0");
    Cancella(910);
    ASSERT_TRUE(SbloccaCriterio(90).ok());
    EXPECT_EQ(Stato(), "0/0/2");
  }
}

TEST_F(BloccoCriterio, UnErroreDelDatabaseTornaComeFallimento) {
  Exec("ALTER TABLE TDEC_DETTCRITERI DROP ILOCKED");
  const KvStatus s = BloccaCriterio(90);
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.detail().isEmpty());
}

}  // namespace
