/*
 * Exercises the export of a school's public contracts as the legal-publication XML, as a
 * spreadsheet, as a PDF, from the command line and through the TfmPuxExportAVCP wizard, against a
 * demo database fixture. The ExportAvcp fixture points the installation and data roots at a
 * temporary folder, saves and restores the global Contesto, scripts message dialogs and captures
 * document openings. Each test reads contracts with LeggiContratti and participants with
 * LeggiPartecipanti, then drives one of the export entry points. Written XML is checked with
 * AvcpSchemaErrors and flattened by lotti into one pipe-separated line per lotto for comparison.
 * Dialog answers come either from the risposte callback or from KvMessageScript.
 */
#include "AvcpSchemaCheck.h"
#include "PuxAvcpComando.h"
#include "PuxContesto.h"
#include "PuxFWExportAVCP.h"
#include "PuxTestDb.h"
#include "KvTestResult.h"
#include "PuxTestInput.h"
#include "PuxUExportAvcp.h"
#include "PuxUStampaAvcp.h"
#include "PuxUxmlLegge190.h"

#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "TKvAttShell.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <pugixml.hpp>

using namespace PuxExportAvcp;

namespace {

// Every Italian message is built through this helper so that accented letters in the UTF-8 source
// compare equal to the strings the export produces.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }


// "cig|amount|paid|participants|awardees|start|end" for every lotto of a file.
QStringList lotti(const QString& file) {
  pugi::xml_document doc;
  // EXPECT rather than ASSERT because the helper returns a value; an unreadable file yields an
  // empty list, and the caller's size checks then fail.
  EXPECT_TRUE(doc.load_file(file.toUtf8().constData())) << file.toStdString();
  QStringList out;
  // In pugixml a missing element is an empty node, so a document without data simply yields no
  // lines.
  for (pugi::xml_node l : doc.document_element().child("data").children("lotto")) {
    QStringList p, a;
    // Each participant is recorded as the tag of its first child plus its text, so an Italian code
    // and a foreign identifier stay distinct, e.g. "codiceFiscale:02918460375".
    for (pugi::xml_node x : l.child("partecipanti").children("partecipante"))
      p << QString::fromUtf8(x.first_child().name()) + QLatin1Char(':') + QString::fromUtf8(x.first_child().text().get());
    // Awardees keep only the text of their first child, since their kind is already visible among
    // the participants.
    for (pugi::xml_node x : l.child("aggiudicatari").children("aggiudicatario"))
      a << QString::fromUtf8(x.first_child().text().get());
    // child_value gives an empty string for an absent element, so a lotto without an end date ends
    // in a bare pipe, as the check on contract 6 expects.
    out << QStringList{QString::fromUtf8(l.child_value("cig")),
                       QString::fromUtf8(l.child_value("importoAggiudicazione")),
                       QString::fromUtf8(l.child_value("importoSommeLiquidate")), p.join(QLatin1Char(',')),
                       a.join(QLatin1Char(',')),
                       QString::fromUtf8(l.child("tempiCompletamento").child_value("dataInizio")),
                       QString::fromUtf8(l.child("tempiCompletamento").child_value("dataUltimazione"))}
               .join(QLatin1Char('|'));
  }
  return out;
}

// This is the fixed header most tests pass. Its fiscal code is valid and is what the PDF and
// packet tests look for. The folder of its url is the prefix that the split index's links must
// carry.
Intestazione intestazione() {
  Intestazione h;
  h.abstract = QStringLiteral("Pubblicazione legge 190 del 31/01/2026");
  h.anno = 2025;
  h.entePubblicatore = QStringLiteral("Istituto Comprensivo di prova");
  h.denominazione = QStringLiteral("Istituto Comprensivo di prova");
  h.codiceFiscale = QStringLiteral("80012345676");
  h.url = QStringLiteral("https://www.scuola.example.it/avcp/avcp2025.xml");
  return h;
}

// A scripted answer for every question: overwrite and split as told.
Messaggio risposte(QStringList& visti, int sovrascrivi = mrYes, int dividi = mrNo) {
  // visti is captured by reference, so the list must outlive every export that uses the callback;
  // each tests keeps it as a local.
  return [&visti, sovrascrivi, dividi](const QString& testo, TMsgDlgType, int pulsanti) {
    visti << testo;
    // A notice without a Yes button is just acknowledged. Among Yes/No questions, one whose text
    // mentions "diviso" gets the split answer and any other gets the overwrite answer.
    if (!(pulsanti & mbYes)) return mrOk;
    return testo.contains(qs("diviso")) ? dividi : sovrascrivi;
  };
}

}  // namespace

// The export against the demo school, with the installation and data roots
// in a folder of the test.
class ExportAvcp : public PuxDbTest {
 protected:
  // Fails fast if the temporary folder could not be created, since every path below lives in it.
  void SetUp() override {
    ASSERT_TRUE(cartella.isValid());
    // Contesto is copied before anything touches it, so TearDown can put back the state the
    // previous test left.
    salvato = Contesto;
    root = qgetenv("PUX_ROOT");
    data = qgetenv("PUX_DATA");
    // The roots are replaced before the base SetUp runs, so the database fixture already sees the
    // temporary installation and data folders.
    qputenv("PUX_ROOT", cartella.filePath(QStringLiteral("root")).toUtf8());
    qputenv("PUX_DATA", cartella.filePath(QStringLiteral("data")).toUtf8());
    PuxDbTest::SetUp();
    // These are the institute and year that the demo data and filtro2025 use.
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2025;
    KvMessageScript::Begin();
    // No real document is opened; each opened path is recorded in aperti so the wizard tests can
    // check what would have been shown.
    TKvAttShell::SetDocumentOpener([this](const QUrl& url) {
      aperti << url.toLocalFile();
      return true;
    });
  }
  // Undoes SetUp in reverse order: hooks first, then the context, the database fixture, and the
  // environment last.
  void TearDown() override {
    TKvAttShell::SetDocumentOpener({});
    KvMessageScript::End();
    Contesto = salvato;
    PuxDbTest::TearDown();
    qputenv("PUX_ROOT", root);
    qputenv("PUX_DATA", data);
  }
  // The demo filter for institute 1 over the whole calendar year 2025.
  Filtro filtro2025() const { return {1, 2025, QDate(2025, 1, 1), QDate(2025, 12, 31)}; }
  // Reads the filter's contracts and ticks all of them, as the wizard's select-all does. On a read
  // failure the error is reported and the test goes on with an empty list.
  QList<Contratto> tutti(const Filtro& f) {
    KvResult<QList<Contratto>> c = LeggiContratti(f);
    EXPECT_TRUE(c.ok()) << c.error().toStdString() << c.detail().toStdString();
    QList<Contratto> out = c.value_or({});
    for (Contratto& x : out) x.checked = true;
    return out;
  }
  // Reads the contracts again, apart from any list a test has unticked, so participants exist for
  // every contract of the filter.
  Partecipanti partecipanti(const Filtro& f) {
    KvResult<QList<Contratto>> c = LeggiContratti(f);
    EXPECT_TRUE(c.ok());
    KvResult<Partecipanti> p = LeggiPartecipanti(c.value_or({}));
    EXPECT_TRUE(p.ok()) << p.error().toStdString() << p.detail().toStdString();
    return p.value_or({});
  }
  // Counts the export logs, so a test can check that one export wrote exactly one log file.
  QStringList logFiles() const {
    return QDir(KvSuitePath(TKvParam::GetMainDir(), QStringLiteral("var\\log\\pux\\")))
        .entryList({QStringLiteral("avcp_*.log")}, QDir::Files);
  }

  // Deleted with the fixture, together with the roots and outputs placed in it.
  QTemporaryDir cartella;
  TContesto salvato;
  // Values of the two environment variables before the test, written back in TearDown.
  QByteArray root, data;
  // Paths handed to the document opener, in call order.
  QStringList aperti;
};

TEST(ControllaCodiceFiscale, PersonalAndCompanyCodesWithTheirMessages) {
  // Both 16-character personal codes and 11-digit company codes are covered. Lower case is
  // accepted, and a wrong check character, a foreign character, a wrong length and an empty code
  // each get their own message. An all-equal code is rejected even when its check digit fits.
  const struct {
    const char* codice;
    const char* messaggio;  // empty: valid
  } casi[] = {
      {"RSSMRA85T10A562S", ""},
      {"rssmra85t10a562s", ""},  // checked in upper case
      {"RSSMRA85T10A562T", "Il codice fiscale non è formalmente corretto."},
      {"RSSMRA85T10A56?S", "Il codice fiscale contiene dei caratteri non validi."},
      {"AAAAAAAAAAAAAAAA", "Il codice fiscale non è formalmente corretto."},
      {"00743110157", ""},
      {"00743110158", "Il codice fiscale / partita IVA non è formalmente corretto."},
      {"0074311015A", "Il codice fiscale / partita IVA contiene dei caratteri non validi."},
      {"00000000000", "Il codice fiscale / partita IVA non è formalmente corretto."},  // check digit fits, all equal
      {"", "Manca il codice fiscale o la partita iva."},
      {"0074311015", "La lunghezza del codice fiscale non è corretta."},
      {"RSSMRA85T10A562SX", "La lunghezza del codice fiscale non è corretta."},
  };
  // SCOPED_TRACE prints the failing code with each mismatch.
  for (const auto& c : casi) {
    SCOPED_TRACE(c.codice);
    EXPECT_EQ(ControllaCodiceFiscale(qs(c.codice)), qs(c.messaggio));
  }
}

TEST_F(ExportAvcp, TheDemoYearIsWrittenValidWithItsValuesAndFirstPublicationDatesSetOnce) {
  const QList<Contratto> contratti = tutti(filtro2025());
  QStringList ids;
  for (const Contratto& c : contratti) ids << QString::number(c.iAvcId);
  // The demo year holds nine contracts, returned in id order.
  EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5,6,7,8,9"));
  // A contract of another institute is never published with this one.
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET IDWGID = 2 WHERE IAVCID = 7"));
  const QList<Contratto> propri = tutti(filtro2025());
  // Filtering by institute drops exactly the moved contract.
  EXPECT_EQ(propri.size(), contratti.size() - 1);

  const QString file = FileExport(QStringLiteral("2025"), QStringLiteral("xml"));
  QStringList visti;
  // EsportaXml checks the data, writes the file, sets the publication dates of contracts not yet
  // published and reports through the callback.
  const EsitoXml esito = EsportaXml(intestazione(), propri, partecipanti(filtro2025()), file, risposte(visti));
  ASSERT_EQ(esito.stato, EsitoXml::Scritto) << esito.log.join('\n').toStdString() << esito.errore.toStdString();
  EXPECT_EQ(AvcpSchemaErrors(file), "");
  const QStringList l = lotti(file);
  // Eight lotti: the nine demo contracts minus contract 7.
  ASSERT_EQ(l.size(), 8);
  // Contract 4: an awardee, two participants only, the first of them with
  // a zero amount; contract 6: no completion date yet.
  const QString quattro = l.filter(QStringLiteral("38900.00")).value(0);
  // Contracts are found by their unique award amount. The participant list is checked by prefix
  // only: two Italian codes, then a foreign entry.
  EXPECT_TRUE(quattro.contains(QStringLiteral("|38900.00|38900.00|codiceFiscale:02918460375,codiceFiscale:01845230380,"
                                              "identificativoFiscaleEstero:")))
      << quattro.toStdString();
  EXPECT_TRUE(quattro.endsWith(QStringLiteral("|02918460375|2025-05-05|2025-07-08"))) << quattro.toStdString();
  const QString sei = l.filter(QStringLiteral("41500.00")).value(0);
  // A missing end date is written empty, and a contract with nothing paid is written with 0.00.
  EXPECT_TRUE(sei.endsWith(QStringLiteral("|2025-09-01|"))) << sei.toStdString();
  EXPECT_TRUE(sei.contains(QStringLiteral("|41500.00|0.00|"))) << sei.toStdString();
  // The dataset's publication date is the first contract's, published before.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.toUtf8().constData()));
  EXPECT_STREQ(doc.document_element().name(), "legge190:pubblicazione");
  // The dataset's date is the earliest one already stored among the exported contracts, not the
  // day of the export.
  EXPECT_STREQ(doc.document_element().child("metadata").child_value("dataPubblicazioneDataset"), "2026-01-29");
  // pubblicati counts contracts that got their first publication date in this export; only
  // contract 9 lacked one, so it now carries today's date.
  EXPECT_EQ(esito.pubblicati, 1);  // contract 9 only: the others were published in January
  EXPECT_EQ(Scalar(QStringLiteral("SELECT DAVCDATAPUBBAVCP FROM TAVC_AVCP WHERE IAVCID = 9")).toDate(),
            QDate::currentDate());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT DAVCDATAPUBBAVCP FROM TAVC_AVCP WHERE IAVCID = 1")).toDate(),
            QDate(2026, 1, 29));
  EXPECT_EQ(visti.last(), qs("Esportazione conclusa correttamente."));

  // Exporting again asks before replacing the file, and keeps the dates.
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET DAVCDATAPUBBAVCP = '2026-02-02' WHERE IAVCID = 9"));
  visti.clear();
  // A byte snapshot of the file, so that a refusal can be shown to leave it untouched.
  const QByteArray prima = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // Answering No to the overwrite question gives Rinuncia, and the question names the file with
  // native separators.
  const EsitoXml no = EsportaXml(intestazione(), propri, partecipanti(filtro2025()), file, risposte(visti, mrNo));
  EXPECT_EQ(no.stato, EsitoXml::Rinuncia);
  EXPECT_EQ(visti.value(0), qs("Il file %1 esiste già.\r\nVuoi sovrascriverlo?").arg(QDir::toNativeSeparators(file)));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), prima);
  f.close();
  // Answering Yes rewrites the file. Every contract already has a date, so none is newly published
  // and contract 9 keeps its fixed one.
  const EsitoXml si = EsportaXml(intestazione(), propri, partecipanti(filtro2025()), file, risposte(visti, mrYes));
  EXPECT_EQ(si.stato, EsitoXml::Scritto);
  EXPECT_EQ(si.pubblicati, 0);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT DAVCDATAPUBBAVCP FROM TAVC_AVCP WHERE IAVCID = 9")).toDate(),
            QDate(2026, 2, 2));
}

TEST_F(ExportAvcp, ListHoldsTheYearsContractsAndThoseOfOtherYearsWithTheirCigInTheirOwnYear) {
  // 100: a 2024 contract whose CIG came in March 2025 (its own year is 2024:
  // not listed); 102: a 2018 contract with a CIG of 2018 inside wider dates,
  // its choice of the list of 2018 shown in the list of 2019.
  Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
                      "(900, 1, 'Z900000001', 'CIG 900', '2025-03-01')"));
  Exec(QStringLiteral("INSERT INTO TCCD_CIGCUPDURC (ICCDID, ITCCDID, SCCDCODICE, SCCDLDESC, DCCDDATAASSEGN) VALUES "
                      "(901, 1, 'Z900000002', 'CIG 901', '2018-11-15')"));
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, ISCRID, IDWGID, IAVCESERCIZIOFIN) VALUES (100, 900, "
                      "13, 1, 2024)"));
  Exec(QStringLiteral("INSERT INTO TAVC_AVCP (IAVCID, ICCDID_CIG, ISCRID, IDWGID, IAVCESERCIZIOFIN) VALUES (102, 901, "
                      "13, 1, 2018)"));
  QList<int> ids;
  // The filter range starts in November 2018, so contract 102's CIG assignment date falls inside
  // it.
  for (const Contratto& c : tutti({1, 2025, QDate(2018, 11, 1), QDate(2025, 12, 31)})) {
    ids << c.iAvcId;
    if (c.iAvcId == 102) {
      EXPECT_EQ(c.sScrDesc, qs("23-AFFIDAMENTO DIRETTO"));  // old choice 13 as 31
    }
  }
  // Contract 100's CIG is dated inside the range, but its own year is 2024, so the list leaves it
  // out.
  EXPECT_FALSE(ids.contains(100));
  EXPECT_TRUE(ids.contains(102));
  EXPECT_TRUE(ids.contains(9));
}

TEST_F(ExportAvcp, DataErrorsGoToTheLogAndNoFileIsWritten) {
  // Contract 1: a foreign participant without codes; contract 2: an Italian
  // awardee with a wrong code and no choice of contractor; contract 3: no CIG.
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET LBENESTERO = 1, SBENCODFISCALE = NULL, SBENPARTITAIVA = '' "
                      "WHERE IBENID = 12"));
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET SBENCODFISCALE = '01845230381' WHERE IBENID = 3"));
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET ISCRID = NULL WHERE IAVCID = 2"));
  Exec(QStringLiteral("UPDATE TCCD_CIGCUPDURC SET SCCDCODICE = '' WHERE ICCDID = 3"));
  QList<Contratto> contratti = tutti(filtro2025());
  // Only contracts 1 to 3 are ticked, so errors come only from the three broken records.
  for (Contratto& c : contratti) c.checked = c.iAvcId <= 3;
  const QString file = FileExport(QStringLiteral("2025"), QStringLiteral("xml"));
  QStringList visti;
  const EsitoXml esito = EsportaXml(intestazione(), contratti, partecipanti(filtro2025()), file, risposte(visti));
  // On data errors nothing is written and the only message points the clerk to the log.
  EXPECT_EQ(esito.stato, EsitoXml::Errori);
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(visti, QStringList{qs("Ci sono stati degli errori nell'esportazione, controllare il log.")});
  const QString ragSoc12 = Scalar(QStringLiteral("SELECT SBENRAGSOC FROM TBEN_BENEFICIARI WHERE IBENID = 12")).toString();
  const QString ragSoc3 = Scalar(QStringLiteral("SELECT SBENRAGSOC FROM TBEN_BENEFICIARI WHERE IBENID = 3")).toString();
  // The expected error lines, headed by the section title. Beneficiary names appear trimmed.
  const QStringList errori = {
      qs("Errori di esportazione:"),
      qs("Beneficiario %1 manca il codice fiscale / partita iva").arg(ragSoc12.trimmed()),
      qs("Manca il tipo di scelta del contraente nell'oggetto %1 del 2025. Inserirlo nel menù AVCP in "
         "\"Inserimento / Integrazione Dati\"")
          .arg(contratti.at(1).sAvcLDesc),
      qs("Beneficiario %1 Il codice fiscale / partita IVA non è formalmente corretto.").arg(ragSoc3.trimmed()),
      qs("Manca il codice CIG per l'oggetto %1 del 2025. Inserirlo nel menù AVCP in \"Inserimento / Integrazione "
         "Dati\"")
          .arg(contratti.at(2).sAvcLDesc)};
  // The log holds the errors first and then a warnings section; the cut stops at its heading. If
  // the heading is missing, indexOf gives -1 and mid keeps the whole log.
  QStringList soloErrori = esito.log.mid(0, esito.log.indexOf(qs("Avvisi (non impediscono l'esportazione):")));
  QStringList attesi = errori;
  // Both lists are sorted, so the check ignores the order of the error lines.
  soloErrori.sort();
  attesi.sort();
  EXPECT_EQ(soloErrori, attesi);
  // The log file holds the same lines.
  ASSERT_EQ(logFiles().size(), 1);
  QFile log(esito.fileLog);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), esito.log);
  // Nothing was marked as published.
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT DAVCDATAPUBBAVCP FROM TAVC_AVCP WHERE IAVCID = 9")).isNull());
}

TEST_F(ExportAvcp, TheContractingBodysWrongCodeIsReportedOncePerContractAndANegativeAmountBlocks) {
  QList<Contratto> contratti = tutti(filtro2025());
  // Only the first two contracts are ticked, so any per-contract error appears at most twice.
  for (Contratto& c : contratti) c.checked = c.iAvcId <= 2;
  contratti[0].fImpLiquidato = -12.5;  // a credit note larger than the payments
  Intestazione h = intestazione();
  // A ten-digit code has the wrong length for both kinds of fiscal code.
  h.codiceFiscale = QStringLiteral("8001234567");
  // CostruisciDataset builds the document and collects errors without writing, with the
  // publication date given explicitly.
  const Dataset d = CostruisciDataset(h, contratti, partecipanti(filtro2025()), QDate(2026, 1, 31));
  // The publishing body's bad code is reported once for each ticked contract, here two. The
  // negative paid amount is reported once.
  EXPECT_EQ(d.errori.filter(qs("Sede principale dell'istituto La lunghezza del codice fiscale non è corretta.")).size(),
            2);
  EXPECT_EQ(d.errori.filter(qs("è negativo")).size(), 1);
}

TEST_F(ExportAvcp, QualityWarningsAreLoggedWithoutBlockingTheExport) {
  // Contract 1: paid above the award; contract 2: an awardee whose end date
  // comes first; contract 3 without awardee; contracts 4 and 5 share a CIG;
  // supplier 2 has a VAT number with a wrong check digit.
  Exec(QStringLiteral("UPDATE TAAG_AVCPAGGIUDIC SET FAAGIMPLIQUIDATO = 3200 WHERE IAAGID = 1"));
  Exec(QStringLiteral("UPDATE TAAG_AVCPAGGIUDIC SET DAAGDATAFINELAV = '2025-02-01' WHERE IAAGID = 4"));
  Exec(QStringLiteral("UPDATE TAAG_AVCPAGGIUDIC SET LAAGAGGIUDIC = 0 WHERE IAAGID = 6"));
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET ICCDID_CIG = 5 WHERE IAVCID = 5"));
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET SBENPARTITAIVA = '01572090388' WHERE IBENID = 2"));
  // All nine contracts are ticked, so every warning case is exported.
  const QList<Contratto> contratti = tutti(filtro2025());
  const QString file = FileExport(QStringLiteral("2025"), QStringLiteral("xml"));
  QStringList visti;
  const EsitoXml esito = EsportaXml(intestazione(), contratti, partecipanti(filtro2025()), file, risposte(visti));
  ASSERT_EQ(esito.stato, EsitoXml::Scritto) << esito.log.join('\n').toStdString();
  EXPECT_EQ(AvcpSchemaErrors(file), "");
  // Warnings carry the "Avviso: " prefix, and una asserts that a text appears in exactly one of
  // them.
  const QStringList avvisi = esito.log.filter(QStringLiteral("Avviso: "));
  const auto una = [&](const QString& parte) {
    EXPECT_EQ(avvisi.filter(parte).size(), 1) << parte.toStdString() << "\n" << avvisi.join('\n').toStdString();
  };
  // Amounts use Italian formatting, with a dot for thousands and a comma for decimals: 3200
  // becomes 3.200,00.
  una(qs("le somme liquidate (3.200,00) superano l'importo di aggiudicazione (3.150,00)"));
  una(qs("la data di fine lavori 01/02/2025 precede quella di inizio 20/02/2025"));
  una(qs("il contratto non ha un aggiudicatario"));
  una(qs("compare in 2 contratti esportati"));
  // The VAT warning is raised once per exported contract of that supplier.
  EXPECT_EQ(avvisi.filter(qs("la partita IVA 01572090388")).size(), 2);  // the supplier is in two contracts
  // Six in all: four single warnings plus two for the VAT number.
  EXPECT_EQ(avvisi.size(), 6) << avvisi.join('\n').toStdString();
  // With warnings, the success message is followed by more text after a CRLF.
  EXPECT_TRUE(visti.last().startsWith(qs("Esportazione conclusa correttamente.\r\n")));
  EXPECT_EQ(logFiles().size(), 1);
}

namespace {

// Contracts held in memory only, each with a few participants: enough of
// them to pass the size limit.
struct Grande {
  // Contracts built in memory only; no database row backs them.
  QList<Contratto> contratti;
  Partecipanti partecipanti;
  explicit Grande(int n) {
    for (int i = 0; i < n; ++i) {
      Contratto c;
      c.iAvcId = 100000 + i;
      // Each CIG is a Z followed by the index padded to nine digits, e.g. 42 becomes "Z000000042",
      // so each is unique and its order can be checked.
      c.sCcdCodice = QStringLiteral("Z%1").arg(i, 9, 10, QLatin1Char('0'));
      c.sCcdLDesc = QStringLiteral("Fornitura numero %1 di materiale vario per gli uffici e per le aule della scuola").arg(i);
      c.sAvcLDesc = c.sCcdLDesc;
      c.iAvcEsercizioFin = 2025;
      c.sScrDesc = QStringLiteral("23-AFFIDAMENTO DIRETTO");
      c.fImpAggiudic = 1000 + i;
      c.fImpLiquidato = 1000 + i;
      c.dDataInizioLav = QDate(2025, 3, 1);
      c.dDataFineLav = QDate(2025, 4, 1);
      c.dAvcDataPubbAvcp = QDate(2026, 1, 29);
      c.checked = true;
      contratti << c;
      // Five participants per contract share one valid code; only the first is the awardee.
      for (int p = 0; p < 5; ++p) {
        Partecipante x;
        x.sBenCodFiscale = QStringLiteral("00743110157");
        x.sBenRagSoc = QStringLiteral("Fornitore numero %1 S.r.l.").arg(p);
        x.aggiudicatario = p == 0;
        partecipanti[c.iAvcId] << x;
      }
    }
  }
};

}  // namespace

TEST_F(ExportAvcp, TheSizeLimitAcceptsExactly5MiBAndOffersToSplitBeyond) {
  const Grande g(2900);
  Intestazione h = intestazione();
  // The size of the dataset text without padding, taken from the built document rather than from a
  // file.
  const qint64 base = CostruisciDataset(h, g.contratti, g.partecipanti, QDate::currentDate()).documento->Testo().size();
  ASSERT_LT(base, kDimensioneMassima);
  // The base must sit just below the limit, so that title padding alone can reach it exactly.
  ASSERT_GT(base, kDimensioneMassima - 200000);
  // Each 'x' is one UTF-8 byte, so padding by the difference makes the file exactly the limit;
  // e.g. a base 150000 bytes short gets 150000 x's.
  h.titolo += QString(int(kDimensioneMassima - base), QLatin1Char('x'));
  const QString file = FileExport(QStringLiteral("2025"), QStringLiteral("xml"));

  QStringList visti;
  const EsitoXml esatto = EsportaXml(h, g.contratti, g.partecipanti, file, risposte(visti));
  EXPECT_EQ(esatto.stato, EsitoXml::Scritto);
  EXPECT_EQ(QFileInfo(file).size(), kDimensioneMassima);

  // One more byte puts the file one past the limit.
  h.titolo += QLatin1Char('x');
  visti.clear();
  const EsitoXml oltre = EsportaXml(h, g.contratti, g.partecipanti, file, risposte(visti, mrYes, mrNo));
  EXPECT_EQ(oltre.stato, EsitoXml::TroppoGrande);
  // A file that is too large stays on disk; the export only reports the problem.
  EXPECT_EQ(QFileInfo(file).size(), kDimensioneMassima + 1);  // left on disk, as said
  // The first message is the overwrite question, since the previous file exists; the second is the
  // too-large notice.
  ASSERT_GE(visti.size(), 3);
  EXPECT_EQ(visti.at(1), qs("File esportato troppo grande. Contattare Scolvane."));

  // Split: an index valid against its schema, and parts each valid and
  // within the limit that together hold every contract once, in order.
  visti.clear();
  // Answering Yes to the split question gives Diviso. file[0] is the index, at the requested path,
  // and the rest are the parts.
  const EsitoXml diviso = EsportaXml(h, g.contratti, g.partecipanti, file, risposte(visti, mrYes, mrYes));
  ASSERT_EQ(diviso.stato, EsitoXml::Diviso) << diviso.errore.toStdString();
  ASSERT_GE(diviso.file.size(), 3);
  EXPECT_EQ(QFileInfo(diviso.file.first()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
  EXPECT_EQ(AvcpSchemaErrors(diviso.file.first(), "datasetIndiceAppaltiL190.xsd"), "");
  pugi::xml_document indice;
  ASSERT_TRUE(indice.load_file(file.toUtf8().constData()));
  QStringList link, cig;
  // The index's links must name the parts in order, each under the folder of the header url.
  for (pugi::xml_node d : indice.child("indici").child("indice").children("dataset"))
    link << QString::fromUtf8(d.child_value("linkDataset"));
  QStringList attesi;
  for (int i = 1; i < diviso.file.size(); ++i) {
    const QString parte = diviso.file.at(i);
    SCOPED_TRACE(parte.toStdString());
    EXPECT_LE(QFileInfo(parte).size(), kDimensioneMassima);
    EXPECT_EQ(AvcpSchemaErrors(parte), "");
    attesi << QStringLiteral("https://www.scuola.example.it/avcp/") + QFileInfo(parte).fileName();
    // The first field of each lotto line is the CIG. Across all parts they must match the original
    // order, so no contract is lost or repeated.
    for (const QString& l : lotti(parte)) cig << l.section(QLatin1Char('|'), 0, 0);
  }
  EXPECT_EQ(link, attesi);
  QStringList tutti;
  for (const Contratto& c : g.contratti) tutti << c.sCcdCodice;
  EXPECT_EQ(cig, tutti);
}

TEST_F(ExportAvcp, SpreadsheetPacketsPreferTheVatNumberAndFallBackToTheCigDescription) {
  QList<Contratto> contratti = tutti(filtro2025());
  // Contracts 1 and 6 are ticked, giving two rows in list order.
  for (Contratto& c : contratti) c.checked = c.iAvcId == 1 || c.iAvcId == 6;
  // With no contract description, Oggetto falls back to the CIG's description.
  contratti[0].sAvcLDesc.clear();
  // Beneficiary 1 now has a VAT number, which the awardee column shows in place of the fiscal
  // code.
  Exec(QStringLiteral("UPDATE TBEN_BENEFICIARI SET SBENPARTITAIVA = '00743110157' WHERE IBENID = 1"));
  const KvDataPacket p = PacchettoAvcp(intestazione(), contratti, partecipanti(filtro2025()));
  ASSERT_EQ(p.rows.size(), 2);
  // Looks up a cell by column name, so the test does not depend on column order.
  const auto campo = [&](int r, const char* nome) { return p.rows.at(r).at(p.fieldIndex(QString::fromLatin1(nome))); };
  EXPECT_EQ(campo(0, "Oggetto").toString(), contratti[0].sCcdLDesc);
  EXPECT_EQ(campo(0, "Aggiudicatari").toString(), qs("00743110157 Cartoleria Estense S.r.l."));
  // The participants cell holds one line per participant, joined with CRLF: three here.
  EXPECT_EQ(campo(0, "Partecipanti").toString().split(QStringLiteral("\r\n")).size(), 3);
  EXPECT_EQ(campo(0, "Codice_fiscale").toString(), QStringLiteral("80012345676"));
  // A missing end date is a null QVariant, not an empty string.
  EXPECT_FALSE(campo(1, "Data_fine").isValid());  // no completion date: null
  EXPECT_EQ(campo(1, "Importo_aggiudicazione").toDouble(), 41500.0);
  EXPECT_EQ(campo(1, "iAvcId").toLongLong(), 6);
  // The header packet's title spans two lines: the kind of contracts and the year.
  const KvDataPacket i = PacchettoIntestazione(2025);
  EXPECT_EQ(i.rows.at(0).at(0).toString(), qs("Contratti di forniture, beni e servizi\r\nAnno 2025"));
}

TEST_F(ExportAvcp, TheSpreadsheetIsFilledByTabulonAndReadBackByAnIndependentReader) {
  // Overrides the fixture's temporary root, so the external spreadsheet tool and its template are
  // found in the build folder.
  qputenv("PUX_ROOT", QByteArray(PUX_BUILD_ROOT));  // the build folder has the installation's layout
  const QList<Contratto> contratti = tutti(filtro2025());
  const QString out = cartella.filePath(QStringLiteral("avcp2025.xlsx"));
  // The extra arguments go to the external tool, limiting how long it waits.
  const KvStatus fatto = EsportaFoglio(intestazione(), contratti, partecipanti(filtro2025()), out,
                                       {QStringLiteral("--timeout"), QStringLiteral("1")});
  ASSERT_TRUE(fatto.ok()) << fatto.error().toStdString();
  QProcess py;
  // The workbook is read by a separate reader, which prints each row with cells joined by pipes.
  py.start(QStringLiteral("/usr/bin/python3"),  // the distribution's, which carries openpyxl
           {QStringLiteral("-c"),
            QStringLiteral("import openpyxl,sys\n"
                           "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                           "for r in ws.iter_rows(values_only=True):\n"
                           "  print('|'.join('' if v is None else str(v) for v in r))\n"),
            out});
  // Waits up to 30 seconds for the reader to finish.
  ASSERT_TRUE(py.waitForFinished(30000));
  const QString testo = QString::fromUtf8(py.readAllStandardOutput());
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  for (const Contratto& c : contratti) EXPECT_TRUE(testo.contains(c.sCcdCodice)) << c.sCcdCodice.toStdString();
  EXPECT_TRUE(testo.contains(QStringLiteral("38900"))) << testo.toStdString();
  EXPECT_TRUE(testo.contains(QStringLiteral("Anno 2025"))) << testo.toStdString();
  // The temporary packets are gone.
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("*Intestazione.xml")}).isEmpty());
}

TEST_F(ExportAvcp, CommandLineExportsWithTheWizardsChecksAndExitCodes) {
  // The command opens its own connection from the --database arguments, so the fixture's
  // connection is closed first and reopened after.
  TdmKvConnection::CloseConnection();
  // Adds the database, and the credentials when the target is a server, then captures stdout and
  // stderr as strings and returns the exit code.
  const auto esegui = [&](QStringList args, QString* errore = nullptr) {
    args.prepend(target.database);
    args.prepend(QStringLiteral("--database"));
    if (target.isServer()) args << QStringLiteral("--user") << target.user << QStringLiteral("--password") << target.password;
    QString o, e;
    QTextStream out(&o), err(&e);
    const int rc = PuxAvcpComandoExport(args, out, err);
    out.flush();
    err.flush();
    if (errore) *errore = e;
    return rc;
  };
  const QString file = cartella.filePath(QStringLiteral("cli/avcp2025.xml"));
  const QStringList base = {QStringLiteral("--institute"), QStringLiteral("1"), QStringLiteral("--year"),
                            QStringLiteral("2025"), QStringLiteral("--format"), QStringLiteral("xml"),
                            QStringLiteral("--out"), file};
  QString errore;
  // Without a url the command fails with exit code 1 and the wizard's message.
  EXPECT_EQ(esegui(base + QStringList{QStringLiteral("--all")}, &errore), 1);  // no address
  EXPECT_TRUE(errore.contains(qs("Inserire il link al sito web istituzionale"))) << errore.toStdString();
  // Exit code 2 when neither --all nor --cig picks the contracts.
  EXPECT_EQ(esegui(base, &errore), 2);  // neither --all nor --cig
  // An unknown CIG fails with exit code 1 and writes no file.
  EXPECT_EQ(esegui(base + QStringList{QStringLiteral("--cig"), QStringLiteral("NONESISTE"), QStringLiteral("--url"),
                                      QStringLiteral("https://x.it/a.xml")},
                   &errore),
            1);
  EXPECT_FALSE(QFileInfo::exists(file));
  const QString cig = QStringLiteral("B61F4A2C08");
  // A known CIG with url and fiscal code exports exactly one lotto.
  const int rc = esegui(base + QStringList{QStringLiteral("--cig"), cig, QStringLiteral("--url"),
                                           QStringLiteral("https://x.it/a.xml"), QStringLiteral("--fiscal-code"),
                                           QStringLiteral("80012345676")},
                        &errore);
  // Reopened before the checks, so the fixture's connection is back even if they fail.
  ASSERT_TRUE(KvOk(TdmKvConnection::OpenConnection(target)));
  EXPECT_EQ(rc, 0) << errore.toStdString();
  EXPECT_EQ(AvcpSchemaErrors(file), "");
  EXPECT_EQ(lotti(file).size(), 1);

  // An error of the data: the log's lines on the error stream, exit 1.
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET ISCRID = NULL"));
  TdmKvConnection::CloseConnection();
  QFile::remove(file);
  EXPECT_EQ(esegui(base + QStringList{QStringLiteral("--all"), QStringLiteral("--url"), QStringLiteral("https://x.it/a.xml")},
                   &errore),
            1);
  EXPECT_TRUE(errore.contains(qs("Errori di esportazione:"))) << errore.toStdString();
  EXPECT_TRUE(errore.contains(qs("Manca il tipo di scelta del contraente"))) << errore.toStdString();
  EXPECT_FALSE(QFileInfo::exists(file));
  ASSERT_TRUE(KvOk(TdmKvConnection::OpenConnection(target)));
}

// The wizard as the clerk drives it.
class ExportAvcpWizard : public ExportAvcp {};

TEST_F(ExportAvcpWizard, XmlModeWantsPublisherAndAddressOtherModesDoNot) {
  for (const int modo : {TfmPuxExportAVCP::ModoXml, TfmPuxExportAVCP::ModoPdf, TfmPuxExportAVCP::ModoExcel}) {
    SCOPED_TRACE(modo);
    // Clears the captured messages, so each mode is checked on its own.
    KvMessageScript::Clear();
    TfmPuxExportAVCP w;
    w.SetModo(modo);
    w.show();
    EXPECT_EQ(w.edTitolo->text(), QStringLiteral("Pubblicazione legge 190"));
    EXPECT_EQ(w.dtpStart->date(), QDate(2025, 1, 1));
    EXPECT_EQ(w.dtpEnd->date(), QDate(2025, 12, 31));
    EXPECT_FALSE(w.edCodFisc->text().isEmpty());
    EXPECT_EQ(w.edPubblicatore->isVisible(), modo == TfmPuxExportAVCP::ModoXml);
    // With publisher and url emptied, only the XML mode refuses to go on. It reports both gaps in
    // one pass and stays on the first page.
    w.edPubblicatore->clear();
    w.edUrl->clear();
    const bool avanti = w.Next();
    if (modo == TfmPuxExportAVCP::ModoXml) {
      EXPECT_FALSE(avanti);
      EXPECT_EQ(KvMessageScript::Texts(),
                (QStringList{qs("Inserire il nome dell'ente pubblicatore del file."),
                             qs("Inserire il link al sito web istituzionale della scuola dove verrà pubblicato il "
                                "file.")}));
      EXPECT_EQ(w.CurrentPage(), 0);
    } else {
      EXPECT_TRUE(avanti);
      EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
      // Non-XML modes move to the list, which holds all nine demo contracts.
      EXPECT_EQ(w.Contratti().size(), 9);
    }
  }
}

TEST_F(ExportAvcpWizard, SelectionActionsTicksAndCounter) {
  // Award amounts just at and just below 40000, to check that the threshold action includes
  // 40000.00 itself.
  Exec(QStringLiteral("UPDATE TAAG_AVCPAGGIUDIC SET FAAGIMPAGGIUDIC = 40000 WHERE IAAGID = 1"));
  Exec(QStringLiteral("UPDATE TAAG_AVCPAGGIUDIC SET FAAGIMPAGGIUDIC = 39999.99 WHERE IAAGID = 4"));
  TfmPuxExportAVCP w;
  w.SetModo(TfmPuxExportAVCP::ModoPdf);
  w.show();
  ASSERT_TRUE(w.Next());
  const auto spuntati = [&] {
    QList<int> ids;
    for (const Contratto& c : w.Contratti())
      if (c.checked) ids << c.iAvcId;
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  w.acSeleziona40000->trigger();
  EXPECT_EQ(spuntati(), (QList<int>{1, 6}));  // 40000.00 and 41500; 39999.99 and 38900 not
  EXPECT_EQ(w.lbSelezionati->text(), QStringLiteral("Selezionati: 2"));
  w.acInvertiSelezione->trigger();
  // Inverting a selection of 2 out of 9 leaves 7 ticked.
  EXPECT_EQ(spuntati().size(), 7);
  EXPECT_EQ(w.lbSelezionati->text(), QStringLiteral("Selezionati: 7"));
  w.acAnnullaSelezione->trigger();
  EXPECT_EQ(w.lbSelezionati->text(), QStringLiteral("Selezionati: 0"));
  w.acSelezionaTutti->trigger();
  EXPECT_EQ(w.lbSelezionati->text(), QStringLiteral("Selezionati: 9"));

  // The space bar on the tick column toggles the row; other keys there do nothing.
  w.acAnnullaSelezione->trigger();
  // Row 2 of the tick column is selected, so the key presses below act on it.
  w.grMain->setCurrentIndex(w.grMain->model()->index(2, TfmPuxExportAVCP::kColonnaSpunta));
  // Space toggles the tick, the letter leaves it as it was, and the counter follows.
  PuxTestInput::press(w.grMain, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_TRUE(w.Contratti().at(2).checked);
  PuxTestInput::press(w.grMain, Qt::Key_A, QStringLiteral("a"));
  EXPECT_TRUE(w.Contratti().at(2).checked);
  EXPECT_EQ(w.lbSelezionati->text(), QStringLiteral("Selezionati: 1"));
  // Space on another column leaves the tick alone.
  w.grMain->setCurrentIndex(w.grMain->model()->index(2, 1));
  PuxTestInput::press(w.grMain, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_TRUE(w.Contratti().at(2).checked);  // not on the tick column
  // A double click on the tick column toggles it off again.
  emit w.grMain->doubleClicked(w.grMain->model()->index(2, TfmPuxExportAVCP::kColonnaSpunta));
  EXPECT_FALSE(w.Contratti().at(2).checked);
}

TEST_F(ExportAvcpWizard, XmlExportWritesTheFileOpensTheFolderAndStaysOpenOnErrors) {
  // Contract 3 loses its choice of contractor, so the first Finish hits a data error.
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET ISCRID = NULL WHERE IAVCID = 3"));
  TfmPuxExportAVCP w;
  w.SetModo(TfmPuxExportAVCP::ModoXml);
  w.show();
  w.edUrl->setText(QStringLiteral("https://www.scuola.example.it/avcp2025.xml"));
  // The fiscal code field starts with the main seat's code, which is valid.
  EXPECT_EQ(w.edCodFisc->text(), QStringLiteral("93076540389"));  // the main seat's, valid
  ASSERT_TRUE(w.Next());
  w.acSelezionaTutti->trigger();
  // On errors Finish fails, the log replaces the grid in the wizard, and no file is written.
  EXPECT_FALSE(w.Finish());
  EXPECT_TRUE(w.meLog->isVisible());
  EXPECT_FALSE(w.grMain->isVisible());
  EXPECT_TRUE(w.meLog->toPlainText().startsWith(qs("Errori di esportazione:\nManca il tipo di scelta del contraente")));
  EXPECT_FALSE(QFileInfo::exists(FileExport(QStringLiteral("2025"), QStringLiteral("xml"))));

  // With the choice restored, the same wizard can finish without being reopened.
  Exec(QStringLiteral("UPDATE TAVC_AVCP SET ISCRID = 31 WHERE IAVCID = 3"));
  KvMessageScript::Clear();
  EXPECT_TRUE(w.Finish());
  const QString file = FileExport(QStringLiteral("2025"), QStringLiteral("xml"));
  EXPECT_EQ(AvcpSchemaErrors(file), "");
  EXPECT_EQ(lotti(file).size(), 9);
  EXPECT_EQ(KvMessageScript::Texts().last(), qs("Esportazione conclusa correttamente."));
  // On success the export folder, not the file, is handed to the document opener.
  EXPECT_EQ(aperti, QStringList{QDir::cleanPath(CartellaExport())});
}

TEST_F(ExportAvcp, ThePdfPrintsTheTickedContractsWithTheirParticipantsThroughTheAvcpPrint) {
  QList<Contratto> contratti = tutti(filtro2025());
  // Contracts 4 and 6 are ticked, so the total printed is 38.900,00 + 41.500,00 = 80.400,00.
  for (Contratto& c : contratti) c.checked = c.iAvcId == 4 || c.iAvcId == 6;
  const QString percorso = cartella.filePath(QStringLiteral("pdf/avcp2025"));
  QDir().mkpath(cartella.filePath(QStringLiteral("pdf")));
  // The path has no extension; the check below looks for the same path with .pdf added.
  const KvStatus s = PuxStampaAvcp::EsportaPdf(intestazione(), contratti, partecipanti(filtro2025()), percorso);
  ASSERT_TRUE(s.ok()) << s.error().toStdString() << s.detail().toStdString();
  QProcess p;
  // pdftotext with -layout writes the PDF's text to stdout for matching.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), percorso + QStringLiteral(".pdf"), QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString testo = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* atteso : {"Istituto Comprensivo di prova", "C.F. 80012345676", "Anno di riferimento 2025",
                             "38.900,00", "41.500,00", "80.400,00", "Emilia Digital Service", "Aggiudicatario",
                             "Contratti: 2"})
    EXPECT_TRUE(testo.contains(qs(atteso))) << atteso << "\n" << testo.toStdString();
  // Contract 1 is unticked, so its CIG must not appear.
  EXPECT_FALSE(testo.contains(contratti.at(0).sCcdCodice)) << "an unticked contract is printed";
}

TEST_F(ExportAvcpWizard, PdfAndSpreadsheetModesWriteTheirFilesAndAskOrStopFirst) {
  // The build folder supplies the external tool and the template.
  qputenv("PUX_ROOT", QByteArray(PUX_BUILD_ROOT));  // tabulon and the template of the build
  {
    TfmPuxExportAVCP w;
    w.SetModo(TfmPuxExportAVCP::ModoPdf);
    w.show();
    ASSERT_TRUE(w.Next());
    w.acSelezionaTutti->trigger();
    // The PDF goes to the export folder as avcp2025.pdf and is opened once.
    EXPECT_TRUE(w.Finish()) << KvMessageScript::Texts().join('|').toStdString();
    const QString pdf = CartellaExport() + QStringLiteral("avcp2025.pdf");
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(aperti, QStringList{QDir::cleanPath(pdf)});
  }
  {
    // An existing PDF is kept unless the clerk says yes.
    TfmPuxExportAVCP w;
    w.SetModo(TfmPuxExportAVCP::ModoPdf);
    w.show();
    ASSERT_TRUE(w.Next());
    KvMessageScript::Clear();
    // The PDF from the first block exists, so answering No makes Finish fail, with the overwrite
    // question as the first message.
    KvMessageScript::Answer(mrNo);
    EXPECT_FALSE(w.Finish());
    EXPECT_TRUE(KvMessageScript::Texts().value(0).endsWith(qs("avcp2025.pdf esiste già.\r\nVuoi sovrascriverlo?")));
  }
  TfmPuxExportAVCP w;
  w.SetModo(TfmPuxExportAVCP::ModoExcel);
  w.show();
  ASSERT_TRUE(w.Next());
  w.acSelezionaTutti->trigger();
  QString proposta;
  // The file chooser is replaced: it records the proposed name and returns an empty string, which
  // cancels.
  w.ScegliFileFoglio = [&](const QString& p) {
    proposta = p;
    return QString();
  };
  EXPECT_FALSE(w.Finish());  // cancelled: nothing is started
  EXPECT_TRUE(proposta.endsWith(QStringLiteral("avcp2025.xlsx"))) << proposta.toStdString();
  const QString xlsx = cartella.filePath(QStringLiteral("scelto"));
  // The chosen path has no extension, so the workbook is written with .xlsx added.
  w.ScegliFileFoglio = [&](const QString&) { return xlsx; };
  EXPECT_TRUE(w.Finish()) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_TRUE(QFileInfo::exists(xlsx + QStringLiteral(".xlsx")));
}

TEST_F(ExportAvcp, ASpreadsheetThatTabulonCouldNotWriteIsReportedNotTakenForDone) {
  qputenv("PUX_ROOT", QByteArray(PUX_BUILD_ROOT));
  // The folder does not exist, so the external tool cannot write. Offscreen, it shows its error
  // and ends after the timeout.
  qputenv("QT_QPA_PLATFORM", "offscreen");  // tabulon shows its error offscreen and ends after the timeout
  const QString out = cartella.filePath(QStringLiteral("manca/la/cartella/avcp2025.xlsx"));
  const KvStatus fatto = EsportaFoglio(intestazione(), tutti(filtro2025()), partecipanti(filtro2025()), out,
                                       {QStringLiteral("--timeout"), QStringLiteral("1")});
  EXPECT_FALSE(fatto.ok());
  // The failure is caught by checking for the output file afterwards, and the message names the
  // file with native separators.
  EXPECT_EQ(fatto.error(), qs("Il foglio di calcolo %1 non è stato creato.").arg(QDir::toNativeSeparators(out)));
}
