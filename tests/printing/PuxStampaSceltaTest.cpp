/*
 * Checks what PrimaDellaStampa asks and prepares before a purchase print: which procedures, which
 * supplier, the signatures, the logo and the letterhead. It also checks that DopoLaStampa, called
 * after each print or cancellation, leaves the next print asking again. Each test queues dialog
 * handlers, calls PrimaDellaStampa on a loaded report, then inspects the shared data module from
 * dmPuxStampe or the exported PDF's text. A cancelled step returns a failed status with an empty
 * error, which sets it apart from a real failure. The designer preview and contextual prints take
 * their choices without windows.
 */
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "TdmKvAttivazioni.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvReport.h"
#include "PuxContesto.h"
#include "PuxFInserimentoFirme.h"
#include "PuxMStampe.h"
#include "PuxStampeFinestre.h"
#include "PuxTestDb.h"
#include "TfmPuxSelectStampe.h"
#include "TfmKvReportDesigner.h"
#include "TfmKvReportPreview.h"
#include "mbaUStampeContestuali.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString testoPdf(const QString& pdf) {
  QProcess p;
  // Reads the PDF with the external pdftotext tool, keeping the page layout and writing the text
  // to standard output.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(30000);
  // Ligatures ("ﬁ") read back as their letters.
  return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

QStringList codiciOfferti(const TfmKvMultiSelect& finestra) {
  QStringList codici;
  const TKvQueryCollection& lista = *finestra.List();
  // The codes are read in the list's own order, so comparisons also check the sort.
  for (int r = 0; r < lista.RecordCount(); ++r) codici << lista.Value(r, lista.FieldIndex(QStringLiteral("SPRECOD"))).toString();
  return codici;
}

// The choice of what a purchase print prints, in the demo school's 2025:
// procedures 00001-00003 are archived, 00004-00006 are not.
class SceltaStampa : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2025;
    Contesto.InizioEsercizio = QDate(2025, 1, 1);
    Contesto.FineEsercizio = QDate(2025, 12, 31);
    KvMessageScript::Begin();
    PuxStampeRegistraFinestre();
    // PreparaStampe sets up the shared print data module that dm points to. LiberaStampe releases
    // it in TearDown, after the scripts are ended.
    ASSERT_TRUE(PreparaStampe());
    dm = dmPuxStampe();
  }
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    LiberaStampe();
    Contesto.Reset();
    PuxDbTest::TearDown();
  }
  // The signatures confirmed as proposed, with today's date.
  static void FirmeConfermate() {
    KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([](TfmPuxInserimentoFirmeRPT& d) {
      d.edFirmaDirigenteScolastico->setText(QStringLiteral("Prof. Dirigente Prova"));
      d.edFirmaDirettore->setText(QStringLiteral("Dott. Direttore Prova"));
      // Today's server date is set directly on the date editor, instead of typing text.
      d.edDataApprovazioneModC->SetDate(DataServer());
      d.OkButton()->click();
    });
  }
  QString Esporta(TKvReport& report, const QString& nome) {
    const QString pdf = PuxTestDb::Folder() + QLatin1Char('/') + nome;
    const KvStatus fatto = report.ExportPdf(pdf);
    EXPECT_TRUE(fatto) << fatto.error().toStdString() << " " << fatto.detail().toStdString();
    // DopoLaStampa runs before the PDF is read, as it would after a real print.
    DopoLaStampa();
    return testoPdf(pdf);
  }
  TdmPuxStampe* dm = nullptr;
};

TEST_F(SceltaStampa, TheWindowOffersTheProceduresNotArchivedOrTheArchivedOnesAndCancelPrintsNothing) {
  QStringList nonArchiviati, archiviati;
  KvDialogScript::Next<TfmPuxSelectStampe>([&](TfmPuxSelectStampe& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Seleziona Prospetto Comparativo"));
    EXPECT_TRUE(d.MultiSelect());
    nonArchiviati = codiciOfferti(d);
    // Index 0 lists the procedures not yet archived and index 1 the archived ones; the list
    // reloads on change.
    d.cbSeleziona->setCurrentIndex(1);
    archiviati = codiciOfferti(d);
    d.reject();
  });
  TKvReport report;
  ASSERT_TRUE(report.Load(30002));
  const KvStatus scelta = PrimaDellaStampa(report, 30002);
  DopoLaStampa();
  EXPECT_FALSE(scelta);
  // The status is false but with no error text, which tells a cancel apart from a failure.
  EXPECT_TRUE(scelta.error().isEmpty());  // cancelled: nothing to tell
  // Both lists are in descending code order.
  EXPECT_EQ(nonArchiviati, QStringList({"00006", "00005", "00004"}));
  EXPECT_EQ(archiviati, QStringList({"00003", "00002", "00001"}));
  // Every queued handler was used, so no dialog was expected and missed.
  EXPECT_EQ(KvDialogScript::Pending(), 0);
}

TEST_F(SceltaStampa, ProceduresChosenInTheWindowAreSignedAndPrintedAlone) {
  KvDialogScript::Next<TfmPuxSelectStampe>([](TfmPuxSelectStampe& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Seleziona Preventivi"));
    d.cbSeleziona->setCurrentIndex(1);
    // In the archived list (00003, 00002, 00001), row 2 holds 00001, whose id is 1.
    d.SetSelected(2, true);  // 00001
    d.OkButton()->click();
  });
  FirmeConfermate();
  TKvReport report;
  ASSERT_TRUE(report.Load(30001));
  ASSERT_TRUE(PrimaDellaStampa(report, 30001));
  EXPECT_EQ(dm->PreventiviScelti(), QList<int>({1}));
  const QString testo = Esporta(report, QStringLiteral("riepilogo.pdf"));
  EXPECT_TRUE(testo.contains(QStringLiteral("Materiale di facile consumo per la didattica"))) << testo.toStdString();
  EXPECT_FALSE(testo.contains(QStringLiteral("Toner e cartucce")));
  EXPECT_TRUE(testo.contains(QStringLiteral("Prof. Dirigente Prova")));
  EXPECT_TRUE(testo.contains(QStringLiteral("Dott. Direttore Prova")));
  EXPECT_TRUE(testo.contains(DataServer().toString(QStringLiteral("dd/MM/yyyy"))));
  // Cancelling the signatures aborts the print.
  KvDialogScript::Next<TfmPuxSelectStampe>([](TfmPuxSelectStampe& d) {
    // The combo box is left at its first entry, so row 0 is 00006 of the not-archived list.
    d.SetSelected(0, true);
    d.OkButton()->click();
  });
  // The procedure is chosen, but rejecting the signatures still aborts the print with no error.
  KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([](TfmPuxInserimentoFirmeRPT& d) { d.reject(); });
  TKvReport altro;
  ASSERT_TRUE(altro.Load(30001));
  const KvStatus annullata = PrimaDellaStampa(altro, 30001);
  DopoLaStampa();
  EXPECT_FALSE(annullata);
  EXPECT_TRUE(annullata.error().isEmpty());
}

TEST_F(SceltaStampa, ASingleSupplierPrintAsksTheProcedureThenTheSupplier) {
  QStringList fornitori;
  KvDialogScript::Next<TfmPuxSelectStampe>([](TfmPuxSelectStampe& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Seleziona Preventivo"));
    EXPECT_FALSE(d.MultiSelect());
    d.cbSeleziona->setCurrentIndex(1);
    // A single-selection window: the current row is the choice, and the last archived row is
    // 00001.
    d.List()->Last();  // 00001
    d.OkButton()->click();
  });
  KvDialogScript::Next<TfmPuxSelNormal>([&](TfmPuxSelNormal& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Seleziona il Fornitore"));
    const TKvQueryCollection& lista = *d.List();
    for (int r = 0; r < lista.RecordCount(); ++r)
      fornitori << lista.Value(r, lista.FieldIndex(QStringLiteral("SBENRAGSOC"))).toString();
    // Picks the second of the three suppliers listed, by name.
    ASSERT_TRUE(d.List()->Locate(QStringLiteral("SBENRAGSOC"), fornitori.value(1)));
    d.OkButton()->click();
  });
  FirmeConfermate();
  TKvReport report;
  ASSERT_TRUE(report.Load(30003));
  ASSERT_TRUE(PrimaDellaStampa(report, 30003));
  ASSERT_EQ(fornitori.size(), 3);
  EXPECT_GT(dm->FornitoreScelto, 0);
  const QString testo = Esporta(report, QStringLiteral("singolo.pdf"));
  EXPECT_TRUE(testo.contains(fornitori.at(1))) << testo.toStdString();
  EXPECT_FALSE(testo.contains(fornitori.at(0)));
  EXPECT_FALSE(testo.contains(fornitori.at(2)));
  // Only the chosen supplier is printed, and it fills a single page.
  EXPECT_TRUE(testo.contains(QStringLiteral("Pagina 1 di 1")));

  // Cancelling the supplier aborts and leaves no supplier for the mail.
  KvDialogScript::Next<TfmPuxSelectStampe>([](TfmPuxSelectStampe& d) { d.OkButton()->click(); });
  KvDialogScript::Next<TfmPuxSelNormal>([](TfmPuxSelNormal& d) { d.reject(); });
  TKvReport altro;
  ASSERT_TRUE(altro.Load(30003));
  const KvStatus annullata = PrimaDellaStampa(altro, 30003);
  DopoLaStampa();
  EXPECT_FALSE(annullata);
  // The abort resets the chosen supplier to -1.
  EXPECT_EQ(dm->FornitoreScelto, -1);
}

// The designer's preview is refreshed again and again: it asks nothing,
// takes every procedure offered (the first supplier of a single-supplier
// letter, the working year for the codes prints), signs with empty names,
// and leaves the prints asking as before.
TEST_F(SceltaStampa, TheDesignersPreviewAsksNothingTakesEveryProcedureAndEmptySignatures) {
  int domande = 0;
  // Drive answers every dialog of any type, not just the next one, and counts them; the preview
  // must never trigger it.
  KvDialogScript::Drive<QDialog>([&](QDialog& d) {
    ++domande;
    d.reject();
  });
  // Signatures set beforehand, which the preview must not use: they are read back empty below.
  dm->SetFirme({QStringLiteral("Prof. Dirigente Prova"), QStringLiteral("Dott. Direttore Prova"), QStringLiteral("15/01/2025")});
  TfmKvReportDesigner designer;
  designer.PrepareData = &DatiAnteprimaModello;
  designer.PreviewDone = &DopoLaStampa;
  for (const int id : {30001, 30002, 30003, 5108, 5134}) {
    ASSERT_TRUE(designer.Load(id));
    // Each report is refreshed twice, so the second preview starts from the state the first left.
    for (int volta = 0; volta < 2; ++volta) {
      const KvStatus fatto = designer.RefreshPreview();
      ASSERT_TRUE(fatto) << id << ": " << fatto.error().toStdString() << " " << fatto.detail().toStdString();
      EXPECT_GT(designer.Preview()->Document().PageCount(), 0) << id;
    }
    // For 30001 the preview takes every not-archived procedure, in offered order.
    if (id == 30001) EXPECT_EQ(dm->PreventiviScelti(), QList<int>({6, 5, 4}));
    if (id == 30003) EXPECT_EQ(dm->PreventiviScelti().size(), 1);
  }
  EXPECT_EQ(domande, 0);
  for (const char* firma : {"FIRMA_DIRIGENTE", "FIRMA_DIRETTORE", "DATA_APPROVAZIONE"})
    EXPECT_TRUE(dm->Valore(QString::fromLatin1(firma)).toString().isEmpty()) << firma;

  // A print started from the report tree afterwards asks again.
  KvDialogScript::Clear();
  KvDialogScript::Next<TfmPuxSelectStampe>([&](TfmPuxSelectStampe& d) {
    ++domande;
    d.reject();
  });
  TKvReport report;
  ASSERT_TRUE(report.Load(30001));
  const KvStatus annullata = PrimaDellaStampa(report, 30001);
  DopoLaStampa();
  EXPECT_FALSE(annullata);
  EXPECT_EQ(domande, 1);
}

// A contextual print prints the window's current procedure: no selection
// window, the signatures asked on the names of the year.
TEST_F(SceltaStampa, AContextualPrintPrintsTheCurrentProcedureWithoutAskingWhich) {
  bool selezioneMostrata = false;
  // Only records whether the selection window appeared; the test expects it not to.
  KvDialogScript::Drive<TfmPuxSelectStampe>([&](TfmPuxSelectStampe& d) {
    selezioneMostrata = true;
    d.reject();
  });
  QString proposto;
  KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([&](TfmPuxInserimentoFirmeRPT& d) {
    proposto = d.edFirmaDirigenteScolastico->text();
    d.edDataApprovazioneModC->SetDate(DataServer());
    d.OkButton()->click();
  });
  TKvAttReport attivazione;
  TStampeContestuali stampe(30, QStringLiteral("Preventivi"));
  stampe.SetAttivazioneReport(&attivazione);
  // The row parameter IPREID 5 picks the procedure to print.
  stampe.SetParametri([](TRptParams& p) { p.Add(QStringLiteral("IPREID"), 5); });
  stampe.Modo = TStampeContestuali::EsportaPdf;
  stampe.ExportPercorso = PuxTestDb::Folder() + QStringLiteral("/contestuale");
  // In PDF export mode, ExportPercorso is the file the print writes, and it is read below.
  const KvStatus fatto = stampe.EseguiStampa(30001);
  ASSERT_TRUE(fatto) << fatto.error().toStdString();
  EXPECT_FALSE(selezioneMostrata);
  // The dialog proposes the names of the year, not those set by another test.
  EXPECT_EQ(proposto, QStringLiteral("Prof.ssa Maria Grazia Ferraresi"));
  // Only procedure 5's subject appears in the text; the subjects of other procedures are absent.
  const QString testo = testoPdf(stampe.ExportPercorso);
  EXPECT_TRUE(testo.contains(QStringLiteral("Materiale di pulizia e igiene"))) << testo.toStdString();
  EXPECT_FALSE(testo.contains(QStringLiteral("Cancelleria per gli esami")));
  EXPECT_FALSE(testo.contains(QStringLiteral("Dizionari")));
}

// The logo of the prints: the regional one for the schools of the province
// 9, the national one elsewhere, none while the working year is not valid.
TEST_F(SceltaStampa, TheLogoFollowsTheProvinceOfTheSchool) {
  struct Caso {
    int provincia;
    int anno;
    const char* logo;
  };
  // Province 9 gets the regional logo. Any other province, including 0, gets the national one.
  // With year 1990 no logo is set.
  const QList<Caso> casi = {{9, 2025, "XLOGOAOSTA"}, {1, 2025, "XLOGOREP"}, {0, 2025, "XLOGOREP"}, {9, 1990, nullptr}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.provincia);
    Contesto.Provincia = c.provincia;
    Contesto.FenDwgId = 1;
    Contesto.FenAnno = c.anno;
    TKvReport report;
    ASSERT_TRUE(report.SetTemplateText(QStringLiteral("<report><title height=\"5\"><picture name=\"imgLogo\" x=\"0\" "
                                                      "y=\"0\" w=\"5\" h=\"5\"/></title></report>")));
    // Report id 0 with an inline template still gets its logo set.
    ASSERT_TRUE(PrimaDellaStampa(report, 0));
    DopoLaStampa();
    if (!c.logo) {
      EXPECT_TRUE(report.Picture(QStringLiteral("imgLogo")).isNull());
      continue;
    }
    EXPECT_EQ(report.Picture(QStringLiteral("imgLogo")), LogoStampa(QString::fromLatin1(c.logo)));
  }
  // The two logos differ, so the equality checks above could not both pass on the same image.
  EXPECT_NE(LogoStampa(QStringLiteral("XLOGOAOSTA")), LogoStampa(QStringLiteral("XLOGOREP")));
}

}  // namespace

namespace {

// A school whose main seat is not recorded still prints: the letterhead's
// fields are empty, the print is not refused.
TEST_F(SceltaStampa, ASchoolWithoutAMainSeatPrintsAnEmptyLetterhead) {
  // No seat is marked main, so the letterhead finds no seat data.
  Exec(QStringLiteral("UPDATE TDWGSED SET LDWGSEDPRINCIPALE = 0"));
  // Non-interactive mode asks nothing; the procedure comes from the row parameter.
  dm->Interattivo = false;
  dm->ParametriRiga.insert(QStringLiteral("IPREID"), QStringLiteral("1"));
  TKvReport report;
  ASSERT_TRUE(report.Load(30001));
  ASSERT_TRUE(PrimaDellaStampa(report, 30001));
  const QString testo = Esporta(report, QStringLiteral("senzasede.pdf"));
  EXPECT_TRUE(testo.contains(QStringLiteral("Materiale di facile consumo per la didattica"))) << testo.toStdString();
  // The school name comes from the missing main seat, so it is absent while the body still prints.
  EXPECT_FALSE(testo.contains(QStringLiteral("Galileo Galilei")));
}

}  // namespace
