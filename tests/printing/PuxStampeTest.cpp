/*
 * Tests the print data module against the demo database, with institute 1 and a chosen financial
 * year set in the shared Contesto. SetUp prepares the print module and keeps its data module in
 * dm; TearDown frees it, then resets Contesto so no test sees another's year, decimals or
 * ordering. The tests look up signatories by qualification and year and read the variables a
 * report asks for. They also bind report templates to procedure 1 and export them to PDF. The
 * external pdftotext tool reads each PDF back, and the tests search its text for the phrases the
 * letter must carry.
 */
#include "KvReport.h"
#include "PuxContesto.h"
#include "PuxMStampe.h"
#include "PuxTestDb.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The demo school in the financial year of its procedures.
class Stampe : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    Anno(2025);
    // A fatal assertion in SetUp ends it, and gtest then skips the test body, so no test runs with
    // a null or unprepared module.
    ASSERT_TRUE(PreparaStampe());
    dm = dmPuxStampe();
    ASSERT_NE(dm, nullptr);
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the print module is freed while Contesto still
    // holds the year it was prepared for.
    LiberaStampe();
    Contesto.Reset();
    PuxDbTest::TearDown();
  }
  // Every year is a calendar one: Anno(2022) gives 1 Jan 2022 to 31 Dec 2022, always for institute
  // 1.
  static void Anno(int anno) {
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = anno;
    Contesto.InizioEsercizio = QDate(anno, 1, 1);
    Contesto.FineEsercizio = QDate(anno, 12, 31);
  }
  // The text of pages first..last (0: to the end) of a PDF, as an
  // independent reader sees it.
  static QString Testo(const QString& pdf, int first = 1, int last = 0) {
    // -layout keeps the columns of a row on one line, which the row regexes in the quote test rely
    // on; -f sets the first page.
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(first)};
    // -l is added only for a positive last page, so the default 0 reads through to the final page.
    if (last > 0) args << QStringLiteral("-l") << QString::number(last);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // The text is whatever pdftotext wrote within 30 seconds. simplified() folds line breaks and
    // runs of spaces into single spaces, so a phrase matches however the page spaced it.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
  }
  // The PDFs are written next to the test database, in PuxTestDb's folder.
  QString Pdf(const QString& nome) const { return PuxTestDb::Folder() + QLatin1Char('/') + nome; }

  TdmPuxStampe* dm = nullptr;
};

TEST_F(Stampe, SignatoriesAreThoseOfTheYearStartedLastAndNeverDeletedOnes) {
  struct Caso {
    int anno;
    int qualifica;
    const char* campo;
    QString atteso;
  };
  const QList<Caso> casi = {
      {2025, 1, "Nome", "Prof.ssa Maria Grazia Ferraresi"},
      {2022, 1, "Nome", "Prof.ssa Maria Grazia Ferraresi"},  // both valid that year: the later one
      {2020, 1, "Nome", "Prof. Carlo Zanardi"},
      {2025, 2, "Nome", "Dott. Franco Guidetti"},  // a deleted row with the same start never counts
      {2025, 2, "QUALIFICA", "Direttore dei Servizi Generali e Amministrativi"},
      {2025, 1, "SIGLA", "DS"},
      {2025, 7, "Nome", "Sig.ra Lucia Bergamini"},
      {2025, 9, "Nome", ""},  // nobody holds it
  };
  for (const Caso& c : casi) {
    Anno(c.anno);
    // The field name is passed exactly as the case spells it, "Nome" or upper case, so the lookup
    // must accept either.
    const auto nome = TdmPuxStampe::FirmaQualifica(c.qualifica, QString::fromLatin1(c.campo));
    ASSERT_TRUE(nome) << nome.error().toStdString();
    EXPECT_EQ(*nome, c.atteso) << c.anno << " " << c.qualifica << " " << c.campo;
  }
  // With no valid institute, value_or("x") turns a failed lookup into "x". The expected empty
  // string therefore demands a successful lookup that finds nobody.
  Contesto.DwgId = -1;
  EXPECT_EQ(TdmPuxStampe::FirmaQualifica(1, QStringLiteral("Nome")).value_or("x"), QString());
}

TEST_F(Stampe, VariablesAnswerSignaturesFormatAndEmptyDates) {
  ASSERT_TRUE(dm->LeggiFirme());
  // The name is padded and lower case: the variable lookup trims it and ignores case.
  EXPECT_EQ(dm->Valore(QStringLiteral(" firma_dirigente ")).toString(), QStringLiteral("Prof.ssa Maria Grazia Ferraresi"));
  EXPECT_EQ(dm->Valore(QStringLiteral("FIRMA_PRESIDENTE_CONSIGLIO")).toString(), QStringLiteral("Sig. Massimo Bellini"));
  EXPECT_EQ(dm->Valore(QStringLiteral("FIRMA_SEGRETARIO_CONSIGLIO")).toString(), QStringLiteral("Sig.ra Paola Ghedini"));
  EXPECT_EQ(dm->Valore(QStringLiteral("FIRMA_PRESIDENTE_GIUNTA")).toString(), QStringLiteral("Prof.ssa Maria Grazia Ferraresi"));
  Contesto.Decimali = 1;
  EXPECT_EQ(dm->Valore(QStringLiteral("FORMATTO")).toString(), QStringLiteral("#0.0000"));
  // An unset date answers empty text, while an unknown name answers an invalid QVariant, so
  // callers can tell the two apart.
  EXPECT_TRUE(dm->Valore(QStringLiteral("DATA_GIUNTA")).toString().isEmpty());
  EXPECT_FALSE(dm->Valore(QStringLiteral("SCONOSCIUTA")).isValid());

  // What the clerk confirmed replaces the registry's names until the next reading.
  dm->SetFirme({QStringLiteral("Prof. Altro"), QString(), QStringLiteral("15/01/2025")});
  // The three SetFirme values are, in order, the head's name, the director's name and the approval
  // date. An empty director replaces the registry's name with empty text instead of falling back
  // to it.
  EXPECT_EQ(dm->Valore(QStringLiteral("FIRMA_DIRIGENTE")).toString(), QStringLiteral("Prof. Altro"));
  EXPECT_EQ(dm->Valore(QStringLiteral("FIRMA_DIRETTORE")).toString(), QString());
  EXPECT_EQ(dm->Valore(QStringLiteral("DATA_APPROVAZIONE")).toString(), QStringLiteral("15/01/2025"));
}

TEST_F(Stampe, QuoteRequestPrintsOneSignedLetterForEachInvitedSupplier) {
  // The registry's signatures are read first, and only the approval date is then overwritten, so
  // the letter carries both.
  ASSERT_TRUE(dm->LeggiFirme());
  TFirmeStampa firme = dm->Firme();
  firme.dataApprovazione = QStringLiteral("15/01/2025");
  dm->SetFirme(firme);

  TKvReport report;
  // Template 30000 is loaded from the database; Collega binds its data sets to procedure 1 under
  // the template's own id.
  ASSERT_TRUE(report.Load(30000));
  ASSERT_TRUE(dm->Collega(report, report.TemplateId(), {1}));
  // The template's imgLogo picture is given a plain 40x40 image, so the export has a picture to
  // place.
  QImage logo(40, 40, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  report.SetPicture(QStringLiteral("imgLogo"), logo);
  const QString pdf = Pdf(QStringLiteral("richiesta.pdf"));
  const KvStatus fatto = report.ExportPdf(pdf);
  // A failed export carries both a message and a detail; both are printed to explain the failure.
  ASSERT_TRUE(fatto) << fatto.error().toStdString() << " " << fatto.detail().toStdString();

  // The whole document's text is searched, because each phrase may fall on any of the three pages.
  const QString tutto = Testo(pdf);
  for (const char* atteso :
       {"Prot. n. 0000186/VI.3", "Ferrara, 20/01/2025", "Materiale di facile consumo per la didattica", "entro il giorno 31/01/2025",
        "Gessetti bianchi (scatola da 100)", "CA-1183", "UF-1197", "Via Giuseppe Garibaldi, 48", "Prof.ssa Maria Grazia Ferraresi",
        "Dott. Franco Guidetti", "data di approvazione: 15/01/2025", "Padana S.n.c. di Rossi Paolo", "Libreria Ariostea", "Amministrativi", "Pagina 3 di 3"})
    EXPECT_TRUE(tutto.contains(QString::fromUtf8(atteso))) << atteso << "\n" << tutto.toStdString();
  // Only the reference office of a supplier is its address.
  EXPECT_FALSE(tutto.contains(QStringLiteral("Via Aldo Moro")));
  // Quantities in the Italian way, in the row of their article.
  EXPECT_TRUE(tutto.contains(QRegularExpression(QStringLiteral("00014 Gessetti bianchi .* 20,00"))));
  // Each regex needs the code, the description and the quantity in that order on one simplified
  // line, so a quantity printed on another article's row does not match.
  EXPECT_TRUE(tutto.contains(QRegularExpression(QStringLiteral("00015 Pennarelli .* 30,00"))));

  // The first letter is the first supplier's alone, and carries the signatures.
  const QString prima = Testo(pdf, 1, 1);
  // Reading only page 1 shows that the letters are split per supplier, each signed.
  EXPECT_TRUE(prima.contains(QStringLiteral("Cartoleria Estense S.r.l."))) << prima.toStdString();
  EXPECT_FALSE(prima.contains(QStringLiteral("Padana S.n.c.")));
  EXPECT_TRUE(prima.contains(QStringLiteral("Prof.ssa Maria Grazia Ferraresi")));
  EXPECT_TRUE(prima.contains(QStringLiteral("Dott. Franco Guidetti")));
}

TEST_F(Stampe, ASingleSupplierPrintWritesToTheChosenSupplierAlone) {
  // The quote request's layout read from the single procedure of such a print.
  const QString testo = Scalar(QStringLiteral("SELECT BYRPTTEMPLATE FROM TYRPT_RPTTEMPLATE WHERE IYRPTID = 30000")).toString();
  ASSERT_FALSE(testo.isEmpty());
  TKvReport report;
  // The stored layout has its data set frdPreventivi renamed to frdPrevSingol before loading. With
  // FornitoreScelto 2 and the single-print id 30003 passed to Collega, the output holds one
  // supplier on one page.
  ASSERT_TRUE(report.SetTemplateText(QString(testo).replace(QStringLiteral("frdPreventivi"), QStringLiteral("frdPrevSingol"))));
  dm->FornitoreScelto = 2;
  ASSERT_TRUE(dm->Collega(report, 30003, {1}));
  const QString pdf = Pdf(QStringLiteral("singolo.pdf"));
  ASSERT_TRUE(report.ExportPdf(pdf));
  const QString tutto = Testo(pdf);
  EXPECT_TRUE(tutto.contains(QStringLiteral("Padana S.n.c.")));
  EXPECT_FALSE(tutto.contains(QStringLiteral("Cartoleria Estense")));
  EXPECT_TRUE(tutto.contains(QStringLiteral("Pagina 1 di 1")));

  // The same module prints every invited supplier again in a quote request.
  TKvReport richiesta;
  // The same module, with FornitoreScelto still 2, binds a normally loaded quote request. The
  // chosen supplier restricts only the single-supplier print.
  ASSERT_TRUE(richiesta.Load(30000));
  ASSERT_TRUE(dm->Collega(richiesta, richiesta.TemplateId(), {1}));
  const QString tutti = Pdf(QStringLiteral("tutti.pdf"));
  ASSERT_TRUE(richiesta.ExportPdf(tutti));
  EXPECT_TRUE(Testo(tutti).contains(QStringLiteral("Cartoleria Estense")));
}

TEST_F(Stampe, ArticlesFollowTheOrderChosenInTheParameters) {
  TKvReport report;
  // Collega binds procedure 1. The procedures data set is opened once, and the articles data set
  // is reopened under it for each ordering.
  ASSERT_TRUE(dm->Collega(report, 30000, {1}));
  ASSERT_TRUE(dm->qquPreventivi->Open());
  const struct {
    int ordine;
    QStringList primi;  // the first three articles
  } casi[] = {{0, {"00014", "00015", "00018"}},   // as entered
              {1, {"00014", "00015", "00018"}},   // by code
              {2, {"00019", "00018", "00014"}}};  // by description
  for (const auto& c : casi) {
    // AggiornaOrdineArticoli reads DescOrd from Contesto. The articles query must then be reopened
    // before its rows show the new order.
    Contesto.DescOrd = c.ordine;
    dm->AggiornaOrdineArticoli();
    ASSERT_TRUE(dm->qquArtPreventivo->Open());
    QStringList primi;
    // The field is looked up by its lower-case name, and the first three rows are read by
    // position.
    const int codice = dm->qquArtPreventivo->FieldIndex(QStringLiteral("sartcod"));
    for (int r = 0; r < 3; ++r) primi << dm->qquArtPreventivo->Value(r, codice).toString();
    EXPECT_EQ(primi, c.primi) << c.ordine;
  }
}

TEST_F(Stampe, ADataSetThatFailsStopsThePrintWithTheEngineTextAndNoFile) {
  TKvReport report;
  ASSERT_TRUE(report.Load(30000));
  ASSERT_TRUE(dm->Collega(report, report.TemplateId(), {1}));
  // The SQL is swapped after Collega has bound the data set, so the failure happens only when the
  // export opens it.
  dm->qquArtPreventivo->SetSql(QStringLiteral("SELECT IPREARTID FROM TABELLA_CHE_NON_ESISTE WHERE IPREID = :IPREID"));
  const QString pdf = Pdf(QStringLiteral("fallita.pdf"));
  const KvStatus fatto = report.ExportPdf(pdf);
  ASSERT_FALSE(fatto);
  // The table name may appear in the message or in the engine's detail, in either case, so the two
  // are searched together.
  EXPECT_TRUE((fatto.error() + fatto.detail()).contains(QStringLiteral("TABELLA_CHE_NON_ESISTE"), Qt::CaseInsensitive))
      << fatto.error().toStdString() << " / " << fatto.detail().toStdString();
  // A failed export leaves no partial PDF behind.
  EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
