/*
 * Tests the report tree view against the test database. Two rows are added: a template in the AVCP
 * category and a custom copy of it. Both must appear under their category folder, with the copy
 * nested under its template. Previewing the chosen copy must call the view's PrepareData hook with
 * the template's id. The Righe helper flattens the tree into indented text lines, so the
 * expectations compare plain strings.
 */
#include "KvReport.h"
#include "PuxTestDb.h"
#include "TfmKvReportPreview.h"
#include "TfmKvRptTreeView.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fixture with no members of its own; database setup and Exec come from PuxDbTest.
class RptTree : public PuxDbTest {};

// Folder > template > copy, as text lines indented by depth.
QStringList Righe(QTreeWidget& tree) {
  QStringList righe;
  // QTreeWidgetItemIterator walks items depth-first in display order, so each child's line follows
  // its parent's.
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    int depth = 0;
    // Depth counts ancestors: a folder has depth 0, a template 1 and a copy 2, and each level adds
    // two spaces of indent.
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    // Column 1 is appended after a space only when it is non-empty, so folder lines show just the
    // name while template and copy lines end with their id, as in "  Prova di stampa 30200".
    righe << QString(depth * 2, ' ') + (*it)->text(0) + ((*it)->text(1).isEmpty() ? "" : " " + (*it)->text(1));
  }
  return righe;
}

TEST_F(RptTree, ListsTheTemplatesByFolderWithTheirCopiesAndPreviewsTheChosenOne) {
  Exec("INSERT INTO TYRPT_RPTTEMPLATE (IYRPTID, IYAPPID, SYRPTDESC, SYRPTCATEG, BYRPTTEMPLATE) VALUES "
       "(30200, 30, 'Prova di stampa', 'AVCP', '<report><page/><title height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" "
       "h=\"8\">Istituto [ISTITUTO]</text></title></report>')");
  // The copy takes its body from the template row just inserted, so it renders the same text with
  // the ISTITUTO field.
  Exec("INSERT INTO TYRPC_RPTCUSTOM (IYRPCID, IYRPTID, SYRPCDESC, BYRPCTEMPLATE) SELECT 1000200, 30200, "
       "'Prova personalizzata', BYRPTTEMPLATE FROM TYRPT_RPTTEMPLATE WHERE IYRPTID = 30200");
  TfmKvRptTreeView view(30);
  const QStringList righe = Righe(*view.Tree());
  EXPECT_EQ(righe.mid(0, 3), (QStringList{"AVCP", "  Dati sui contratti pubblici (L. 190/2012) 30005", "  Prova di stampa 30200"}));
  EXPECT_TRUE(righe.contains("    Prova personalizzata 1000200"));
  // A copy sits on the line straight after its template.
  EXPECT_EQ(righe.indexOf("    Lettera di richiesta preventivo - carta intestata I.C. Galilei 1000000"),
            righe.indexOf("  Lettera di richiesta preventivo 30000") + 1);

  EXPECT_FALSE(view.PreviewButton()->isEnabled());  // nothing chosen yet
  QList<int> collegati;
  // The hook records each template id it is asked for and supplies ISTITUTO; any other field name
  // gets an empty QVariant.
  view.PrepareData = [&](TKvReport& report, int templateId) {
    collegati << templateId;
    report.ValueSupplier = [](const QString& nome) { return nome == "ISTITUTO" ? QVariant("Galilei") : QVariant(); };
    return KvStatus();
  };
  ASSERT_TRUE(view.SelectReport(1000200));
  EXPECT_TRUE(view.PreviewButton()->isEnabled());
  ASSERT_TRUE(view.PreviewSelected());
  EXPECT_EQ(view.Preview()->Document().PageCount(), 1);
  EXPECT_EQ(collegati, QList<int>{30200});  // a copy prints its template's data

  // The print module refusing stops the preview with its reason.
  view.PrepareData = [](TKvReport&, int) -> KvStatus { return KvFail("Dati non disponibili."); };
  EXPECT_EQ(view.PreviewSelected().error(), "Dati non disponibili.");
  // A refused preview leaves the selected copy in place.
  EXPECT_EQ(view.GetRptId(), 1000200);
  ASSERT_TRUE(view.Refresh());
  EXPECT_EQ(view.GetRptId(), 1000200);  // the choice survives a refresh
}

}  // namespace
