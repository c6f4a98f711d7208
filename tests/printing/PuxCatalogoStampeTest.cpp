/*
 * Tests TStampeContestuali, which fills a popup menu with the prints of one category of
 * application 30 and prints the chosen or default one with its owner's parameters. It also tests
 * the "Stampe" command's report tree. The fixture inserts six templates, two customised copies,
 * the category links, and parameters that bind some prints to a procedure, a supplier, or a
 * decimal and a date. A test gives the menu and a parameter callback and calls CostruisciMenu,
 * StampaPredefinita or EseguiStampa. It then checks the menu flattened to strings, the print
 * captured through MostraAnteprima, or the exported PDF. Settings that are missing or unreadable
 * must give a specific error.
 */
#include "KvMessageDlg.h"
#include "KvReport.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "PuxStampeFinestre.h"
#include "PuxTestDb.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmKvRptTreeView.h"
#include "TfmPuxMain.h"
#include "TdmKvAttivazioni.h"
#include "TfmKvReportPreview.h"
#include "mbaUStampeContestuali.h"
#include "TfmPuxSelectStampe.h"
#include "PuxFInserimentoFirme.h"
#include "KvDialogScript.h"
#include "KvDbControls.h"
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Builds a minimal report with the title repeated in a line ending in the [IPREID] field. The
// export test finds "Beta della procedura 7 della procedura 7" once the field is filled with 7.
QString Testo(const QString& title) {
  return QStringLiteral(
             "<report title=\"%1\"><page/><title height=\"10\">"
             "<text x=\"0\" y=\"0\" w=\"150\" h=\"8\">%1 della procedura [IPREID]</text></title></report>")
      .arg(title);
}

// A category "Prova" of application 30: general prints, prints of one
// procedure, a print of a supplier, a print by a decimal and a date, and a
// template with two customised copies.
class Catalogo : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    // PUX_ROOT points at the test folder; the export test checks that usr/mba is created under it.
    qputenv("PUX_ROOT", QFile::encodeName(PuxTestDb::Folder()));
    const QList<std::pair<int, QString>> modelli = {
        {30101, "Alfa generale"},           {30102, "Beta della procedura 7"}, {30103, "Gamma della procedura 8"},
        {30104, "Delta del fornitore 3"},   {30105, "Epsilon generale"},       {30106, "Zeta per soglia e data"},
    };
    for (const auto& [id, desc] : modelli) {
      Exec(QStringLiteral("INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, BYRPTTEMPLATE) "
                          "VALUES (%1, 30, '%2', 'Prove', '%3')")
               .arg(id)
               .arg(desc, Testo(desc)));
    }
    // The copies are inserted in reverse id order; the menu still lists "prima" before "seconda".
    Exec("INSERT INTO TYRPC_RPTCUSTOM (IYRPCID, IYRPTID, SYRPCDESC, BYRPCTEMPLATE) VALUES "
         "(1000102, 30105, 'Epsilon - seconda copia', '" + Testo("Copia") + "')");
    Exec("INSERT INTO TYRPC_RPTCUSTOM (IYRPCID, IYRPTID, SYRPCDESC, BYRPCTEMPLATE) VALUES "
         "(1000101, 30105, 'Epsilon - prima copia', '" + Testo("Copia") + "')");
    Exec("INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME) VALUES (101, 30, 'Prova')");
    Exec("INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME) VALUES (102, 30, 'Vuota')");
    // The same name in another application is another category.
    Exec("INSERT INTO TSCC_STAMPECATEG (ISCCID, IYAPPID, SSCCNAME) VALUES (103, 31, 'Prova')");
    for (int id = 30101; id <= 30106; ++id) {
      Exec(QStringLiteral("INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (%1, 101, %2)").arg(id - 30000).arg(id));
    }
    // This link belongs to category 103 of application 31, so it must not appear in "Prova" of
    // application 30.
    Exec("INSERT INTO TSTMC_STAMPECONT (ISTMCID, ISCCID, IYRPTID) VALUES (200, 103, 30103)");
    Exec("INSERT INTO TSTMP_STAMPEPAR (ISTMPID, ISTMCID, SSTMPNAME, ISTMPVALUE) VALUES (1, 102, 'IPREID', 7)");
    // Link 103's IPREID is stored as the text '8', which still has to match the number 8.
    Exec("INSERT INTO TSTMP_STAMPEPAR (ISTMPID, ISTMCID, SSTMPNAME, SSTMPVALUE) VALUES (2, 103, 'IPREID', '8')");
    Exec("INSERT INTO TSTMP_STAMPEPAR (ISTMPID, ISTMCID, SSTMPNAME, ISTMPVALUE) VALUES (3, 104, 'IFORID', 3)");
    Exec("INSERT INTO TSTMP_STAMPEPAR (ISTMPID, ISTMCID, SSTMPNAME, FSTMPVALUE) VALUES (4, 106, 'FSOGLIA', 7.5)");
    Exec("INSERT INTO TSTMP_STAMPEPAR (ISTMPID, ISTMCID, SSTMPNAME, DSTMPVALUE) VALUES (5, 106, 'DRIF', '2026-03-01')");
    KvMessageScript::Begin();
  }
  void TearDown() override {
    KvMessageScript::End();
    StampeContestualiPreparazione() = nullptr;
    PuxDbTest::TearDown();
  }

  // The menu as the clerk sees it: "-" a separator; otherwise caption, tag,
  // image, "*" for the default item, "(off)" for a disabled one.
  static QStringList Voci(const QMenu& menu) {
    QStringList voci;
    for (QAction* a : menu.actions()) {
      if (a->isSeparator()) {
        voci << "-";
        continue;
      }
      QString voce = QStringLiteral("%1 #%2 i%3").arg(a->text()).arg(a->data().toInt()).arg(a->property("puxImmagine").toInt());
      if (menu.defaultAction() == a) voce += " *";
      if (!a->isEnabled()) voce += " (off)";
      voci << voce;
    }
    return voci;
  }

  TKvAttReport attivazione;
};

// parametri are added through the owner's parameter callback. imposta, when set, changes the
// object's options before the menu is built.
struct CasoMenu {
  const char* nome;
  const char* categoria;
  QList<std::pair<QString, QVariant>> parametri;
  std::function<void(TStampeContestuali&)> imposta;
  QStringList voci;
};

TEST_F(Catalogo, MenuListsTheRecordsPrintsFirstThenTheGeneralOnes) {
  // The tail shared by most cases: a separator, the two general templates, then Epsilon's two
  // copies with image 1.
  const QStringList generali = {"-", "Alfa generale #30101 i0", "Epsilon generale #30105 i0",
                                "Epsilon - prima copia #1000101 i1", "Epsilon - seconda copia #1000102 i1"};
  const QList<CasoMenu> casi = {
      {"procedure 7: its print is the default, then the general ones", "Prova", {{"IPREID", 7}}, {},
       QStringList{"Beta della procedura 7 #30102 i0 *"} + generali},
      {"the name matches whatever its case; a text value equals the number", "Prova", {{"iPreId", 8}}, {},
       QStringList{"Gamma della procedura 8 #30103 i0 *"} + generali},
      {"a procedure with no print of its own: general prints only, no default", "Prova", {{"IPREID", 9}}, {},
       generali},
      {"a print needing a parameter the owner does not give is not listed", "Prova", {{"IPREID", 7}, {"IFORID", 3}}, {},
       generali},
      {"no parameters: every print, specific ones first by description", "Prova", {}, {},
       QStringList{"Beta della procedura 7 #30102 i0 *", "Delta del fornitore 3 #30104 i0",
                   "Gamma della procedura 8 #30103 i0", "Zeta per soglia e data #30106 i0"} + generali},
      {"a decimal and a date match however they are written", "Prova",
       {{"fsoglia", 7.50}, {"DRIF", QDate(2026, 3, 1)}}, {},
       QStringList{"Zeta per soglia e data #30106 i0 *"} + generali},
      {"a different date does not match", "Prova", {{"FSOGLIA", 7.5}, {"DRIF", QDate(2026, 3, 2)}}, {}, generali},
      {"general prints hidden", "Prova", {{"IPREID", 7}},
       [](TStampeContestuali& s) { s.MostraGenerali = false; }, {"Beta della procedura 7 #30102 i0 *"}},
      {"heading on, copies hidden, own images", "Prova", {{"IPREID", 7}},
       [](TStampeContestuali& s) {
         s.IntestazioneGenerali = true;
         s.MostraPersonalizzati = false;
         s.ImmagineReport = 6;
       },
       {"Beta della procedura 7 #30102 i6 *", "-", "Stampe generali #0 i3 (off)", "Alfa generale #30101 i6",
        "Epsilon generale #30105 i6"}},
      {"an empty category", "Vuota", {{"IPREID", 7}}, {}, {"Nessuna stampa #0 i0 (off)"}},
      {"an unknown category is empty", "Inesistente", {}, {}, {"Nessuna stampa #0 i0 (off)"}},
  };
  for (const CasoMenu& c : casi) {
    SCOPED_TRACE(c.nome);
    TStampeContestuali stampe(30, QString::fromLatin1(c.categoria));
    QMenu menu;
    // An action left over in the menu, which CostruisciMenu must remove; no expected list contains
    // it.
    menu.addAction("rimasuglio");
    stampe.SetPopupMenu(&menu);
    stampe.SetParametri([&](TRptParams& p) {
      for (const auto& [nome, valore] : c.parametri) p.Add(nome, valore);
    });
    if (c.imposta) c.imposta(stampe);
    // A KvStatus tests true on success and carries an error and a detail otherwise.
    const KvStatus built = stampe.CostruisciMenu();
    ASSERT_TRUE(built) << built.error().toStdString() << built.detail().toStdString();
    EXPECT_EQ(Voci(menu), c.voci);
  }
}

TEST_F(Catalogo, ButtonAndMenuItemsPrintTheChosenReportWithTheRecordsParameters) {
  // What the preview hook saw: the running print's id, whether a print was marked as running, the
  // IPREID parameter and the image.
  struct Stampato {
    int id;
    bool inCorso;
    QString procedura;
    int immagine;
  };
  QList<Stampato> stampati;
  struct Caso {
    const char* nome;
    const char* categoria;
    int procedura;
    bool primaGenerale;
    int atteso;  // 0: nothing printed, the user is warned
  };
  const QList<Caso> casi = {
      {"a specific print comes before the general ones", "Prova", 7, false, 30102},
      {"only general prints, not allowed", "Prova", 9, false, 0},
      {"only general prints, the first by description", "Prova", 9, true, 30101},
      {"an empty category", "Vuota", 9, true, 0},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    stampati.clear();
    KvMessageScript::Clear();
    TStampeContestuali stampe(30, QString::fromLatin1(c.categoria));
    stampe.SetAttivazioneReport(&attivazione);
    stampe.StampaPrimaGenerale = c.primaGenerale;
    stampe.SetParametri([&](TRptParams& p) { p.Add("IPREID", c.procedura); });
    // MostraAnteprima replaces the real preview. It runs while the print is in progress, so the id
    // and the parameters are those of the current print.
    stampe.MostraAnteprima = [&](const TKvReportDocument&, const QString&, int immagine) {
      const TRptParam* p = StampaContestualeParametri().Find("iPreId");
      stampati << Stampato{StampaContestualeId(), StampaContestualeInCorso(), p ? p->Value.toString() : "", immagine};
    };
    ASSERT_TRUE(stampe.StampaPredefinita());
    if (c.atteso == 0) {
      EXPECT_TRUE(stampati.isEmpty());
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{"Nessuna stampa associata"});
    } else {
      ASSERT_EQ(stampati.size(), 1);
      EXPECT_EQ(stampati[0].id, c.atteso);
      EXPECT_TRUE(stampati[0].inCorso);
      EXPECT_EQ(stampati[0].procedura, QString::number(c.procedura));
      // Every template printed by StampaPredefinita here reaches the preview with image 4.
      EXPECT_EQ(stampati[0].immagine, 4);
      EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
    }
    // After each print, none is marked as running and the id is back to -1.
    EXPECT_FALSE(StampaContestualeInCorso());
    EXPECT_EQ(StampaContestualeId(), -1);
  }

  // Choosing a copy from the menu prints it with the copy's image.
  TStampeContestuali stampe(30, "Prova");
  stampe.SetAttivazioneReport(&attivazione);
  QMenu menu;
  stampe.SetPopupMenu(&menu);
  stampe.SetParametri([](TRptParams& p) { p.Add("IPREID", 9); });
  stampe.MostraAnteprima = [&](const TKvReportDocument&, const QString&, int immagine) {
    stampati << Stampato{StampaContestualeId(), StampaContestualeInCorso(), "", immagine};
  };
  stampati.clear();
  ASSERT_TRUE(stampe.CostruisciMenu());
  // With procedure 9 only the general prints are listed, so the last action is the second copy,
  // 1000102, which prints with image 5.
  menu.actions().last()->trigger();
  ASSERT_EQ(stampati.size(), 1);
  EXPECT_EQ(stampati[0].id, 1000102);
  EXPECT_EQ(stampati[0].immagine, 5);
}

TEST_F(Catalogo, MissingSettingsAreRefusedWithTheirReason) {
  TStampeContestuali stampe(30, "Prova");
  // Without a popup menu, or without a report activation, the call is refused with these exact
  // texts.
  EXPECT_EQ(stampe.CostruisciMenu().error(), "Nessun popup menu assegnato.");
  EXPECT_EQ(stampe.EseguiStampa(30101).error(),
            "Proprieta \"AttivazioneReport\" non impostata. Impossibile avviare l'anteprima.");
  // A template that cannot be read leaves no print marked as running.
  stampe.SetAttivazioneReport(&attivazione);
  EXPECT_EQ(stampe.EseguiStampa(39999).error(), "Il modello di report 39999 non esiste.");
  EXPECT_FALSE(StampaContestualeInCorso());
  EXPECT_EQ(StampaContestualeId(), -1);
  // Parameters that cannot be read are a failure, not an empty menu.
  Exec("DROP TABLE TSTMP_STAMPEPAR");
  TStampeContestuali rotta(30, "Prova");
  QMenu menu;
  rotta.SetPopupMenu(&menu);
  const KvStatus built = rotta.CostruisciMenu();
  EXPECT_FALSE(built);
  EXPECT_FALSE(built.error().isEmpty());
}

TEST_F(Catalogo, ExportWritesThePdfOfTheCurrentRecordWhereTheCallerLooks) {
  // The preparation hook answers the report's field names from the running print's parameters,
  // which fills [IPREID] with 7.
  StampeContestualiPreparazione() = [](TKvReport& report) {
    report.ValueSupplier = [](const QString& nome) -> QVariant {
      const TRptParam* p = StampaContestualeParametri().Find(nome);
      return p ? p->Value : QVariant();
    };
    return KvStatus();
  };
  TStampeContestuali stampe(30, "Prova");
  stampe.SetAttivazioneReport(&attivazione);
  stampe.Modo = TStampeContestuali::EsportaPdf;
  stampe.SetParametri([](TRptParams& p) { p.Add("IPREID", 7); });
  const QString base = PuxTestDb::Folder() + "/posta/richiesta";
  // The export base gets ".pdf" appended, and the PDF is written there.
  stampe.SetExport("Segreteria", "Pux", "Richiesta di preventivo", base);
  ASSERT_TRUE(stampe.StampaPredefinita());
  EXPECT_EQ(stampe.ExportPercorso, base + ".pdf");
  QProcess p;
  p.start("pdftotext", {"-layout", stampe.ExportPercorso, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("Beta della procedura 7 della procedura 7"));
  EXPECT_TRUE(QDir(PuxTestDb::Folder() + "/usr/mba").exists());

  // Preview by default: a window of its own with the pages.
  stampe.Modo = TStampeContestuali::Anteprima;
  // In preview mode the print opens a top-level TfmKvReportPreview. It is found among the
  // top-level widgets and deleted by the test.
  ASSERT_TRUE(stampe.EseguiStampa(30101));
  TfmKvReportPreview* anteprima = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* a = qobject_cast<TfmKvReportPreview*>(w)) anteprima = a;
  }
  ASSERT_NE(anteprima, nullptr);
  EXPECT_EQ(anteprima->Document().PageCount(), 1);
  delete anteprima;
}

// The "Stampe" command: one report tree window, whose preview prints the
// quote request with the print module's data.
TEST_F(Catalogo, ReportCommandOpensOneTreeThatPrintsWithThePrintModulesData) {
  PuxStampeRegistraFinestre();
  Contesto.DwgId = 1;
  Contesto.EsercizioFin = 2026;
  TdmPuxAttivazioni registro;
  TdmPuxParametri parametri;
  TfmPuxMain main{registro, parametri};
  ASSERT_TRUE(registro.Run(QStringLiteral("xarReport")));
  // The command is run twice, but only one tree window may open, and with no message.
  ASSERT_TRUE(registro.Run(QStringLiteral("xarReport")));
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
  ASSERT_EQ(main.MdiArea()->subWindowList().size(), 1);
  auto* tree = qobject_cast<TfmKvRptTreeView*>(main.MdiArea()->subWindowList().first()->widget());
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->SelectReport(30000));
  // The clerk picks the first procedure offered and signs with the names proposed.
  KvDialogScript::Next<TfmPuxSelectStampe>([](TfmPuxSelectStampe& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Seleziona Preventivi"));
    d.SetSelected(0, true);
    d.OkButton()->click();
  });
  KvDialogScript::Next<TfmPuxInserimentoFirmeRPT>([](TfmPuxInserimentoFirmeRPT& d) {
    d.edDataApprovazioneModC->SetDate(QDate::currentDate());
    d.OkButton()->click();
  });
  const KvStatus shown = tree->PreviewSelected();
  EXPECT_EQ(KvDialogScript::Pending(), 0);
  ASSERT_TRUE(shown) << shown.error().toStdString() << " " << shown.detail().toStdString();
  EXPECT_GT(tree->Preview()->Document().PageCount(), 0);
  Contesto.Reset();
}

}  // namespace
