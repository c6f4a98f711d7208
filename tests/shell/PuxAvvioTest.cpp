/*
 * Tests the shell's startup code: reading the context (institute, financial year and its dates)
 * from the test database, checking the installation and data folders, and moving a database
 * password kept in clear in the settings into the secret store. The last two tests change
 * environment variables and put back the values they found, so later tests in the same process see
 * the environment unchanged.
 */
#include "PuxAvvio.h"
#include "PuxContesto.h"
#include "PuxTestDb.h"

#include <QDate>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

TEST_F(PuxDbTest, DemoDatabaseOpensOnTheDemoSchoolAndCurrentYear) {
  // PuxLeggiContesto fills the context first; PuxCalcolaDateEsercizio then derives the start and
  // end dates from the year it read, so the two are called in this order.
  PuxLeggiContesto();
  PuxCalcolaDateEsercizio();
  // The demo data opens on the current calendar year, so the expected year and its bounds, 1
  // January and 31 December, are computed at run time.
  const int year = QDate::currentDate().year();
  EXPECT_EQ(Contesto.DwgId, 1);
  EXPECT_EQ(Contesto.EsercizioFin, year);
  EXPECT_EQ(Contesto.InizioEsercizio, QDate(year, 1, 1));
  EXPECT_EQ(Contesto.FineEsercizio, QDate(year, 12, 31));
  EXPECT_EQ(Contesto.ArtCod, 0);
  EXPECT_EQ(Contesto.Decimali, 1);
}

TEST_F(PuxDbTest, YearNotLinkedToTheInstituteLeavesTheContextYearAtZero) {
  Exec(QStringLiteral("UPDATE TYPAR_PARAMETRI SET SPARVALORE = '1' WHERE SPARCHIAVE = 'KVUP_DWGID'"));
  // Institute 1 stays the chosen one, but its record is marked deleted, so no year is linked to
  // it: the year stays 0 and the start date invalid.
  Exec(QStringLiteral("UPDATE TDWGANF SET DDELETE = CURRENT_TIMESTAMP WHERE IDWGID = 1"));
  PuxLeggiContesto();
  PuxCalcolaDateEsercizio();
  EXPECT_EQ(Contesto.EsercizioFin, 0);
  EXPECT_FALSE(Contesto.InizioEsercizio.isValid());
  // With every parameter gone, the values read from the parameters fall back to -1.
  Exec(QStringLiteral("DELETE FROM TYPAR_PARAMETRI"));
  PuxLeggiContesto();
  EXPECT_EQ(Contesto.DwgId, -1);
  EXPECT_EQ(Contesto.Mail, -1);
}

// An installation root that was configured but is missing and a data folder
// that cannot be made are named, with their paths, in one message.
TEST(PuxCartelle, MissingFoldersOfTheInstallationAreNamedInOneMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString esiste = dir.path();
  const QString mancante = dir.path() + QStringLiteral("/manca");
  QFile file(dir.path() + QStringLiteral("/file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // A directory cannot be created beneath a regular file, so creating this path fails.
  const QString nonCreabile = file.fileName() + QStringLiteral("/dati");  // under a plain file
  // Each case pairs a root and a data folder with the paths the message must name; the expected
  // paths end with a slash, and an empty list means no message at all.
  const struct {
    const char* caso;
    QString root, dati;
    QStringList nominati;
  } casi[] = {
      {"tutto presente", esiste, esiste + QStringLiteral("/dati"), {}},
      {"installazione mancante", mancante, esiste, {mancante + QLatin1Char('/')}},
      {"dati non creabili", esiste, nonCreabile, {nonCreabile + QLatin1Char('/')}},
      {"entrambe", mancante, nonCreabile, {mancante + QLatin1Char('/'), nonCreabile + QLatin1Char('/')}},
  };
  // Saved here and written back after the loop.
  const QByteArray prima[] = {qgetenv("PUX_ROOT"), qgetenv("PUX_DATA"), qgetenv("PUX_CONFIG")};
  qputenv("PUX_CONFIG", QFile::encodeName(dir.path() + QStringLiteral("/pux.conf")));
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    qputenv("PUX_ROOT", QFile::encodeName(c.root));
    qputenv("PUX_DATA", QFile::encodeName(c.dati));
    const QString testo = PuxControllaCartelle();
    if (c.nominati.isEmpty()) {
      EXPECT_EQ(testo, QString());
      continue;
    }
    // A non-empty message starts with a fixed header and puts each folder on its own "\n- " line,
    // so counting that separator gives the number of folders named; each path must appear in
    // double quotes.
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Attenzione!\nL'installazione di Pux è incompleta:\n- "))) << qPrintable(testo);
    EXPECT_EQ(testo.count(QStringLiteral("\n- ")), c.nominati.size()) << qPrintable(testo);
    for (const QString& path : c.nominati) EXPECT_TRUE(testo.contains(QLatin1Char('"') + path + QLatin1Char('"'))) << qPrintable(testo);
  }
  const char* nomi[] = {"PUX_ROOT", "PUX_DATA", "PUX_CONFIG"};
  for (int i = 0; i < 3; ++i) {
    if (prima[i].isEmpty()) qunsetenv(nomi[i]);
    else qputenv(nomi[i], prima[i]);
  }
}

// A server password written in clear in the settings moves into the secret
// store on the next start: the settings keep only its reference.
TEST(PuxAvvio, DatabasePasswordInClearMovesToTheSecretStore) {
  QTemporaryDir dir;
  const QString settingsFile = dir.path() + QStringLiteral("/pux.conf");
  const QByteArray oldConfig = qgetenv("PUX_CONFIG"), oldStore = qgetenv("PUX_SECRET_STORE"),
                   oldPassword = qgetenv("PUX_DB_PASSWORD");
  qputenv("PUX_CONFIG", settingsFile.toUtf8());
  // The file-based store keeps its key, pux-segreti.key, beside the settings file in the temporary
  // folder, where the test can delete it later.
  qputenv("PUX_SECRET_STORE", "file");
  qunsetenv("PUX_DB_PASSWORD");
  {
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("database/path"), QStringLiteral("127.0.0.1/3050:/srv/pux.fdb"));
    settings.setValue(QStringLiteral("database/password"), QStringLiteral("masterkey è"));
  }
  // The first start finds the password in clear and moves it; the second must read the same value
  // back through the store, with no error either time.
  for (int start = 0; start < 2; ++start) {
    const PuxDatabaseChoice c = PuxScegliDatabase(QString());
    EXPECT_EQ(c.target.password, QStringLiteral("masterkey è")) << start;
    EXPECT_TRUE(c.passwordError.isEmpty());
  }
  QFile f(settingsFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // After the move the settings file no longer holds the clear text.
  EXPECT_FALSE(f.readAll().contains("masterkey"));

  // the settings file alone, without the user's key, gives nothing
  ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/pux-segreti.key")));
  // With the key deleted, the reference left in the settings cannot be resolved: the password
  // comes back empty and the error text is filled.
  const PuxDatabaseChoice lost = PuxScegliDatabase(QString());
  EXPECT_TRUE(lost.target.password.isEmpty());
  EXPECT_FALSE(lost.passwordError.isEmpty());

  // A variable that was empty or unset before the test is removed rather than set to an empty
  // value.
  const std::pair<const char*, QByteArray> restore[] = {
      {"PUX_CONFIG", oldConfig}, {"PUX_SECRET_STORE", oldStore}, {"PUX_DB_PASSWORD", oldPassword}};
  for (const auto& [name, value] : restore) {
    if (value.isEmpty()) qunsetenv(name);
    else qputenv(name, value);
  }
}
