/*
 * Drives the comparison chart of purchase procedures end to end through its real window, and
 * checks the grid, the totals row, the labels and the database against each other. The fixture
 * opens the demo year with three-decimal prices, and each test opens the window, moves the query
 * collection onto a procedure with Vai, then acts through clicks, keys, actions and scripted
 * message answers. Lime backgrounds stand for the marked winners. The helpers compare the cells
 * painted lime with the rows the database holds marked, so every choice, delete, reset and save is
 * checked on both sides. Choices wait in Edit state until the save, while Delete writes at once.
 */
#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvDbControls.h"
#include "KvNumberText.h"
#include "PuxUAcquisti.h"
#include "KvQueryCollection.h"
#include "PuxAcquistiFixture.h"
#include "PuxFPrevProspetto.h"
#include "PuxMPrevProspetto.h"
#include "PuxRPrevProspetto.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QSqlQuery>
#include <QTest>

#include <set>

namespace {

// Procedures of the demo year: 00001 per article with a criterion (two
// offers, a third supplier without one), 00003 global (the first offer won),
// 00006 without offers.
constexpr int kPerArticolo = 7;
// Procedure ids of the demo fixture, matched to the procedures described in the comment above.
constexpr int kGlobale = 9;
constexpr int kSenzaOfferte = 12;

// Fixture shared by every test. It sets the context before the window opens, because the grid
// reads it when it builds its columns and formats.
class Prospetto : public Acquisti {
 protected:
  void SetUp() override {
    Acquisti::SetUp();
    // The exercise dates come from the database, so the window's year filter covers the demo
    // procedures.
    const FenDateEsercizio d = LeggiDateEsercizio(2026, 1);
    Contesto.InizioEsercizio = d.inizio;
    Contesto.FineEsercizio = d.fine;
    Contesto.Decimali = 0;  // prices with three decimals
    Contesto.ArtCod = 0;
    Contesto.DescOrd = 0;
  }
  void TearDown() override {
    // Restores Decimali so tests run after this fixture do not inherit the three-decimal setting.
    Contesto.Decimali = -1;
    Acquisti::TearDown();
  }

  // Opens the chart window inside a fresh Programma. It returns null on failure, after the
  // expectation prints the scripted messages to show why.
  TfmPuxPrevProspetto* Apri(Programma& p) {
    auto* w = p.Apri<TfmPuxPrevProspetto>("xafProspetto");
    EXPECT_NE(w, nullptr) << KvMessageScript::Texts().join('|').toStdString();
    if (w) {
      p.main.show();
      // Shows the detail part so the chart grid is visible; DoppioClick asserts that visibility
      // before it clicks.
      w->frPuxPrevProspetto->ShowDetail();
    }
    return w;
  }
  // Moves the procedure list onto iPreId and checks that the data module followed. A fatal
  // assertion here only leaves this helper, so callers carry on after a failed move.
  static void Vai(TfrPuxPrevProspetto& f, int iPreId) {
    ASSERT_TRUE(f.dm->xqcPrevProspetto->Locate(QStringLiteral("IPREID"), iPreId));
    ASSERT_EQ(f.dm->IdPreventivo(), iPreId);
  }
  static QString Testo(QTableView* g, int riga, int colonna) {
    return g->model()->index(riga, colonna).data().toString();
  }
  // A cell counts as marked when its background role holds pure green, the colour the chart uses
  // for winners.
  static bool Lime(QTableView* g, int riga, int colonna) {
    return g->model()->index(riga, colonna).data(Qt::BackgroundRole).value<QColor>() == QColor(0, 255, 0);
  }
  // The lime cells of the chart as (row, column).
  static std::set<std::pair<int, int>> Marcate(QTableView* g) {
    // Scans every cell, hidden columns included, so an empty set means nothing at all is lime.
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
      for (int c = 0; c < g->model()->columnCount(); ++c)
        if (Lime(g, r, c)) out.insert({r, c});
    return out;
  }
  // The chart row of a requested article.
  static int Riga(TfrPuxPrevProspetto& f, int iPreArtId) {
    // Hidden column 0 holds the requested article's id, and the scan returns the first row that
    // matches it. It returns -1 when the article is absent.
    for (int r = 0; r < f.gbProspetto->model()->rowCount(); ++r)
      if (f.gbProspetto->model()->index(r, 0).data().toInt() == iPreArtId) return r;
    return -1;
  }
  static void DoppioClick(QTableView* g, int riga, int colonna) {
    const QModelIndex i = g->model()->index(riga, colonna);
    // Scrolling first keeps visualRect inside the viewport, so the clicks land on the cell and not
    // off screen.
    g->scrollTo(i);
    ASSERT_TRUE(g->isVisible());
    // A double click is a press, a release and the double click itself.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
  }
  static void Canc(QTableView* g, int riga, int colonna) {
    // Delete acts on the current cell, so the index is set before the key is sent.
    g->setCurrentIndex(g->model()->index(riga, colonna));
    PuxTestInput::press(g, Qt::Key_Delete);
  }
  // The price rows of a procedure marked 1 in the database.
  std::set<int> MarcatiDb(int iPreId) {
    // Reads the database directly, bypassing the window, so it sees only what a save or an
    // immediate write has stored.
    std::set<int> out;
    QSqlQuery q(qqoKvGlobConn());
    // Joins offered prices to the procedure's requested articles. A mark of 0 or NULL is left out,
    // so "unmarked" covers both.
    q.exec(QStringLiteral("SELECT OA.IOFFARTID FROM TOFFART OA JOIN TPREART AP ON AP.IPREARTID = OA.IPREARTID "
                          "WHERE AP.IPREID = %1 AND OA.IOFFARTMARCATO = 1")
               .arg(iPreId));
    while (q.next()) out.insert(q.value(0).toInt());
    return out;
  }
  // The price rows the chart shows marked.
  static std::set<int> MarcatiMostrati(TfrPuxPrevProspetto& f) {
    std::set<int> out;
    // For each chart row with a marked price, it checks that the lime sits at that article's row
    // and in the column the data module names. Equality with MarcatiDb therefore proves that what
    // the chart shows matches what is stored.
    for (const auto& r : f.dm->Righe())
      if (r.IdOffArtMarcato > 0 && Lime(f.gbProspetto, Riga(f, r.IdArtPreventivo), r.IdColonnaMarcato))
        out.insert(r.IdOffArtMarcato);
    return out;
  }
};

// Checks the cell formats, the lime winners, the mark labels, the global totals row and a
// procedure without offers.
TEST_F(Prospetto, CellsShowPricesWithTheirMarksNotReceivedOffersAndTheWinnersInLime) {
  // Two invited suppliers whose names agree in their first 30 characters.
  Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (901, 'Cartoleria e Forniture Ufficio Rossi Mario')"));
  // Both suppliers are invited to the procedure without offers, so its headers must stay apart
  // even though the names are cut.
  Exec(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (902, 'Cartoleria e Forniture Ufficio Rossi Luigi')"));
  Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (901, %1, 901)").arg(kSenzaOfferte));
  Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (902, %1, 902)").arg(kSenzaOfferte));
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  QTableView* g = f.gbProspetto;
  // Six fixed columns, of which the first three are hidden, plus one column per invited supplier;
  // procedure 7 has three.
  ASSERT_EQ(g->model()->columnCount(), 6 + 3);
  EXPECT_EQ(g->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Quantità"));
  EXPECT_TRUE(g->isColumnHidden(0) && g->isColumnHidden(1) && g->isColumnHidden(2));
  const int r31 = Riga(f, 31);
  const int r33 = Riga(f, 33);
  ASSERT_GE(r31, 0);
  ASSERT_GE(r33, 0);
  // Heaviest detail first: delivery (weight 2), then conformity.
  EXPECT_EQ(Testo(g, r31, 6), QStringLiteral("12,500 | 7 | 7"));
  EXPECT_EQ(Testo(g, r31, 5), QStringLiteral("40,00"));
  EXPECT_EQ(Testo(g, r31, 8), QStringLiteral("NON PERVENUTA"));  // invited, no offer
  EXPECT_TRUE(Lime(g, r31, 6));
  EXPECT_FALSE(Lime(g, r31, 7));
  EXPECT_TRUE(Lime(g, r33, 7));
  // The chart and the database agree on the marks as loaded.
  EXPECT_EQ(MarcatiMostrati(f), MarcatiDb(kPerArticolo));
  // The totals grid appears only for a global comparison.
  EXPECT_FALSE(f.gbTotali->isVisible());

  // The mark labels of the cell entered.
  g->setCurrentIndex(g->model()->index(r31, 6));
  // Each criterion name is cut to fit before its mark is shown.
  EXPECT_EQ(f.laCriteri1->text(), QStringLiteral("1) Tempi di consegna  Voto: 7,00"));
  EXPECT_EQ(f.laCriteri2->text(), QStringLiteral("2) Conformità dei prodo  Voto: 7,00"));
  g->setCurrentIndex(g->model()->index(r31, 4));
  // A cell outside the supplier columns clears the labels.
  EXPECT_TRUE(f.laCriteri1->text().isEmpty());

  // A global comparison: "GLOBALE" cells, the totals row with the winner.
  Vai(f, kGlobale);
  EXPECT_TRUE(f.gbTotali->isVisible());
  EXPECT_EQ(Testo(g, 0, 6), QStringLiteral("GLOBALE"));
  QTableView* t = f.gbTotali;
  EXPECT_EQ(Testo(t, 0, 2), QStringLiteral("TOTALE OFFERTA"));
  // Totals carry three decimals with a dot as thousands separator; the lower total is not the
  // marked one, since the first offer won.
  EXPECT_EQ(Testo(t, 0, 3), QStringLiteral("1.205,000"));
  EXPECT_EQ(Testo(t, 0, 4), QStringLiteral("1.162,400"));
  EXPECT_TRUE(Lime(t, 0, 3));
  EXPECT_FALSE(Lime(t, 0, 4));
  // In a global comparison the winner is painted only on the totals row, never in the chart cells.
  EXPECT_TRUE(Marcate(g).empty());

  // Without offers every supplier cell is "NON PERVENUTA" and the award refuses.
  Vai(f, kSenzaOfferte);
  // The supplier columns follow the six fixed ones.
  const int fornitori = g->model()->columnCount() - 6;
  QStringList titoli;
  for (int c = 6; c < g->model()->columnCount(); ++c) titoli << g->model()->headerData(c, Qt::Horizontal).toString();
  // Distinct headers, counted through a set, prove that the two cut names were told apart.
  EXPECT_EQ(QSet<QString>(titoli.begin(), titoli.end()).size(), fornitori) << titoli.join('|').toStdString();
  for (int r = 0; r < g->model()->rowCount(); ++r)
    for (int c = 6; c < g->model()->columnCount(); ++c) EXPECT_EQ(Testo(g, r, c), QStringLiteral("NON PERVENUTA"));
  KvMessageScript::Clear();
  // The answer goes to the confirmation. The second text is the refusal, which the award shows
  // because no offer was received.
  KvMessageScript::Answer(mrYes);
  f.acCalcola->trigger();
  EXPECT_EQ(KvMessageScript::Texts(),
            (QStringList{QStringLiteral("Vuoi eseguire la Comparazione automatica?"),
                         QStringLiteral("Per questo preventivo non c'è nessuna Offerta pervenuta!\nImpossibile "
                                        "eseguire la comparazione automatica.")}));
}

// Double clicks choose the winner only in the cells that allow it, and the save replaces the
// stored marks with those shown.
TEST_F(Prospetto, ADoubleClickChoosesTheWinnerAndTheSaveWritesExactlyTheMarksShown) {
  // Two winners of one article written by another program: the chart shows
  // one, and the save keeps that one alone.
  Exec(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID = 61"));
  // A price row the supplier left without a price.
  Exec(QStringLiteral("UPDATE TOFFART SET FOFFARTIMPORTO = 0 WHERE IOFFARTID = 62"));
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  QTableView* g = f.gbProspetto;
  const int r31 = Riga(f, 31);
  const std::set<int> prima = MarcatiDb(kPerArticolo);
  EXPECT_TRUE(Lime(g, Riga(f, 33), 7));
  EXPECT_FALSE(Lime(g, Riga(f, 33), 6));

  DoppioClick(g, r31, 8);  // "NON PERVENUTA": nothing
  ASSERT_EQ(Testo(g, Riga(f, 34), 6), QStringLiteral("NON PERVENUTA"));
  DoppioClick(g, Riga(f, 34), 6);  // priced 0: nothing either
  DoppioClick(g, r31, 4);  // not a supplier: nothing
  // None of the three refused clicks started an edit.
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Browse);
  DoppioClick(g, r31, 7);
  EXPECT_TRUE(Lime(g, r31, 7));
  EXPECT_FALSE(Lime(g, r31, 6));
  // A real choice puts the collection in Edit, and the database stays as it was until the post.
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Edit);
  EXPECT_EQ(MarcatiDb(kPerArticolo), prima);  // nothing written before the save

  f.xacPost->trigger();
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Browse);
  EXPECT_TRUE(Lime(g, r31, 7));
  EXPECT_EQ(MarcatiMostrati(f), MarcatiDb(kPerArticolo));
  // Exactly one winner remains for article 31. The save clears the dropped marks to NULL, while
  // Delete writes 0.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TOFFART WHERE IPREARTID = 31 AND IOFFARTMARCATO = 1").toInt(), 1);
  EXPECT_EQ(Scalar("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = 67").toInt(), 1);
  EXPECT_TRUE(Scalar("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = 59").isNull());
  EXPECT_TRUE(Scalar("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = 61").isNull());

  // The global winner changes on the totals row.
  Vai(f, kGlobale);
  // On the totals row, column 4 is the second offer, so this moves the global award to it.
  DoppioClick(f.gbTotali, 0, 4);
  EXPECT_TRUE(Lime(f.gbTotali, 0, 4));
  f.xacPost->trigger();
  EXPECT_EQ(Scalar("SELECT IOFFMARCATO FROM TOFF_OFFERTE WHERE IOFFID = 20").toInt(), 1);
  EXPECT_TRUE(Scalar("SELECT IOFFMARCATO FROM TOFF_OFFERTE WHERE IOFFID = 19").isNull());
  // A "GLOBALE" cell of the chart chooses the same way.
  DoppioClick(g, 0, 6);
  EXPECT_TRUE(Lime(f.gbTotali, 0, 3));
  f.xacPost->trigger();
  // Only one of the two offers holds the mark after each save.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TOFF_OFFERTE WHERE IOFFMARCATO = 1 AND IOFFID IN (19, 20)").toInt(), 1);
  EXPECT_EQ(Scalar("SELECT IOFFMARCATO FROM TOFF_OFFERTE WHERE IOFFID = 19").toInt(), 1);
}

// With ILOCKED set, choices, Delete and the automatic award are all refused.
TEST_F(Prospetto, ALockedProcedureIgnoresChoicesAndDeleteAndCannotBeComputed) {
  Exec(QStringLiteral("UPDATE TPRE_PREVENTIVI SET ILOCKED = 1 WHERE IPREID = %1").arg(kPerArticolo));
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  const std::set<int> prima = MarcatiDb(kPerArticolo);
  const int r31 = Riga(f, 31);
  DoppioClick(f.gbProspetto, r31, 7);
  Canc(f.gbProspetto, Riga(f, 33), 7);
  // The lime stays where it was loaded, and no edit began.
  EXPECT_TRUE(Lime(f.gbProspetto, r31, 6));
  EXPECT_TRUE(Lime(f.gbProspetto, Riga(f, 33), 7));
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Browse);
  EXPECT_EQ(MarcatiDb(kPerArticolo), prima);
  // The automatic award cannot even be started on a locked procedure.
  EXPECT_FALSE(f.acCalcola->isEnabled());
}

// Delete clears an article's mark with no save and leaves the collection in Browse.
TEST_F(Prospetto, DeleteUnmarksAtOnce) {
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  const int r33 = Riga(f, 33);
  // The key works from any column of the row, here the quantity.
  Canc(f.gbProspetto, r33, 5);  // any cell of the article's row
  EXPECT_FALSE(Lime(f.gbProspetto, r33, 7));
  // The cleared mark is stored as 0, not NULL.
  EXPECT_EQ(Scalar("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = 69").toInt(), 0);
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Browse);
  EXPECT_EQ(MarcatiMostrati(f), MarcatiDb(kPerArticolo));

  Vai(f, kGlobale);
  // On the totals row, Delete clears the global award the same way.
  Canc(f.gbTotali, 0, 3);
  EXPECT_FALSE(Lime(f.gbTotali, 0, 3));
  EXPECT_EQ(Scalar("SELECT IOFFMARCATO FROM TOFF_OFFERTE WHERE IOFFID = 19").toInt(), 0);
}

TEST_F(Prospetto, TheResetClearsEveryAwardAndASaveWithoutChoicesMarksNothing) {
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  // Gives offer 19 award figures, so the test can check that the reset also empties them.
  Exec(QStringLiteral("UPDATE TOFF_OFFERTE SET FOFFIMPAGGIUDIC = 10, DOFFDATAINIZIOLAV = '2026-05-01' WHERE IOFFID = 19"));
  for (const int id : {kPerArticolo, kGlobale}) {
    Vai(f, id);
    KvMessageScript::Clear();
    // Answering No must leave the marks, so at least one of the two grids still shows lime.
    KvMessageScript::Answer(mrNo);
    f.acAnnullaComp->trigger();
    EXPECT_FALSE(Marcate(f.gbProspetto).empty() && Marcate(f.gbTotali).empty()) << id;
    KvMessageScript::Answer(mrYes);
    f.acAnnullaComp->trigger();
    EXPECT_EQ(KvMessageScript::Texts().last(), QStringLiteral("Vuoi annullare le scelte fatte per questo preventivo?"));
    EXPECT_TRUE(Marcate(f.gbProspetto).empty()) << id;
    EXPECT_TRUE(Marcate(f.gbTotali).empty()) << id;
    // A note is typed and the post triggered, so the cleared choices of each procedure reach the
    // database.
    PuxTestInput::type(f.xdmNoteComp, QStringLiteral("x"));
    f.xacPost->trigger();
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TOFFART OA JOIN TPREART AP ON AP.IPREARTID = OA.IPREARTID WHERE AP.IPREID = 7 "
                   "AND OA.IOFFARTMARCATO = 1")
                .toInt(),
            0);
  // After the reset the offers' marks are NULL, not 0.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TOFF_OFFERTE WHERE IOFFID IN (19, 20) AND IOFFMARCATO IS NOT NULL").toInt(), 0);
  // The reset also empties the awarded amount and the start date set above.
  EXPECT_TRUE(Scalar("SELECT FOFFIMPAGGIUDIC FROM TOFF_OFFERTE WHERE IOFFID = 19").isNull());
  EXPECT_TRUE(Scalar("SELECT DOFFDATAINIZIOLAV FROM TOFF_OFFERTE WHERE IOFFID = 19").isNull());
}

// The filter action toggles between all procedures and the unlocked ones, and changes its text,
// tooltip and check state with it.
TEST_F(Prospetto, TheFilterShowsOnlyUnlockedProcedures) {
  Exec(QStringLiteral("UPDATE TPRE_PREVENTIVI SET ILOCKED = 1 WHERE IPREID = %1").arg(kGlobale));
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  const TKvQueryCollection& c = *f.dm->xqcPrevProspetto;
  // The demo year holds six procedures, and one of them is locked above.
  ASSERT_EQ(c.RecordCount(), 6);
  EXPECT_EQ(f.acFiltro->text(), QStringLiteral("Filtra Prospetto Comparativi"));
  f.acFiltro->trigger();
  EXPECT_EQ(c.RecordCount(), 5);
  // colonna lists the IPREID values of the filtered rows, and the locked procedure is absent from
  // it.
  EXPECT_FALSE(colonna(c, QStringLiteral("IPREID")).contains(QString::number(kGlobale)));
  EXPECT_EQ(f.acFiltro->text(), QStringLiteral("Disattiva Filtro"));
  EXPECT_EQ(f.acFiltro->toolTip(), QStringLiteral("Mostra tutti"));
  EXPECT_TRUE(f.acFiltro->isChecked());
  f.acFiltro->trigger();
  // A second trigger restores the full list.
  EXPECT_EQ(c.RecordCount(), 6);
  EXPECT_FALSE(f.acFiltro->isChecked());

  // No print is linked to the chart yet: the button says so.
  KvMessageScript::Clear();
  // The print action answers with a message instead of printing.
  f.acStampa->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("Nessuna stampa associata")});
}

// The quantity cell and the note check their input. Valid values wait in Edit and are written
// together with the choices.
TEST_F(Prospetto, QuantitiesAndNotesRefuseMalformedValuesAndAreSavedWithTheChoices) {
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  QAbstractItemModel* m = f.gbProspetto->model();
  const int r32 = Riga(f, 32);
  // Each case pairs a typed quantity with whether setData accepts it.
  struct Caso {
    const char* testo;
    bool accettato;
  };
  // "1,234" is refused while "1.234,5" is accepted, with a dot as thousands separator and a comma
  // as decimal mark.
  for (const Caso& caso : {Caso{"abc", false}, Caso{"1,234", false}, Caso{"-2", false}, Caso{"1.234,5", true}}) {
    KvMessageScript::Clear();
    EXPECT_EQ(m->setData(m->index(r32, 5), QString::fromLatin1(caso.testo)), caso.accettato) << caso.testo;
    // A refusal always shows a message, and an acceptance shows none.
    EXPECT_EQ(KvMessageScript::Texts().isEmpty(), caso.accettato) << caso.testo;
    // A refused value leaves the cell at its loaded 10,00.
    if (!caso.accettato) EXPECT_EQ(Testo(f.gbProspetto, r32, 5), QStringLiteral("10,00")) << caso.testo;
  }
  EXPECT_EQ(Testo(f.gbProspetto, r32, 5), QStringLiteral("1.234,50"));
  // An accepted quantity starts an edit without writing anything.
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Edit);
  // Typed in the grid's cell as a clerk does.
  const int r33 = Riga(f, 33);
  f.gbProspetto->setCurrentIndex(m->index(r33, 5));
  PuxTestInput::press(f.gbProspetto, Qt::Key_F2);
  // F2 opens the grid's line editor on the current cell.
  auto* editor = f.gbProspetto->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  PuxTestInput::retype(editor, QStringLiteral("8,x"));
  KvMessageScript::Clear();
  PuxTestInput::press(editor, Qt::Key_Return);
  QApplication::processEvents();  // the grid commits the cell once the key is handled
  // "8,x" is refused through the editor with one message naming the quantity, and the cell keeps
  // 8,00.
  EXPECT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_TRUE(KvMessageScript::Texts().value(0).contains(QStringLiteral("Quantità")))
      << KvMessageScript::Texts().value(0).toStdString();
  EXPECT_EQ(Testo(f.gbProspetto, r33, 5), QStringLiteral("8,00"));
  f.gbProspetto->setCurrentIndex(m->index(r33, 5));
  PuxTestInput::press(f.gbProspetto, Qt::Key_F2);
  editor = nullptr;
  // The editor from the first attempt may still be a child, so only the visible one is taken.
  for (QLineEdit* e : f.gbProspetto->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  PuxTestInput::retype(editor, QStringLiteral("7,25"));
  PuxTestInput::press(editor, Qt::Key_Return);
  QApplication::processEvents();  // the grid commits the cell once the key is handled
  EXPECT_EQ(Testo(f.gbProspetto, r33, 5), QStringLiteral("7,25"));

  // Notes longer than the chart keeps are refused, the rest waits.
  f.xdmNoteComp->setPlainText(QString(121, QLatin1Char('n')));
  KvMessageScript::Clear();
  f.xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TdmPuxPrevProspetto::TestoNoteTroppoLunghe()});
  // The refused post wrote nothing, so article 32 keeps its stored 10.
  EXPECT_EQ(Scalar("SELECT CAST(FPREARTQTAFINALE AS VARCHAR(40)) FROM TPREART WHERE IPREARTID = 32").toString(),
            QStringLiteral("10.000000"));
  f.xdmNoteComp->setPlainText(QStringLiteral("Scelta del fornitore più rapido"));
  // With a valid note the same post writes both quantities and the note.
  f.xacPost->trigger();
  EXPECT_EQ(Scalar("SELECT CAST(FPREARTQTAFINALE AS VARCHAR(40)) FROM TPREART WHERE IPREARTID = 32").toString(),
            QStringLiteral("1234.500000"));
  EXPECT_EQ(Scalar("SELECT CAST(FPREARTQTAFINALE AS VARCHAR(40)) FROM TPREART WHERE IPREARTID = 33").toString(),
            QStringLiteral("7.250000"));
  EXPECT_EQ(Scalar("SELECT SPRENOTECOMP FROM TPRE_PREVENTIVI WHERE IPREID = 7").toString(),
            QStringLiteral("Scelta del fornitore più rapido"));
  // The other quantities keep their value as stored.
  EXPECT_EQ(Scalar("SELECT CAST(FPREARTQTAFINALE AS VARCHAR(40)) FROM TPREART WHERE IPREARTID = 31").toString(),
            QStringLiteral("40.000000"));
}

// A failure raised by the database at the end of the save rolls back every part of it and keeps
// the chart as edited.
TEST_F(Prospetto, TheSaveIsAllOrNothing) {
  // A quantity the database refuses at the end of the save.
  Exec(QStringLiteral("CREATE EXCEPTION EX_PROVA_PROSPETTO 'quantità rifiutata'"));
  // The trigger refuses only article 38 set to 99, so the save fails on that one row.
  Exec(QStringLiteral("CREATE TRIGGER TPREART_PROVA FOR TPREART BEFORE UPDATE AS BEGIN IF (NEW.IPREARTID = 38 AND "
                      "NEW.FPREARTQTAFINALE = 99) THEN EXCEPTION EX_PROVA_PROSPETTO; END"));
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  const std::set<int> prima = MarcatiDb(kPerArticolo);
  DoppioClick(f.gbProspetto, Riga(f, 31), 7);
  QAbstractItemModel* m = f.gbProspetto->model();
  // The grid accepts 99, because the refusal comes only from the database.
  ASSERT_TRUE(m->setData(m->index(Riga(f, 38), 5), QStringLiteral("99")));
  f.xdmNoteComp->setPlainText(QStringLiteral("nota"));
  KvMessageScript::Clear();
  f.xacPost->trigger();
  ASSERT_EQ(KvMessageScript::Texts().size(), 1);
  EXPECT_TRUE(KvMessageScript::Texts().first().contains(QStringLiteral("quantità rifiutata")))
      << KvMessageScript::Texts().first().toStdString();
  // Neither the choice nor the note was stored, since the failure undid the whole save.
  EXPECT_EQ(MarcatiDb(kPerArticolo), prima);
  EXPECT_TRUE(Scalar("SELECT SPRENOTECOMP FROM TPRE_PREVENTIVI WHERE IPREID = 7").toString() != QStringLiteral("nota"));
  // The chart keeps what the clerk chose.
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Edit);
  EXPECT_TRUE(Lime(f.gbProspetto, Riga(f, 31), 7));
}

// Leaving a changed chart asks whether to save, and honours Cancel, No and Yes.
TEST_F(Prospetto, AChangedChartIsNotLeftWithoutTheQuestion) {
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  const std::set<int> prima = MarcatiDb(kPerArticolo);
  TKvQueryCollection* c = f.dm->xqcPrevProspetto;

  // Annulla: the list stays on the procedure with the choice.
  DoppioClick(f.gbProspetto, Riga(f, 31), 7);
  KvMessageScript::Clear();
  // Cancel refuses the move, so the current procedure and its choice stay.
  KvMessageScript::Answer(mrCancel);
  c->Locate(QStringLiteral("IPREID"), kGlobale);
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("Salvare le modifiche?")});
  EXPECT_EQ(f.dm->IdCorrente(), kPerArticolo);
  EXPECT_TRUE(Lime(f.gbProspetto, Riga(f, 31), 7));

  // No: the choice is dropped and the chart shows the database again.
  KvMessageScript::Answer(mrNo);
  // No discards the choice and lets the move happen.
  c->Locate(QStringLiteral("IPREID"), kGlobale);
  EXPECT_EQ(f.dm->IdCorrente(), kGlobale);
  EXPECT_EQ(MarcatiDb(kPerArticolo), prima);
  Vai(f, kPerArticolo);
  // Returning to the procedure shows the stored winner in column 6 again.
  EXPECT_TRUE(Lime(f.gbProspetto, Riga(f, 31), 6));

  // Yes on closing the window saves it.
  DoppioClick(f.gbProspetto, Riga(f, 31), 7);
  KvMessageScript::Clear();
  KvMessageScript::Answer(mrYes);
  // Yes saves before the window closes, so CloseWindow succeeds and offer 67 is stored as winner.
  EXPECT_TRUE(w->CloseWindow());
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("Salvare le modifiche?")});
  EXPECT_EQ(Scalar("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = 67").toInt(), 1);
}

// The automatic award replaces the clerk's choices with the ones the award function computes, and
// the chart shows the result.
TEST_F(Prospetto, TheAutomaticAwardOverwritesTheChoicesAndTheChartShowsWhatItMarked) {
  // The expected winners come from the award function itself. An article with vincitore below zero
  // has none and is skipped.
  const KvResult<PuxAggiudicazione> attesa = CalcolaAggiudicazione(AggiudicaPerArticolo, kPerArticolo);
  ASSERT_TRUE(attesa) << attesa.error().toStdString();
  std::set<int> vincitori;
  for (const PuxSpiegazioneAggiudicazione& a : attesa->articoli)
    if (a.vincitore >= 0) vincitori.insert(a.offerte.at(a.vincitore).iOffArtId);
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  // This delete is written at once, so the award must overwrite a stored choice.
  Canc(f.gbProspetto, Riga(f, 33), 7);  // a choice of the clerk, written at once
  KvMessageScript::Clear();
  // No leaves everything as it was, so offer 69 stays at 0.
  KvMessageScript::Answer(mrNo);
  f.acCalcola->trigger();
  EXPECT_EQ(Scalar("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = 69").toInt(), 0);
  KvMessageScript::Answer(mrYes);
  f.acCalcola->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList(2, QStringLiteral("Vuoi eseguire la Comparazione automatica?")));
  // The stored marks are exactly the computed winners, and the chart shows the same set.
  EXPECT_EQ(MarcatiDb(kPerArticolo), vincitori);
  EXPECT_EQ(MarcatiMostrati(f), vincitori);
  EXPECT_EQ(f.dm->xqcPrevProspetto->GetState(), KvState::Browse);
}

// The explanation panel and the supplier tooltips must match the text of SpiegaAggiudicazione for
// the article and its offers.
TEST_F(Prospetto, ThePanelAndTheTooltipTellHowTheAwardOfTheArticleWasReached) {
  // A price weight other than 1, so that the tooltip's product shows it.
  Exec(QStringLiteral("UPDATE TCRC_CRITERICOMP SET FCRCPESO = 2.5 WHERE ICRCID = (SELECT ICRCID FROM TPRE_PREVENTIVI "
                      "WHERE IPREID = %1)")
           .arg(kPerArticolo));
  const KvResult<PuxSpiegazioneAggiudicazione> attesa = SpiegaAggiudicazione(AggiudicaPerArticolo, kPerArticolo, 31);
  ASSERT_TRUE(attesa) << attesa.error().toStdString();
  ASSERT_GE(attesa->vincitore, 0);
  Programma p;
  TfmPuxPrevProspetto* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxPrevProspetto& f = *w->frPuxPrevProspetto;
  Vai(f, kPerArticolo);
  QTableView* g = f.gbProspetto;
  const int r31 = Riga(f, 31);
  // Entering any cell of the article's row fills the panel with its explanation.
  g->setCurrentIndex(g->model()->index(r31, 4));
  EXPECT_EQ(f.txSpiegazione->toPlainText(), attesa->testo);
  EXPECT_FALSE(attesa->testo.isEmpty());
  // The panel follows the current article.
  const KvResult<PuxSpiegazioneAggiudicazione> altra = SpiegaAggiudicazione(AggiudicaPerArticolo, kPerArticolo, 33);
  ASSERT_TRUE(altra);
  g->setCurrentIndex(g->model()->index(Riga(f, 33), 4));
  EXPECT_EQ(f.txSpiegazione->toPlainText(), altra->testo);
  g->setCurrentIndex(g->model()->index(r31, 4));

  // The tooltip of each supplier's cell: its own figures and the outcome.
  const PuxOffertaSpiegata& vince = attesa->offerte.at(attesa->vincitore);
  int colonnaVincitore = -1;
  int colonnaPerdente = -1;
  for (const PuxOffertaSpiegata& o : attesa->offerte) {
    // Only candidate offers get a full tooltip; the others are skipped.
    if (!o.candidato) continue;
    // In this fixture offer 14 sits in column 6 and the other candidate in column 7.
    const int c = o.iOffId == 14 ? 6 : 7;
    const QString suggerimento = g->model()->index(r31, c).data(Qt::ToolTipRole).toString();
    // The figures are divided by 1e6 for the price and by 1e4 for weights, marks and totals before
    // formatting, matching the tooltip text.
    EXPECT_TRUE(suggerimento.contains(KvNumberText::Format(double(o.prezzo) / 1e6, 3))) << suggerimento.toStdString();
    EXPECT_TRUE(suggerimento.contains(QStringLiteral("voto prezzo %1").arg(o.votoPrezzo))) << suggerimento.toStdString();
    EXPECT_TRUE(suggerimento.contains(QStringLiteral("Totale: %1 x %2 + %3 = %4")
                                          .arg(KvNumberText::Format(double(attesa->pesoPrezzo) / 1e4, -1),
                                               KvNumberText::Format(double(o.sommaVoti) / 1e4, -1))
                                          .arg(o.votoPrezzo)
                                          .arg(KvNumberText::Format(double(o.totale) / 1e4, -1))))
        << suggerimento.toStdString();
    (o.vincitore ? colonnaVincitore : colonnaPerdente) = c;
  }
  ASSERT_GE(colonnaPerdente, 0);
  // A losing offer's tooltip names the supplier that won.
  EXPECT_TRUE(g->model()->index(r31, colonnaPerdente).data(Qt::ToolTipRole).toString().contains(vince.fornitore));

  // A winner chosen by hand is told apart from the award's.
  DoppioClick(g, r31, colonnaPerdente);
  EXPECT_TRUE(f.txSpiegazione->toPlainText().startsWith(attesa->testo));
  EXPECT_TRUE(f.txSpiegazione->toPlainText().contains(QStringLiteral("scelta manuale")));

  // The clerk copies it for the supplier who asks.
  QApplication::clipboard()->clear();
  // The copy button puts the panel's exact text on the clipboard.
  f.buCopiaSpiegazione->click();
  EXPECT_EQ(QApplication::clipboard()->text(), f.txSpiegazione->toPlainText());

  // A global comparison: each offer's tooltip gives its weighted mark sum.
  f.xacCancel->trigger();
  const KvResult<PuxSpiegazioneAggiudicazione> globale = SpiegaAggiudicazione(AggiudicaGlobale, kGlobale, 0);
  ASSERT_TRUE(globale);
  Vai(f, kGlobale);
  QStringList suggerimenti;
  // The tooltips of all supplier columns are joined, so the check does not depend on which column
  // holds which offer.
  for (int c = 6; c < g->model()->columnCount(); ++c) suggerimenti << g->model()->index(0, c).data(Qt::ToolTipRole).toString();
  for (const PuxOffertaSpiegata& o : globale->offerte)
    EXPECT_TRUE(suggerimenti.join('|').contains(
        QStringLiteral("Somma pesata dei voti: %1").arg(KvNumberText::Format(double(o.sommaVoti) / 1e4, -1))))
        << suggerimenti.join('|').toStdString();
}

}  // namespace
