/*
 * Tests the automatic award of quote procedures: the price-mark scale, the per-article award by
 * criterion, the lowest-price award, the global award, the all-or-nothing writing of marks, the
 * progress window and the "pux award" command. The Aggiudicazione fixture starts from an empty
 * schema with six suppliers and three articles. Its helpers only queue SQL through Lotto, and
 * Scrivi runs the queue in one transaction, so a test must call Scrivi before anything reads the
 * rows. The helpers derive each id from their arguments, so tests know the ids of the rows they
 * check. Results are read back from IOFFARTMARCATO and IOFFMARCATO, and from the explanation
 * structures that CalcolaProspetto and SpiegaAggiudicazione return.
 */
#include "DbSchema.h"
#include "KvConnection.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "PuxComandoAggiudica.h"
#include "PuxFinestre.h"
#include "PuxPrivateServer.h"
#include "PuxRigaComando.h"
#include "PuxTestDb.h"
#include "PuxUAcquisti.h"
#include "TfmKvWait.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>

#include <map>
#include <vector>

namespace {

// Euros become integer millionths, rounded half away from zero: euro(2.5) is 2500000, euro(0.001)
// is 1000 and euro(-5) is -5000000. Expected prices can then be compared exactly.
constexpr PuxMilionesimi euro(double e) { return static_cast<PuxMilionesimi>(e * 1000000.0 + (e >= 0 ? 0.5 : -0.5)); }
// Points become ten-thousandths the same way: punti(66) is 660000 and punti(30.5) is 305000.
constexpr PuxDecimillesimi punti(double p) { return static_cast<PuxDecimillesimi>(p * 10000.0 + (p >= 0 ? 0.5 : -0.5)); }

// Small procedures built in the test: suppliers 1 to 6, articles 11 to 13,
// criteria with two details weighing 3 and 2 (and the price weight the test
// asks for).
class Aggiudicazione : public PuxDbTest {
 protected:
  // Only the schema is loaded, with no demo rows, so the fixed ids the helpers write cannot
  // collide.
  PuxTestDb::Content content() const override { return PuxTestDb::Content::Schema; }
  void SetUp() override {
    PuxDbTest::SetUp();
    const char* nomi[] = {"Alfa S.r.l.", "Beta S.p.A.", "Gamma", "Delta", "Epsilon", "Zeta"};
    // Supplier b is named nomi[b - 1]: 1 is "Alfa S.r.l.", 2 "Beta S.p.A.", and so on up to 6,
    // "Zeta".
    for (int b = 1; b <= 6; ++b)
      Lotto(QStringLiteral("INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (%1, '%2')").arg(b).arg(nomi[b - 1]));
    // The article code is "000" followed by the id, so article 11 has code "00011", the code the
    // explanation texts print.
    for (int a = 11; a <= 13; ++a)
      Lotto(QStringLiteral("INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (%1, '000%1', 'Articolo %1')")
               .arg(a));
  }

  // A criterion id with its price weight, details id*10+1 (weight 3) and id*10+2 (weight 2).
  void Criterio(int id, const char* pesoPrezzo) {
    // The price weight is spliced in as raw SQL text, so "2" stores 2. Criterion 50 gets the
    // details 501 (weight 3) and 502 (weight 2).
    Lotto(QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, FCRCPESO) VALUES (%1, 'C%1', %2)")
             .arg(id)
             .arg(QLatin1String(pesoPrezzo)));
    Lotto(QStringLiteral("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, FDECPESO) VALUES (%1, %2, 'Q', 3)")
             .arg(id * 10 + 1)
             .arg(id));
    Lotto(QStringLiteral("INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, FDECPESO) VALUES (%1, %2, 'T', 2)")
             .arg(id * 10 + 2)
             .arg(id));
  }
  // Criterion 0 stores NULL, and such procedures are awarded at the lowest price. globale stores 1
  // in LOFFTIPOCOMP, which selects the global award.
  void Procedura(int id, bool globale, int criterio) {
    Lotto(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, ICRCID, LOFFTIPOCOMP) "
                        "VALUES (%1, 1, 2026, '%1', %2, %3)")
             .arg(id)
             .arg(criterio > 0 ? QString::number(criterio) : QStringLiteral("NULL"))
             .arg(globale ? 1 : 0));
  }
  // The requested row of article art: id pre*100 + art.
  int Richiesta(int pre, int art) {
    // For example, procedure 5 and article 11 give request row 511.
    const int id = pre * 100 + art;
    Lotto(QStringLiteral("INSERT INTO TPREART (IPREARTID, IPREID, IARTID) VALUES (%1, %2, %3)").arg(id).arg(pre).arg(art));
    return id;
  }
  // The offer of supplier ben (invited on the way): id pre*10 + ben.
  int Offerta(int pre, int ben, const char* importo = nullptr) {
    // The invitation and the offer share one id: procedure 5 and supplier 2 give 52. A missing
    // importo stores NULL.
    const int id = pre * 10 + ben;
    Lotto(QStringLiteral("INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (%1, %2, %3)").arg(id).arg(pre).arg(ben));
    Lotto(QStringLiteral("INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, FOFFIMPORTO) VALUES (%1, %1, %2)")
             .arg(id)
             .arg(importo ? QLatin1String(importo) : QLatin1String("NULL")));
    return id;
  }
  // A price row (null price with nullptr): id offerta*100 + the article.
  int Prezzo(int offerta, int richiesta, const char* prezzo) {
    // richiesta % 100 recovers the article from a request id: offer 51 on request 511 gives price
    // row 5111. This holds only for articles below 100.
    const int id = offerta * 100 + richiesta % 100;
    Lotto(QStringLiteral("INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, FOFFARTIMPORTO) VALUES (%1, %2, %3, %4)")
             .arg(id)
             .arg(richiesta)
             .arg(offerta)
             .arg(prezzo ? QLatin1String(prezzo) : QLatin1String("NULL")));
    return id;
  }
  // A mark on a detail, of a price row (or of the offer with prezzo 0).
  void Voto(int offerta, int dettaglio, int prezzo, const char* voto) {
    // m_voti numbers the marks 1, 2, 3… across the whole test. A prezzo of 0 stores a NULL price
    // row, and the global award uses such marks for the whole offer.
    Lotto(QStringLiteral("INSERT INTO TPTO_PUNTIOFFERTA (IPTOID, IOFFID, IDECID, IOFFARTID, FPTOPUNTEGGIO) "
                        "VALUES (%1, %2, %3, %4, %5)")
             .arg(++m_voti)
             .arg(offerta)
             .arg(dettaglio)
             .arg(prezzo > 0 ? QString::number(prezzo) : QStringLiteral("NULL"))
             .arg(QLatin1String(voto)));
  }
  // IOFFARTMARCATO of a price row, "null" when null.
  QString Marcato(int offArt) {
    // NULL reads as the text "null", so expected marks compare as strings: "1" for a winner,
    // "null" for a cleared row.
    const QVariant v = Scalar(QStringLiteral("SELECT IOFFARTMARCATO FROM TOFFART WHERE IOFFARTID = %1").arg(offArt));
    return v.isNull() ? QStringLiteral("null") : v.toString();
  }
  QString OffertaMarcata(int off) {
    const QVariant v = Scalar(QStringLiteral("SELECT IOFFMARCATO FROM TOFF_OFFERTE WHERE IOFFID = %1").arg(off));
    return v.isNull() ? QStringLiteral("null") : v.toString();
  }
  // The ids of the procedure's price rows marked 1, ascending.
  QList<int> Vincitori(int pre) {
    QList<int> ids;
    QSqlQuery q(qqoKvGlobConn());
    // The join restricts price rows to the procedure's requests. ORDER BY 1 makes the list
    // ascending, so it can be compared to an expected QList exactly.
    q.exec(QStringLiteral("SELECT AOFF.IOFFARTID FROM TOFFART AOFF JOIN TPREART APRE ON APRE.IPREARTID = "
                          "AOFF.IPREARTID WHERE APRE.IPREID = %1 AND AOFF.IOFFARTMARCATO = 1 ORDER BY 1")
               .arg(pre));
    while (q.next()) ids << q.value(0).toInt();
    return ids;
  }

  // The fixture's rows are written together, in one transaction, before the
  // award reads them: one commit per row would make the tests slow.
  void Lotto(const QString& sql) { m_lotto << sql; }
  // The queued statements run in queue order inside one transaction, so rows a later statement
  // refers to must be queued first.
  void Scrivi() {
    const KvStatus scritto = KvInTransaction(qqoKvGlobConn(), [this]() -> KvStatus {
      // The first failing statement ends the loop with a status that names its SQL, so the
      // assertion shows which row was refused.
      for (const QString& sql : std::as_const(m_lotto))
        if (KvStatus s = KvSql::Exec(sql); !s) return KvFail(sql, s.detail());
      return {};
    });
    // The queue is emptied even after a failure, so a later Scrivi never runs the same statements
    // again.
    m_lotto.clear();
    // A fatal assertion in this helper returns only from Scrivi; the calling test goes on past it.
    ASSERT_TRUE(scritto.ok()) << scritto.error().toStdString() << ": " << scritto.detail().toStdString();
  }

  int m_voti = 0;
  QStringList m_lotto;
};

// ---------------------------------------------------------------------------
// Price marks

TEST(VotiPrezzo, MarksAroundTheReferencePrice) {
  // Each case gives prices already ascending, the mark expected at each position, the reference
  // price and whether the marks were spread. For {100, 120, 150} the mean is 123.33, and the
  // nearest price, 120, takes 6. 100, one step below, takes 7, and 150, one step above, takes 5.
  // In the even case {10…80} the mean of 45 is equidistant from 40 and 50, and the lower price is
  // the reference.
  const struct {
    const char* caso;
    std::vector<double> prezzi;
    std::vector<int> voti;
    double riferimento;
    bool stirati;
  } casi[] = {
      {"three prices", {100, 120, 150}, {7, 6, 5}, 120, false},
      {"the mean is one of the prices: that price", {10, 20, 30}, {7, 6, 5}, 20, false},
      {"duplicates take their value's mark", {10, 10, 20}, {6, 6, 5}, 10, false},
      {"a single price", {42.5}, {6}, 42.5, false},
      {"mean exactly between two prices: the lower", {10, 20, 30, 40, 50, 60, 70, 80}, {9, 8, 7, 6, 5, 4, 3, 2}, 40, false},
      {"more than five below: spread, 10 to 1",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100},
       {10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 1},
       10,
       true},
      {"unquoted rows count as 0", {0, 0, 80, 100, 120}, {7, 7, 6, 5, 4}, 80, false},
      {"six below: spread", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10}, {10, 9, 8, 8, 7, 6, 6, 4, 2, 1, 1, 1, 1}, 7, true},
      {"five below by rank: the lowest gets 11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2}, 6, false},
      {"more than four above: spread down to 1",
       {10, 12, 100, 101, 102, 103, 104, 105},
       {10, 9, 6, 5, 4, 3, 2, 1},
       100,
       true},
      // The reference is the lowest price and more than four lie above it:
      // the lowest price keeps the reference's 6 instead of dividing 0 by 0.
      {"reference is the lowest with five above",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 100, 120, 140, 160},
       {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 2, 2, 1, 1},
       0,
       true},
      {"thousandths of a euro apart", {0.001, 0.002, 0.0035}, {7, 6, 5}, 0.002, false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    QList<PuxMilionesimi> prezzi;
    // Converting to millionths makes the thousandths case exact: 0.001, 0.002 and 0.0035 become
    // 1000, 2000 and 3500.
    for (double p : c.prezzi) prezzi << euro(p);
    const PuxVotiPrezzo r = VotiPrezzo(prezzi);
    EXPECT_EQ(std::vector<int>(r.voti.begin(), r.voti.end()), c.voti);
    ASSERT_GE(r.riferimento, 0);
    // distinti holds the distinct prices, and riferimento is an index into it, so duplicates such
    // as {10, 10, 20} leave a single 10 there.
    EXPECT_EQ(r.distinti[r.riferimento], euro(c.riferimento));
    EXPECT_EQ(r.stirati, c.stirati);
    EXPECT_TRUE(r.errore.isEmpty());
  }
}

// The order check runs on the given list: an unsorted one gets a zero mark at every position and
// the error text, not sorted marks.
TEST(VotiPrezzo, AListOutOfOrderGivesEveryMarkZeroAndSaysSo) {
  const PuxVotiPrezzo r = VotiPrezzo({euro(120), euro(100), euro(150)});
  EXPECT_EQ(r.voti, (QList<int>{0, 0, 0}));
  EXPECT_EQ(r.errore, QStringLiteral("Ordina L'array!!!"));
  // An empty list is no error and yields no marks.
  EXPECT_TRUE(VotiPrezzo({}).voti.isEmpty());
}

// ---------------------------------------------------------------------------
// Weighted award per article

// Per-article award with a criterion: a table of one-article procedures.
// Each quote is a supplier, its price (nullptr: null price) and, when
// given, its marks on the two details (weights 3 and 2).
TEST_F(Aggiudicazione, PerArticleTheHighestTotalWinsTiesGoToTheCheaper) {
  struct Quota {
    int ben;
    const char* prezzo;
    const char* voto1 = nullptr;
    const char* voto2 = nullptr;
  };
  // Case one, price weight 2: Alfa at 100 has marks 6 and 6, so its weighted sum is 3×6+2×6 = 30
  // and its total 2×30+6 = 66. Beta at 120 has 3×6.5+2×5.5 = 30.5 and 2×30.5+5 = 66, a tie that
  // goes to the cheaper Alfa. Only positive prices are candidates, yet zero and null rows still
  // enter the list the price marks are computed on.
  const struct {
    const char* caso;
    const char* pesoPrezzo;
    std::vector<Quota> quote;
    int vince;  // supplier, 0: nobody
    PuxMotivoAggiudicazione motivo;
    std::vector<int> votiPrezzo;       // of the candidates, in the order walked
    std::vector<double> totali;        // of the candidates, in the order walked
  } casi[] = {
      {"equal totals: the cheaper wins",
       "2",
       {{1, "100", "6", "6"}, {2, "120", "6.5", "5.5"}},
       1,
       PuxMotivoAggiudicazione::TotalePariPrezzoPiuBasso,
       {6, 5},
       {66, 66}},
      {"a strictly higher total wins",
       "2",
       {{1, "100", "6", "6"}, {2, "120", "7", "5"}},
       2,
       PuxMotivoAggiudicazione::TotalePiuAlto,
       {6, 5},
       {66, 67}},
      {"unquoted rows lower the mean and never win",
       "1",
       {{1, "80"}, {2, "100"}, {3, "120"}, {4, "0"}, {5, nullptr}},
       1,
       PuxMotivoAggiudicazione::TotalePiuAlto,
       {6, 5, 4},
       {6, 5, 4}},
      {"price weight 0 ranks on the price mark alone",
       "0",
       {{1, "100", "1", "1"}, {2, "120", "10", "10"}},
       1,
       PuxMotivoAggiudicazione::TotalePiuAlto,
       {6, 5},
       {6, 5}},
      {"a candidate without marks has its price mark alone",
       "1",
       {{1, "100"}, {2, "120", "0.5", "0"}},
       2,
       PuxMotivoAggiudicazione::TotalePiuAlto,
       {6, 5},
       {6, 6.5}},
      {"same price and same total: the row recorded first",
       "1",
       {{2, "100", "1", "1"}, {1, "100", "1", "1"}},
       1,
       PuxMotivoAggiudicazione::TotalePariPrimaRegistrata,
       {6, 6},
       {11, 11}},
      // Read as 0: the list stays ascending, the mean 45, the reference 0.
      {"a negative price is no quote", "1", {{1, "-5"}, {2, "90"}}, 2, PuxMotivoAggiudicazione::UnicoCandidato, {5}, {5}},
      {"nobody quoted a positive price", "1", {{1, "0"}, {2, nullptr}}, 0, PuxMotivoAggiudicazione::NessunVincitore, {}, {}},
  };
  // Each case adds a procedure, and the criterion with the same id, starting from 11, so ids never
  // repeat within the test.
  int pre = 10;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    ++pre;
    Criterio(pre, c.pesoPrezzo);
    Procedura(pre, false, pre);
    const int art = Richiesta(pre, 11);
    // A std::map keeps the suppliers ascending, and the mark check walks them in that order.
    std::map<int, int> righe;  // supplier -> price row
    for (const Quota& q : c.quote) {
      const int off = Offerta(pre, q.ben);
      righe[q.ben] = Prezzo(off, art, q.prezzo);
      // A stale mark from an earlier award is cleared.
      Lotto(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID = %1").arg(righe[q.ben]));
      // Marks go to details pre*10+1 (weight 3) and pre*10+2 (weight 2), the ids Criterio made for
      // this case.
      if (q.voto1) Voto(off, pre * 10 + 1, righe[q.ben], q.voto1);
      if (q.voto2) Voto(off, pre * 10 + 2, righe[q.ben], q.voto2);
    }
    // The rows must be written before ModoAggiudicazione reads the procedure. A non-global
    // procedure with a criterion is awarded per article.
    Scrivi();
    ASSERT_EQ(ModoAggiudicazione(pre).value_or(-1), AggiudicaPerArticolo);
    const KvResult<PuxAggiudicazione> esito = CalcolaProspetto(AggiudicaPerArticolo, pre);
    ASSERT_TRUE(esito.ok()) << esito.error().toStdString() << esito.detail().toStdString();
    // Every row was queued with a stale mark of 1, so only the winner may still read "1"; every
    // other row must be null.
    for (const auto& [ben, riga] : righe)
      EXPECT_EQ(Marcato(riga), ben == c.vince ? QStringLiteral("1") : QStringLiteral("null")) << "supplier " << ben;

    ASSERT_EQ(esito->articoli.size(), 1);
    const PuxSpiegazioneAggiudicazione& s = esito->articoli.first();
    EXPECT_EQ(s.motivo, c.motivo);
    std::vector<int> voti;
    std::vector<PuxDecimillesimi> totali, attesi;
    // Only candidates are collected, in the order the explanation lists them, which is ascending
    // price.
    for (const PuxOffertaSpiegata& o : s.offerte)
      if (o.candidato) {
        voti.push_back(o.votoPrezzo);
        totali.push_back(o.totale);
      }
    for (double t : c.totali) attesi.push_back(punti(t));
    EXPECT_EQ(voti, c.votiPrezzo);
    EXPECT_EQ(totali, attesi);
    if (c.vince) {
      ASSERT_GE(s.vincitore, 0);
      // vincitore is an index into offerte, so it is mapped back to a price row id for the
      // comparison.
      EXPECT_EQ(s.offerte[s.vincitore].iOffArtId, righe[c.vince]);
    } else {
      EXPECT_EQ(s.vincitore, -1);
    }
  }
}

// What the explanation says is what the award compared and wrote.
TEST_F(Aggiudicazione, TheExplanationCarriesTheFiguresOfTheWrittenAward) {
  // Criterion 50 has price weight 2 and details 501 (weight 3) and 502 (weight 2).
  Criterio(50, "2");
  Procedura(5, false, 50);
  const int carta = Richiesta(5, 11), penne = Richiesta(5, 12);
  const int alfa = Offerta(5, 1), beta = Offerta(5, 2), gamma = Offerta(5, 3);
  // Gamma's 0 counts in the mean: (0+100+120)/3 = 73.333333, which is nearest to 100. Alfa
  // therefore takes 6 and Beta 5, and their totals tie at 66.
  const int a1 = Prezzo(alfa, carta, "100"), b1 = Prezzo(beta, carta, "120"), g1 = Prezzo(gamma, carta, "0");
  Voto(alfa, 501, a1, "6");
  Voto(alfa, 502, a1, "6");
  Voto(beta, 501, b1, "6.5");
  Voto(beta, 502, b1, "5.5");
  // Pens: Alfa at 2.50 has only a 10 on detail 501, for a weighted sum of 30. Beta at 2.25 has no
  // marks and Gamma has a null price. Beta is the reference with 6, Alfa gets 5, and Alfa's 2×30+5
  // = 65 beats Beta's 6.
  const int a2 = Prezzo(alfa, penne, "2.5"), b2 = Prezzo(beta, penne, "2.25");
  Prezzo(gamma, penne, nullptr);
  Voto(alfa, 501, a2, "10");
  Scrivi();

  // The award is written first, and the explanation is then checked against the marks the award
  // left.
  ASSERT_TRUE(CalcolaProspetto(AggiudicaPerArticolo, 5).ok());
  EXPECT_EQ(Vincitori(5), (QList<int>{a1, a2}));

  const KvResult<PuxSpiegazioneAggiudicazione> s = SpiegaAggiudicazione(AggiudicaPerArticolo, 5, carta);
  ASSERT_TRUE(s.ok()) << s.error().toStdString();
  ASSERT_GE(s->vincitore, 0);
  EXPECT_EQ(Marcato(s->offerte[s->vincitore].iOffArtId), "1");
  for (const PuxOffertaSpiegata& o : s->offerte) {
    if (!o.vincitore) {
      EXPECT_EQ(Marcato(o.iOffArtId), "null");
    }
  }
  // The list as the price marks saw it: the unquoted row first.
  ASSERT_EQ(s->offerte.size(), 3);
  // The unquoted Gamma row sorts first, at price 0, so Alfa is at index 1 and Beta at index 2.
  EXPECT_EQ(s->offerte[0].iOffArtId, g1);
  EXPECT_EQ(s->offerte[2].iOffArtId, b1);
  // euro(220.0 / 3) rounds the mean to the millionth, 73333333, the same figure the text prints as
  // 73,333333.
  EXPECT_EQ(s->votiPrezzo.media, euro(220.0 / 3));
  EXPECT_EQ(s->prezzoRiferimento, euro(100));
  EXPECT_EQ(s->pesoPrezzo, punti(2));
  EXPECT_EQ(s->offerte[1].sommaVoti, punti(30));
  EXPECT_EQ(s->offerte[2].sommaVoti, punti(30.5));
  EXPECT_EQ(s->offerte[1].totale, punti(66));
  // battuto is the index of the offer the winner beat: Beta, at 2.
  EXPECT_EQ(s->battuto, 2);
  EXPECT_EQ(s->testo,
            QStringLiteral(
                "Articolo 00011 - Articolo 11: aggiudicazione per articolo secondo il criterio di comparazione.\n"
                "Prezzi offerti, dal più basso, con il voto del prezzo:\n"
                "- Alfa S.r.l.: € 100,00 (voto del prezzo 6)\n"
                "- Beta S.p.A.: € 120,00 (voto del prezzo 5)\n"
                "Non quotato da: Gamma (prezzo 0 nel calcolo della media).\n"
                "Media dei prezzi: € 73,333333. Prezzo di riferimento, il più vicino alla media (voto 6): € 100,00.\n"
                "Il voto del prezzo sale di un punto per ogni prezzo più basso del riferimento e scende di un punto "
                "per ogni prezzo più alto.\n"
                "Peso del prezzo del criterio: 2,00.\n"
                "Totale = peso del prezzo × somma dei voti pesati (peso del dettaglio × voto) + voto del prezzo:\n"
                "- Alfa S.r.l.: 2,00 × 30,00 + 6 = 66,00\n"
                "- Beta S.p.A.: 2,00 × 30,50 + 5 = 66,00\n"
                "Vince Alfa S.r.l. (€ 100,00): stesso totale (66,00) di Beta S.p.A., che ha un prezzo più alto "
                "(€ 120,00); a parità di totale vince il prezzo più basso."));

  // The second article: Alfa's marks outweigh Beta's lower price.
  const KvResult<PuxSpiegazioneAggiudicazione> p = SpiegaAggiudicazione(AggiudicaPerArticolo, 5, penne);
  ASSERT_TRUE(p.ok());
  ASSERT_GE(p->vincitore, 0);
  EXPECT_EQ(p->offerte[p->vincitore].iOffArtId, a2);
  EXPECT_EQ(p->motivo, PuxMotivoAggiudicazione::TotalePiuAlto);
  // For pens only the final sentence is checked, with the winner's price and total.
  EXPECT_TRUE(p->testo.endsWith(QStringLiteral("Vince Alfa S.r.l. (€ 2,50) con il totale più alto (65,00).")))
      << p->testo.toStdString();
  EXPECT_EQ(Marcato(b2), "null");

  // An unknown request id and an unknown procedure each fail, instead of returning an empty
  // explanation.
  EXPECT_FALSE(SpiegaAggiudicazione(AggiudicaPerArticolo, 5, 999).ok());
  EXPECT_FALSE(SpiegaAggiudicazione(AggiudicaPerArticolo, 77, carta).ok());
}

// ---------------------------------------------------------------------------
// Lowest price

TEST_F(Aggiudicazione, LowestPriceMarksOneRowPerArticleAndClearsTheRest) {
  // Criterion 0 stores NULL, and ModoAggiudicazione then answers the lowest-price mode. Scrivi
  // comes first so the procedure can be read.
  Procedura(6, false, 0);
  Scrivi();
  ASSERT_EQ(ModoAggiudicazione(6).value_or(-1), AggiudicaPrezzoMinimo);
  // The ids here are paper 611, pens 612 and rubbers 613; the offers are 61, 62 and 63; the price
  // rows are offer*100 + article, so Beta's paper row is 6211.
  const int carta = Richiesta(6, 11), penne = Richiesta(6, 12), gomme = Richiesta(6, 13);
  const int alfa = Offerta(6, 1), beta = Offerta(6, 2), gamma = Offerta(6, 3);
  // Paper: Beta and Gamma tie on the lowest price (Beta's row has the lower
  // id: recorded first); Alfa quotes nothing.
  const int c1 = Prezzo(alfa, carta, "0"), c3 = Prezzo(gamma, carta, "7.5"), c2 = Prezzo(beta, carta, "7.5");
  // Pens: a missing price never wins; the lowest positive one does.
  const int p1 = Prezzo(alfa, penne, nullptr), p2 = Prezzo(beta, penne, "1.2"), p3 = Prezzo(gamma, penne, "0.95");
  // Rubbers: nobody priced them; an earlier choice is cleared.
  const int g1 = Prezzo(alfa, gomme, "0");
  // The stale marks sit on rows that must all end null: a zero price, a missing price and an
  // unpriced article.
  Lotto(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID IN (%1, %2, %3)").arg(g1).arg(c1).arg(p1));
  Scrivi();

  const KvResult<PuxAggiudicazione> esito = CalcolaProspetto(AggiudicaPrezzoMinimo, 6);
  ASSERT_TRUE(esito.ok()) << esito.detail().toStdString();
  // c3 was queued before c2, but c2 has the lower id (6211 against 6311) and wins the tie. Queue
  // order does not decide it.
  EXPECT_EQ(Vincitori(6), (QList<int>{c2, p3})) << "one row per article; the tie goes to the row recorded first";
  for (int riga : {c1, c3, p1, p2, g1}) EXPECT_EQ(Marcato(riga), "null") << riga;

  ASSERT_EQ(esito->articoli.size(), 3);
  EXPECT_EQ(esito->articoli[0].motivo, PuxMotivoAggiudicazione::PrezzoPariPrimaRegistrata);
  ASSERT_GE(esito->articoli[0].battuto, 0);
  // In a tie on price, battuto points at the row that lost, Gamma's c3.
  EXPECT_EQ(esito->articoli[0].offerte[esito->articoli[0].battuto].iOffArtId, c3);
  EXPECT_EQ(esito->articoli[1].motivo, PuxMotivoAggiudicazione::PrezzoPiuBasso);
  // The rubbers row's price is 0, so no candidate exists and the article is left unawarded.
  EXPECT_EQ(esito->articoli[2].motivo, PuxMotivoAggiudicazione::NessunVincitore);
  EXPECT_EQ(esito->articoli[2].testo,
            QStringLiteral("Articolo 00013 - Articolo 13: aggiudicazione al prezzo più basso.\n"
                           "Nessun fornitore ha offerto un prezzo per questo articolo: l'articolo non è aggiudicato.\n"
                           "Non quotato da: Alfa S.r.l."));
}

// ---------------------------------------------------------------------------
// Global award

TEST_F(Aggiudicazione, GlobalTheHighestWeightedSumWinsPriceOnlyWhenNobodyScores) {
  // Global sums weigh the two details 3 and 2. Case one: supplier 1 has 3×5+2×5 = 25, supplier 2
  // has 3×8+2×4 = 32, supplier 3 has 8, and supplier 4 has no marks. Supplier 2 wins whatever the
  // price. In dopo, each offer with marks reads 0 or 1, while an offer without marks keeps its
  // earlier 7. In case two, 18 and 18 tie and the lower amount, 800, wins.
  const struct {
    const char* caso;
    // Per supplier 1..4: amount (nullptr: none), marks on the two details
    // (nullptr: the offer has no marks).
    struct {
      const char* importo;
      const char* voto1;
      const char* voto2;
    } offerte[4];
    int vince;                                  // supplier, 0: nobody
    const char* dopo;                           // IOFFMARCATO of suppliers 1..4 after, "-" null
    PuxMotivoAggiudicazione motivo;
    bool perArticolo = false;  // the procedure is compared per article
  } casi[] = {
      {"the highest sum, whatever the price",
       {{"900", "5", "5"}, {"1500", "8", "4"}, {"800", "2", "1"}, {"700", nullptr, nullptr}},
       2,
       "0107",
       PuxMotivoAggiudicazione::PunteggioPiuAlto},
      {"equal sums: the lower amount",
       {{"900", "4", "3"}, {"800", "2", "6"}, {"1000", "0", "0"}, {nullptr, nullptr, nullptr}},
       2,
       "0107",
       PuxMotivoAggiudicazione::PunteggioPariImportoPiuBasso},
      {"every mark 0: the cheapest offer with marks",
       {{"900", "0", "0"}, {"700", "0", "0"}, {"650", nullptr, nullptr}, {nullptr, "0", "0"}},
       2,
       "0170",
       PuxMotivoAggiudicazione::OffertaPiuEconomica},
      {"no offer has marks: nothing changes",
       {{"900", nullptr, nullptr}, {"700", nullptr, nullptr}, {"650", nullptr, nullptr}, {nullptr, nullptr, nullptr}},
       0,
       "7777",
       PuxMotivoAggiudicazione::NessunVincitore},
      {"a procedure compared per article: nobody wins, the offers with marks lose",
       {{"900", "5", "5"}, {"1500", "8", "4"}, {"800", nullptr, nullptr}, {nullptr, "1", "1"}},
       0,
       "0070",
       PuxMotivoAggiudicazione::NessunVincitore,
       true},
  };
  // Each case adds a procedure, and the criterion with the same id, starting from 31; the offers
  // are pre*10+1 to pre*10+4.
  int pre = 30;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    ++pre;
    Criterio(pre, "5");
    Procedura(pre, !c.perArticolo, pre);
    for (int b = 1; b <= 4; ++b) {
      // A null importo stores NULL for the offer's amount, as with supplier 4 in the first two
      // cases.
      const int off = Offerta(pre, b, c.offerte[b - 1].importo);
      // An earlier value that only offers with marks lose.
      Lotto(QStringLiteral("UPDATE TOFF_OFFERTE SET IOFFMARCATO = 7 WHERE IOFFID = %1").arg(off));
      if (c.offerte[b - 1].voto1) {
        // Prezzo 0 stores a NULL price row, so these marks belong to the whole offer, as the
        // global award reads them.
        Voto(off, pre * 10 + 1, 0, c.offerte[b - 1].voto1);
        Voto(off, pre * 10 + 2, 0, c.offerte[b - 1].voto2);
      }
    }
    Scrivi();
    ASSERT_EQ(ModoAggiudicazione(pre).value_or(-1), c.perArticolo ? AggiudicaPerArticolo : AggiudicaGlobale);
    // The global award is asked for even on the per-article procedure. There it chooses no winner
    // but still sets the offers with marks to 0.
    const KvResult<PuxAggiudicazione> esito = CalcolaProspetto(AggiudicaGlobale, pre);
    ASSERT_TRUE(esito.ok()) << esito.detail().toStdString();
    QString dopo;
    // Each mark is one character and none is null, because every offer got 7 first, so the four
    // values concatenate to a four-character string.
    for (int b = 1; b <= 4; ++b) dopo += OffertaMarcata(pre * 10 + b);
    EXPECT_EQ(dopo, QLatin1String(c.dopo));
    ASSERT_EQ(esito->articoli.size(), 1);
    const PuxSpiegazioneAggiudicazione& s = esito->articoli.first();
    EXPECT_EQ(s.motivo, c.motivo);
    if (c.vince) {
      ASSERT_GE(s.vincitore, 0);
      EXPECT_EQ(s.offerte[s.vincitore].iOffId, pre * 10 + c.vince);
    } else {
      EXPECT_EQ(s.vincitore, -1);
    }
  }
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(Aggiudicazione, AnErrorWhileWritingLeavesEveryEarlierMarkAsItWas) {
  // With price weight 1 and no marks, the price marks alone decide: Alfa's 10 beats Beta's 20 on
  // each of the three articles.
  Criterio(60, "1");
  Procedura(7, false, 60);
  const int alfa = Offerta(7, 1), beta = Offerta(7, 5);
  QList<int> righe, care;
  for (int art : {11, 12, 13}) {
    const int richiesta = Richiesta(7, art);
    righe << Prezzo(alfa, richiesta, "10");
    care << Prezzo(beta, richiesta, "20");
  }
  // Earlier choices: the dearer rows.
  for (int r : care) Lotto(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID = %1").arg(r));
  // The rows are committed before the trigger exists, so only the award's own update is refused.
  Scrivi();
  // The database refuses to mark the third article's winner.
  Exec(QStringLiteral("CREATE EXCEPTION EX_PROVA 'marcatura rifiutata'"));
  // Exec runs at once, outside the queue. The trigger refuses the mark only on Alfa's
  // third-article row, after the first two have been written in the same award.
  Exec(QStringLiteral("CREATE TRIGGER TOFFART_PROVA FOR TOFFART BEFORE UPDATE AS BEGIN "
                      "IF (NEW.IOFFARTMARCATO = 1 AND NEW.IOFFARTID = %1) THEN EXCEPTION EX_PROVA; END")
           .arg(righe.last()));

  const KvResult<PuxAggiudicazione> esito = CalcolaProspetto(AggiudicaPerArticolo, 7);
  EXPECT_FALSE(esito.ok());
  EXPECT_TRUE(esito.detail().contains(QStringLiteral("marcatura rifiutata"))) << esito.detail().toStdString();
  // The stale marks on Beta's rows are still 1, and Alfa's first two rows are null again, so none
  // of the award's writes survived.
  for (int r : care) EXPECT_EQ(Marcato(r), "1");
  for (int r : righe) EXPECT_EQ(Marcato(r), "null");

  // Once the trigger is gone, the same call marks Alfa's three rows.
  Exec(QStringLiteral("DROP TRIGGER TOFFART_PROVA"));
  ASSERT_TRUE(CalcolaProspetto(AggiudicaPerArticolo, 7).ok());
  EXPECT_EQ(Vincitori(7), righe);
}

// The server stopped in the middle of the award (while the wait window
// shows its progress): no mark is written, the clerk is told in Italian, and
// the same program awards once the server is back.
TEST_F(Aggiudicazione, AServerStoppedDuringTheAwardWritesNoMarkAndTheAwardRunsOnceItIsBack) {
  // A private server is needed to stop it mid-award, so this test runs only in server mode.
  if (!PuxTestDb::ServerMode()) GTEST_SKIP() << "needs the Firebird server";
  PuxPrivateServer server;
  ASSERT_FALSE(server.target.database.isEmpty()) << "the private server did not start";
  // The schema is created in the private server's database, and the global connection is reopened
  // there, so the fixture's rows and the award both use it.
  ASSERT_TRUE(DbSchema::Create(server.target, false).ok());
  TdmKvConnection::CloseConnection();
  ASSERT_TRUE(TdmKvConnection::OpenConnection(server.target).ok());

  // No criterion: a lowest-price award, so Alfa's cheaper rows should win over Beta's stale marks.
  Procedura(7, false, 0);
  const int alfa = Offerta(7, 1), beta = Offerta(7, 5);
  QList<int> economiche, care;
  for (int art : {11, 12, 13}) {
    const int richiesta = Richiesta(7, art);
    economiche << Prezzo(alfa, richiesta, "10");
    care << Prezzo(beta, richiesta, "20");
  }
  for (int r : care) Lotto(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID = %1").arg(r));
  Scrivi();

  bool fermato = false;
  QTimer guarda;
  // A zero-interval timer fires whenever the event loop runs, which includes while the wait window
  // shows its progress bar. It stops the server at the first such moment, and fermato keeps it
  // from stopping twice.
  QObject::connect(&guarda, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* wait = qobject_cast<TfmKvWait*>(w); wait && wait->isVisible() && wait->ProgressVisible() && !fermato)
        fermato = server.Stop();
  });
  guarda.start(0);
  const KvResult<PuxAggiudicazione> interrotta = CalcolaProspetto(AggiudicaPrezzoMinimo, 7);
  guarda.stop();
  // Without this check the test could pass on an award that finished before the server was
  // stopped.
  ASSERT_TRUE(fermato);
  ASSERT_FALSE(interrotta.ok());
  EXPECT_TRUE(interrotta.error().startsWith(QStringLiteral("La connessione al database è stata interrotta")))
      << interrotta.error().toStdString();

  // The marks are read back only after the restart, through KvSql, and the framework attaches
  // again for that read.
  ASSERT_TRUE(server.Restart());
  // Read through the framework, which attaches again.
  const KvResult<QVariant> marcate =
      KvSql::Scalar(QStringLiteral("SELECT LIST(IOFFARTID || '=' || COALESCE(IOFFARTMARCATO, 0), ',') FROM "
                                   "(SELECT IOFFARTID, IOFFARTMARCATO FROM TOFFART ORDER BY IOFFARTID)"));
  // LIST joins id=mark pairs, with COALESCE turning null into 0, so the cheap rows must read 0 and
  // the dear rows 1.
  ASSERT_TRUE(marcate.ok()) << marcate.error().toStdString();
  QStringList prima;
  for (int r : economiche) prima << QStringLiteral("%1=0").arg(r);
  for (int r : care) prima << QStringLiteral("%1=1").arg(r);
  prima.sort();
  // Both lists are sorted, so the check does not depend on the order LIST emits.
  QStringList lette = marcate->toString().split(QLatin1Char(','));
  lette.sort();
  EXPECT_EQ(lette, prima) << "the earlier marks stay as they were";

  ASSERT_TRUE(CalcolaProspetto(AggiudicaPrezzoMinimo, 7).ok());
  EXPECT_EQ(Vincitori(7), economiche);
  // The connection is pointed back at the fixture's own database before TearDown runs.
  TdmKvConnection::CloseConnection();
  ASSERT_TRUE(TdmKvConnection::OpenConnection(target).ok());
}

// More rows than one written block: 250 articles, each won by the cheaper
// of two suppliers, every earlier mark on the dearer row.
TEST_F(Aggiudicazione, ALargeProcedureIsWrittenWhole) {
  Procedura(2, false, 0);
  // The offers get ids 21 and 22.
  Offerta(2, 1);
  Offerta(2, 2);
  // For an even A the cheap row, 10000+A at price 10, belongs to offer 21, and for an odd A to
  // offer 22, so both suppliers win 125 articles. The dear row, 20000+A at 12, starts marked 1.
  Lotto(QStringLiteral(
      "EXECUTE BLOCK AS DECLARE A INTEGER = 1; BEGIN WHILE (A <= 250) DO BEGIN "
      "INSERT INTO TART_ARTICOLI (IARTID, SARTCOD) VALUES (1000 + :A, 'X' || :A); "
      "INSERT INTO TPREART (IPREARTID, IPREID, IARTID) VALUES (5000 + :A, 2, 1000 + :A); "
      "INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, FOFFARTIMPORTO, IOFFARTMARCATO) VALUES "
      "(10000 + :A, 5000 + :A, IIF(MOD(:A, 2) = 0, 21, 22), 10, NULL); "
      "INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, FOFFARTIMPORTO, IOFFARTMARCATO) VALUES "
      "(20000 + :A, 5000 + :A, IIF(MOD(:A, 2) = 0, 22, 21), 12, 1); A = A + 1; END END"));
  Scrivi();
  ASSERT_TRUE(CalcolaProspetto(AggiudicaPrezzoMinimo, 2).ok());
  QList<int> attesi;
  for (int a = 1; a <= 250; ++a) attesi << 10000 + a;
  EXPECT_EQ(Vincitori(2), attesi);
  // All 250 dear rows must have lost their mark, which shows the whole procedure was written.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TOFFART WHERE IOFFARTID > 20000 AND IOFFARTMARCATO IS NULL"))
                .toInt(),
            250);
}

TEST_F(Aggiudicazione, ModesAndProceduresTheAwardDoesNotKnow) {
  Procedura(8, false, 0);
  const int riga = Prezzo(Offerta(8, 1), Richiesta(8, 11), "5");
  // A mark of 3 is a value no award writes, so any write would show.
  Lotto(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 3 WHERE IOFFARTID = %1").arg(riga));
  Scrivi();
  // An unknown mode succeeds with modo -1 and changes nothing, while an unknown procedure fails
  // with an Italian message.
  const KvResult<PuxAggiudicazione> nulla = CalcolaProspetto(3, 8);
  ASSERT_TRUE(nulla.ok());
  EXPECT_EQ(nulla->modo, -1);
  EXPECT_EQ(Marcato(riga), "3") << "an unknown mode writes nothing";

  const KvResult<PuxAggiudicazione> ignota = CalcolaProspetto(AggiudicaPrezzoMinimo, 404);
  ASSERT_FALSE(ignota.ok());
  EXPECT_EQ(ignota.error(), QStringLiteral("Il preventivo 404 non esiste."));
  EXPECT_FALSE(ModoAggiudicazione(404).ok());
}

// While it computes, the per-article award shows the wait window with one
// step per price row; the global award shows none.
TEST_F(Aggiudicazione, ThePerArticleAwardShowsItsProgress) {
  Procedura(9, false, 0);
  const int carta = Richiesta(9, 11), penne = Richiesta(9, 12);
  // Three suppliers times two articles make six price rows, which gives the expected maximum and
  // final position of 6.
  for (int ben : {1, 2, 3}) {
    const int off = Offerta(9, ben);
    Prezzo(off, carta, "4");
    Prezzo(off, penne, "5");
  }
  Scrivi();
  QString titolo, testo;
  int massimo = -1, posizione = -1;
  QTimer guarda;
  // Each tick records the latest title and text, and the highest position seen, since ticks may
  // miss single steps.
  QObject::connect(&guarda, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* wait = qobject_cast<TfmKvWait*>(w); wait && wait->isVisible() && wait->ProgressVisible()) {
        titolo = wait->Titolo();
        testo = wait->Operazione();
        massimo = wait->Maximum();
        posizione = std::max(posizione, wait->Position());
      }
  });
  guarda.start(0);
  ASSERT_TRUE(CalcolaProspetto(AggiudicaPrezzoMinimo, 9).ok());
  guarda.stop();
  EXPECT_EQ(titolo, QStringLiteral("Calcolo Automatico del Prospetto Comparativo"));
  EXPECT_EQ(testo, QStringLiteral("L'operazione potrebbe richiedere qualche minuto.Attendere..."));
  EXPECT_EQ(massimo, 6);
  EXPECT_EQ(posizione, 6);
  // After the call returns, no wait window may stay visible.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TfmKvWait*>(w) && w->isVisible()) << "the wait window goes away";
}

// ---------------------------------------------------------------------------
// Command line

// "pux award" on the test's own database file (or server database), through
// the command's entry point with its own connection.
TEST_F(Aggiudicazione, TheAwardCommandWritesAndPrintsTheAwardOrChangesNothing) {
  // The windows are registered before the help text is read.
  PuxRegistraFinestre();
  EXPECT_TRUE(PuxTestoAiuto().contains(QLatin1String("pux award --database DATABASE --procedure ID [--explain]")));

  // Procedure 5: Alfa at 100 has a 6 on detail 501, a sum of 18; Beta at 120 has a 9, a sum of 27.
  // The mean of 110 is equidistant from both prices, so the lower, 100, is the reference: Alfa 6,
  // Beta 5. Totals: Alfa 2×18+6 = 42 and Beta 2×27+5 = 59, so Beta wins.
  Criterio(50, "2");
  Procedura(5, false, 50);
  const int carta = Richiesta(5, 11), penne = Richiesta(5, 12);
  const int alfa = Offerta(5, 1), beta = Offerta(5, 2);
  const int a1 = Prezzo(alfa, carta, "100"), b1 = Prezzo(beta, carta, "120");
  Voto(alfa, 501, a1, "6");
  Voto(beta, 501, b1, "9");
  // Pens have only a 0 price with a stale mark, so the article is not awarded and the mark is
  // cleared.
  const int b2 = Prezzo(beta, penne, "0");
  Lotto(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID = %1").arg(b2));
  Criterio(40, "1");
  // Procedure 4 is global: Alfa has 3×5 = 15 and Beta 3×8 = 24, so Beta's offer wins with 24,00.
  Procedura(4, true, 40);
  const int g1 = Offerta(4, 1, "900"), g2 = Offerta(4, 2, "1500");
  Voto(g1, 401, 0, "5");
  Voto(g2, 401, 0, "8");
  // Procedure 3 has a request but no offers; the command refuses it.
  Procedura(3, false, 0);  // no offer received
  Richiesta(3, 11);
  Scrivi();

  // Every call appends the fixture database's path and credentials, and returns the command's exit
  // code. out and err are cleared first, so each check sees only this call's text.
  const auto award = [this](QStringList args, QString& out, QString& err) {
    out.clear();
    err.clear();
    args << QStringLiteral("--database") << target.database << QStringLiteral("--user=%1").arg(target.user)
         << QStringLiteral("--password") << target.password;
    QTextStream o(&out), e(&err);
    return PuxComandoAggiudica(args, o, e);
  };
  QString out, err;
  // Exit 0 on success, with one line for the procedure and one per article on out.
  ASSERT_EQ(award({QStringLiteral("--procedure"), QStringLiteral("5")}, out, err), 0) << err.toStdString();
  EXPECT_EQ(out, QStringLiteral("Preventivo 5: aggiudicazione per articolo secondo il criterio di comparazione.\n"
                                "00011 - Articolo 11: Beta S.p.A. (€ 120,00, totale 59,00).\n"
                                "00012 - Articolo 12: non aggiudicato.\n"));
  EXPECT_EQ(Vincitori(5), QList<int>{b1});
  EXPECT_EQ(Marcato(b2), "null");

  // --explain adds, under each article, the explanation the chart shows.
  ASSERT_EQ(award({QStringLiteral("--explain"), QStringLiteral("--procedure=5")}, out, err), 0) << err.toStdString();
  const KvResult<PuxSpiegazioneAggiudicazione> spiegata = SpiegaAggiudicazione(AggiudicaPerArticolo, 5, carta);
  ASSERT_TRUE(spiegata.ok());
  // With --explain, each line of the explanation is indented by four spaces under its article.
  EXPECT_TRUE(out.contains(QStringLiteral("    ") + spiegata->testo.split(QLatin1Char('\n')).join(QStringLiteral("\n    "))))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("    Peso del prezzo del criterio: 2,00.\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("    - Beta S.p.A.: 2,00 × 27,00 + 5 = 59,00\n"))) << out.toStdString();

  // The global award marks the winning offer 1 and the other 0.
  ASSERT_EQ(award({QStringLiteral("--procedure"), QStringLiteral("4")}, out, err), 0) << err.toStdString();
  EXPECT_EQ(out, QStringLiteral("Preventivo 4: comparazione globale.\n"
                                "Offerta vincitrice: Beta S.p.A. (somma dei voti pesati 24,00, importo € 1.500,00).\n"));
  EXPECT_EQ(OffertaMarcata(g2), "1");
  EXPECT_EQ(OffertaMarcata(g1), "0");

  // Refusals: an Italian message, exit 1, nothing written.
  const struct {
    const char* caso;
    QStringList args;
    int uscita;
    QString messaggio;
  } rifiuti[] = {
      {"unknown procedure", {QStringLiteral("--procedure"), QStringLiteral("404")}, 1,
       QStringLiteral("Il preventivo 404 non esiste.\n")},
      {"no offer received", {QStringLiteral("--procedure"), QStringLiteral("3")}, 1,
       QStringLiteral("Per questo preventivo non c'è nessuna Offerta pervenuta!\nImpossibile eseguire la comparazione "
                      "automatica.\n")},
      {"no procedure", {}, 2,
       QStringLiteral("Indicare il preventivo con --procedure seguito dal suo identificativo (un numero intero "
                      "positivo).\nUso: pux award --database DATABASE --procedure ID [--explain]\n")},
      {"a procedure that is no number", {QStringLiteral("--procedure"), QStringLiteral("5a")}, 2, QString()},
      {"an unknown option", {QStringLiteral("--procedure"), QStringLiteral("5"), QStringLiteral("--force")}, 2,
       QStringLiteral("Argomento non riconosciuto: --force\nUso: pux award --database DATABASE --procedure ID "
                      "[--explain]\n")},
  };
  // Exit 1 means the database refused the request, and exit 2 means a bad command line. Each
  // refusal leaves out empty; where no exact message is given, err must merely be non-empty.
  for (const auto& r : rifiuti) {
    SCOPED_TRACE(r.caso);
    EXPECT_EQ(award(r.args, out, err), r.uscita);
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    if (!r.messaggio.isEmpty()) EXPECT_EQ(err, r.messaggio);
    else EXPECT_FALSE(err.isEmpty());
  }

  // A database error while writing: exit 1, the earlier award stays whole.
  Exec(QStringLiteral("UPDATE TPTO_PUNTIOFFERTA SET FPTOPUNTEGGIO = 0 WHERE IOFFARTID = %1").arg(b1));
  // The row's marks were first set to 0, so Beta's total drops to 2×0+5 = 5 and Alfa, at 42, would
  // now win. The trigger then refuses any mark of 1.
  Exec(QStringLiteral("CREATE EXCEPTION EX_PROVA 'marcatura rifiutata'"));
  Exec(QStringLiteral("CREATE TRIGGER TOFFART_PROVA FOR TOFFART BEFORE UPDATE AS BEGIN "
                      "IF (NEW.IOFFARTMARCATO = 1) THEN EXCEPTION EX_PROVA; END"));
  // The failed write returns 1, prints nothing on out and names the database's refusal on err.
  EXPECT_EQ(award({QStringLiteral("--procedure"), QStringLiteral("5")}, out, err), 1);
  EXPECT_TRUE(out.isEmpty());
  EXPECT_TRUE(err.startsWith(QStringLiteral("Aggiudicazione non eseguita: nessun dato è stato modificato.\n")))
      << err.toStdString();
  EXPECT_TRUE(err.contains(QLatin1String("marcatura rifiutata"))) << err.toStdString();
  // Beta's earlier mark stays, since none of the new award was written.
  EXPECT_EQ(Vincitori(5), QList<int>{b1}) << "Alfa would now win; Beta keeps the award until it can be written";

  // A database that cannot be opened.
  QTextStream o(&out), e(&err);
  // Only err is cleared here: this call writes to the streams directly, without the award lambda.
  err.clear();
  // A file that does not exist exits 1 before any award is tried.
  EXPECT_EQ(PuxComandoAggiudica({QStringLiteral("--database"), PuxTestDb::Folder() + QStringLiteral("/nessuno.fdb"),
                                 QStringLiteral("--procedure"), QStringLiteral("5")},
                                o, e),
            1);
  EXPECT_TRUE(err.contains(QStringLiteral("non esiste o non è accessibile"))) << err.toStdString();
}

}  // namespace
