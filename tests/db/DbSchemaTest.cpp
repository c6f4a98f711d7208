/*
 * Checks the database schema layer in two ways. In process, it uses DbSchema's object list, Create
 * with a progress callback, StoredVersion, Upgrade and Missing. From outside, it runs the pux
 * program with db create and db check arguments and reads its exit code and both output streams.
 * Each test that makes a target gets it from PuxTestDb and opens the global connection only when
 * it must change or read rows. It removes the target at the end of a passing run. The upgrade
 * tests put a fresh schema back into an older state, lower the stored version, and expect Upgrade
 * to restore everything.
 */
#include "DbSchema.h"
#include "KvTestResult.h"
#include "KvConnection.h"
#include "KvSql.h"
#include "PuxTestDb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Exit code and the two output streams of one run of the program, both decoded as UTF-8.
struct PuxRun {
  int code;
  QString out, err;
};

// Runs the program at the path PUX_BINARY expands to and blocks until it ends, waiting at most
// 300000 ms (five minutes); both streams are read only after the wait, so each holds the whole of
// its output.
PuxRun pux(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(PUX_BINARY), args);
  p.waitForFinished(300000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(DbSchema, DefinesTheObjectsEveryWindowRelies) {
  QSet<QString> names;
  // Names go into a set, so a name listed twice by RequiredObjects counts once toward the size
  // check below.
  for (const DbSchema::Object& o : DbSchema::RequiredObjects()) names.insert(o.name);
  for (const char* name :
       {"VDOW_DATAOWNER", "TANF_ANNIFINANZ", "TDWGANF", "PYSETGETID", "PYGETSERVERTIMESTAMP", "TYXAR_XMLARCHIVIO",
        "TPRE_PREVENTIVI", "TPREART", "TPREBEN", "TPRECDF", "TOFF_OFFERTE", "TOFFART", "TCRC_CRITERICOMP",
        "TDEC_DETTCRITERI", "TCCD_CIGCUPDURC", "TBEN_BENEFICIARI", "TART_ARTICOLI", "TGIA_GIACENZE",
        "PABZ_UPDGIACENZE", "TAVC_AVCP", "TAAG_AVCPAGGIUDIC", "TSCR_SCELTACONTR", "VCOMCAP", "VSED_SEDI",
        "PFEN_MODPAGAM", "TMOV_MOVIMENTI", "TIDC_INVDOC", "TOMG_ORDINIMAGAZ", "TRIC_RICHIESTAESP", "TYRPC_RPTCUSTOM"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
  // Besides the named objects the windows rely on, the list must hold at least 90 distinct names.
  EXPECT_GE(names.size(), 90);
}

TEST(DbCommandLine, CreateWithDemoThenCheckPasses) {
  // UnusedTarget gives a name no database holds yet, so create starts from nothing.
  const KvDatabaseTarget t = PuxTestDb::UnusedTarget(QStringLiteral("cli"));
  const PuxRun made = pux({QStringLiteral("db"), QStringLiteral("create"), t.database, QStringLiteral("--demo")});
  // ASSERT stops here when create fails, since the check and the second create would only report
  // the same cause again.
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  EXPECT_TRUE(made.out.contains(QStringLiteral("Database creato"))) << made.out.toStdString();
  const PuxRun checked = pux({QStringLiteral("db"), QStringLiteral("check"), t.database});
  EXPECT_EQ(checked.code, 0) << checked.out.toStdString() << checked.err.toStdString();

  // A second create never overwrites the database.
  const PuxRun again = pux({QStringLiteral("db"), QStringLiteral("create"), t.database});
  // Exit code 1 marks a well-formed command that is refused; malformed command lines give 2, as
  // the bad-input cases show.
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(again.err.contains(QStringLiteral("esiste già"))) << again.err.toStdString();
  // The check still passing after the refused create shows the first database was left whole.
  EXPECT_EQ(pux({QStringLiteral("db"), QStringLiteral("check"), t.database}).code, 0);
  PuxTestDb::Remove(t);
}

TEST(DbCommandLine, CheckOfAnEmbeddedFileInUseByAnotherProcessSaysSo) {
  // Only an embedded file can be held by a single process; on a server many clients share a
  // database, so there is nothing to detect.
  if (PuxTestDb::ServerMode()) GTEST_SKIP() << "a server shares its databases";
  const KvDatabaseTarget t = PuxTestDb::NewDatabase(PuxTestDb::Content::Schema);
  // Keeping this connection open while the program runs is what makes the file busy for it.
  ASSERT_TRUE(KvOk(TdmKvConnection::OpenConnection(t)));
  const PuxRun other = pux({QStringLiteral("db"), QStringLiteral("check"), t.database});
  EXPECT_EQ(other.code, 1);
  EXPECT_TRUE(other.err.contains(QStringLiteral("già in uso"))) << other.err.toStdString();
  TdmKvConnection::CloseConnection();
  PuxTestDb::Remove(t);
}

TEST(DbCommandLine, CheckListsEveryMissingObject) {
  const KvDatabaseTarget t = PuxTestDb::NewDatabase(PuxTestDb::Content::Schema);
  ASSERT_TRUE(KvOk(TdmKvConnection::OpenConnection(t)));
  QSqlQuery q(qqoKvGlobConn());
  // Drops one view, one procedure and one table, then closes the connection so the program can
  // open the embedded file by itself.
  ASSERT_TRUE(q.exec(QStringLiteral("DROP VIEW VSED_SEDI")));
  ASSERT_TRUE(q.exec(QStringLiteral("DROP PROCEDURE PYGETSERVERTIMESTAMP")));
  ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE TYXAR_XMLARCHIVIO")));
  TdmKvConnection::CloseConnection();

  const PuxRun checked = pux({QStringLiteral("db"), QStringLiteral("check"), t.database});
  // Check must name every missing object, not stop at the first one, and still exit with 1.
  EXPECT_EQ(checked.code, 1);
  for (const char* line : {"Manca la vista VSED_SEDI", "Manca la procedura PYGETSERVERTIMESTAMP",
                           "Manca la tabella TYXAR_XMLARCHIVIO"})
    EXPECT_TRUE(checked.out.contains(QString::fromLatin1(line))) << checked.out.toStdString();
  PuxTestDb::Remove(t);
}

TEST(DbCommandLine, BadInputGivesOneClearMessageAndCreatesNothing) {
  // Each case gives the arguments, the expected exit code and a phrase the error must contain: 2
  // for a malformed command line, 1 for a well-formed command that cannot be carried out.
  struct Case {
    QStringList args;
    int code;
    const char* message;
  } cases[] = {
      {{QStringLiteral("--nonsense")}, 2, "Opzione non riconosciuta"},
      {{QStringLiteral("db"), QStringLiteral("create")}, 2, "Indicare il database"},
      {{QStringLiteral("db"), QStringLiteral("drop"), QStringLiteral("x.fdb")}, 2, "Comando sconosciuto"},
      {{QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("/nonexistent/dir/x.fdb")}, 1, "non esiste"},
      {{QStringLiteral("db"), QStringLiteral("create"), QStringLiteral("/proc/pux/x.fdb")}, 1, "Impossibile creare"},
  };
  for (const Case& c : cases) {
    const PuxRun r = pux(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
  }
  // On Linux nothing can be created under /proc, so the create case there fails; this line also
  // checks that no file appeared.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/pux/x.fdb")));
  // --help is the one input here that succeeds: it exits with 0 and prints the create usage on
  // standard output.
  const PuxRun help = pux({QStringLiteral("--help")});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.contains(QStringLiteral("pux db create DATABASE [--demo]")));
}

TEST(DbSchema, InterruptedCreationLeavesNoDatabaseBehind) {
  // A fresh unused name, so the half-made database is the only one ever at that path.
  const KvDatabaseTarget t = PuxTestDb::UnusedTarget(QStringLiteral("half"));
  int calls = 0;
  // The callback gets the number of scripts done so far, and returning false cancels the creation.
  // Exactly two calls are expected, with done being 1 and then 2, so the second call is the one
  // that cancels.
  const QString error = DbSchema::Create(t, true, [&](int done, int, const QString&) {
                          ++calls;
                          return done < 2;  // stop after the second script
                        }).error();
  EXPECT_EQ(calls, 2);
  // A cancelled creation fails with an error that names the cancellation.
  EXPECT_TRUE(error.contains(QStringLiteral("annullata"))) << error.toStdString();
  // The name is free again: the half-made database was dropped.
  ASSERT_TRUE(KvOk(DbSchema::Create(t, false)));
  PuxTestDb::Remove(t);
}

}  // namespace

namespace {

// A database made by an older build lacks what later builds added: the
// start upgrades it to the schema of this build.
TEST(DbSchema, UpgradeBringsAnOlderDatabaseToTheCurrentSchema) {
  // Starts from a complete current schema and takes it back to what version 1 had.
  const KvDatabaseTarget t = PuxTestDb::NewDatabase(PuxTestDb::Content::Schema);
  ASSERT_TRUE(KvOk(TdmKvConnection::OpenConnection(t)));
  {
    QSqlDatabase db = qqoKvGlobConn();
    // As version 1 made it: no numbering row of the procedures.
    ASSERT_TRUE(KvOk(KvSql::Exec(QStringLiteral("DROP TABLE TPRN_NUMERAZIONI"))));
    // Lowering the stored version is what makes Upgrade run again the steps that come after
    // version 1.
    ASSERT_TRUE(KvOk(KvSql::Exec(QStringLiteral("UPDATE TYDBV_DBVERSIONE SET IDBVSCHEMA = 1"))));
    ASSERT_EQ(DbSchema::StoredVersion(db), 1);
    ASSERT_TRUE(KvOk(DbSchema::Upgrade(db)));
    EXPECT_EQ(DbSchema::StoredVersion(db), DbSchema::CurrentVersion());
    const KvResult<QStringList> missing = DbSchema::Missing(db);
    ASSERT_TRUE(KvOk(missing));
    // An empty Missing list shows the dropped table was made again by Upgrade.
    EXPECT_EQ(*missing, QStringList());
  }
  TdmKvConnection::CloseConnection();
  PuxTestDb::Remove(t);
}

}  // namespace

namespace {

// Reads every row of a query into one string, joining columns with '|' and rows with a newline, so
// a whole table compares with one EXPECT_EQ. For the templates query a row starts like 30005|30|,
// its IYRPTID then its IYAPPID. A failing query marks the test failed and still returns whatever
// rows were read.
QString rowsOf(const QString& sql) {
  QStringList rows;
  EXPECT_TRUE(KvOk(KvSql::Rows(sql, {}, [&](const QSqlQuery& q) {
    QStringList cols;
    for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
    rows << cols.join(QLatin1Char('|'));
  })));
  return rows.join(QLatin1Char('\n'));
}

// A database made before the prints were shipped (or with an older text of
// them) gets the program's templates, categories and registrations at the
// upgrade; the school's customised copies stay exactly as they were.
TEST(DbSchema, UpgradeWritesTheShippedPrintsAndLeavesCustomisedCopies) {
  const KvDatabaseTarget t = PuxTestDb::NewDatabase(PuxTestDb::Content::Schema);
  ASSERT_TRUE(KvOk(TdmKvConnection::OpenConnection(t)));
  {
    QSqlDatabase db = qqoKvGlobConn();
    // Naming the columns and ordering by id keeps the joined text stable from one read to the
    // next.
    const QString templates = QStringLiteral(
        "SELECT IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, DSTART, BYRPTTEMPLATE FROM TYRPT_RPTTEMPLATE ORDER BY IYRPTID");
    const QString categories = QStringLiteral("SELECT * FROM TSCC_STAMPECATEG ORDER BY ISCCID");
    const QString registrations = QStringLiteral("SELECT * FROM TSTMC_STAMPECONT ORDER BY ISTMCID");
    // Snapshots of the freshly made schema; the upgrade must rebuild exactly these.
    const QString shipped = rowsOf(templates), shippedCategories = rowsOf(categories),
                  shippedRegistrations = rowsOf(registrations);
    ASSERT_TRUE(shipped.contains(QStringLiteral("30005|30|")));
    ASSERT_TRUE(shippedRegistrations.contains(QStringLiteral("6|3|30004")));
    // The publication export prints through its own category, also in a
    // database made without the demo data.
    ASSERT_TRUE(shippedCategories.contains(QStringLiteral("4|30|AVCP|")));
    ASSERT_TRUE(shippedRegistrations.contains(QStringLiteral("7|4|30005")));

    // The customised copy: quotes, accents, line breaks and a blank body
    // line must come back unchanged.
    const QString custom = QStringLiteral("<report title=\"Carta intestata dell'Istituto\">\n\n  <text>Città: [X]</text>\n</report>\n");
    // The copy points at template 30000, the one whose body is emptied below, so rewriting that
    // template must not touch it.
    ASSERT_TRUE(KvOk(KvSql::Exec(QStringLiteral("INSERT INTO TYRPC_RPTCUSTOM (IYRPCID, IYRPTID, SYRPCDESC, "
                                                "BYRPCTEMPLATE, DSTART) VALUES (1000000, 30000, 'Copia', :B, '2020-05-04')"),
                                 {{QStringLiteral("B"), custom}})));
    // Taken before the damage, so the comparison after Upgrade covers every column of the copy.
    const QString customRows = rowsOf(QStringLiteral("SELECT * FROM TYRPC_RPTCUSTOM"));

    // As an older build left it: no registrations or categories, one body
    // empty, one outdated, one template missing.
    for (const char* sql :
         {"DELETE FROM TSTMC_STAMPECONT", "DELETE FROM TSCC_STAMPECATEG",
          "UPDATE TYRPT_RPTTEMPLATE SET BYRPTTEMPLATE = NULL WHERE IYRPTID = 30000",
          "UPDATE TYRPT_RPTTEMPLATE SET BYRPTTEMPLATE = '<report/>', SYRPTDESC = 'Vecchio' WHERE IYRPTID = 30001",
          "DELETE FROM TYRPT_RPTTEMPLATE WHERE IYRPTID IN (30002, 5134, 30005)",
          "UPDATE TYDBV_DBVERSIONE SET IDBVSCHEMA = 2"})
      ASSERT_TRUE(KvOk(KvSql::Exec(QString::fromLatin1(sql)))) << sql;
    // Makes sure the damage really changed the template rows; otherwise the equality after Upgrade
    // would prove nothing.
    ASSERT_NE(rowsOf(templates), shipped);

    // With version 2 stored, Upgrade must restore the deleted, emptied and outdated templates and
    // refill the categories and registrations.
    ASSERT_TRUE(KvOk(DbSchema::Upgrade(db)));
    EXPECT_EQ(DbSchema::StoredVersion(db), DbSchema::CurrentVersion());
    EXPECT_EQ(rowsOf(templates), shipped);
    EXPECT_EQ(rowsOf(categories), shippedCategories);
    EXPECT_EQ(rowsOf(registrations), shippedRegistrations);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM TYRPC_RPTCUSTOM")), customRows);
    // Reads the body alone and compares it with the literal, not only with the snapshot taken
    // after the insert.
    EXPECT_EQ(KvSql::Scalar(QStringLiteral("SELECT BYRPCTEMPLATE FROM TYRPC_RPTCUSTOM")).value_or(QVariant()).toString(),
              custom);

    // Run again over a database that already holds them: nothing changes.
    ASSERT_TRUE(KvOk(KvSql::Exec(QStringLiteral("UPDATE TYDBV_DBVERSIONE SET IDBVSCHEMA = 2"))));
    ASSERT_TRUE(KvOk(DbSchema::Upgrade(db)));
    EXPECT_EQ(rowsOf(templates), shipped);
    EXPECT_EQ(rowsOf(registrations), shippedRegistrations);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM TYRPC_RPTCUSTOM")), customRows);
  }
  TdmKvConnection::CloseConnection();
  PuxTestDb::Remove(t);
}

}  // namespace
