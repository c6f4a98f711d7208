/*
 * Tests the wizard that builds a procedure from the pending purchase requests. It covers which
 * requests count as pending, how needs are summed into the article list, how ticks, filters and
 * quantities behave, and what the wizard hands back on Finish. The fixture sets the period in
 * GenRic before each test builds a TfmPuxFWGeneraPrevRic. CaricaArticoli must succeed before
 * xqcArticoli is read or changed. The helpers turn the list and the result into sorted strings, so
 * the assertions compare plain text and do not depend on query order.
 */
#include "PuxAcquistiFixture.h"
#include "PuxFWGeneraPrevRic.h"
#include "TKvDBGrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Demo requests of 2026 (institute 1): request 2 (state 1, 15 Feb) with
// article 1 needing 5; request 4 (state 1, 15 Mar) with article 1 needing 2
// of which 1 reserved; request 5 (locked, 10 Apr) with articles 36 and 37;
// request 6 (state 3, 31 Jan) with article 1 needing 3 and article 16.
class GeneraPrevRic : public Acquisti {
 protected:
  // The period covers all of 2026. GenRic takes the end date first and the start date second, the
  // same order as {c.al, c.dal} in the pending-requests test.
  void SetUp() override {
    Acquisti::SetUp();
    GenRic = {QDate(2026, 12, 31), QDate(2026, 1, 1)};
  }
  // Rows of the list as "code/reserved/needed/to order/ticked".
  static QStringList Righe(const TKvQueryCollection& c) {
    // Each row becomes one string, for example "00001/0/8/8/0". Quantities pass through
    // arg(double), so 8.0 prints as "8". Sorting makes contains() and filter() independent of the
    // order the query returns.
    QStringList out;
    for (int r = 0; r < c.RecordCount(); ++r)
      out << QStringLiteral("%1/%2/%3/%4/%5")
                 .arg(c.Value(r, c.FieldIndex("SARTCOD")).toString())
                 .arg(c.Value(r, c.FieldIndex("FRICARTQTAPRENOTATA")).toDouble())
                 .arg(c.Value(r, c.FieldIndex("FRICARTQTANEC")).toDouble())
                 .arg(c.Value(r, c.FieldIndex("QTAORD")).toDouble())
                 .arg(c.Value(r, c.FieldIndex("SELEZIONE")).toInt());
    out.sort();
    return out;
  }
  // Finds the first row with this code and reserved quantity. Article 00001 has two rows, so the
  // row with 1 reserved needs the explicit argument. When no row matches, the helper records a
  // non-fatal failure and returns -1.
  static int Riga(TKvQueryCollection& c, const QString& codice, double prenotata = 0) {
    for (int r = 0; r < c.RecordCount(); ++r)
      if (c.Value(r, c.FieldIndex("SARTCOD")).toString() == codice &&
          c.Value(r, c.FieldIndex("FRICARTQTAPRENOTATA")).toDouble() == prenotata)
        return r;
    ADD_FAILURE() << "no row " << codice.toStdString();
    return -1;
  }
  // Each article handed back becomes "id/quantity/notes". Quantity 1.5 prints as "1.5", and empty
  // notes leave the string ending in "/".
  static QStringList Risultato(const TfmPuxFWGeneraPrevRic& w) {
    QStringList out;
    for (const TArticoloDaRichieste& a : w.Articoli())
      out << QStringLiteral("%1/%2/%3").arg(a.iArtId).arg(a.Quantita).arg(a.Note);
    return out;
  }
};

TEST_F(GeneraPrevRic, PendingRequestsAreTheOpenUnlockedOnesOfThePeriod) {
  const struct {
    const char* caso;
    int istituto;
    QDate dal, al;
    bool attesa;
  } casi[] = {
      {"anno intero", 1, QDate(2026, 1, 1), QDate(2026, 12, 31), true},
      {"solo una richiesta bloccata", 1, QDate(2026, 4, 1), QDate(2026, 4, 30), false},
      {"solo una richiesta in stato 3", 1, QDate(2026, 1, 25), QDate(2026, 1, 31), false},
      {"estremi compresi", 1, QDate(2026, 3, 15), QDate(2026, 3, 15), true},
      {"altro istituto", 2, QDate(2026, 1, 1), QDate(2026, 12, 31), false},
      {"periodo senza date", 1, QDate(), QDate(), false},
  };
  // A new window is built for each case, so it reads the institute and period set just before. An
  // empty period reports nothing pending.
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    Contesto.DwgId = c.istituto;
    GenRic = {c.al, c.dal};
    TfmPuxFWGeneraPrevRic w;
    const KvResult<bool> attesa = w.RichiesteInAttesa();
    // The query result is checked before it is dereferenced, and its detail explains a failure.
    ASSERT_TRUE(attesa.ok()) << attesa.detail().toStdString();
    EXPECT_EQ(*attesa, c.attesa);
  }
}

// Needs are summed per article over the unlocked requests of the period
// (whatever their state); a different reserved quantity makes its own row.
TEST_F(GeneraPrevRic, ListSumsTheNeedsPerArticleAndStartsUnticked) {
  TfmPuxFWGeneraPrevRic w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Genera Preventivo dalle Richieste"));
  EXPECT_EQ(w.FinishButton()->text(), QStringLiteral("Genera Prev."));
  ASSERT_TRUE(w.CaricaArticoli().ok());
  // Article 00001 with nothing reserved sums request 2 (5) and request 6 (3) to 8, so the state-3
  // request counts. The row with 1 reserved comes from request 4 alone, needing 2.
  const QStringList righe = Righe(*w.xqcArticoli);
  EXPECT_TRUE(righe.contains("00001/0/8/8/0")) << righe.join(' ').toStdString();
  EXPECT_TRUE(righe.contains("00001/1/2/2/0"));
  EXPECT_EQ(righe.filter(QRegularExpression("^00036|^00037")), QStringList()) << "locked request";
  // No row ends in "/1", so nothing starts ticked.
  EXPECT_EQ(righe.filter(QRegularExpression("/1$")), QStringList());
  EXPECT_EQ(w.lbTitolo->text(), QStringLiteral("Seleziona gli articoli da inserire nel Preventivo"));
}

// The rows ticked with their quantities reach the caller, one per article,
// with the notes of its requests; the two refusals keep the wizard open.
TEST_F(GeneraPrevRic, OkHandsTheTickedArticlesWithQuantitiesAndNotes) {
  // Notes are put on request rows of different dates. The row dated 2025 is outside the period,
  // and the note made only of spaces must add nothing.
  Exec("UPDATE TRICART SET BRICARTNOTE = 'Urgente' WHERE IRICARTID = 21");         // 31 Jan
  Exec("UPDATE TRICART SET BRICARTNOTE = ' Per l''aula 3 ' WHERE IRICARTID = 4");  // 15 Feb
  Exec("UPDATE TRICART SET BRICARTNOTE = '   ' WHERE IRICARTID = 17");
  Exec("UPDATE TRICART SET BRICARTNOTE = 'fuori periodo' WHERE IRICARTID = 1");     // 2025
  TfmPuxFWGeneraPrevRic w;
  ASSERT_TRUE(w.CaricaArticoli().ok());
  TKvQueryCollection& c = *w.xqcArticoli;

  // With nothing ticked, Finish refuses and shows the selection message.
  EXPECT_FALSE(w.Finish());
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList{QStringLiteral("Prima di generare l'ordine si devono selezionare gli articoli")});

  w.CambiaSelezione(Riga(c, "00001"));
  w.CambiaSelezione(Riga(c, "00001", 1));
  w.CambiaSelezione(Riga(c, "00003"));
  // A ticked row with quantity 0 makes Finish fail with the quantity message. It also moves the
  // cursor to that row and leaves Articoli empty.
  ASSERT_TRUE(w.ImpostaQuantita(Riga(c, "00003"), "0"));
  KvMessageScript::Clear();
  EXPECT_FALSE(w.Finish());
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList{QStringLiteral("Per generare l'Ordine bisogna inserire le quantità da Ordinare.")});
  EXPECT_EQ(c.RecNo(), Riga(c, "00003")) << "the row at fault is shown";
  EXPECT_TRUE(w.Articoli().isEmpty());

  KvMessageScript::Clear();
  // Four decimals are refused with exactly one message, while "1,5" is taken.
  EXPECT_FALSE(w.ImpostaQuantita(Riga(c, "00003"), "1,2345"));
  EXPECT_EQ(KvMessageScript::Texts().size(), 1);
  ASSERT_TRUE(w.ImpostaQuantita(Riga(c, "00003"), "1,5"));
  KvMessageScript::Clear();
  ASSERT_TRUE(w.Finish());
  EXPECT_EQ(KvMessageScript::Texts(), QStringList());
  // Article 1 is ordered once (8 + 2), an article occurs once per procedure.
  QStringList attesi{"1/10/Urgente\nPer l'aula 3", "3/1.5/"};
  QStringList avuti = Risultato(w);
  avuti.sort();
  EXPECT_EQ(avuti, attesi);
  // Article 16's notes over the whole year come back as an empty string.
  EXPECT_EQ(*NoteRichiesteArticolo(16, QDate(2026, 1, 1), QDate(2026, 12, 31)), QString());
}

TEST_F(GeneraPrevRic, ArticlesWithoutStockRowOfTheYearAreNotListed) {
  Exec("INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (900, '00900', 'Senza giacenza')");
  Exec("INSERT INTO TRIC_RICHIESTAESP (IRICID, IDWGID, IRICESERCIZIOFIN, DRICDATAOCC, ISTRID) VALUES (900, 1, 2026, "
       "'2026-06-10', 1)");
  Exec("INSERT INTO TRICART (IRICARTID, IRICID, IARTID, FRICARTQTANEC) VALUES (900, 900, 900, 4)");
  GenRic = {QDate(2026, 6, 30), QDate(2026, 6, 1)};
  TfmPuxFWGeneraPrevRic w;
  // A request with an article that has no stock row for 2026 still makes the period pending, but
  // the list stays empty. Ticking all then ticks nothing, so Finish refuses.
  EXPECT_TRUE(*w.RichiesteInAttesa());
  ASSERT_TRUE(w.CaricaArticoli().ok());
  EXPECT_EQ(w.xqcArticoli->RecordCount(), 0);
  w.SelezionaTutti();
  EXPECT_FALSE(w.Finish());
  EXPECT_EQ(KvMessageScript::Texts(),
            QStringList{QStringLiteral("Prima di generare l'ordine si devono selezionare gli articoli")});
}

// Filtering keeps the ticks, and a ticked row the filter hides still counts.
TEST_F(GeneraPrevRic, TicksSurviveTheFilterAndAllCountAtOk) {
  TfmPuxFWGeneraPrevRic w;
  ASSERT_TRUE(w.CaricaArticoli().ok());
  TKvQueryCollection& c = *w.xqcArticoli;
  const int tutte = c.RecordCount();
  w.CambiaSelezione(Riga(c, "00001"));  // Cancelleria
  w.CambiaSelezione(Riga(c, "00020"));  // pulizia
  // The search text is upper case with an apostrophe, yet it matches "pulizia e l'igiene" in every
  // remaining row.
  PuxTestInput::type(w.edRicerca, "L'IGIENE");
  PuxTestInput::press(w.edRicerca, Qt::Key_Return);
  const QStringList pulizia = colonna(c, "SMERDESC");
  ASSERT_FALSE(pulizia.isEmpty());
  EXPECT_EQ(pulizia.filter("pulizia e l'igiene").size(), pulizia.size()) << pulizia.join('|').toStdString();
  // The tick set before filtering survives it.
  EXPECT_EQ(c.Value(Riga(c, "00020"), c.FieldIndex("SELEZIONE")).toInt(), 1);
  // Empty text shows every row again, ticks kept.
  w.edRicerca->clear();
  PuxTestInput::press(w.edRicerca, Qt::Key_Return);
  EXPECT_EQ(c.RecordCount(), tutte);
  EXPECT_EQ(c.Value(Riga(c, "00001"), c.FieldIndex("SELEZIONE")).toInt(), 1);

  // The filter hides article 1, yet Finish still returns both ticked articles, 1 and 20.
  ASSERT_TRUE(w.Filtra("pulizia").ok());
  ASSERT_TRUE(w.Finish());
  QStringList articoli;
  for (const auto& a : w.Articoli()) articoli << QString::number(a.iArtId);
  articoli.sort();
  EXPECT_EQ(articoli, (QStringList{"1", "20"}));
}

TEST_F(GeneraPrevRic, TickAllUntickAllAndInvertKeepThePosition) {
  TfmPuxFWGeneraPrevRic w;
  ASSERT_TRUE(w.CaricaArticoli().ok());
  TKvQueryCollection& c = *w.xqcArticoli;
  const auto spuntate = [&c] { return colonna(c, "SELEZIONE").count("1"); };
  // The cursor is put back on row 3 before the action, so the check shows that the action itself
  // keeps the position.
  c.MoveTo(3);
  w.CambiaSelezione(0);
  w.CambiaSelezione(3);
  c.MoveTo(3);
  w.acInvertiSelezione->trigger();
  // Rows 0 and 3 were ticked, so inverting leaves every row but those two ticked.
  EXPECT_EQ(spuntate(), c.RecordCount() - 2);
  EXPECT_EQ(c.Value(0, c.FieldIndex("SELEZIONE")).toInt(), 0);
  EXPECT_EQ(c.RecNo(), 3);
  w.acSelezionaTutti->trigger();
  EXPECT_EQ(spuntate(), c.RecordCount());
  w.acDeselezionaTutti->trigger();
  EXPECT_EQ(spuntate(), 0);
  EXPECT_EQ(c.RecNo(), 3);
}

// As a clerk: a click on the tick cell toggles it, typing there does
// nothing, and a quantity typed with a point takes it as the decimal comma.
TEST_F(GeneraPrevRic, GridTicksByClickAndTakesQuantitiesTypedWithAPoint) {
  TfmPuxFWGeneraPrevRic w;
  ASSERT_TRUE(w.CaricaArticoli().ok());
  // The grid must be shown for visualRect and the mouse click to hit the tick cell in column 0.
  w.show();
  TKvQueryCollection& c = *w.xqcArticoli;
  TKvDBGrid* g = w.grArticoli;
  const int riga = Riga(c, "00003");
  const QModelIndex spunta = g->model()->index(riga, 0);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(spunta).center());
  EXPECT_EQ(c.Value(riga, c.FieldIndex("SELEZIONE")).toInt(), 1);
  // Typing in the tick column neither edits nor moves; the space bar toggles.
  g->setCurrentIndex(spunta);
  // A digit typed on the tick cell neither starts an editor nor moves the current row. The space
  // bar toggles the tick.
  PuxTestInput::press(g, Qt::Key_0, "0");
  EXPECT_EQ(g->currentIndex().row(), riga);
  EXPECT_EQ(c.Value(riga, c.FieldIndex("SELEZIONE")).toInt(), 1);
  PuxTestInput::press(g, Qt::Key_Space, " ");
  EXPECT_EQ(c.Value(riga, c.FieldIndex("SELEZIONE")).toInt(), 0);

  const QModelIndex qta = g->model()->index(riga, g->Model()->ColumnOfField("QTAORD"));
  g->setCurrentIndex(qta);
  g->edit(qta);
  auto* editor = g->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  // The editor turns the typed point into the decimal comma.
  PuxTestInput::type(editor, "2.75");
  EXPECT_EQ(editor->text(), QStringLiteral("2,75"));
  PuxTestInput::press(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the view closes its editor through a queued call
  EXPECT_DOUBLE_EQ(c.Value(riga, c.FieldIndex("QTAORD")).toDouble(), 2.75);
  // The stored value is 2.75, and the cell displays it with three decimals.
  EXPECT_EQ(g->model()->data(qta).toString(), QStringLiteral("2,750"));
}

}  // namespace
