/*
 * Tests the frame that lists and edits a purchasing procedure's articles (TfrPuxArtPreventivi) and
 * the article search window (TfmPuxSearchArt), using the demo database. Each fixture sets the
 * working context, registers the windows and clears the remembered search filters. It also starts
 * KvMessageScript, so tests can read the texts of message boxes and queue answers to them. Tests
 * drive the frame through its actions, its two lookups and typed input. They then check the
 * collection state, the messages shown and the TPREART rows read back through SQL.
 * ArtPreventiviNellaFinestra runs the frame inside the procedures window, and RicercaArticoli adds
 * its own articles before searching.
 */
#include "KvCollectionModel.h"
#include "KvDbControls.h"
#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvTestResult.h"
#include "PuxAcquistiFixture.h"
#include "PuxContesto.h"
#include "PuxFPreventivi.h"
#include "PuxFSearchArt.h"
#include "PuxFinestre.h"
#include "PuxMPreventivi.h"
#include "PuxRArtPreventivi.h"
#include "PuxServizi.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {

using PuxTestInput::press;
using PuxTestInput::retype;

// Replaces the lookup's line edit text and presses Return, so the lookup resolves the text the way
// a clerk's typed entry is resolved; the tests also pass an empty text to clear the choice.
void scegli(TKvDBLookupEdit* lookup, const QString& text) {
  retype(lookup->LineEdit(), text);
  press(lookup->LineEdit(), Qt::Key_Return);
}

// Collects the header texts of the visible columns in model order, skipping hidden ones, so checks
// compare what the clerk actually sees rather than every field of the model.
QStringList titoli(const QTableView& grid) {
  QStringList out;
  for (int c = 0; c < grid.model()->columnCount(); ++c)
    if (!grid.isColumnHidden(c)) out << grid.model()->headerData(c, Qt::Horizontal).toString();
  return out;
}

// The demo database in the working institute 1 and year 2026: procedure 7
// has offers, procedure 12 (articles 1, 3, 4, 5, 6, 8, 12, 13, 14, 15) has
// none. Articles of the test from 9001, with stock rows for 2026 unless said.
class ArtPreventivi : public PuxDbTest {
 protected:
  static constexpr int kConOfferte = 7;
  static constexpr int kSenzaOfferte = 12;

  // Tests change ArtCod and DescOrd before building a frame, so SetUp gives every test the same
  // starting context before any frame exists.
  void SetUp() override {
    PuxDbTest::SetUp();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2026;
    Contesto.ArtCod = 0;
    Contesto.DescOrd = 0;
    PuxRegistraFinestre();
    AzzeraFiltriArticoli();
    // From here message boxes go through KvMessageScript, where tests read the texts shown, queue
    // answers with Answer and clear the record with Clear.
    KvMessageScript::Begin();
  }
  // Undoes SetUp in reverse: pending dialog scripts are dropped before messages stop being
  // scripted, and the remembered search filters are cleared so a filter chosen in one test does
  // not carry over.
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    AzzeraFiltriArticoli();
    Contesto.Reset();
    PuxDbTest::TearDown();
  }

  // An article with its 2026 stock row (stock and minimum stock), or without.
  void Articolo(int id, const QString& descrizione, const QString& giacenza = QStringLiteral("10"),
                const QString& scortaMin = QStringLiteral("0"), bool conGiacenza = true) {
    // The article id doubles as its own code, the manufacturer code is '89' followed by the id and
    // the ISO code is 'ISO' followed by the id; for example, article 9003 gets "899003" and
    // "ISO9003", which the bar code and search tests rely on.
    Exec(QStringLiteral("INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS, SARTCODCOSTRUT, SARTCODISO, IALVID, "
                        "ITPDID, IMERID) VALUES (%1, '%1', '%2', '89%1', 'ISO%1', 1, 1, 1)")
             .arg(id)
             .arg(descrizione));
    // The stock row reuses the article id, belongs to institute 1 and year 2026, and gets the same
    // value as initial and current stock; with conGiacenza false the article has no stock row for
    // the year.
    if (conGiacenza)
      Exec(QStringLiteral("INSERT INTO TGIA_GIACENZE (IGIAID, IARTID, IDWGID, IGIAESERCIZIOFIN, IUNMID, FGIAGIACINIZ, "
                          "FGIAGIACATT, FGIASCORTAMIN, FGIACOSTOUNIINIZ, FGIACOSTOUNIMED) "
                          "VALUES (%1, %1, 1, 2026, 1, %2, %2, %3, 1, 1)")
               .arg(id)
               .arg(giacenza, scortaMin));
  }
  // The stored rows of a procedure, "article:quantity" in entry order.
  QStringList Righe(int preventivo) {
    // Quantities are cast to text in SQL so they compare as strings such as "9.000000"; the final
    // quantity is appended only when it differs from the requested one, so "1:77.000000" means
    // both are 77.
    QStringList out;
    QSqlQuery q(qqoKvGlobConn());
    q.exec(QStringLiteral("SELECT IARTID, CAST(FPREARTQUANTITA AS VARCHAR(40)), CAST(FPREARTQTAFINALE AS "
                          "VARCHAR(40)) FROM TPREART WHERE IPREID = %1 ORDER BY IPREARTID")
               .arg(preventivo));
    while (q.next()) {
      QString riga = q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
      if (q.value(2).toString() != q.value(1).toString()) riga += QStringLiteral(" finale ") + q.value(2).toString();
      out << riga;
    }
    return out;
  }
  // Reads IARTID from every record in the collection's own order, which is the order the frame
  // lists the rows in.
  QList<int> ArticoliElenco(const TfrPuxArtPreventivi& f) {
    QList<int> out;
    const TKvQueryCollection* c = f.xqcArtPreventivi;
    const int campo = c->FieldIndex(QStringLiteral("IARTID"));
    for (int r = 0; r < c->RecordCount(); ++r) out << c->Value(r, campo).toInt();
    return out;
  }
  // A new row of the frame with an article chosen by code and a quantity typed.
  void NuovaRiga(TfrPuxArtPreventivi& f, const QString& codice, const QString& quantita) {
    // Insert is triggered before the lookup and quantity are filled, so they go into a new row;
    // the row is left unsaved for the caller to post or cancel.
    f.xacInsert->trigger();
    scegli(f.xdlCodArt, codice);
    retype(f.xdnMerceRichiesta, quantita);
  }
};

TEST_F(ArtPreventivi, ListsTheProcedureArticlesWithAStockRowInTheChosenOrder) {
  // DescOrd 0 is entry order, 1 code and 2 description; 7 is not one of these and is expected to
  // fall back to entry order.
  struct Caso {
    int descOrd;
    QList<int> articoli;
  } casi[] = {
      {0, {1, 3, 4, 5, 6, 8, 12, 13, 14, 15}},  // entry order
      {1, {1, 3, 4, 5, 6, 8, 12, 13, 14, 15}},  // code
      {2, {5, 4, 12, 6, 14, 3, 13, 1, 15, 8}},  // description
      {7, {1, 3, 4, 5, 6, 8, 12, 13, 14, 15}},  // an order no one set: entry order
  };
  // Entry order and code order differ only when rows were added out of code order.
  Exec(QStringLiteral("UPDATE TPREART SET IPREARTID = 900 WHERE IPREARTID = 59"));  // article 1 entered last
  // Moving article 1's row to id 900 puts it last in entry order while code order keeps it first,
  // so cases 0 and 3 change and case 1 does not.
  casi[0].articoli = {3, 4, 5, 6, 8, 12, 13, 14, 15, 1};
  casi[3].articoli = casi[0].articoli;
  // A new frame is built for each case after DescOrd is set, because the order is taken from the
  // context.
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.descOrd);
    Contesto.DescOrd = c.descOrd;
    TfrPuxArtPreventivi f;
    f.SetPreventivo(kSenzaOfferte, false);
    EXPECT_EQ(ArticoliElenco(f), c.articoli);
  }
  // Loading the lists in every order must show no message at all.
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();

  // Articles that lost their stock row for the year are not listed; another
  // procedure, or none, shows its own rows.
  Exec(QStringLiteral("DELETE FROM TGIA_GIACENZE WHERE IGIAESERCIZIOFIN = 2026 AND IARTID IN (1, 3)"));
  // Ten rows minus the two articles whose 2026 stock rows were deleted leaves 8.
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kSenzaOfferte, false);
  EXPECT_EQ(f.xqcArtPreventivi->RecordCount(), 8);
  EXPECT_FALSE(ArticoliElenco(f).contains(1));
  f.SetPreventivo(11, false);
  EXPECT_EQ(ArticoliElenco(f), (QList<int>{29, 30}));
  // With procedure -1 the collection stays closed and Insert is disabled, so no row can be added
  // without a procedure.
  f.SetPreventivo(-1, false);
  EXPECT_FALSE(f.xqcArtPreventivi->Active());
  EXPECT_FALSE(f.xacInsert->isEnabled());
}

TEST_F(ArtPreventivi, GridShowsCodeDescriptionQuantityAndUnitAndTheCodeTheClerkWorksWith) {
  // artCod picks which code the clerk works with; the comments give article 16's own code, its
  // manufacturer code, and no ISO code, which is why case 2 expects an empty code.
  struct Caso {
    int artCod;
    QString codice;   // of article 16 ("00016", manufacturer "8056789000238", no ISO code)
    QString scritto;  // typed into the code lookup
    int scelto;
  } casi[] = {{0, "00016", "00017", 17}, {1, "8056789000238", "8056789000313", 17}, {2, "", "9788808123459", 40}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.artCod);
    Contesto.ArtCod = c.artCod;
    TfrPuxArtPreventivi f;
    f.SetPreventivo(kConOfferte, false);
    // Locate makes article 16 current, so both the grid row and the detail lookups can be checked
    // against it.
    ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 16));
    EXPECT_EQ(titoli(*f.grFrame), (QStringList{"Codice", "Descrizione", "Quantità richiesta", "Unità di Misura"}));
    // The collection's record number is used as the grid row, because the grid mirrors the
    // collection.
    const QModelIndex riga = f.grFrame->model()->index(f.xqcArtPreventivi->RecNo(), 0);
    EXPECT_EQ(riga.data().toString(), c.codice);
    // The quantity shows three decimals with a comma, and the unit column shows the unit's
    // description.
    EXPECT_EQ(riga.siblingAtColumn(2).data().toString(), QStringLiteral("40,000"));
    EXPECT_EQ(riga.siblingAtColumn(3).data().toString(), QStringLiteral("Scatola da 5 risme"));
    // The code lookup shows and resolves that code.
    EXPECT_EQ(f.xdlCodArt->Text(), c.codice);
    EXPECT_EQ(f.xdlArticolo->Text(), QStringLiteral("Carta per fotocopie A4 80 g/mq"));
    // SortByColumn reports whether it sorted: description can be sorted and quantity cannot.
    EXPECT_TRUE(f.grFrame->SortByColumn(1));   // description
    EXPECT_FALSE(f.grFrame->SortByColumn(2));  // quantity: no sort
    f.xacInsert->trigger();
    // The typed code is resolved in the same code kind as the context, so each case expects the
    // article its code belongs to.
    scegli(f.xdlCodArt, c.scritto);
    EXPECT_EQ(f.xdlArticolo->KeyValue(), c.scelto);
    // Cancel drops the new row so the next case starts from the stored rows.
    f.xacCancel->trigger();
  }
}

TEST_F(ArtPreventivi, QuantityMustBeAboveZeroWhateverPathSavesTheRow) {
  // The refusal text is taken from the frame, so cases compare against it without restating its
  // wording.
  const QString rifiutata = TfrPuxArtPreventivi::TestoQuantita();
  struct Caso {
    const char* scritta;
    // Zero, negative, zero with decimals and empty all get the same refusal; more than 3 decimals
    // and non-numbers are refused with their own field messages; "1.250,5" reads the dot as
    // thousands separator and stores 1250.5.
    QString messaggio;  // empty: saved
    QString salvata;    // the stored quantity
  } casi[] = {
      {"0", rifiutata, {}},
      {"-1", rifiutata, {}},
      {"0,000", rifiutata, {}},
      {"", rifiutata, {}},
      {"1,2345", "Attenzione!\nIl campo 'Quantità richiesta' ammette al massimo 3 decimali.", {}},
      {"due", "Attenzione!\nIl valore del campo 'Quantità richiesta' non è un numero valido.", {}},
      {"0,001", {}, "0.001000"},
      {"1.250,5", {}, "1250.500000"},  // the last one stays for what follows
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.scritta);
    // Removing article 2's row before each case keeps the duplicate-article check from refusing
    // the new row.
    Exec(QStringLiteral("DELETE FROM TPREART WHERE IPREID = %1 AND IARTID = 2").arg(kSenzaOfferte));
    TfrPuxArtPreventivi f;
    f.SetPreventivo(kSenzaOfferte, false);
    // Messages are cleared after loading, so only the ones from posting are compared.
    KvMessageScript::Clear();
    NuovaRiga(f, QStringLiteral("00002"), QString::fromUtf8(c.scritta));
    f.xacPost->trigger();
    // Selecting from RDB$DATABASE returns exactly one row even when no TPREART row exists; the
    // inner select is then null and reads as an empty string.
    const QString salvata = Scalar(QStringLiteral("SELECT (SELECT CAST(FPREARTQUANTITA AS VARCHAR(40)) FROM TPREART "
                                                  "WHERE IPREID = %1 AND IARTID = 2) FROM RDB$DATABASE")
                                       .arg(kSenzaOfferte))
                                .toString();
    if (c.messaggio.isEmpty()) {
      EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
      // A saved row leaves the collection browsing with the stored quantity.
      EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Browse);
      EXPECT_EQ(salvata, c.salvata);
    } else {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{c.messaggio});
      // A refused row stays in Insert with what was typed; Cancel then discards it.
      EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Insert);  // kept to be mended
      EXPECT_TRUE(salvata.isEmpty());
      f.xacCancel->trigger();
    }
  }
  // The grid without thousands separator, the field with it.
  TfrPuxArtPreventivi f;
  // A new frame reloads the rows, so the quantity of the last case shows as it was stored.
  f.SetPreventivo(kSenzaOfferte, false);
  ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 2));
  // The grid column shows 1250,500 without the thousands separator while the edit field shows
  // 1.250,500.
  EXPECT_EQ(f.grFrame->model()->index(f.xqcArtPreventivi->RecNo(), 2).data().toString(), QStringLiteral("1250,500"));
  EXPECT_EQ(f.xdnMerceRichiesta->text(), QStringLiteral("1.250,500"));

  // The collection refuses it too, without the frame's save; so a row with no article.
  f.xacInsert->trigger();
  // Setting fields and calling Post on the collection directly skips the frame's save action, so
  // this checks that the collection validates the quantity on its own.
  f.xqcArtPreventivi->SetFieldValue(QStringLiteral("IARTID"), 7);
  f.xqcArtPreventivi->SetFieldValue(QStringLiteral("FPREARTQUANTITA"), 0.0);
  EXPECT_EQ(f.xqcArtPreventivi->Post().error(), rifiutata);
  f.xqcArtPreventivi->SetFieldValue(QStringLiteral("FPREARTQUANTITA"), 3.0);
  // With a valid quantity but no article, Post refuses with the Articolo message instead.
  f.xqcArtPreventivi->SetFieldValue(QStringLiteral("IARTID"), QVariant());
  EXPECT_EQ(f.xqcArtPreventivi->Post().error(),
            QStringLiteral("Attenzione!\nE' necessario valorizzare il campo \"Articolo\"."));
  f.xacCancel->trigger();
  // The ten stored rows plus article 2 from the last saved case give 11; neither direct Post added
  // a row.
  EXPECT_EQ(Righe(kSenzaOfferte).size(), 11);
}

TEST_F(ArtPreventivi, LeavingTheQuantityRefusesAValueNotAboveZero) {
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kSenzaOfferte, false);
  // The current row is put in Edit so the quantity field takes input.
  f.xacEdit->trigger();
  struct Caso {
    const char* scritta;
    bool rifiutata;
  } casi[] = {{"0", true}, {"-3", true}, {"0,001", false}, {"", false}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.scritta);
    KvMessageScript::Clear();
    retype(f.xdnMerceRichiesta, QString::fromUtf8(c.scritta));
    // A tab-reason focus-out stands for the clerk moving to another field, which is when the check
    // runs.
    QFocusEvent uscita(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.xdnMerceRichiesta, &uscita);
    EXPECT_EQ(KvMessageScript::Texts(),
              c.rifiutata ? QStringList{TfrPuxArtPreventivi::TestoQuantita()} : QStringList{});
  }
  // The message box taking the focus is no leaving.
  retype(f.xdnMerceRichiesta, QStringLiteral("0"));
  KvMessageScript::Clear();
  // ActiveWindowFocusReason is the focus loss a message box causes; the check must not run then,
  // or the warning would trigger itself again.
  QFocusEvent finestra(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(f.xdnMerceRichiesta, &finestra);
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty());
}

TEST_F(ArtPreventivi, AnArticleOccursOncePerProcedure) {
  struct Caso {
    const char* nome;
    // Each case either adds a row or moves article 3's row to another article, then posts with
    // quantity 9.
    bool modifica;  // edits the row of article 3 rather than adding one
    const char* codice;
    bool doppio;
  } casi[] = {
      {"new row, article already there", false, "00001", true},
      {"new row, other article", false, "00007", false},
      {"changed row to an article already there", true, "00004", true},
      {"changed row to another article", true, "00011", false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    TfrPuxArtPreventivi f;
    f.SetPreventivo(kSenzaOfferte, false);
    const QStringList prima = Righe(kSenzaOfferte);
    KvMessageScript::Clear();
    if (c.modifica) {
      ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 3));
      f.xacEdit->trigger();
      scegli(f.xdlCodArt, QString::fromLatin1(c.codice));
      retype(f.xdnMerceRichiesta, QStringLiteral("9"));
    } else {
      NuovaRiga(f, QString::fromLatin1(c.codice), QStringLiteral("9"));
    }
    f.xacPost->trigger();
    // Both outcomes end in Browse: the row is saved, or the duplicate is refused and the change
    // undone.
    EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Browse);  // saved, or the change undone
    if (c.doppio) {
      EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxArtPreventivi::TestoArticoloGiaInserito()});
      EXPECT_EQ(Righe(kSenzaOfferte), prima);
      // After a refusal, neither the stored rows nor the collection gain a row.
      EXPECT_EQ(f.xqcArtPreventivi->RecordCount(), prima.size());
    } else {
      EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
      EXPECT_NE(Righe(kSenzaOfferte), prima);
      // The code is turned into the article id by toInt, for example "00007" becomes 7, giving the
      // row text "7:9.000000".
      EXPECT_TRUE(Righe(kSenzaOfferte)
                      .contains(QString::number(QString::fromLatin1(c.codice).toInt()) + QStringLiteral(":9.000000")));
    }
  }
}

TEST_F(ArtPreventivi, ChangingARowOfAProcedureWithOffersAsksFirst) {
  const QString domanda = TfrPuxArtPreventivi::TestoOfferteCollegate();
  struct Caso {
    // Only editing an existing row of procedure 7, which has offers, asks the question; the answer
    // decides whether the change is stored.
    int preventivo;
    bool nuova;
    int risposta;  // to the question, when asked
    bool chiesto;
    bool salvato;
  } casi[] = {
      {kConOfferte, false, mrNo, true, false},
      {kConOfferte, false, mrYes, true, true},
      {kConOfferte, true, mrNone, false, true},  // a new row asks nothing
      {kSenzaOfferte, false, mrNone, false, true},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.preventivo).arg(c.nuova).arg(c.risposta).toStdString());
    TfrPuxArtPreventivi f;
    f.SetPreventivo(c.preventivo, false);
    const QStringList prima = Righe(c.preventivo);
    if (c.nuova) {
      NuovaRiga(f, QStringLiteral("00040"), QStringLiteral("2"));
    } else {
      f.xacEdit->trigger();
      // The edit changes the quantity of the current row to 77.
      retype(f.xdnMerceRichiesta, QStringLiteral("77"));
    }
    KvMessageScript::Clear();
    // An answer is queued only for cases that expect the question.
    if (c.chiesto) KvMessageScript::Answer(c.risposta);
    f.xacPost->trigger();
    const auto shown = KvMessageScript::Messages();
    if (c.chiesto) {
      // Exactly one message, a Yes/No warning with the offers text, must be shown.
      ASSERT_EQ(shown.size(), 1);
      EXPECT_EQ(shown[0].text, domanda);
      EXPECT_EQ(shown[0].type, TMsgDlgType::mtWarning);
      EXPECT_EQ(shown[0].buttons, mbYesNo);
    } else {
      EXPECT_TRUE(shown.isEmpty());
    }
    EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Browse);
    // Rows differ from the snapshot only when the change or new row was stored.
    EXPECT_EQ(Righe(c.preventivo) != prima, c.salvato);
    if (!c.salvato) {
      // After No, the field shows the stored 40,000 again, which shows the edit was undone and not
      // just left unsaved.
      EXPECT_EQ(f.xdnMerceRichiesta->text(), QStringLiteral("40,000"));  // the change undone
    }
  }
  // The final quantity follows the requested one.
  EXPECT_EQ(Righe(kSenzaOfferte).first(), QStringLiteral("1:77.000000"));
}

TEST_F(ArtPreventivi, TheTwoLookupsFollowEachOtherAndTheRowShowsTheArticle) {
  // The long description is what the frame shows as the article's notes.
  Exec(QStringLiteral("UPDATE TART_ARTICOLI SET SARTDESCL = 'Note del toner' WHERE IARTID = 29"));
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kSenzaOfferte, false);
  f.xacInsert->trigger();
  scegli(f.xdlCodArt, QStringLiteral("00029"));
  EXPECT_EQ(f.xdlArticolo->Text(), QStringLiteral("Toner nero per stampante laser HP 59A"));
  EXPECT_EQ(f.xmNoteArticolo->toPlainText(), QStringLiteral("Note del toner"));
  // Choosing the article also fills the unit-of-measure description in the row.
  EXPECT_EQ(f.xqcArtPreventivi->FieldValue(QStringLiteral("SUNMDESCS")).toString(), QStringLiteral("Pezzi"));

  // Choosing by description fills the code lookup and the row's SARTCOD, and replaces the notes
  // with those of the new article, which has none.
  scegli(f.xdlArticolo, QStringLiteral("Cavo HDMI 3 m"));
  EXPECT_EQ(f.xdlCodArt->Text(), QStringLiteral("00034"));
  EXPECT_EQ(f.xqcArtPreventivi->FieldValue(QStringLiteral("SARTCOD")).toString(), QStringLiteral("00034"));
  EXPECT_TRUE(f.xmNoteArticolo->toPlainText().isEmpty());

  // Emptying one empties the other.
  scegli(f.xdlArticolo, QString());
  // Clearing the description lookup clears the code lookup and sets the row's article to null.
  EXPECT_TRUE(f.xdlCodArt->Text().isEmpty());
  EXPECT_TRUE(f.xqcArtPreventivi->FieldValue(QStringLiteral("IARTID")).isNull());

  // Only articles with a stock row for the year, not historicized, are offered.
  Articolo(9001, QStringLiteral("Senza giacenza"), QStringLiteral("1"), QStringLiteral("0"), false);
  // 9001 has no 2026 stock row and 9002 is marked deleted through DDELETE; both must be refused by
  // the code lookup.
  Articolo(9002, QStringLiteral("Storicizzato"));
  Exec(QStringLiteral("UPDATE TART_ARTICOLI SET DDELETE = CURRENT_TIMESTAMP WHERE IARTID = 9002"));
  for (const char* codice : {"9001", "9002"}) {
    KvMessageScript::Clear();
    scegli(f.xdlCodArt, QString::fromLatin1(codice));
    EXPECT_EQ(KvMessageScript::Texts(), QStringList{QStringLiteral("Attenzione!\nValore non trovato.")});
    // After "not found", the lookup holds no article, reported as key -1.
    EXPECT_EQ(f.xdlCodArt->KeyValue(), -1);
  }
  f.xacCancel->trigger();

  // On an empty procedure a choice starts its first row.
  Exec(QStringLiteral("DELETE FROM TPREART WHERE IPREID = %1").arg(kSenzaOfferte));
  // Reloading after deleting every row leaves the procedure empty.
  f.SetPreventivo(kSenzaOfferte, false);
  // On an empty procedure, a lookup choice alone puts the collection in Insert without the Insert
  // action.
  scegli(f.xdlArticolo, QStringLiteral("Cavo HDMI 3 m"));
  EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Insert);
  retype(f.xdnMerceRichiesta, QStringLiteral("2"));
  f.xacPost->trigger();
  EXPECT_EQ(Righe(kSenzaOfferte), QStringList{QStringLiteral("34:2.000000")});
}

TEST_F(ArtPreventivi, ABarCodeBeginningWithEightChoosesTheArticle) {
  // Article 9003's manufacturer code is "899003", but it has no stock row, so a read of that code
  // must find nothing.
  Articolo(9003, QStringLiteral("Senza giacenza"), QStringLiteral("1"), QStringLiteral("0"), false);
  TfrPuxArtPreventivi f;
  // The frame is shown and activated so the focus checks below are about a real active window.
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  struct Caso {
    const char* letto;
    // A bar code starting with 8 is taken and its text cleared even when no article matches; other
    // text is left in place and the row keeps article 2.
    int articolo;       // chosen; -1 none
    bool letturaFatta;  // the code was taken (text cleared)
  } casi[] = {
      {"8012345000081", 1, true},             // manufacturer code of article 1
      {"8099999999999", -1, true},            // no article
      {"899003", -1, true},                   // an article without stock row for the year
      {"80123450000810000000000", -1, true},  // longer than any manufacturer code
      {"9012345000081", -1, false},           // not a bar code
      {"0001", -1, false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.letto);
    // Removing article 2's row keeps each case's new row from being a duplicate.
    Exec(QStringLiteral("DELETE FROM TPREART WHERE IPREID = %1 AND IARTID = 2").arg(kSenzaOfferte));
    f.SetPreventivo(kSenzaOfferte, false);
    const int righe = f.xqcArtPreventivi->RecordCount();
    f.xacInsert->trigger();
    // The row starts with article 2, so a failed read shows whether the lookup was cleared or left
    // alone.
    scegli(f.xdlCodArt, QStringLiteral("00002"));
    f.edCodBarre->setFocus();
    retype(f.edCodBarre, QString::fromLatin1(c.letto));
    KvMessageScript::Clear();
    press(f.edCodBarre, Qt::Key_Return);
    // Neither a match nor a failed read shows a message.
    EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << KvMessageScript::Texts().join('|').toStdString();
    if (c.articolo >= 0) {
      EXPECT_EQ(f.xdlCodArt->KeyValue(), c.articolo);
      EXPECT_EQ(f.xdlArticolo->KeyValue(), c.articolo);
      // After a match, focus moves to the quantity so the clerk can type it next.
      EXPECT_EQ(QApplication::focusWidget(), f.xdnMerceRichiesta);
    } else {
      // Not found: the lookup emptied; not a bar code: the row as it was.
      EXPECT_EQ(f.xdlCodArt->KeyValue(), c.letturaFatta ? -1 : 2);
      // When no article is chosen, focus stays on the bar code field for another read.
      EXPECT_EQ(QApplication::focusWidget(), f.edCodBarre);
    }
    EXPECT_EQ(f.edCodBarre->text().isEmpty(), c.letturaFatta);
    f.xacCancel->trigger();
    // Cancel discards the new row, so the row count returns to its value before Insert.
    EXPECT_EQ(f.xqcArtPreventivi->RecordCount(), righe);
  }
  // Read while browsing, it adds a row instead of changing the row shown.
  f.SetPreventivo(kSenzaOfferte, false);
  // Article 3's row is current and the collection is browsing when the code is read.
  ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 3));
  retype(f.edCodBarre, QStringLiteral("8023456000280"));  // article 7
  press(f.edCodBarre, Qt::Key_Return);
  EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Insert);
  retype(f.xdnMerceRichiesta, QStringLiteral("3"));
  f.xacPost->trigger();
  // Article 3's row keeps its quantity 8, and the read added a new row for article 7 with 3.
  EXPECT_TRUE(Righe(kSenzaOfferte).contains(QStringLiteral("3:8.000000")));
  EXPECT_TRUE(Righe(kSenzaOfferte).contains(QStringLiteral("7:3.000000")));
}

TEST_F(ArtPreventivi, CopyPutsTheArticleNotesIntoTheRowNote) {
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kConOfferte, false);  // article 16 has notes, article 17 none
  ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 16));
  const QString note = QStringLiteral("Risme da 500 fogli, scatola da 5 risme. Carta certificata FSC/Ecolabel.");
  EXPECT_EQ(f.xmNoteArticolo->toPlainText(), note);
  // Copy puts the row in Edit and copies the article notes into the row note.
  f.buCopia->click();
  EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Edit);
  EXPECT_EQ(f.xmeNote->toPlainText(), note);
  // Procedure 7 has offers, so saving a changed row asks first; Yes lets it save.
  KvMessageScript::Answer(mrYes);
  f.xacPost->trigger();
  // The note is read back from the stored row to show the copy was saved.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SPREARTNOTE FROM TPREART WHERE IPREARTID = 31")).toString(), note);

  // An article without notes leaves a typed note as it is.
  ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 17));
  f.xacEdit->trigger();
  f.xmeNote->setPlainText(QStringLiteral("Consegna al plesso"));
  // Copying from an article with no notes leaves the typed note as it is.
  f.buCopia->click();
  EXPECT_EQ(f.xmeNote->toPlainText(), QStringLiteral("Consegna al plesso"));
  f.xacCancel->trigger();
}

TEST_F(ArtPreventivi, LockedRowsAndLockedProceduresStayAsTheyAre) {
  Exec(QStringLiteral("UPDATE TPREART SET ILOCKED = 1 WHERE IPREARTID = 59"));  // article 1 of procedure 12
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kSenzaOfferte, false);
  ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 1));
  // On a locked row, Edit, Delete and the detail page are disabled, and Copy leaves the collection
  // browsing.
  EXPECT_FALSE(f.xacEdit->isEnabled());
  EXPECT_FALSE(f.xacDelete->isEnabled());
  EXPECT_FALSE(f.DetailPage()->isEnabled());
  f.buCopia->click();
  EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Browse);
  ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), 3));
  // Moving to an unlocked row of the same procedure enables editing again, so the lock applies per
  // row.
  EXPECT_TRUE(f.xacEdit->isEnabled());
  EXPECT_TRUE(f.DetailPage()->isEnabled());

  // The second argument locks the whole procedure, which disables adding as well as editing.
  f.SetPreventivo(kSenzaOfferte, true);  // a locked procedure
  EXPECT_FALSE(f.xacInsert->isEnabled());
  EXPECT_FALSE(f.xacEdit->isEnabled());
  EXPECT_FALSE(f.DetailPage()->isEnabled());
  // Setting the procedure again without the lock enables Insert again.
  f.SetPreventivo(kSenzaOfferte, false);
  EXPECT_TRUE(f.xacInsert->isEnabled());
}

TEST_F(ArtPreventivi, DeletingAsksFirstAndKeepsARowAnOfferPrices) {
  struct Caso {
    int preventivo;
    int articolo;
    int risposta;
    QStringList messaggi;
    bool cancellata;
  } casi[] = {
      {kSenzaOfferte, 3, mrNo, {"Cancellare il record?"}, false},
      {kSenzaOfferte, 3, mrYes, {"Cancellare il record?"}, true},
      {kConOfferte, 16, mrYes, {"Cancellare il record?", TfrPuxArtPreventivi::TestoArticoloQuotato()}, false},
  };
  for (const Caso& c : casi) {
    // Combines article and answer into one trace value to tell the cases apart.
    SCOPED_TRACE(c.articolo * 10 + c.risposta);
    TfrPuxArtPreventivi f;
    f.SetPreventivo(c.preventivo, false);
    const int righe = Righe(c.preventivo).size();
    ASSERT_TRUE(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), c.articolo));
    KvMessageScript::Clear();
    KvMessageScript::Answer(c.risposta);
    f.xacDelete->trigger();
    EXPECT_EQ(KvMessageScript::Texts(), c.messaggi);
    EXPECT_EQ(Righe(c.preventivo).size(), c.cancellata ? righe - 1 : righe);
    // Locate tells whether the row is still in the collection, which matches whether it was
    // deleted.
    EXPECT_EQ(f.xqcArtPreventivi->Locate(QStringLiteral("IARTID"), c.articolo), !c.cancellata);
  }
}

TEST_F(ArtPreventivi, RowTypedBeforeTheProcedureMovesIsSavedOrKept) {
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kSenzaOfferte, false);
  // With nothing typed, the pending save succeeds without doing anything.
  EXPECT_TRUE(KvOk(f.SalvaInSospeso()));  // nothing typed

  NuovaRiga(f, QStringLiteral("00040"), QStringLiteral("0"));
  // A pending row with quantity 0 is refused with the quantity message and stays in Insert.
  EXPECT_FALSE(f.SalvaInSospeso().ok());
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxArtPreventivi::TestoQuantita()});
  EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Insert);

  // Sorting the list goes through the same save.
  KvMessageScript::Clear();
  // Sorting first runs the same pending save, so it is refused and the row stays in Insert.
  EXPECT_FALSE(f.grFrame->SortByColumn(1));
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxArtPreventivi::TestoQuantita()});
  EXPECT_EQ(f.xqcArtPreventivi->GetState(), KvState::Insert);

  retype(f.xdnMerceRichiesta, QStringLiteral("5"));
  // Once the quantity is fixed, the pending row saves and the frame can move to another procedure.
  EXPECT_TRUE(KvOk(f.SalvaInSospeso()));
  EXPECT_TRUE(Righe(kSenzaOfferte).contains(QStringLiteral("40:5.000000")));
  f.SetPreventivo(kConOfferte, false);
  EXPECT_EQ(f.Preventivo(), kConOfferte);
  // Procedure 7 holds 8 rows, and the frame now shows them.
  EXPECT_EQ(f.xqcArtPreventivi->RecordCount(), 8);
}

// The frame on the "Articoli" page of the procedures window, following its list.
class ArtPreventiviNellaFinestra : public Acquisti {};

TEST_F(ArtPreventiviNellaFinestra, FollowsTheProcedureAndKeepsItWhileARowCannotBeSaved) {
  Programma p;
  // The procedures window is opened through its action name, as the program opens it.
  auto* fm = p.Apri<TfmPuxPreventivi>("xafPreventivi");
  ASSERT_NE(fm, nullptr);
  TfrPuxArtPreventivi* f = fm->frArtPreventivi;
  // The frame sits on the articles page and follows the procedure list's current record.
  ASSERT_EQ(f->parentWidget(), fm->tsArticoli);
  TKvQueryCollection* preventivi = fm->dmPuxPreventivi->xqcPreventivi;
  ASSERT_TRUE(preventivi->Locate(QStringLiteral("IPREID"), 12));
  EXPECT_EQ(f->Preventivo(), 12);
  EXPECT_EQ(f->xqcArtPreventivi->RecordCount(), 10);

  f->xacInsert->trigger();
  scegli(f->xdlCodArt, QStringLiteral("00040"));
  retype(f->xdnMerceRichiesta, QStringLiteral("0"));
  KvMessageScript::Clear();
  // Moving the list while a row cannot be saved shows the quantity message, moves the list back to
  // 12 and keeps the row in Insert.
  preventivi->Locate(QStringLiteral("IPREID"), 11);
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TfrPuxArtPreventivi::TestoQuantita()});
  EXPECT_EQ(fm->dmPuxPreventivi->IdCorrente(), 12);  // the list went back
  EXPECT_EQ(f->xqcArtPreventivi->GetState(), KvState::Insert);

  retype(f->xdnMerceRichiesta, QStringLiteral("4"));
  // With a valid quantity the move goes through: the frame shows procedure 11's two rows and the
  // row was stored on 12.
  ASSERT_TRUE(preventivi->Locate(QStringLiteral("IPREID"), 11));
  EXPECT_EQ(f->Preventivo(), 11);
  EXPECT_EQ(f->xqcArtPreventivi->RecordCount(), 2);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(FPREARTQUANTITA AS VARCHAR(40)) FROM TPREART WHERE IPREID = 12 AND "
                                  "IARTID = 40"))
                .toString(),
            QStringLiteral("4.000000"));
}

// ---- the search window ----------------------------------------------------

class RicercaArticoli : public ArtPreventivi {
 protected:
  void SetUp() override {
    ArtPreventivi::SetUp();
    // 9001 is under its minimum (stock 2, minimum 5), 9002 is above it, and 9003 has stock 0 with
    // minimum 0; 9004 has no stock row for the year.
    Articolo(9001, QStringLiteral("AAA sottoscorta"), QStringLiteral("2"), QStringLiteral("5"));
    Articolo(9002, QStringLiteral("AAA sopra la scorta"), QStringLiteral("10"), QStringLiteral("5"));
    Articolo(9003, QStringLiteral("AAA senza scorta minima"), QStringLiteral("0"), QStringLiteral("0"));
    Articolo(9004, QStringLiteral("AAA senza giacenza"), QStringLiteral("0"), QStringLiteral("0"), false);
    // Two rows of one supplier for one article (the registry may hold them).
    Exec(QStringLiteral("INSERT INTO TARTBEN (IARTBENID, IARTID, IBENID) VALUES (9001, 9001, 1)"));
    Exec(QStringLiteral("INSERT INTO TARTBEN (IARTBENID, IARTID, IBENID) VALUES (9002, 9001, 1)"));
    Exec(QStringLiteral("INSERT INTO TARTBEN (IARTBENID, IARTID, IBENID) VALUES (9003, 9003, 2)"));
  }
  // Keeps only the ids of this fixture's articles, in the dataset's order, so the demo articles do
  // not affect the checks.
  static QList<int> Test(const TfmKvSearch& w) {
    QList<int> out;
    const TKvQueryCollection* c = w.GetDataSet();
    const int id = c->FieldIndex(QStringLiteral("IARTID"));
    for (int r = 0; r < c->RecordCount(); ++r)
      if (c->Value(r, id).toInt() >= 9000) out << c->Value(r, id).toInt();
    return out;
  }
};

TEST_F(RicercaArticoli, FiltersListTheYearsArticlesUnderMinimumStockOrOfASupplier) {
  TfmPuxSearchArt w;
  w.Imposta(TfmPuxSearchArt::PerDescrizione);
  ASSERT_TRUE(KvOk(w.Open()));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Articoli"));
  EXPECT_EQ(w.width(), 780);
  EXPECT_EQ(titoli(*w.Grid()),
            (QStringList{"Descrizione", "Codice", "Giacenza", "Pr. ultimo carico", "Costo Unit. Medio"}));
  EXPECT_EQ(w.cbFiltro->currentText(), QStringLiteral("(Nessuna condizione)"));
  // By description, "AAA senza" sorts before "AAA sopra", which sorts before "AAA sottoscorta",
  // giving 9003, 9002, 9001.
  EXPECT_EQ(Test(w), (QList<int>{9003, 9002, 9001}));  // by description
  // 9004 is missing because it has no stock row for the year.
  EXPECT_EQ(w.GetDataSet()->RecordCount(), 43);        // the demo's 40 and these three

  struct Caso {
    int filtro;
    int fornitore;
    QList<int> articoli;
  } casi[] = {
      {TfmPuxSearchArt::Sottoscorta, -1, {9001}},
      {TfmPuxSearchArt::Fornitore, -1, {}},  // no supplier given: nothing
      {TfmPuxSearchArt::Fornitore, 1, {9001}},
      {TfmPuxSearchArt::Fornitore, 2, {9003}},
      {TfmPuxSearchArt::NessunaCondizione, -1, {9003, 9002, 9001}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.filtro * 10 + c.fornitore);
    w.SetFornitore(c.fornitore);
    w.SetFiltro(c.filtro);
    EXPECT_EQ(Test(w), c.articoli);
  }
  // Under minimum stock in the demo: the rows whose stock fell to their minimum.
  w.SetFiltro(TfmPuxSearchArt::Sottoscorta);
  // The count must equal the stock rows for institute 1 and 2026 whose current stock is at or
  // below a positive minimum.
  EXPECT_EQ(w.GetDataSet()->RecordCount(),
            Scalar(QStringLiteral("SELECT COUNT(*) FROM TGIA_GIACENZE WHERE IDWGID = 1 AND IGIAESERCIZIOFIN = 2026 "
                                  "AND FGIAGIACATT <= FGIASCORTAMIN AND FGIASCORTAMIN > 0"))
                .toInt());

  // By code: the code first, the unit of measure last; typing filters.
  TfmPuxSearchArt c;
  // The code layout puts the code first and the unit of measure last, and its first record is code
  // "00001".
  c.Imposta(TfmPuxSearchArt::PerCodice);
  ASSERT_TRUE(KvOk(c.Open()));
  EXPECT_EQ(titoli(*c.Grid()),
            (QStringList{"Codice", "Descrizione", "Giacenza", "Pr. ultimo carico", "Unità di Misura"}));
  EXPECT_EQ(c.GetDataSet()->FieldValue(QStringLiteral("SARTCOD")).toString(), QStringLiteral("00001"));
  // Filtering on the description field with "sopra la" leaves only 9002 among the fixture's
  // articles.
  c.SetFilterFieldName(QStringLiteral("SARTDESCS"));
  c.SetFilterText(QStringLiteral("sopra la"));
  EXPECT_TRUE(c.ApplyFilter());
  EXPECT_EQ(Test(c), QList<int>{9002});

  // The code column is the code the clerk works with, and orders the list.
  for (int artCod : {1, 2}) {
    SCOPED_TRACE(artCod);
    Contesto.ArtCod = artCod;
    TfmPuxSearchArt a;
    a.Imposta(TfmPuxSearchArt::PerCodice);
    ASSERT_TRUE(KvOk(a.Open()));
    const QString campo = CampoCodiceArticolo(artCod);
    EXPECT_EQ(static_cast<const TKvCollectionModel*>(a.Grid()->model())->FieldOfColumn(0), campo);
    QStringList codici;
    const TKvQueryCollection* righe = a.GetDataSet();
    for (int r = 0; r < righe->RecordCount(); ++r) codici << righe->Value(r, righe->FieldIndex(campo)).toString();
    EXPECT_TRUE(std::is_sorted(codici.begin(), codici.end()));
    // The last codes come from Articolo's pattern for 9003, "899003" and "ISO9003"; 9004 is not
    // listed.
    EXPECT_EQ(codici.last(), artCod == 1 ? QStringLiteral("899003") : QStringLiteral("ISO9003"));
  }
}

TEST_F(RicercaArticoli, TheCodeLookupRemembersItsFilterTheDescriptionLookupStartsAtTheFirst) {
  TfrPuxArtPreventivi f;
  f.SetPreventivo(kSenzaOfferte, false);
  f.xacInsert->trigger();
  QStringList visti;
  // The first opening from the code lookup: the clerk picks "under minimum
  // stock" and chooses the article there.
  KvDialogScript::Next<TfmPuxSearchArt>([&](TfmPuxSearchArt& w) {
    // Records the filter the window opens with and its last column, which shows this is the code
    // layout.
    visti << w.cbFiltro->currentText() << titoli(*w.Grid()).last();
    w.cbFiltro->setCurrentIndex(TfmPuxSearchArt::Sottoscorta);
    // The chosen filter must list 9001 so it can be made current and accepted.
    ASSERT_TRUE(w.GetDataSet()->Locate(QStringLiteral("IARTID"), 9001));
    w.OkButton()->click();
  });
  // F2 in the code lookup opens the search window, as the search button does below.
  press(f.xdlCodArt->LineEdit(), Qt::Key_F2);
  EXPECT_EQ(f.xdlCodArt->KeyValue(), 9001);
  EXPECT_EQ(f.xdlArticolo->Text(), QStringLiteral("AAA sottoscorta"));
  // The filter chosen from the code lookup is remembered under the procedure-articles key of
  // PuxFiltriArticoli.
  EXPECT_EQ(PuxFiltriArticoli[TfmPuxSearchArt::kContestoArticoliPreventivo], TfmPuxSearchArt::Sottoscorta);

  // Opened again from the code lookup: the filter kept, the article current.
  KvDialogScript::Next<TfmPuxSearchArt>([&](TfmPuxSearchArt& w) {
    // On reopening, the remembered filter is shown and the chosen article is current.
    visti << w.cbFiltro->currentText() << QString::number(w.GetDataSet()->FieldValue(QStringLiteral("IARTID")).toInt());
    w.CancelButton()->click();
  });
  f.xdlCodArt->SearchButton()->click();
  // From the description lookup: the first filter, whatever was left, and not remembered.
  KvDialogScript::Next<TfmPuxSearchArt>([&](TfmPuxSearchArt& w) {
    // The description lookup opens with no condition and the description layout, ending with the
    // unit cost column; its filter change is not remembered.
    visti << w.cbFiltro->currentText() << titoli(*w.Grid()).last();
    w.cbFiltro->setCurrentIndex(TfmPuxSearchArt::Fornitore);
    w.CancelButton()->click();
  });
  f.xdlArticolo->SearchButton()->click();
  EXPECT_EQ(visti, (QStringList{"(Nessuna condizione)", "Unità di Misura", "Articoli in sottoscorta", "9001",
                                "(Nessuna condizione)", "Costo Unit. Medio"}));
  EXPECT_EQ(PuxFiltriArticoli[TfmPuxSearchArt::kContestoArticoliPreventivo], TfmPuxSearchArt::Sottoscorta);
  // Cancelling the window keeps the article already chosen.
  EXPECT_EQ(f.xdlCodArt->KeyValue(), 9001);  // cancelled: the choice stays

  // Opening a procedure-side window starts again from the first filter.
  AzzeraFiltriArticoli();
  KvDialogScript::Next<TfmPuxSearchArt>([&](TfmPuxSearchArt& w) {
    // After AzzeraFiltriArticoli the code lookup opens with no condition again.
    visti = QStringList{w.cbFiltro->currentText()};
    w.CancelButton()->click();
  });
  f.xdlCodArt->SearchButton()->click();
  EXPECT_EQ(visti, QStringList{"(Nessuna condizione)"});
  // Cancel drops the new row started at the beginning of the test.
  f.xacCancel->trigger();
}

}  // namespace
