/*
 * Drives the report preview and designer windows through the widgets they expose, with
 * KvMessageScript collecting the messages they would show. The preview test prepares a three-page
 * document from kTrePagine, then turns its pages, zooms it and exports it. The designer test
 * stores kTrePagine as template 30001, then breaks, refreshes and saves a copy, checking
 * TYRPC_RPTCUSTOM, and finally feeds the preview through PrepareData.
 */
#include "KvMessageDlg.h"
#include "KvTestResult.h"
#include "PuxTestDb.h"
#include "TfmKvReportDesigner.h"
#include "TfmKvReportPreview.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Three pages of numbered rows.
const char* const kTrePagine = R"(<report title="Prova">
  <data dataset="righe">
    <row height="100"><text x="0" y="0" w="80" h="6">Riga [righe.N]</text></row>
  </data>
  <pagefooter height="8"><text x="0" y="0" w="180" h="6">Pagina [PAGE] di [PAGES]</text></pagefooter>
</report>)";

class KvReportWindowsTest : public PuxDbTest {
 protected:
  PuxTestDb::Content content() const override { return PuxTestDb::Content::Schema; }
  void SetUp() override {
    PuxDbTest::SetUp();
    // Message capture begins after the database fixture is up and ends before it is torn down, so
    // every message of the test is collected.
    KvMessageScript::Begin();
  }
  void TearDown() override {
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }
};

TEST_F(KvReportWindowsTest, PreviewTurnsPagesZoomsAndExportsThePdf) {
  TKvReport report;
  ASSERT_TRUE(KvOk(report.SetTemplateText(QString::fromUtf8(kTrePagine))));
  QList<QVariantList> rows;
  // Six 100 mm rows, two to a page, give the three pages asserted below.
  for (int i = 1; i <= 6; ++i) rows.append(QVariantList{i});
  report.SetRows(QStringLiteral("righe"), {QStringLiteral("N")}, rows);
  const KvResult<TKvReportDocument> doc = report.Prepare();
  ASSERT_TRUE(KvOk(doc));
  ASSERT_EQ(doc->PageCount(), 3);

  TfmKvReportPreview preview;
  preview.SetDocument(*doc);
  EXPECT_EQ(preview.PageLabel()->text(), QStringLiteral("Pagina 1 di 3"));
  // On the first page Prior is disabled; CurrentPage counts from 0, so the third page is 2.
  EXPECT_FALSE(preview.PriorButton()->isEnabled());
  preview.NextButton()->click();
  preview.NextButton()->click();
  EXPECT_EQ(preview.CurrentPage(), 2);
  EXPECT_EQ(preview.PageLabel()->text(), QStringLiteral("Pagina 3 di 3"));
  EXPECT_FALSE(preview.NextButton()->isEnabled());
  preview.FirstButton()->click();
  EXPECT_EQ(preview.CurrentPage(), 0);
  // 50% shows the page at half the size of 100%.
  const int full = preview.PageImage()->pixmap().width();
  preview.ZoomBox()->setCurrentIndex(preview.ZoomBox()->findText(QStringLiteral("50%")));
  // At 50% the image is half as wide as at 100%, within 2 pixels for rounding.
  EXPECT_NEAR(preview.PageImage()->pixmap().width() * 2, full, 2);

  const QString path = QDir(PuxTestDb::Folder()).filePath(QStringLiteral("anteprima.pdf"));
  // AskPdfPath supplies the file name the export writes; its argument is ignored here.
  preview.AskPdfPath = [&](const QString&) { return path; };
  preview.PdfButton()->click();
  EXPECT_TRUE(QFile::exists(path));
  ASSERT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_TRUE(KvMessageScript::Texts()[0].startsWith(QStringLiteral("Il documento è stato salvato nel file")));
  // A cancelled file choice writes nothing and says nothing.
  KvMessageScript::Clear();
  // An empty name counts as a cancelled choice.
  preview.AskPdfPath = [](const QString&) { return QString(); };
  preview.PdfButton()->click();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

TEST_F(KvReportWindowsTest, DesignerShowsTheMistakeAndSavesOnlyAReadableCopy) {
  // Of the templates shipped with the schema the quote request and the
  // publication print stay:
  // the test writes its own.
  Exec(QStringLiteral("DELETE FROM TSTMC_STAMPECONT"));
  Exec(QStringLiteral("DELETE FROM TYRPT_RPTTEMPLATE WHERE IYRPTID NOT IN (30000, 30005)"));
  Exec(QStringLiteral("INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, BYRPTTEMPLATE) "
                      "VALUES (30001, 30, 'Elenco preventivi', '") +
       QString::fromUtf8(kTrePagine) + QStringLiteral("')"));
  TfmKvReportDesigner designer;
  ASSERT_TRUE(KvOk(designer.Load(30001)));
  // Loading a template proposes "Copia di" plus its description for the copy.
  EXPECT_EQ(designer.DescriptionEdit()->text(), QStringLiteral("Copia di Elenco preventivi"));
  // Without data the layout shows with one empty row per data set.
  designer.RefreshButton()->click();
  EXPECT_EQ(designer.MessageLabel()->text(), QStringLiteral("Il modello è corretto."));
  EXPECT_EQ(designer.Preview()->Document().PageCount(), 1);

  // Changing <row> to <riga> on the template's third line makes it invalid; refresh reports it and
  // leaves the preview with no pages.
  designer.Editor()->setPlainText(designer.Text().replace(QStringLiteral("<row height"), QStringLiteral("<riga height")));
  designer.RefreshButton()->click();
  EXPECT_TRUE(designer.MessageLabel()->text().startsWith(QStringLiteral("Elemento <riga> non previsto alla riga 3.")))
      << designer.MessageLabel()->text().toStdString();
  EXPECT_EQ(designer.Preview()->Document().PageCount(), 0);
  designer.SaveButton()->click();
  ASSERT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_TRUE(KvMessageScript::Texts()[0].startsWith(QStringLiteral("Il modello contiene un errore e non è stato salvato.")));
  // The refused save must add no row to the copies table.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TYRPC_RPTCUSTOM")).toInt(), 0);

  KvMessageScript::Clear();
  // A valid text with "Riga " changed to "Numero " lets the saved copy be recognised below.
  designer.SetText(QString::fromUtf8(kTrePagine).replace(QStringLiteral("Riga "), QStringLiteral("Numero ")));
  designer.DescriptionEdit()->setText(QStringLiteral("Elenco numerato"));
  designer.SaveButton()->click();
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList({QStringLiteral("La copia personalizzata è stata salvata con il numero 1000000.")}));
  EXPECT_EQ(designer.ReportId(), 1000000);
  // The new copy 1000000 records 30001 as its template.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT IYRPTID FROM TYRPC_RPTCUSTOM WHERE IYRPCID = 1000000")).toInt(), 30001);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SYRPCDESC FROM TYRPC_RPTCUSTOM WHERE IYRPCID = 1000000")).toString(),
            QStringLiteral("Elenco numerato"));
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT BYRPCTEMPLATE FROM TYRPC_RPTCUSTOM WHERE IYRPCID = 1000000"))
                  .toString()
                  .contains(QStringLiteral("Numero [righe.N]")));
  // The print module's data in the preview.
  designer.PrepareData = [](TKvReport& r, int templateId) -> KvStatus {
    if (templateId != 30001) return KvFail(QStringLiteral("dati sbagliati"));
    r.SetRows(QStringLiteral("righe"), {QStringLiteral("N")}, {{7}, {8}, {9}});
    return {};
  };
  designer.RefreshButton()->click();
  EXPECT_EQ(designer.Preview()->Document().PageCount(), 2);
}

}  // namespace
