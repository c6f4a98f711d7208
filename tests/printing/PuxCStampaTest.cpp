/*
 * Runs the program's "print" command as a child process, with no window (offscreen platform) and
 * the test data folder, against a fresh demo database. The PDF it writes is read back as text with
 * pdftotext. stampa deletes the output file first, so a file left from an earlier run can never
 * pass for a new one. Each shipped template is checked for the phrases it must and must not
 * contain. Exit codes and stderr are checked for an unknown report, a data set whose table was
 * dropped, and an unknown option.
 */
#include "KvConnection.h"
#include "PuxTestDb.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// codice stays -1 when the process does not finish within 60 s. file is true only if the PDF
// exists after the process ends.
struct Esito {
  int codice = -1;
  QString errori;
  QString testo;  // of the PDF written, as pdftotext reads it
  bool file = false;
};

// "pux print" run as the yearly jobs run it: no window, no person.
Esito stampa(const KvDatabaseTarget& db, const QStringList& argomenti, const QString& pdf) {
  QFile::remove(pdf);
  QProcess pux;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("PUX_DATA"), PuxTestDb::Folder());
  pux.setProcessEnvironment(env);
  // Drawing 1 and year 2025 are always passed; each case's own arguments follow them.
  pux.start(QStringLiteral(PUX_BINARY), QStringList{QStringLiteral("print"), QStringLiteral("--database"), db.database,
                                                   QStringLiteral("--user"), db.user, QStringLiteral("--password"),
                                                   db.password, QStringLiteral("--out"), pdf,
                                                   QStringLiteral("--param"), QStringLiteral("IDWGID=1"),
                                                   QStringLiteral("--param"), QStringLiteral("ESERCIZIO=2025")} +
                                           argomenti);
  Esito e;
  if (!pux.waitForFinished(60000)) return e;
  e.codice = pux.exitCode();
  e.errori = QString::fromUtf8(pux.readAllStandardError());
  e.file = QFile::exists(pdf);
  if (e.file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Ligatures ("ﬁ") read back as their letters.
    e.testo = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
  }
  return e;
}

TEST(ComandoStampa, PrintsEachShippedTemplateToPdfWithoutAWindow) {
  struct Caso {
    QStringList argomenti;
    QStringList presenti;
    QStringList assenti;
  };
  const QList<Caso> casi = {
      // Every procedure offered (those not archived), signed with the parameters.
      {{"--report", "30001", "--param", "FIRMA_DIRIGENTE=Prof. Riga di Comando"},
       {"Riepilogo dei preventivi", "Cancelleria per gli esami di Stato", "Dizionari e strumenti da disegno",
        "Prof. Riga di Comando", "Pagina 1 di"},
       {"Materiale di facile consumo per la didattica"}},
      // Per article: the price of each supplier, the award, no offer for a price of 0.
      {{"--report", "30002", "--param", "IPREID=1"},
       {"Prospetto comparativo delle offerte", "Gessetti bianchi", "2,4300", "AGGIUDICATO", "NON PERVENUTA",
        "Libreria Ariostea"},
       {"COMP. GLOBALE"}},
      // A global comparison: the offer's amount for every article.
      {{"--report", "30004", "--param", "IPREID=3"}, {"COMP. GLOBALE", "Prospetto comparativo con punteggi"}, {}},
      // The single-supplier request to the supplier named.
      {{"--report", "30003", "--param", "IPREID=1", "--param", "IBENID=2"},
       {"Tipografia Padana", "Pagina 1 di 1"}, {"Cartoleria Estense", "Libreria Ariostea"}},
      {{"--report", "5108", "--param", "DINIZIO=01/01/2024", "--param", "DFINE=31/12/2026"},
       {"Elenco codici CIG con movimenti collegati", "dal 01/01/2024 al 31/12/2026", "B61F4A2C08",
        "PREVENTIVO (PUX)"},
       {}},
      {{"--report", "5134", "--param", "DFINE=15/06/2026"}, {"Beneficiari non in regola con il DURC", "15/06/2026"}, {}},
  };
  const KvDatabaseTarget db = PuxTestDb::NewDatabase(PuxTestDb::Content::Demo);
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.argomenti.join(' ').toStdString());
    // Every case writes to the same path, which is safe because stampa deletes it before each run.
    const Esito e = stampa(db, c.argomenti, PuxTestDb::Folder() + QStringLiteral("/riga.pdf"));
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    for (const QString& t : c.presenti) EXPECT_TRUE(e.testo.contains(t)) << t.toStdString() << "\n" << e.testo.toStdString();
    for (const QString& t : c.assenti) EXPECT_FALSE(e.testo.contains(t)) << t.toStdString();
  }
}

TEST(ComandoStampa, AnUnknownReportOrAFailingDataSetEndsWithAMessageAndNoFile) {
  const KvDatabaseTarget db = PuxTestDb::NewDatabase(PuxTestDb::Content::Demo);
  const QString pdf = PuxTestDb::Folder() + QStringLiteral("/errore.pdf");
  Esito e = stampa(db, {QStringLiteral("--report"), QStringLiteral("99999")}, pdf);
  // An unknown report ends with exit code 1, the message on stderr and no PDF.
  EXPECT_EQ(e.codice, 1);
  EXPECT_TRUE(e.errori.contains(QStringLiteral("Il modello di report 99999 non esiste."))) << e.errori.toStdString();
  EXPECT_FALSE(e.file);

  // The codes' statement cannot be read: the print stops with the
  // database's text, never an empty list reported as done.
  ASSERT_TRUE(TdmKvConnection::OpenConnection(db));
  {
    QSqlQuery q(qqoKvGlobConn());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE TLKM_LINKMOV"))) << q.lastError().text().toStdString();
  }
  TdmKvConnection::CloseConnection();
  e = stampa(db, {QStringLiteral("--report"), QStringLiteral("5108")}, pdf);
  EXPECT_EQ(e.codice, 1);
  EXPECT_TRUE(e.errori.contains(QStringLiteral("Stampa 5108 non eseguita"))) << e.errori.toStdString();
  EXPECT_TRUE(e.errori.contains(QStringLiteral("TLKM_LINKMOV"), Qt::CaseInsensitive)) << e.errori.toStdString();
  EXPECT_FALSE(e.file);

  e = stampa(db, {QStringLiteral("--out-of-place")}, pdf);
  // An unknown option gives exit code 2.
  EXPECT_EQ(e.codice, 2);
}

}  // namespace
