/*
 * Tests the offers window, from the supplier lookup through pricing, marks, validation, saving,
 * filters and deletion. The Offerte fixture fixes the 2026 working year and the decimal setting.
 * Procedure() adds one per-article and one global procedure with invited suppliers 1000 and 1001.
 * Each test opens the window through Programma and works on its frame frPuxOfferte and data module
 * dm: xqcOfferte holds the offers and xqcDettagli the prices or marks of the current one.
 * ImpostaCella writes a grid cell through the same rules as typing and returns whether it was
 * accepted. Refusals are read back as KvMessageScript texts.
 */
#include "FenUDatabase.h"
#include "KvDbControls.h"
#include "PuxAcquistiFixture.h"
#include "PuxFFiltroOfferte.h"
#include "PuxFOfferte.h"
#include "PuxMOfferte.h"
#include "PuxROfferte.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfrAbzRicerca.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>

namespace {

class Offerte : public Acquisti {
 protected:
  void SetUp() override {
    Acquisti::SetUp();
    // The year dates are read for 2026 and institute 1 before the window opens, and the decimals
    // start at 2. Some tests change Contesto.Decimali or DwgId later.
    const FenDateEsercizio d = LeggiDateEsercizio(2026, 1);
    Contesto.InizioEsercizio = d.inizio;
    Contesto.FineEsercizio = d.fine;
    Contesto.ArtCod = 0;
    Contesto.DescOrd = 0;
    Contesto.Decimali = 2;
  }

  // Procedure 100 (per article, criterion 1 with two details) with three
  // articles of quantities 2, 3 and 5, supplier 5 invited as 1000; procedure
  // 101 (global, criterion 2 with four details) with one article, supplier
  // 5 invited as 1001.
  void Procedure(const QString& data100 = QStringLiteral("2026-06-01")) {
    // The date of procedure 100 is a parameter, so a test can place it in the future. LOFFTIPOCOMP
    // 0 makes it per article and 1 makes procedure 101 global. The final quantities equal the
    // requested ones.
    Exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, "
                        "DPREDATASCADENZA, SPREDESCS, ICRCID, LOFFTIPOCOMP) VALUES (100, 1, 2026, '00100', '%1', NULL, "
                        "'Prova per articolo', 1, 0)")
             .arg(data100));
    Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, DPREDATASCADENZA, "
         "SPREDESCS, ICRCID, LOFFTIPOCOMP) VALUES (101, 1, 2026, '00101', '2026-06-01', NULL, 'Prova globale', 2, 1)");
    Exec("INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (1001, 100, 1, 2, 2)");
    Exec("INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (1002, 100, 2, 3, 3)");
    Exec("INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (1003, 100, 3, 5, 5)");
    Exec("INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (1004, 101, 1, 1, 1)");
    Exec("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (1000, 100, 5)");
    Exec("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (1001, 101, 5)");
  }

  TfmPuxOfferte* Apri(Programma& p) {
    // The result is null when the window refuses to open. The failure then prints the captured
    // messages, and every caller asserts non-null before using it.
    auto* w = p.Apri<TfmPuxOfferte>("xafOfferte");
    EXPECT_NE(w, nullptr) << Messaggi().toStdString();
    return w;
  }
  QString Messaggi() { return KvMessageScript::Texts().join('|'); }
  int Conta(const QString& sql) { return Scalar(sql).toInt(); }

  // A new offer for an invited supplier, chosen as in the lookup.
  static void Nuova(TfrPuxOfferte& f, int iPreBenId) {
    // The lookup key is the TPREBEN id of the invited supplier, not the supplier id. After the
    // lookup is set, the detail is filled from the chosen procedure.
    f.xacInsert->trigger();
    ASSERT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
    f.xdlPreventivo->SetKeyValue(iPreBenId);
  }
  // Returns the first row whose field equals the value, or -1. Unlike the other helpers, it
  // records no failure.
  static int Riga(const TKvQueryCollection& c, const char* campo, const QVariant& valore) {
    const int f = c.FieldIndex(campo);
    for (int r = 0; r < c.RecordCount(); ++r)
      if (c.Value(r, f) == valore) return r;
    return -1;
  }
};

TEST(ImportoOfferta, QuantitiesTimesPricesAreSummedInFixedPoint) {
  struct Caso {
    QList<TRigaImporto> righe;
    const char* atteso;
  };
  QList<TRigaImporto> dieci, dodici;
  // Ten rows of 3 × 0.1 must give exactly "3", without float drift.
  for (int i = 0; i < 10; ++i) dieci << TRigaImporto{3.0, 0.1};
  // Sixteen significant digits: a sum of doubles gives 1799999999.99998.
  for (int i = 0; i < 12; ++i) dodici << TRigaImporto{1.5, 99999999.999999};
  // 9999.9999 × 999999.999999 is 9999999899.9900000001. It prints as "9999999899.99" because
  // trailing zeros are dropped. Quantities are taken at four decimals, so 1.23456 becomes 1.2346,
  // and 1.2346 × 2 = 2.4692.
  const QList<Caso> casi{
      {dieci, "3"},
      {{{2.0, 1.5}, {3.0, 0.1}}, "3.3"},
      {dodici, "1799999999.999982"},
      {{{9999.9999, 999999.999999}}, "9999999899.99"},
      {{{0.5, 1.000005}}, "0.500003"},  // half of the sixth decimal, away from zero
      {{{QStringLiteral("0.5"), QStringLiteral("1.000005")}}, "0.500003"},
      {{{5.0, QVariant()}, {QVariant(), 2.0}}, "0"},  // unquoted prices and missing quantities count 0
      {{{1.23456, 2.0}}, "2.4692"},                   // quantities at four decimals
  };
  for (const Caso& c : casi) EXPECT_EQ(ImportoArticoli(c.righe), QString::fromLatin1(c.atteso));
}

TEST_F(Offerte, LookupOffersInvitedSuppliersWithoutAnOfferAndTheOneBeingEdited) {
  Procedure();
  // Procedure 102 of the year has no articles; 103 of 2025 has no expiry
  // date; 104 of 2025 expired in 2025; 105 belongs to another institute.
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, DPREDATASCADENZA, ICRCID) "
       "VALUES (102, 1, 2026, '00102', '2026-06-01', NULL, 1)");
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, DPREDATASCADENZA, ICRCID) "
       "VALUES (103, 1, 2025, '00103', '2025-06-01', NULL, 1)");
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, DPREDATASCADENZA, ICRCID) "
       "VALUES (104, 1, 2025, '00104', '2025-06-01', '2025-06-30', 1)");
  Exec("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, DPREDATASCADENZA, ICRCID) "
       "VALUES (105, 2, 2026, '00105', '2026-06-01', NULL, 1)");
  // Each procedure except 102 gets one article. All four are then invited with supplier 5, using
  // the procedure number as the TPREBEN id.
  for (int pre : {103, 104, 105})
    Exec(QStringLiteral("INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA) VALUES (%1, %2, 1, 1)")
             .arg(pre + 1000)
             .arg(pre));
  for (int pre : {102, 103, 104, 105})
    Exec(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (%1, %1, 5)").arg(pre));

  TdmPuxOfferte dm;
  struct Caso {
    int offerta;
    QList<int> attesi;
  };
  // Without offers in 2026: 20 (procedure 7), 28 (10), 31-33 (12), and the
  // two made here; offer 14 is that of invited supplier 18.
  const QList<int> liberi{20, 28, 31, 32, 33, 103, 1000, 1001};
  // Offer 0 means a new offer, so only free invitations are candidates. Editing offer 14 or 23
  // adds its own invitation, 18 or 29. Invitation 103 is listed although it belongs to 2025,
  // because that procedure has no expiry. Invitations 102, 104 and 105 are never listed.
  const QList<Caso> casi{{0, liberi}, {14, liberi + QList<int>{18}}, {23, liberi + QList<int>{29}}};
  for (const Caso& c : casi) {
    KvResult<QList<int>> candidati = dm.Candidati(c.offerta);
    ASSERT_TRUE(candidati) << candidati.error().toStdString();
    QList<int> ottenuti = *candidati, attesi = c.attesi;
    std::sort(ottenuti.begin(), ottenuti.end());
    std::sort(attesi.begin(), attesi.end());
    EXPECT_EQ(ottenuti, attesi) << "offerta " << c.offerta;
  }

  // The window's lookup runs the same list: a supplier with an offer is
  // not found by its text, one without is.
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  f.xacInsert->trigger();
  // The text "00100 - " resolves to invitation 1000. The text for invitation 29, which already has
  // offer 23, is refused and leaves the key at 1000.
  PuxTestInput::retype(f.xdlPreventivo->LineEdit(), "00100 - ");
  EXPECT_TRUE(f.xdlPreventivo->ResolveText());
  EXPECT_EQ(f.xdlPreventivo->KeyValue(), 1000);
  KvMessageScript::Clear();
  PuxTestInput::retype(f.xdlPreventivo->LineEdit(), "00005 - Cartoleria");  // invited 29 has offer 23
  EXPECT_FALSE(f.xdlPreventivo->ResolveText());
  EXPECT_EQ(f.xdlPreventivo->KeyValue(), 1000);
}

TEST_F(Offerte, NewPerArticleOfferWritesThePricesAsZeroWhenUnquotedAndAMarkPerArticleAndDetail) {
  Procedure();
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  const int offerte = Conta("SELECT COUNT(*) FROM TOFF_OFFERTE");
  Nuova(f, 1000);
  TKvQueryCollection& d = *f.dm->xqcDettagli;
  // There is one detail row per article of procedure 100, shown in the per-article page.
  ASSERT_EQ(d.RecordCount(), 3);
  EXPECT_EQ(f.pcDettagli->currentWidget(), f.gbDettaglioOfferte);
  ASSERT_EQ(f.dm->Colonne().size(), 2);  // heaviest detail first, captions cut to 30 characters
  EXPECT_EQ(f.dm->Colonne()[0].titolo, QStringLiteral("Voto Tempi di consegna"));
  EXPECT_EQ(f.dm->Colonne()[1].titolo, QStringLiteral("Voto Conformità dei prodotti a"));
  EXPECT_EQ(f.xdlCriterioComp->KeyValue(), 1);
  EXPECT_FALSE(f.xckTipoComparazione->isChecked());
  // The procedure is dated before today: the offer is dated today.
  EXPECT_EQ(f.xddDataOfferta->Date(), DataServer());

  // A price typed in the cell's own editor: the point types the comma.
  TKvDBGrid* g = f.grDettaglioOfferte;
  // The price is typed through the grid's own editor rather than ImpostaCella, to cover the real
  // editing path.
  const QModelIndex cella = g->model()->index(0, g->Model()->ColumnOfField("IMPORTOARTICOLO"));
  g->setCurrentIndex(cella);
  g->edit(cella);
  auto* editor = g->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  PuxTestInput::type(editor, "1.5");
  EXPECT_EQ(editor->text(), QStringLiteral("1,5"));
  PuxTestInput::press(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.ImpostaCella(g, 1, "IMPORTOARTICOLO", "0,1"));
  // Two times 1.5 plus three times 0.1, the third article not quoted.
  EXPECT_EQ(f.xdnImporto->text(), QStringLiteral("3,30000"));
  // VOTO_1 is the first mark column (delivery times) and VOTO_2 the second. Row 2 is article row
  // 1003, as the 7.5 check below shows.
  EXPECT_TRUE(f.ImpostaCella(g, 0, "VOTO_1", "8"));
  EXPECT_TRUE(f.ImpostaCella(g, 2, "VOTO_2", "7,5"));
  f.xacPost->trigger();
  ASSERT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFF_OFFERTE"), offerte + 1);
  const int id = Conta("SELECT IOFFID FROM TOFF_OFFERTE WHERE IPREBENID = 1000");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(FOFFIMPORTO AS VARCHAR(40)) FROM TOFF_OFFERTE WHERE IOFFID = %1").arg(id))
                .toString(),
            QStringLiteral("3.300000"));
  // All three articles get a price row, and the unquoted one is stored as 0.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TOFFART WHERE IOFFID = %1").arg(id)), 3);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT LIST(CAST(FOFFARTIMPORTO AS VARCHAR(40)), ' ') FROM (SELECT FOFFARTIMPORTO "
                                  "FROM TOFFART WHERE IOFFID = %1 ORDER BY IPREARTID)")
                       .arg(id))
                .toString(),
            QStringLiteral("1.500000 0.100000 0.000000"));
  // Six marks are written: three articles times two details of criterion 1.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA P JOIN TOFFART A ON A.IOFFARTID = "
                                 "P.IOFFARTID WHERE P.IOFFID = %1 AND A.IOFFID = %1")
                      .arg(id)),
            6);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(P.FPTOPUNTEGGIO AS VARCHAR(40)) FROM TPTO_PUNTIOFFERTA P JOIN TOFFART "
                                  "A ON A.IOFFARTID = P.IOFFARTID WHERE P.IOFFID = %1 AND A.IPREARTID = 1003 AND "
                                  "P.IDECID = 2")
                       .arg(id))
                .toString(),
            QStringLiteral("7.500000"));

  // Edited again: a price and a mark change in place, nothing is added.
  ASSERT_TRUE(f.dm->xqcOfferte->Locate("IOFFID", id));
  ASSERT_EQ(d.RecordCount(), 3);
  // Changing a cell of a stored offer puts the offer into Edit state.
  EXPECT_TRUE(f.ImpostaCella(g, 2, "IMPORTOARTICOLO", "2"));
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Edit);
  EXPECT_TRUE(f.ImpostaCella(g, 2, "VOTO_1", "6"));
  f.xacPost->trigger();
  ASSERT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse) << Messaggi().toStdString();
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TOFFART WHERE IOFFID = %1").arg(id)), 3);
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA WHERE IOFFID = %1").arg(id)), 6);
  // The total becomes 13.3: the earlier 3.3 plus 5 × 2 for the third article.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(FOFFIMPORTO AS VARCHAR(40)) FROM TOFF_OFFERTE WHERE IOFFID = %1").arg(id))
                .toString(),
            QStringLiteral("13.300000"));
  EXPECT_EQ(Conta(QStringLiteral("SELECT P.FPTOPUNTEGGIO FROM TPTO_PUNTIOFFERTA P JOIN TOFFART A ON A.IOFFARTID = "
                                 "P.IOFFARTID WHERE A.IOFFID = %1 AND A.IPREARTID = 1003 AND P.IDECID = 1")
                      .arg(id)),
            6);

  // A detail added to the criterion later: a stored price row takes its mark.
  Exec("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, SDECDESCL, FDECPESO) VALUES (90, 1, 'IMBALLO', "
       "'Imballaggio', 1)");
  ASSERT_TRUE(f.dm->xqcOfferte->Refresh());
  ASSERT_TRUE(f.dm->xqcOfferte->Locate("IOFFID", id));
  ASSERT_EQ(f.dm->Colonne().size(), 3);
  EXPECT_EQ(f.dm->Colonne()[2].titolo, QStringLiteral("Voto Imballaggio"));
  // Row 0 is article row 1001, and the new mark is stored against it.
  EXPECT_TRUE(f.ImpostaCella(g, 0, "VOTO_3", "4"));
  f.xacPost->trigger();
  ASSERT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT A.IPREARTID FROM TPTO_PUNTIOFFERTA P JOIN TOFFART A ON A.IOFFARTID = P.IOFFARTID WHERE "
                  "P.IDECID = 90 AND P.FPTOPUNTEGGIO = 4"),
            1001);
  // After the save, every article has a mark row for the new detail, nine in all.
  EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA WHERE IOFFID = %1").arg(id)), 9);
}

TEST_F(Offerte, AnOfferIsWrittenWithItsPricesAndMarksOrNotAtAll) {
  Procedure();
  // The engine refuses the last mark of the offer.
  Exec("CREATE EXCEPTION EX_PROVA_VOTO 'voto rifiutato'");
  // The trigger raises an error only on the mark 9.25, so the last mark written fails.
  Exec("CREATE TRIGGER TPTO_PROVA FOR TPTO_PUNTIOFFERTA BEFORE INSERT AS BEGIN IF (NEW.FPTOPUNTEGGIO = 9.25) THEN "
       "EXCEPTION EX_PROVA_VOTO; END");
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  const int prezzi = Conta("SELECT COUNT(*) FROM TOFFART");
  const int voti = Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA");
  Nuova(f, 1000);
  TKvDBGrid* g = f.grDettaglioOfferte;
  EXPECT_TRUE(f.ImpostaCella(g, 0, "IMPORTOARTICOLO", "4"));
  EXPECT_TRUE(f.ImpostaCella(g, 2, "VOTO_2", "9,25"));
  f.xacPost->trigger();
  // The save fails as a whole: the offer stays in Insert, and no offer, price or mark reaches the
  // database.
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
  EXPECT_TRUE(Messaggi().contains("voto rifiutato")) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFF_OFFERTE WHERE IPREBENID = 1000"), 0);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFFART"), prezzi);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA"), voti);
  // What was typed is still there; with another mark the same offer saves.
  EXPECT_EQ(f.xdnImporto->text(), QStringLiteral("8,00000"));
  EXPECT_TRUE(f.ImpostaCella(g, 2, "VOTO_2", "9"));
  f.xacPost->trigger();
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFFART"), prezzi + 3);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA"), voti + 6);

  // Meanwhile another clerk recorded the offer of the invited supplier 1001.
  KvMessageScript::Clear();
  Nuova(f, 1001);
  // The row is written straight to the database after the form started the offer, so the conflict
  // appears only at save time. The save is refused with the "already present" text and writes no
  // marks.
  Exec("INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, IDWGID, IOFFESERCIZIOFIN) VALUES (990, 1001, 1, 2026)");
  f.xacPost->trigger();
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
  EXPECT_TRUE(KvMessageScript::Texts().value(0).startsWith(TdmPuxOfferte::TestoOffertaGiaPresente())) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA"), voti + 6);
}

// Prices and the amount show the decimals the school chose (three to six),
// two while it has chosen none; the price saved keeps all that was typed.
TEST_F(Offerte, PricesShowTheChosenDecimalsAndAreSavedAsTyped) {
  Procedure();
  const struct {
    int decimali;
    const char* prezzo;
    const char* importo;
  } casi[] = {{0, "1,235", "2,469"}, {3, "1,234567", "2,469134"}, {-1, "1,23", "2,47"}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.decimali);
    Contesto.Decimali = c.decimali;
    Programma p;
    TfmPuxOfferte* w = Apri(p);
    ASSERT_NE(w, nullptr);
    TfrPuxOfferte& f = *w->frPuxOfferte;
    Nuova(f, 1000);
    TKvDBGrid* g = f.grDettaglioOfferte;
    const int riga = Riga(*f.dm->xqcDettagli, "IDARTPREVENTIVO", 1001);  // quantity 2
    ASSERT_GE(riga, 0);
    ASSERT_TRUE(f.ImpostaCella(g, riga, "IMPORTOARTICOLO", "1,234567"));
    EXPECT_EQ(g->model()->index(riga, g->Model()->ColumnOfField("IMPORTOARTICOLO")).data().toString(),
              QLatin1String(c.prezzo));
    EXPECT_EQ(f.xdnImporto->text(), QLatin1String(c.importo));
    // The other cases cancel, so the same invitation stays free for the next case.
    if (c.decimali >= 0) {
      f.xacCancel->trigger();
      continue;
    }
    f.xacPost->trigger();
    ASSERT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse) << Messaggi().toStdString();
    EXPECT_EQ(Scalar("SELECT CAST(A.FOFFARTIMPORTO AS VARCHAR(40)) || ' ' || CAST(O.FOFFIMPORTO AS VARCHAR(40)) FROM "
                     "TOFFART A JOIN TOFF_OFFERTE O ON O.IOFFID = A.IOFFID WHERE A.IPREARTID = 1001")
                  .toString(),
              QStringLiteral("1.234567 2.469134"));
  }
}

TEST_F(Offerte, MarksOutsideZeroToTenAreRefusedAndSetToZero) {
  Procedure();
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  const QString fuori = TdmPuxOfferte::TestoVotoFuoriIntervallo();
  struct Caso {
    const char* testo;
    bool accettato;
    QVariant valore;  // the mark afterwards (it was 5)
    QString messaggio;
  };
  // Marks from 0 to 10 are accepted, bounds included. Numbers outside that range give the
  // out-of-range text and reset the cell to 0. Text that is not a number, or has three decimals,
  // keeps the previous 5, and its message names the column caption.
  const QList<Caso> casi{
      {"10", true, 10.0, {}},
      {"7,5", true, 7.5, {}},
      {"0", true, 0.0, {}},
      {"10,5", false, 0.0, fuori},
      {"-1", false, 0.0, fuori},
      {"11", false, 0.0, fuori},
      {"sette", false, 5.0, "'Voto Tempi di consegna'"},
      {"7,555", false, 5.0, "'Voto Tempi di consegna'"},
  };
  for (const bool globale : {false, true}) {
    Nuova(f, globale ? 1001 : 1000);
    ASSERT_EQ(f.dm->DettagliGlobali(), globale);
    TKvDBGrid* g = globale ? f.grDettaglioGlobale : f.grDettaglioOfferte;
    const char* campo = globale ? "VOTOCRITERIO" : "VOTO_1";
    for (const Caso& c : casi) {
      if (globale && c.valore == 5.0) continue;  // the caption differs; the parsing is the same
      KvMessageScript::Clear();
      // Each case starts from a mark of 5, so "keeps the previous value" can be checked.
      ASSERT_TRUE(f.ImpostaCella(g, 0, campo, "5"));
      EXPECT_EQ(f.ImpostaCella(g, 0, campo, c.testo), c.accettato) << c.testo;
      EXPECT_EQ(f.dm->xqcDettagli->Value(0, f.dm->xqcDettagli->FieldIndex(campo)).toDouble(), c.valore.toDouble())
          << c.testo;
      if (c.messaggio.isEmpty())
        EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << c.testo;
      else
        EXPECT_TRUE(Messaggi().contains(c.messaggio)) << c.testo << ": " << Messaggi().toStdString();
    }
    f.xacCancel->trigger();
  }
}

TEST_F(Offerte, SameMarkGoesToEveryArticleOnlyWhenConfirmed) {
  Procedure();
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  Nuova(f, 1000);
  TKvDBGrid* g = f.grDettaglioOfferte;
  TKvQueryCollection& d = *f.dm->xqcDettagli;
  g->setCurrentIndex(g->model()->index(0, g->Model()->ColumnOfField("IMPORTOARTICOLO")));
  // On a price cell, the same-mark button is disabled and the criterion label is empty.
  EXPECT_FALSE(f.buStessoVoto->isEnabled());
  EXPECT_TRUE(f.laCriterio->text().isEmpty());
  ASSERT_TRUE(f.ImpostaCella(g, 1, "VOTO_2", "8"));
  g->setCurrentIndex(g->model()->index(1, g->Model()->ColumnOfField("VOTO_2")));
  EXPECT_TRUE(f.buStessoVoto->isEnabled());
  // On a mark cell, the label shows the detail's full description and its weight.
  EXPECT_EQ(f.laCriterio->text(), QStringLiteral("Conformità dei prodotti alle specifiche richieste\nPeso: 1,00"));
  const QStringList prima = colonna(d, "VOTO_2");
  // Answering no leaves the column as it was. Answering yes copies 8 to every article and leaves
  // the other detail's marks null.
  KvMessageScript::Answer(mrNo);
  f.buStessoVoto->click();
  EXPECT_EQ(KvMessageScript::Texts().value(0),
            QStringLiteral("Vuoi assegnare il voto 8,00 per il criterio Conformità dei prodotti alle specifiche "
                           "richieste a tutti gli articoli"));
  EXPECT_EQ(colonna(d, "VOTO_2"), prima);
  KvMessageScript::Answer(mrYes);
  f.buStessoVoto->click();
  EXPECT_EQ(colonna(d, "VOTO_2"), (QStringList{"8", "8", "8"}));
  for (int r = 0; r < d.RecordCount(); ++r) EXPECT_TRUE(d.Value(r, d.FieldIndex("VOTO_1")).isNull());
}

TEST_F(Offerte, DetailFollowsTheModeOfTheProcedureAndALockedOfferIsNotEdited) {
  Procedure();
  // Offer 19 is locked in the database before the window loads.
  Exec("UPDATE TOFF_OFFERTE SET ILOCKED = 1 WHERE IOFFID = 19");
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  TKvQueryCollection& o = *f.dm->xqcOfferte;
  TKvQueryCollection& d = *f.dm->xqcDettagli;
  // Offer 19 of procedure 9, compared globally on criterion 2: one mark per detail, heaviest first.
  ASSERT_TRUE(o.Locate("IOFFID", 19));
  EXPECT_EQ(f.pcDettagli->currentWidget(), f.gbDettaglioGlobale);
  // The four detail rows are ordered by weight, heaviest first, and each has a mark.
  EXPECT_EQ(colonna(d, "CODDETTCRITERIO"), (QStringList{"QUALITA", "CAM", "CONSEGNA", "ASSISTENZA"}));
  EXPECT_FALSE(colonna(d, "VOTOCRITERIO").contains(QString()));
  // The locked offer's grid takes no edits, and ImpostaCella is refused without leaving Browse.
  EXPECT_EQ(f.grDettaglioGlobale->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(f.ImpostaCella(f.grDettaglioGlobale, 0, "VOTOCRITERIO", "3"));
  EXPECT_EQ(o.GetState(), KvState::Browse);
  // Offer 23 of procedure 11, per article: its two articles with their prices.
  ASSERT_TRUE(o.Locate("IOFFID", 23));
  EXPECT_EQ(f.pcDettagli->currentWidget(), f.gbDettaglioOfferte);
  EXPECT_EQ(d.RecordCount(), 2);
  EXPECT_EQ(f.dm->Colonne().size(), 2);
  EXPECT_NE(f.grDettaglioOfferte->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFFART WHERE IOFFID = 23"), 2);

  // Moved to the global procedure 101: its price rows and marks go, one
  // mark per detail of criterion 2 comes, the typed amount stays.
  f.xacEdit->trigger();
  // Pointing the offer at invitation 1001 switches the detail to the global page with the four
  // details of criterion 2.
  f.xdlPreventivo->SetKeyValue(1001);
  EXPECT_EQ(f.pcDettagli->currentWidget(), f.gbDettaglioGlobale);
  EXPECT_EQ(d.RecordCount(), 4);
  EXPECT_TRUE(f.ImpostaCella(f.grDettaglioGlobale, 0, "VOTOCRITERIO", "9"));
  // "1.234,5" uses the point as the thousands separator and the comma as the decimal, so it is
  // stored as 1234.5.
  PuxTestInput::retype(f.xdnImporto, "1.234,5");
  f.xacPost->trigger();
  ASSERT_EQ(o.GetState(), KvState::Browse) << Messaggi().toStdString();
  // The save removes the offer's price rows and writes four marks with no article row.
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFFART WHERE IOFFID = 23"), 0);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA WHERE IOFFID = 23 AND IOFFARTID IS NULL"), 4);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA WHERE IOFFID = 23"), 4);
  EXPECT_EQ(Conta("SELECT IPREBENID FROM TOFF_OFFERTE WHERE IOFFID = 23"), 1001);
  EXPECT_EQ(Scalar("SELECT CAST(FOFFIMPORTO AS VARCHAR(40)) FROM TOFF_OFFERTE WHERE IOFFID = 23").toString(),
            QStringLiteral("1234.500000"));
  // Invited supplier 29 of procedure 11 is free again.
  EXPECT_TRUE(f.dm->Candidati(0)->contains(29));
}

TEST_F(Offerte, OfferDateNotBeforeTheProcedureAndAFutureProcedureGivesItsDate) {
  const QDate oggi = DataServer();
  // Procedure 100 is dated 20 days ahead.
  Procedure(oggi.addDays(20).toString(Qt::ISODate));
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  Nuova(f, 1000);
  // A new offer takes the procedure's later date instead of today.
  EXPECT_EQ(f.xddDataOfferta->Date(), oggi.addDays(20));
  PuxTestInput::retype(f.xddDataOfferta->LineEdit(), oggi.addDays(19).toString("dd/MM/yyyy"));
  f.xacPost->trigger();
  // One day before the procedure is refused with the date text, and the offer stays in Insert.
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TdmPuxOfferte::TestoDataOfferta()});
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
  // The DURC codes offered are those valid at the date typed.
  EXPECT_EQ(f.DataDurc(), oggi.addDays(19));
  // A date that is no date, and a price that is no price, are refused with their own messages.
  KvMessageScript::Clear();
  PuxTestInput::retype(f.xddDataOfferta->LineEdit(), "31/02/2026");
  f.xacPost->trigger();
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
  EXPECT_EQ(KvMessageScript::Texts().size(), 1);
  KvMessageScript::Clear();
  // A non-number, a negative price and seven decimals are each refused with one message, and the
  // cell stays null.
  EXPECT_FALSE(f.ImpostaCella(f.grDettaglioOfferte, 0, "IMPORTOARTICOLO", "1,2x"));
  EXPECT_FALSE(f.ImpostaCella(f.grDettaglioOfferte, 0, "IMPORTOARTICOLO", "-3"));
  EXPECT_FALSE(f.ImpostaCella(f.grDettaglioOfferte, 0, "IMPORTOARTICOLO", "1,1234567"));
  EXPECT_EQ(KvMessageScript::Texts().size(), 3);
  EXPECT_TRUE(KvMessageScript::Texts().value(0).contains("'Importo'")) << Messaggi().toStdString();
  EXPECT_TRUE(f.dm->xqcDettagli->Value(0, f.dm->xqcDettagli->FieldIndex("IMPORTOARTICOLO")).isNull());
  // Without a procedure nothing is saved.
  KvMessageScript::Clear();
  f.xacCancel->trigger();
  f.xacInsert->trigger();
  // Saving an offer with no procedure gives only the required-field message.
  f.xacPost->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{"Il campo 'Preventivo' deve avere un valore."});
}

TEST_F(Offerte, FiltersKeepTheOffersOfOneProcedure) {
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  TKvQueryCollection& o = *f.dm->xqcOfferte;
  const int tutte = o.RecordCount();
  // The current offer decides which procedure the instant filter keeps.
  ASSERT_TRUE(o.Locate("IOFFID", 16));  // procedure 8 has three offers
  EXPECT_EQ(f.acFiltroInstantaneo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
  // The action toggles: its text and checked state show whether the filter is on.
  f.acFiltroInstantaneo->trigger();
  EXPECT_EQ(o.RecordCount(), 3);
  EXPECT_EQ(f.acFiltroInstantaneo->text(), QStringLiteral("Disattiva Filtro"));
  EXPECT_TRUE(f.acFiltroInstantaneo->isChecked());
  f.acFiltroInstantaneo->trigger();
  EXPECT_EQ(o.RecordCount(), tutte);
  EXPECT_EQ(f.acFiltroInstantaneo->text(), QStringLiteral("Filtra Offerte per Preventivi"));
  // A quick search takes the place of the filter on the procedure.
  f.acFiltroInstantaneo->trigger();
  ASSERT_EQ(o.RecordCount(), 3);
  f.frRicerca->edRicerca->setFocus();
  f.frRicerca->edRicerca->setText("estense");
  // The search timer is called directly. The search replaces the procedure filter, which is then
  // shown as off.
  f.frRicerca->tmFiltTimer();
  EXPECT_EQ(o.RecordCount(), 4);  // Cartoleria Estense's offers of the year
  EXPECT_FALSE(f.acFiltroInstantaneo->isChecked());
  EXPECT_EQ(f.acFiltroInstantaneo->text(), QStringLiteral("Filtra Offerte per Preventivi"));
  // After this call the whole list is back.
  f.frRicerca->acSearchExecute();
  EXPECT_EQ(o.RecordCount(), tutte);

  // The scripted dialog runs when the filter action opens it. Its first procedure is 00006, and
  // choosing 9 keeps that procedure's two offers.
  KvDialogScript::Next<TfmPuxFiltroOfferte>([](TfmPuxFiltroOfferte& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Filtro Offerte"));
    EXPECT_EQ(colonna(*d.qquPreventivi, "SPRECOD").first(), QStringLiteral("00006"));
    d.qquPreventivi->Locate("IPREID", 9);
    d.OkButton()->click();
  });
  f.acFiltro->trigger();
  EXPECT_EQ(colonna(o, "IPREID"), (QStringList{"9", "9"}));
  f.acFiltro->trigger();  // with a filter on, the same item switches it off
  EXPECT_EQ(o.RecordCount(), tutte);
  // Cancelling the dialog changes nothing and leaves the instant filter unchecked.
  KvDialogScript::Next<TfmPuxFiltroOfferte>([](TfmPuxFiltroOfferte& d) { d.CancelButton()->click(); });
  f.acFiltro->trigger();
  EXPECT_EQ(o.RecordCount(), tutte);
  EXPECT_FALSE(f.acFiltroInstantaneo->isChecked());
}

TEST_F(Offerte, DeleteTellsTheWarehouseOrderThatComesFromTheOffer) {
  Exec("INSERT INTO TOMG_ORDINIMAGAZ (IOMGID, IDWGID, IOMGESERCIZIOFIN, SOMGCOD, IOFFID) VALUES (900, 1, 2026, "
       "'00042', 23)");
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  TKvQueryCollection& o = *f.dm->xqcOfferte;
  ASSERT_TRUE(o.Locate("IOFFID", 23));
  // The first message is the delete confirmation. The second names order 00042, and offer 23
  // stays.
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  EXPECT_EQ(KvMessageScript::Texts().value(1),
            QStringLiteral("Attenzione!\nIl Buono d'Ordine Numero 00042 è collegato al Preventivo numero 00005.\nPer "
                           "poter cancellare l'Offerta bisogna prima cancellare il Buono d'Ordine."));
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFF_OFFERTE WHERE IOFFID = 23"), 1);
  // An offer without order goes with its prices and marks.
  KvMessageScript::Clear();
  ASSERT_TRUE(o.Locate("IOFFID", 24));
  KvMessageScript::Answer(mrYes);
  f.xacDelete->trigger();
  // Without an order, only the confirmation appears, and the offer goes with its prices and marks.
  EXPECT_EQ(KvMessageScript::Texts().size(), 1) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFF_OFFERTE WHERE IOFFID = 24"), 0);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TOFFART WHERE IOFFID = 24"), 0);
  EXPECT_EQ(Conta("SELECT COUNT(*) FROM TPTO_PUNTIOFFERTA WHERE IOFFID = 24"), 0);
  // The print button has nothing to print yet.
  KvMessageScript::Clear();
  f.acStampa->trigger();
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{"Nessuna stampa associata"});
}

}  // namespace

namespace {

TEST_F(Offerte, ACellStillBeingTypedIsSavedOnlyThroughTheRules) {
  Procedure();
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  Nuova(f, 1000);
  // The DURC lookup offers the codes of the chosen supplier at the offer's date.
  EXPECT_EQ(f.BeneficiarioDurc(), 5);
  EXPECT_EQ(f.DataDurc(), f.xddDataOfferta->Date());
  TKvDBGrid* g = f.grDettaglioOfferte;
  // Each call opens a real editor on the cell and types into it without committing.
  const auto scrivi = [g](int riga, const char* campo, const char* testo) {
    const QModelIndex cella = g->model()->index(riga, g->Model()->ColumnOfField(campo));
    g->setCurrentIndex(cella);
    // Editors closed before are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g->edit(cella);
    auto* editor = g->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    PuxTestInput::type(editor, testo);
  };
  scrivi(1, "VOTO_1", "15");
  // Saving with the editor open applies the same rules to its text. The mark 15 is refused and set
  // to 0, and the offer stays in Insert.
  f.xacPost->trigger();  // the editor is still open
  EXPECT_EQ(KvMessageScript::Texts(), QStringList{TdmPuxOfferte::TestoVotoFuoriIntervallo()});
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
  EXPECT_EQ(f.dm->xqcDettagli->Value(1, f.dm->xqcDettagli->FieldIndex("VOTO_1")).toDouble(), 0.0);
  scrivi(1, "VOTO_1", "7");
  // Sixteen digits of amount: twice 999,999,999.999999 and five times 2.5.
  scrivi(0, "IMPORTOARTICOLO", "999999999,999999");
  scrivi(2, "IMPORTOARTICOLO", "2,5");
  f.xacPost->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse) << Messaggi().toStdString();
  EXPECT_EQ(Conta("SELECT P.FPTOPUNTEGGIO FROM TPTO_PUNTIOFFERTA P JOIN TOFFART A ON A.IOFFARTID = P.IOFFARTID JOIN "
                  "TOFF_OFFERTE O ON O.IOFFID = A.IOFFID WHERE O.IPREBENID = 1000 AND A.IPREARTID = 1002 AND "
                  "P.IDECID = 1"),
            7);
  EXPECT_EQ(Scalar("SELECT CAST(FOFFIMPORTO AS VARCHAR(40)) FROM TOFF_OFFERTE WHERE IPREBENID = 1000").toString(),
            QStringLiteral("2000000012.499998"));
}

TEST_F(Offerte, InsertAndDeleteKeysInTheDetailNeitherAddNorRemoveOffers) {
  Procedure();
  Programma p;
  // The main window is shown and made active so the key clicks reach the focused grid.
  p.main.show();
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  TfrPuxOfferte& f = *w->frPuxOfferte;
  ASSERT_TRUE(f.dm->xqcOfferte->Locate("IOFFID", 23));
  f.ShowDetail();
  QApplication::setActiveWindow(&p.main);
  f.grDettaglioOfferte->setFocus();
  // Insert and Ctrl+Delete on the detail grid leave the offer in Browse with its two rows, and
  // show no message.
  QTest::keyClick(f.grDettaglioOfferte, Qt::Key_Insert);
  QTest::keyClick(f.grDettaglioOfferte, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Browse);
  EXPECT_EQ(f.dm->xqcDettagli->RecordCount(), 2);
  EXPECT_TRUE(KvMessageScript::Texts().isEmpty()) << Messaggi().toStdString();
  // The same keys on the list do their work.
  f.ShowGrid();
  f.grFrame->setFocus();
  QTest::keyClick(f.grFrame, Qt::Key_Insert);
  EXPECT_EQ(f.dm->xqcOfferte->GetState(), KvState::Insert);
}

TEST_F(Offerte, WindowNeedsAWorkingYearAndSearchesSupplierNumberAndSubject) {
  {
    // With an invalid institute, the window refuses to open and shows the working-year text. The
    // institute is reset inside the block, before the next Programma.
    Contesto.DwgId = -1;
    Programma p;
    EXPECT_EQ(p.Apri<TfmPuxOfferte>("xafOfferte"), nullptr);
    EXPECT_EQ(KvMessageScript::Texts(), QStringList{TestoEsercizioNonValido()});
    Contesto.DwgId = 1;
  }
  Programma p;
  TfmPuxOfferte* w = Apri(p);
  ASSERT_NE(w, nullptr);
  // The quick search covers the supplier name, the procedure number and its subject.
  EXPECT_EQ(w->frPuxOfferte->frRicerca->Campi(), (QStringList{"SBENRAGSOC", "SPRECOD", "SPREDESCS"}));
  EXPECT_EQ(w->frPuxOfferte->dm->xqcOfferte->RecordCount(), 11);  // the offers of 2026
}

}  // namespace
