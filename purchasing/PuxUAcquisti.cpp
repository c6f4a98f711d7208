/*
 * Locks and unlocks comparison criteria, and computes the automatic award of a procedure's offers.
 * The award works either per requested article (lowest price, or criterion marks plus a price
 * mark) or globally per offer. Amounts and marks are read from the database as text and kept as
 * fixed-point integers, with 128-bit intermediates, so every comparison is exact. Aggiudica reads
 * the procedure, then the per-article or global path loads its rows with one or two set-based
 * statements, decides each case and builds an explanation from the same figures it compared.
 * CalcolaAggiudicazione and SpiegaAggiudicazione only compute; CalcolaProspetto also writes the
 * marks inside one transaction.
 */
#include "PuxUAcquisti.h"

#include "KvConnection.h"
#include "KvNumberText.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "TfmKvWait.h"

#include <QApplication>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Writes the same lock flag on the criterion and on all its detail rows. If the first update
// fails, the details are not touched and that failure is returned.
KvStatus ImpostaBlocco(int iCrcId, int bloccato, const QSqlDatabase& db) {
  const KvSql::Params params{{QStringLiteral("ILOCKED"), bloccato}, {QStringLiteral("ICRCID"), iCrcId}};
  if (KvStatus s = KvSql::Exec(QStringLiteral(" UPDATE TCRC_CRITERICOMP CRC SET CRC.ILOCKED = :ILOCKED WHERE "
                                              "CRC.ICRCID = :ICRCID"),
                               params, db);
      !s)
    return s;
  return KvSql::Exec(QStringLiteral(" UPDATE TDEC_DETTCRITERI DETTC SET DETTC.ILOCKED = :ILOCKED WHERE "
                                    "DETTC.ICRCID = :ICRCID"),
                     params, db);
}

}  // namespace

// Locking has no precondition: the criterion and its details get 1 whatever their current state.
KvStatus BloccaCriterio(int iCrcId, QSqlDatabase db) {
  return ImpostaBlocco(iCrcId, 1, db);
}

// A criterion still referenced by any procedure keeps its lock. The count of procedures using it
// is read first, and a positive count returns an empty (successful) status without writing
// anything.
KvStatus SbloccaCriterio(int iCrcId, QSqlDatabase db) {
  const KvResult<QVariant> usi = KvSql::Scalar(
      QStringLiteral(" SELECT COUNT(PRE.ICRCID) AS NUM FROM TPRE_PREVENTIVI PRE WHERE PRE.ICRCID = :ICRCID"),
      {{QStringLiteral("ICRCID"), iCrcId}}, db);
  if (!usi) return usi.failure();
  if (usi->toInt() > 0) return {};
  return ImpostaBlocco(iCrcId, 0, db);
}


// ---------------------------------------------------------------------------
// Automatic award

namespace {

using Int128 = __int128;

// Scale factors: prices carry six decimals (millionths); weights, marks and totals carry four
// (ten-thousandths).
constexpr qint64 kMilione = 1000000;
constexpr qint64 kDecimille = 10000;

// n / d rounded half away from zero (d > 0).
qint64 DividiArrotondando(Int128 n, qint64 d) {
  // Half of d is added to the magnitude before the truncating division, e.g. 14/10 gives (14+5)/10
  // = 1, and -15/10 gives -((15+5)/10) = -2.
  const Int128 mezzo = d / 2;
  return static_cast<qint64>(n >= 0 ? (n + mezzo) / d : -((-n + mezzo) / d));
}

// A decimal the database gave as text ("80.000000", "-0.5") as an integer of
// the given number of decimals, extra decimals rounded half away from zero;
// null or empty is 0. Amounts are read as text because the driver would
// pass them through a double.
qint64 DaTestoDecimale(const QVariant& valore, int decimali) {
  // A null value and an all-blank text both give 0; a leading sign is taken once, and the digits
  // are then accumulated in a 128-bit integer.
  const QString testo = valore.toString().trimmed();
  if (valore.isNull() || testo.isEmpty()) return 0;
  bool negativo = false;
  int i = 0;
  if (testo[0] == QLatin1Char('-') || testo[0] == QLatin1Char('+')) {
    negativo = testo[0] == QLatin1Char('-');
    ++i;
  }
  Int128 intero = 0;
  int dopoVirgola = -1;  // decimals read so far; -1 before the point
  bool arrotonda = false;
  for (; i < testo.size(); ++i) {
    const QChar c = testo[i];
    if (c == QLatin1Char('.')) {
      dopoVirgola = 0;
      continue;
    }
    // Parsing stops at the first character that is neither a digit nor the point, so any trailing
    // text such as an exponent is ignored.
    if (!c.isDigit()) break;
    // Digits past the kept decimals are not accumulated: "80.125" read at two decimals stores
    // 8012, and the 5 sets the rounding.
    if (dopoVirgola >= decimali) {
      // The first digit beyond the kept decimals decides the rounding.
      if (dopoVirgola == decimali) arrotonda = c.digitValue() >= 5;
      ++dopoVirgola;
      continue;
    }
    intero = intero * 10 + c.digitValue();
    if (dopoVirgola >= 0) ++dopoVirgola;
  }
  // Pads the missing decimals: "7" read at four decimals becomes 70000, and "0.5" read at six
  // becomes 500000.
  for (int d = std::max(dopoVirgola, 0); d < decimali; ++d) intero *= 10;
  // Rounding adds one to the magnitude before the sign is applied, so "80.125" at two decimals
  // gives 8013 and "-0.5" at none gives -1.
  if (arrotonda) intero += 1;
  return static_cast<qint64>(negativo ? -intero : intero);
}

// Cast of a NUMERIC column to text in a statement, so that it reaches us exact.
QString Testo(const char* colonna) {
  return QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(QLatin1String(colonna));
}

// A fixed-point value as the windows show it: at least two decimals, more
// only when the value has them ("1.234,50", "0,125").
QString Cifra(qint64 valore, int scala) {
  // unita is 10^scala. Trailing zero decimals are dropped down to two: 1234500000 at scale 6 keeps
  // 2 decimals (1234.5), while 125000 keeps 3 (0.125).
  qint64 unita = 1;
  for (int d = 0; d < scala; ++d) unita *= 10;
  int decimali = scala;
  qint64 resto = valore % unita;
  while (decimali > 2 && resto % 10 == 0) {
    resto /= 10;
    --decimali;
  }
  // The double is used only for the displayed text; every comparison elsewhere uses the integers.
  return KvNumberText::Format(static_cast<double>(valore) / static_cast<double>(unita), decimali);
}
QString Euro(PuxMilionesimi prezzo) { return QStringLiteral("€ ") + Cifra(prezzo, 6); }
QString Punti(PuxDecimillesimi punti) { return Cifra(punti, 4); }

// A sentence ends with one full stop, also after a name that ends with one ("S.r.l.").
QString Frase(const QString& testo) { return testo.endsWith(QLatin1Char('.')) ? testo : testo + QLatin1Char('.'); }

// A supplier without a name is shown by its number, so no line of the explanation is left without
// a subject.
QString NomeFornitore(const PuxOffertaSpiegata& o) {
  return o.fornitore.trimmed().isEmpty() ? QStringLiteral("fornitore n. %1").arg(o.iBenId) : o.fornitore.trimmed();
}

// What the award reads of a procedure.
struct DatiProcedura {
  // Set when LOFFTIPOCOMP is non-zero; that alone selects the global award in ModoAggiudicazione.
  bool globale = false;
  bool conCriterio = false;  // ICRCID not null, as the chart tells it
  // The criterion's FCRCPESO at four decimals; 0 when the procedure has no criterion, because the
  // left join yields null.
  PuxDecimillesimi pesoPrezzo = 0;
};

// The left join keeps a procedure without a criterion. Only an absent procedure (no row) is a
// failure, and its message names the id.
KvResult<DatiProcedura> LeggiProcedura(int iPreId, const QSqlDatabase& db) {
  const KvResult<QVariantList> riga = KvSql::FirstRow(
      QStringLiteral("SELECT PRE.LOFFTIPOCOMP, PRE.ICRCID, %1 FROM TPRE_PREVENTIVI PRE "
                     "LEFT JOIN TCRC_CRITERICOMP CRC ON CRC.ICRCID = PRE.ICRCID WHERE PRE.IPREID = :IPREID")
          .arg(Testo("CRC.FCRCPESO")),
      {{QStringLiteral("IPREID"), iPreId}}, db);
  if (!riga) return riga.failure();
  if (riga->isEmpty()) return KvFail(QStringLiteral("Il preventivo %1 non esiste.").arg(iPreId));
  DatiProcedura d;
  d.globale = (*riga)[0].toInt() != 0;
  d.conCriterio = !(*riga)[1].isNull();
  d.pesoPrezzo = DaTestoDecimale((*riga)[2], 4);
  return d;
}

// Unquoted rows (no price, 0, or a negative price, which is no quote either)
// come first, then ascending price; equal prices in the order the rows were
// recorded, so the same data always give the same award.
bool PrimaNelGiro(const PuxOffertaSpiegata& a, const PuxOffertaSpiegata& b) {
  // Unquoted rows are compared as price 0, so they sort before any quoted price and among
  // themselves by iOffArtId.
  const PuxMilionesimi pa = a.quotato ? a.prezzo : 0, pb = b.quotato ? b.prezzo : 0;
  if (pa != pb) return pa < pb;
  return a.iOffArtId < b.iOffArtId;
}

// The explanation's text, written from the figures the award compared.
QString TestoPerArticolo(const PuxSpiegazioneAggiudicazione& s) {
  QStringList righe;
  // Only the per-article mode writes marks and totals; every other mode is described as lowest
  // price.
  const bool criterio = s.modo == AggiudicaPerArticolo;
  QString articolo = s.codiceArticolo.trimmed();
  if (!s.descrizioneArticolo.trimmed().isEmpty())
    articolo += (articolo.isEmpty() ? QString() : QStringLiteral(" - ")) + s.descrizioneArticolo.trimmed();
  // The article label is "code - description", either part alone, or the requested row's number
  // when both are blank.
  if (articolo.isEmpty()) articolo = QStringLiteral("n. %1").arg(s.iPreArtId);
  righe << QStringLiteral("Articolo %1: %2.")
               .arg(articolo, criterio ? QStringLiteral("aggiudicazione per articolo secondo il criterio di comparazione")
                                       : QStringLiteral("aggiudicazione al prezzo più basso"));
  QStringList nonQuotati;
  QStringList prezzi;
  // The rows arrive already sorted by DecidiArticolo, so the listed prices run from the lowest.
  for (const PuxOffertaSpiegata& o : s.offerte) {
    if (!o.quotato) {
      nonQuotati << NomeFornitore(o);
      continue;
    }
    prezzi << (criterio ? QStringLiteral("- %1: %2 (voto del prezzo %3)").arg(NomeFornitore(o), Euro(o.prezzo)).arg(o.votoPrezzo)
                        : QStringLiteral("- %1: %2").arg(NomeFornitore(o), Euro(o.prezzo)));
  }
  if (prezzi.isEmpty()) {
    righe << QStringLiteral("Nessun fornitore ha offerto un prezzo per questo articolo: l'articolo non è aggiudicato.");
    if (!nonQuotati.isEmpty()) righe << Frase(QStringLiteral("Non quotato da: %1").arg(nonQuotati.join(QStringLiteral(", "))));
    return righe.join(QLatin1Char('\n'));
  }
  righe << (criterio ? QStringLiteral("Prezzi offerti, dal più basso, con il voto del prezzo:")
                     : QStringLiteral("Prezzi offerti, dal più basso:"));
  righe << prezzi;
  if (!nonQuotati.isEmpty())
    righe << (criterio ? QStringLiteral("Non quotato da: %1 (prezzo 0 nel calcolo della media).")
                             .arg(nonQuotati.join(QStringLiteral(", ")))
                       : Frase(QStringLiteral("Non quotato da: %1").arg(nonQuotati.join(QStringLiteral(", ")))));
  if (criterio) {
    const PuxVotiPrezzo& v = s.votiPrezzo;
    if (!v.errore.isEmpty()) {
      righe << QStringLiteral("I voti del prezzo non sono calcolabili (%1): valgono 0.").arg(v.errore);
    } else {
      righe << QStringLiteral("Media dei prezzi: %1. Prezzo di riferimento, il più vicino alla media (voto 6): %2.")
                   .arg(Euro(v.media), Euro(s.prezzoRiferimento));
      righe << (v.stirati ? QStringLiteral("I voti del prezzo vanno da 10 (prezzo più basso) a 1 (prezzo più alto) "
                                           "in proporzione alla distanza dal prezzo di riferimento.")
                          : QStringLiteral("Il voto del prezzo sale di un punto per ogni prezzo più basso del "
                                           "riferimento e scende di un punto per ogni prezzo più alto."));
    }
    righe << QStringLiteral("Peso del prezzo del criterio: %1.").arg(Punti(s.pesoPrezzo));
    righe << QStringLiteral("Totale = peso del prezzo × somma dei voti pesati (peso del dettaglio × voto) + voto del prezzo:");
    // Only candidates, which are the quoted rows, get a total line; unquoted rows were never
    // scored.
    for (const PuxOffertaSpiegata& o : s.offerte)
      if (o.candidato)
        righe << QStringLiteral("- %1: %2 × %3 + %4 = %5")
                     .arg(NomeFornitore(o), Punti(s.pesoPrezzo), Punti(o.sommaVoti))
                     .arg(o.votoPrezzo)
                     .arg(Punti(o.totale));
  }
  // The closing sentence picks its wording from motivo; altro names the row that tied with the
  // winner (battuto), and is empty when there is no tie.
  const PuxOffertaSpiegata& w = s.offerte[s.vincitore];
  const QString chi = QStringLiteral("%1 (%2)").arg(NomeFornitore(w), Euro(w.prezzo));
  const QString altro = s.battuto >= 0 ? NomeFornitore(s.offerte[s.battuto]) : QString();
  switch (s.motivo) {
    case PuxMotivoAggiudicazione::UnicoCandidato:
      righe << QStringLiteral("Vince %1, unico prezzo offerto.").arg(chi);
      break;
    case PuxMotivoAggiudicazione::PrezzoPiuBasso:
      righe << QStringLiteral("Vince %1 con il prezzo più basso.").arg(chi);
      break;
    case PuxMotivoAggiudicazione::PrezzoPariPrimaRegistrata:
      righe << QStringLiteral("Vince %1: stesso prezzo più basso di %2; vince l'offerta registrata per prima.")
                   .arg(chi, altro);
      break;
    case PuxMotivoAggiudicazione::TotalePiuAlto:
      righe << QStringLiteral("Vince %1 con il totale più alto (%2).").arg(chi, Punti(w.totale));
      break;
    case PuxMotivoAggiudicazione::TotalePariPrezzoPiuBasso:
      righe << QStringLiteral("Vince %1: stesso totale (%2) di %3, che ha un prezzo più alto (%4); a parità di "
                              "totale vince il prezzo più basso.")
                   .arg(chi, Punti(w.totale), altro, Euro(s.offerte[s.battuto].prezzo));
      break;
    case PuxMotivoAggiudicazione::TotalePariPrimaRegistrata:
      righe << QStringLiteral("Vince %1: stesso totale (%2) e stesso prezzo di %3; vince l'offerta registrata per prima.")
                   .arg(chi, Punti(w.totale), altro);
      break;
    default:
      break;
  }
  return righe.join(QLatin1Char('\n'));
}

// When the procedure is not global, only the header and a refusal are written, even if offers with
// marks were read.
QString TestoGlobale(const PuxSpiegazioneAggiudicazione& s, bool procedureGlobale) {
  QStringList righe;
  righe << QStringLiteral("Comparazione globale: vince l'offerta con la somma dei voti pesati (peso del dettaglio × "
                          "voto) più alta; il prezzo decide solo quando nessuna offerta ha una somma positiva.");
  if (!procedureGlobale) {
    righe << QStringLiteral("Il preventivo non è a comparazione globale: nessuna offerta è aggiudicata.");
    return righe.join(QLatin1Char('\n'));
  }
  if (s.offerte.isEmpty()) {
    righe << QStringLiteral("Nessuna offerta ha dei voti: nessuna offerta è aggiudicata.");
    return righe.join(QLatin1Char('\n'));
  }
  righe << QStringLiteral("Somme dei voti pesati:");
  for (const PuxOffertaSpiegata& o : s.offerte)
    righe << QStringLiteral("- %1: %2 (importo %3)")
                 .arg(NomeFornitore(o), Punti(o.sommaVoti),
                      o.quotato ? Euro(o.prezzo) : QStringLiteral("non indicato"));
  // A global procedure with offers but no winner means no offer has a positive sum and none has an
  // amount.
  if (s.vincitore < 0) {
    righe << QStringLiteral("Nessuna offerta ha una somma positiva né un importo: nessuna offerta è aggiudicata.");
    return righe.join(QLatin1Char('\n'));
  }
  const PuxOffertaSpiegata& w = s.offerte[s.vincitore];
  const QString altro = s.battuto >= 0 ? NomeFornitore(s.offerte[s.battuto]) : QString();
  switch (s.motivo) {
    case PuxMotivoAggiudicazione::UnicoCandidato:
      righe << QStringLiteral("Vince %1, unica offerta con una somma positiva (%2).").arg(NomeFornitore(w), Punti(w.sommaVoti));
      break;
    case PuxMotivoAggiudicazione::PunteggioPiuAlto:
      righe << QStringLiteral("Vince %1 con la somma più alta (%2).").arg(NomeFornitore(w), Punti(w.sommaVoti));
      break;
    case PuxMotivoAggiudicazione::PunteggioPariImportoPiuBasso:
      righe << QStringLiteral("Vince %1: stessa somma (%2) di %3; a parità di somma vince l'importo più basso (%4).")
                   .arg(NomeFornitore(w), Punti(w.sommaVoti), altro, Euro(w.prezzo));
      break;
    case PuxMotivoAggiudicazione::PunteggioPariPrimaRegistrata:
      righe << QStringLiteral("Vince %1: stessa somma (%2) e stesso importo di %3; vince l'offerta registrata per prima.")
                   .arg(NomeFornitore(w), Punti(w.sommaVoti), altro);
      break;
    case PuxMotivoAggiudicazione::OffertaPiuEconomica:
      righe << QStringLiteral("Nessuna offerta ha una somma positiva: vince l'offerta più economica fra quelle "
                              "valutate, %1 (%2).")
                   .arg(NomeFornitore(w), Euro(w.prezzo));
      break;
    default:
      break;
  }
  return righe.join(QLatin1Char('\n'));
}

// Decides one article of a per-article award from its price rows, filling
// the explanation as it goes.
void DecidiArticolo(PuxSpiegazioneAggiudicazione& s, const QHash<int, QList<QPair<PuxDecimillesimi, PuxDecimillesimi>>>& voti) {
  // Sorting comes first: VotiPrezzo needs the prices in ascending order, and the marks it returns
  // are read back by the same indices.
  std::stable_sort(s.offerte.begin(), s.offerte.end(), PrimaNelGiro);
  if (s.modo == AggiudicaPrezzoMinimo) {
    for (int i = 0; i < s.offerte.size(); ++i) {
      PuxOffertaSpiegata& o = s.offerte[i];
      // Lowest-price mode: every quoted row is a candidate, and the first one in sorted order,
      // which is the lowest price, wins.
      o.candidato = o.quotato;
      if (o.candidato && s.vincitore < 0) s.vincitore = i;
    }
    if (s.vincitore >= 0) {
      const PuxOffertaSpiegata& w = s.offerte[s.vincitore];
      for (int i = s.vincitore + 1; i < s.offerte.size(); ++i)
        if (s.offerte[i].prezzo == w.prezzo && s.battuto < 0) s.battuto = i;
      const int candidati = static_cast<int>(std::count_if(s.offerte.begin(), s.offerte.end(),
                                                           [](const PuxOffertaSpiegata& o) { return o.candidato; }));
      s.motivo = candidati == 1          ? PuxMotivoAggiudicazione::UnicoCandidato
                 : s.battuto >= 0        ? PuxMotivoAggiudicazione::PrezzoPariPrimaRegistrata
                                         : PuxMotivoAggiudicazione::PrezzoPiuBasso;
    }
  } else {
    // The price list: unquoted rows count as 0, as they lower the mean.
    QList<PuxMilionesimi> lista;
    // This list is ascending because of the sort: the zeros of unquoted rows come first, then the
    // prices.
    for (const PuxOffertaSpiegata& o : s.offerte) lista << (o.quotato ? o.prezzo : 0);
    s.votiPrezzo = VotiPrezzo(lista);
    // prezzoRiferimento is the distinct price the marks are centred on; it stays unset when
    // VotiPrezzo reports an error.
    if (s.votiPrezzo.riferimento >= 0) s.prezzoRiferimento = s.votiPrezzo.distinti[s.votiPrezzo.riferimento];
    PuxDecimillesimi migliore = -kDecimille;
    int candidati = 0;
    bool pesoLetto = false;
    for (int i = 0; i < s.offerte.size(); ++i) {
      PuxOffertaSpiegata& o = s.offerte[i];
      // Each row, unquoted ones included, takes the price mark at its own index; only quoted rows
      // go on to be scored.
      o.votoPrezzo = s.votiPrezzo.voti.value(i);
      if (!o.quotato) continue;
      o.candidato = true;
      ++candidati;
      // Weight and mark sum at four decimals, their product at eight, the
      // total kept at four: the figures shown are the figures compared.
      Int128 totale8 = Int128(o.votoPrezzo) * kDecimille * kDecimille;
      for (const auto& [peso, somma] : voti.value(o.iOffArtId)) {
        // The weight that multiplies is the one of the criterion the marks
        // were given on; shown is the first met (they agree unless the
        // procedure changed criterion after marking).
        if (!pesoLetto) s.pesoPrezzo = peso;
        pesoLetto = true;
        o.haVoti = true;
        o.sommaVoti += somma;
        totale8 += Int128(peso) * somma;
      }
      o.totale = DividiArrotondando(totale8, kDecimille);
      // The strict comparison keeps the earlier row on equal totals, so a tie goes to the lower
      // price, then to the row recorded first.
      if (o.totale > migliore) {
        migliore = o.totale;
        s.vincitore = i;
      }
    }
    if (s.vincitore >= 0) {
      const PuxOffertaSpiegata& w = s.offerte[s.vincitore];
      // battuto is the first later candidate with the winner's total. Its price is never lower, so
      // a higher price makes the price the decider; an equal price means the first recorded row
      // won.
      for (int i = s.vincitore + 1; i < s.offerte.size() && s.battuto < 0; ++i)
        if (s.offerte[i].candidato && s.offerte[i].totale == w.totale) s.battuto = i;
      if (candidati == 1)
        s.motivo = PuxMotivoAggiudicazione::UnicoCandidato;
      else if (s.battuto < 0)
        s.motivo = PuxMotivoAggiudicazione::TotalePiuAlto;
      else
        s.motivo = s.offerte[s.battuto].prezzo > w.prezzo ? PuxMotivoAggiudicazione::TotalePariPrezzoPiuBasso
                                                          : PuxMotivoAggiudicazione::TotalePariPrimaRegistrata;
    }
  }
  // The explanation's text is written only after the winner is flagged, so it reflects exactly
  // what will be stored.
  if (s.vincitore >= 0) s.offerte[s.vincitore].vincitore = true;
  s.testo = TestoPerArticolo(s);
}

using Progresso = std::function<void(int fatti, int totale)>;

// The per-article award of a procedure, read in two set-based statements:
// every price row of its requested articles, then (with a criterion) the
// weighted mark sum of every priced row.
KvResult<PuxAggiudicazione> AggiudicaArticoli(int modo, int iPreId, int soloPreArtId, const DatiProcedura& procedura,
                                              const QSqlDatabase& db, const Progresso& progresso) {
  // Results are grouped by requested row through the posizione hash; the statement's order is kept
  // only for readability.
  PuxAggiudicazione esito;
  esito.modo = modo;
  esito.iPreId = iPreId;
  QHash<int, int> posizione;  // IPREARTID -> index in esito.articoli
  int righe = 0;
  // A positive soloPreArtId restricts both statements to that requested row; it is used when only
  // one article is explained.
  const QString filtroArticolo =
      soloPreArtId > 0 ? QStringLiteral(" AND APRE.IPREARTID = :IPREARTID") : QString();
  KvSql::Params params{{QStringLiteral("IPREID"), iPreId}};
  if (soloPreArtId > 0) params << qMakePair(QStringLiteral("IPREARTID"), QVariant(soloPreArtId));
  const QString prezzi =
      QStringLiteral("SELECT APRE.IPREARTID, APRE.IARTID, ART.SARTCOD, ART.SARTDESCS, AOFF.IOFFARTID, AOFF.IOFFID, "
                     "BPRE.IBENID, BEN.SBENRAGSOC, %1, AOFF.IOFFARTMARCATO FROM TPREART APRE "
                     "LEFT JOIN TART_ARTICOLI ART ON ART.IARTID = APRE.IARTID "
                     "LEFT JOIN TOFFART AOFF ON AOFF.IPREARTID = APRE.IPREARTID "
                     "LEFT JOIN TOFF_OFFERTE OFF ON OFF.IOFFID = AOFF.IOFFID "
                     "LEFT JOIN TPREBEN BPRE ON BPRE.IPREBENID = OFF.IPREBENID "
                     "LEFT JOIN TBEN_BENEFICIARI BEN ON BEN.IBENID = BPRE.IBENID "
                     "WHERE APRE.IPREID = :IPREID%2%3 ORDER BY APRE.IPREARTID")
          .arg(Testo("AOFF.FOFFARTIMPORTO"), filtroArticolo,
               // The weighted award leaves requested rows without an article alone.
               modo == AggiudicaPerArticolo ? QStringLiteral(" AND APRE.IARTID IS NOT NULL") : QString());
  KvStatus letti = KvSql::Rows(
      prezzi, params,
      [&](const QSqlQuery& q) {
        const int iPreArtId = q.value(0).toInt();
        auto it = posizione.find(iPreArtId);
        // The first row of each requested article creates its explanation, so an article without
        // price rows still appears, with an empty list of offers.
        if (it == posizione.end()) {
          PuxSpiegazioneAggiudicazione s;
          s.modo = modo;
          s.iPreId = iPreId;
          s.iPreArtId = iPreArtId;
          s.iArtId = q.value(1).toInt();
          s.codiceArticolo = q.value(2).toString();
          s.descrizioneArticolo = q.value(3).toString();
          s.pesoPrezzo = procedura.pesoPrezzo;
          it = posizione.insert(iPreArtId, static_cast<int>(esito.articoli.size()));
          esito.articoli << s;
        }
        if (q.value(4).isNull()) return;  // an article nobody has a price row for
        PuxOffertaSpiegata o;
        o.iOffArtId = q.value(4).toInt();
        o.iOffId = q.value(5).toInt();
        o.iBenId = q.value(6).toInt();
        o.fornitore = q.value(7).toString();
        // A price that is null, zero or negative makes the row unquoted, matching the rule
        // PrimaNelGiro sorts by.
        o.prezzo = DaTestoDecimale(q.value(8), 6);
        o.quotato = o.prezzo > 0;
        // A null stored mark is read as -1, the same value ScriviAggiudicazione uses for null, so
        // an unchanged null is not written again.
        o.marcatoLetto = q.value(9).isNull() ? -1 : q.value(9).toInt();
        esito.articoli[*it].offerte << o;
        ++righe;
      },
      db);
  if (!letti) return letti.failure();

  // (criterion weight, weighted mark sum) of each priced row, per criterion
  // of its marks' details; a row without marks has none.
  QHash<int, QList<QPair<PuxDecimillesimi, PuxDecimillesimi>>> voti;
  // Marks are read only for the per-article criterion mode; the lowest-price mode decides on
  // prices alone.
  if (modo == AggiudicaPerArticolo) {
    // The filters keep only quoted rows (FOFFARTIMPORTO > 0) that have marks. Grouping by
    // criterion gives one (weight, sum) pair per criterion the row was marked on.
    const QString punteggi =
        // Outer joins in this order make the engine start from the
        // procedure's requested rows, not from every mark of the database.
        QStringLiteral("SELECT AOFF.IOFFARTID, %1, %2 FROM TPREART APRE "
                       "LEFT JOIN TOFFART AOFF ON AOFF.IPREARTID = APRE.IPREARTID "
                       "LEFT JOIN TPTO_PUNTIOFFERTA PTO ON PTO.IOFFARTID = AOFF.IOFFARTID "
                       "LEFT JOIN TDEC_DETTCRITERI DECC ON DECC.IDECID = PTO.IDECID "
                       "LEFT JOIN TCRC_CRITERICOMP CRC ON CRC.ICRCID = DECC.ICRCID "
                       "WHERE APRE.IPREID = :IPREID%3 AND AOFF.FOFFARTIMPORTO > 0 AND PTO.IPTOID IS NOT NULL "
                       "GROUP BY AOFF.IOFFARTID, CRC.ICRCID, CRC.FCRCPESO")
            .arg(Testo("CRC.FCRCPESO"), Testo("SUM(DECC.FDECPESO * PTO.FPTOPUNTEGGIO)"), filtroArticolo);
    letti = KvSql::Rows(
        punteggi, params,
        [&](const QSqlQuery& q) {
          voti[q.value(0).toInt()] << qMakePair(DaTestoDecimale(q.value(1), 4), DaTestoDecimale(q.value(2), 4));
        },
        db);
    if (!letti) return letti.failure();
  }

  int fatti = 0;
  // The progress total is the number of price rows read, and each decided article advances it by
  // its own row count.
  if (progresso) progresso(0, righe);
  for (PuxSpiegazioneAggiudicazione& s : esito.articoli) {
    DecidiArticolo(s, voti);
    fatti += static_cast<int>(s.offerte.size());
    if (progresso) progresso(fatti, righe);
  }
  return esito;
}

// The global award: the weighted mark sum of every offer of the procedure
// that has marks, read in one statement.
KvResult<PuxAggiudicazione> AggiudicaGlobalmente(int iPreId, const DatiProcedura& procedura, const QSqlDatabase& db) {
  // Global mode always yields exactly one explanation, covering every offer of the procedure that
  // has marks.
  PuxAggiudicazione esito;
  esito.modo = AggiudicaGlobale;
  esito.iPreId = iPreId;
  PuxSpiegazioneAggiudicazione s;
  s.modo = AggiudicaGlobale;
  s.iPreId = iPreId;
  // Only offers with at least one mark are read; the global award never considers offers without
  // marks.
  const QString offerte =
      QStringLiteral("SELECT OFF.IOFFID, BPRE.IBENID, BEN.SBENRAGSOC, %1, %2, OFF.IOFFMARCATO FROM TPREBEN BPRE "
                     "INNER JOIN TOFF_OFFERTE OFF ON OFF.IPREBENID = BPRE.IPREBENID "
                     "LEFT JOIN TPTO_PUNTIOFFERTA PTO ON PTO.IOFFID = OFF.IOFFID "
                     "LEFT JOIN TDEC_DETTCRITERI DET ON DET.IDECID = PTO.IDECID "
                     "LEFT JOIN TBEN_BENEFICIARI BEN ON BEN.IBENID = BPRE.IBENID "
                     "WHERE BPRE.IPREID = :IPREID AND PTO.IPTOID IS NOT NULL "
                     "GROUP BY OFF.IOFFID, BPRE.IBENID, BEN.SBENRAGSOC, OFF.FOFFIMPORTO, OFF.IOFFMARCATO")
          .arg(Testo("OFF.FOFFIMPORTO"), Testo("SUM(DET.FDECPESO * PTO.FPTOPUNTEGGIO)"));
  const KvStatus letti = KvSql::Rows(
      offerte, {{QStringLiteral("IPREID"), iPreId}},
      [&](const QSqlQuery& q) {
        PuxOffertaSpiegata o;
        o.iOffId = q.value(0).toInt();
        o.iBenId = q.value(1).toInt();
        o.fornitore = q.value(2).toString();
        o.prezzo = DaTestoDecimale(q.value(3), 6);
        o.quotato = o.prezzo > 0;
        // The global total is the weighted mark sum itself, with no price mark added.
        o.haVoti = true;
        o.sommaVoti = DaTestoDecimale(q.value(4), 4);
        o.totale = o.sommaVoti;
        o.marcatoLetto = q.value(5).isNull() ? -1 : q.value(5).toInt();
        s.offerte << o;
      },
      db);
  if (!letti) return letti.failure();

  const bool positiva = std::any_of(s.offerte.begin(), s.offerte.end(),
                                    [](const PuxOffertaSpiegata& o) { return o.sommaVoti > 0; });
  // An offer without an amount is never "the cheapest".
  const auto perImporto = [](const PuxOffertaSpiegata& a, const PuxOffertaSpiegata& b) {
    if (a.quotato != b.quotato) return a.quotato;
    if (a.prezzo != b.prezzo) return a.prezzo < b.prezzo;
    return a.iOffId < b.iOffId;
  };
  // With any positive sum, offers run by sum descending. Otherwise, and within equal sums, they
  // run quoted first, then ascending amount, then offer id.
  std::sort(s.offerte.begin(), s.offerte.end(), [&](const PuxOffertaSpiegata& a, const PuxOffertaSpiegata& b) {
    if (positiva && a.sommaVoti != b.sommaVoti) return a.sommaVoti > b.sommaVoti;
    return perImporto(a, b);
  });
  // Offers are read and sorted even for a procedure that is not global, so the explanation can
  // list them, but only a global procedure gets a winner.
  if (procedura.globale && !s.offerte.isEmpty()) {
    const PuxOffertaSpiegata& primo = s.offerte.first();
    if (positiva) {
      s.vincitore = 0;
      for (PuxOffertaSpiegata& o : s.offerte) o.candidato = o.sommaVoti > 0;
      // battuto is set only when the second offer has exactly the winner's sum.
      if (s.offerte.size() > 1 && s.offerte[1].sommaVoti == primo.sommaVoti) s.battuto = 1;
      const int candidati = static_cast<int>(std::count_if(s.offerte.begin(), s.offerte.end(),
                                                           [](const PuxOffertaSpiegata& o) { return o.candidato; }));
      if (candidati == 1)
        s.motivo = PuxMotivoAggiudicazione::UnicoCandidato;
      else if (s.battuto < 0)
        s.motivo = PuxMotivoAggiudicazione::PunteggioPiuAlto;
      else
        s.motivo = perImporto(primo, s.offerte[1]) && (primo.quotato != s.offerte[1].quotato ||
                                                       primo.prezzo != s.offerte[1].prezzo)
                       ? PuxMotivoAggiudicazione::PunteggioPariImportoPiuBasso
                       : PuxMotivoAggiudicazione::PunteggioPariPrimaRegistrata;
    } else if (primo.quotato) {
      // Sorted quoted-first, an unquoted first offer means no offer has an amount, so no winner is
      // set.
      for (PuxOffertaSpiegata& o : s.offerte) o.candidato = o.quotato;
      s.vincitore = 0;
      s.motivo = PuxMotivoAggiudicazione::OffertaPiuEconomica;
    }
  }
  if (s.vincitore >= 0) s.offerte[s.vincitore].vincitore = true;
  s.testo = TestoGlobale(s, procedura.globale);
  esito.articoli << s;
  return esito;
}

// An invalid connection falls back to the global one, so callers may pass a default-constructed
// QSqlDatabase.
QSqlDatabase Connessione(const QSqlDatabase& db) { return db.isValid() ? db : qqoKvGlobConn(); }

KvResult<PuxAggiudicazione> Aggiudica(int modo, int iPreId, int soloPreArtId, const QSqlDatabase& db,
                                      const Progresso& progresso) {
  // An unknown mode returns an empty award, not a failure; its modo is left at its default, which
  // CalcolaProspetto checks before writing.
  if (modo != AggiudicaPrezzoMinimo && modo != AggiudicaPerArticolo && modo != AggiudicaGlobale) {
    PuxAggiudicazione nulla;
    nulla.iPreId = iPreId;
    return nulla;
  }
  const KvResult<DatiProcedura> procedura = LeggiProcedura(iPreId, db);
  if (!procedura) return procedura.failure();
  if (modo == AggiudicaGlobale) return AggiudicaGlobalmente(iPreId, *procedura, db);
  return AggiudicaArticoli(modo, iPreId, soloPreArtId, *procedura, db, progresso);
}

// Writes what the award decided; the caller holds the transaction. Per
// article, the winning price row gets 1 and every other price row null;
// globally, the winning offer 1 and every other offer with marks 0. Only
// rows whose stored value differs are written: the outcome is the same and
// a repeated award writes almost nothing. Rows taking the same value are
// written a block of ids at a time, each id a bound parameter.
KvStatus ScriviAggiudicazione(const PuxAggiudicazione& esito, const QSqlDatabase& db) {
  const bool globale = esito.modo == AggiudicaGlobale;
  const int perdente = globale ? 0 : -1;  // -1: null
  QList<int> vincitori, perdenti;
  for (const PuxSpiegazioneAggiudicazione& s : esito.articoli)
    for (const PuxOffertaSpiegata& o : s.offerte) {
      const int valore = o.vincitore ? 1 : perdente;
      // Rows already holding the value they would get are skipped, so repeating the same award
      // changes nothing.
      if (o.marcatoLetto == valore) continue;
      (o.vincitore ? vincitori : perdenti) << (globale ? o.iOffId : o.iOffArtId);
    }
  // Example: 250 ids run as blocks of 100, 100 and 50; the statement is prepared for 100, reused,
  // then prepared again for 50.
  constexpr int kBlocco = 100;
  const auto scrivi = [&](const QList<int>& ids, int valore) -> KvStatus {
    QSqlQuery segna(db);
    int preparati = -1;  // size of the block the statement is prepared for
    for (int da = 0; da < ids.size(); da += kBlocco) {
      const int n = static_cast<int>(std::min<qsizetype>(kBlocco, ids.size() - da));
      if (n != preparati) {
        QStringList segnaposti;
        for (int i = 0; i < n; ++i) segnaposti << QStringLiteral(":ID%1").arg(i);
        const QString sql = (globale ? QStringLiteral("UPDATE TOFF_OFFERTE OFF SET OFF.IOFFMARCATO = :MARCATO WHERE "
                                                      "OFF.IOFFID IN (%1)")
                                     : QStringLiteral("UPDATE TOFFART AOFF SET AOFF.IOFFARTMARCATO = :MARCATO WHERE "
                                                      "AOFF.IOFFARTID IN (%1)"))
                                .arg(segnaposti.join(QStringLiteral(", ")));
        if (!segna.prepare(sql)) return KvSql::Failure(segna);
        preparati = n;
      }
      // A null mark is bound as a typed integer null, so the driver knows the parameter's type.
      segna.bindValue(QStringLiteral(":MARCATO"), valore < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(valore));
      for (int i = 0; i < n; ++i) segna.bindValue(QStringLiteral(":ID%1").arg(i), ids[da + i]);
      if (!segna.exec()) return KvSql::Failure(segna);
    }
    return {};
  };
  // Losers first: a winner is never cleared after it was set.
  if (KvStatus s = scrivi(perdenti, perdente); !s) return s;
  return scrivi(vincitori, 1);
}

}  // namespace

// Precondition: the prices are in ascending order. Distinct values are taken from consecutive
// runs, so equal prices must be adjacent.
PuxVotiPrezzo VotiPrezzo(const QList<PuxMilionesimi>& prezzi) {
  PuxVotiPrezzo r;
  r.voti = QList<int>(prezzi.size(), 0);
  if (prezzi.isEmpty()) return r;
  QList<PuxMilionesimi>& v = r.distinti;
  v << prezzi.first();
  for (int i = 1; i < prezzi.size(); ++i)
    if (prezzi[i] != v.last()) v << prezzi[i];
  // An unsorted list sets errore and returns with every mark at 0, which is the value the
  // explanation then reports.
  for (int i = 1; i < v.size(); ++i)
    if (v[i] < v[i - 1]) {
      r.errore = QStringLiteral("Ordina L'array!!!");
      return r;
    }

  // The mean is compared exactly: m <= x is sum <= x * count.
  const Int128 n = prezzi.size();
  Int128 somma = 0;
  for (PuxMilionesimi p : prezzi) somma += p;
  // The rounded mean is only shown; choosing the reference uses the exact sum against price ×
  // count.
  r.media = DividiArrotondando(somma, static_cast<qint64>(n));
  const int ultimo = static_cast<int>(v.size()) - 1;
  int b = 0;
  // The mean equals the lowest price only when all prices are equal, and then the lowest price is
  // the reference.
  if (Int128(v[0]) * n != somma) {
    // Example: prices 0, 100, 200, 400 give sum 700 and n 4. At k = 2 the bounds are 400 and 800;
    // the distances 100 and 300 choose k = 2, so the reference is 200.
    for (int k = 1; k <= ultimo; ++k) {
      const Int128 sotto = Int128(v[k - 1]) * n, sopra = Int128(v[k]) * n;
      if (sotto <= somma && somma < sopra) {
        // Equally near: the lower price is the reference.
        b = (sopra - somma >= somma - sotto) ? k - 1 : k;
        break;
      }
    }
  }
  r.riferimento = b;
  // Unit steps are kept while at most five distinct prices lie below the reference and at most
  // four above it. For b = 2 and ultimo = 3 the marks are 8, 7, 6 and 5.
  r.stirati = ultimo - b > 4 || b > 5;

  QList<int> votoDistinto(v.size());
  for (int j = 0; j <= ultimo; ++j) {
    if (!r.stirati) {
      votoDistinto[j] = b - j + 6;
    } else if (j <= b) {
      // From 6 at the reference up to 10 at the lowest price, cut toward
      // zero. A reference that is itself the lowest price keeps its 6.
      const Int128 intervallo = Int128(v[b]) - v[0];
      // Example: v[0] = 0 and v[b] = 100 give 10 at the lowest price; a price of 50 gives 50 × 4 /
      // 100 + 6 = 8.
      votoDistinto[j] = intervallo == 0 ? 6 : static_cast<int>((Int128(v[b]) - v[j]) * 4 / intervallo) + 6;
    } else {
      // From 6 down to 1 at the highest price: Trunc(6 - q) = 6 - ceil(q) for 0 < q <= 5.
      const Int128 intervallo = Int128(v[ultimo]) - v[b], passo = (Int128(v[j]) - v[b]) * 5;
      // Example: reference 100, highest 200, price 150: passo 250, ceil(250 / 100) = 3, so the
      // mark is 3; the highest price gets 1.
      votoDistinto[j] = 6 - static_cast<int>((passo + intervallo - 1) / intervallo);
    }
  }
  // Each input value takes the mark of its distinct value, matched in order.
  int corrente = 0;
  // Each price equals either the current distinct value or the next one. Any other value sets
  // errore and leaves that price's mark at 0.
  for (int i = 0; i < prezzi.size(); ++i) {
    if (prezzi[i] != v[corrente]) {
      if (corrente + 1 <= ultimo && prezzi[i] == v[corrente + 1]) {
        ++corrente;
      } else {
        r.errore = QStringLiteral("Errore Improbabile! Contattare Scolvane.");
        continue;
      }
    }
    r.voti[i] = votoDistinto[corrente];
  }
  return r;
}

QString PuxTestoEuro(PuxMilionesimi prezzo) { return Euro(prezzo); }
QString PuxTestoPunti(PuxDecimillesimi punti) { return Punti(punti); }

// The global flag decides first; otherwise a criterion chooses the per-article mode, and no
// criterion chooses the lowest price.
KvResult<int> ModoAggiudicazione(int iPreId, QSqlDatabase db) {
  const KvResult<DatiProcedura> procedura = LeggiProcedura(iPreId, Connessione(db));
  if (!procedura) return procedura.failure();
  if (procedura->globale) return static_cast<int>(AggiudicaGlobale);
  return static_cast<int>(!procedura->conCriterio ? AggiudicaPrezzoMinimo : AggiudicaPerArticolo);
}

// Computes only: no progress window, no transaction, nothing written.
KvResult<PuxAggiudicazione> CalcolaAggiudicazione(int modo, int iPreId, QSqlDatabase db) {
  return Aggiudica(modo, iPreId, 0, Connessione(db), {});
}

KvResult<PuxSpiegazioneAggiudicazione> SpiegaAggiudicazione(int modo, int iPreId, int iPreArtId, QSqlDatabase db) {
  if (modo != AggiudicaPrezzoMinimo && modo != AggiudicaPerArticolo && modo != AggiudicaGlobale)
    return KvFail(QStringLiteral("Modo di aggiudicazione sconosciuto (%1).").arg(modo));
  const bool globale = modo == AggiudicaGlobale;
  // The per-article modes need a positive requested-row id; the global mode ignores it and returns
  // its single explanation.
  if (!globale && iPreArtId <= 0)
    return KvFail(QStringLiteral("L'articolo %1 non è richiesto dal preventivo %2.").arg(iPreArtId).arg(iPreId));
  // Only the requested row is read and decided, but the price marks are still computed over all of
  // that row's prices.
  const KvResult<PuxAggiudicazione> esito = Aggiudica(modo, iPreId, globale ? 0 : iPreArtId, Connessione(db), {});
  if (!esito) return esito.failure();
  for (const PuxSpiegazioneAggiudicazione& s : esito->articoli)
    if (globale || s.iPreArtId == iPreArtId) return s;
  return KvFail(QStringLiteral("L'articolo %1 non è richiesto dal preventivo %2.").arg(iPreArtId).arg(iPreId));
}

KvResult<PuxAggiudicazione> CalcolaProspetto(int modo, int iPreId, QSqlDatabase db) {
  const QSqlDatabase connessione = Connessione(db);
  std::unique_ptr<TfmKvWait> attesa;
  // The wait window opens only for the per-article modes and only when a GUI application is
  // running.
  if ((modo == AggiudicaPrezzoMinimo || modo == AggiudicaPerArticolo) &&
      qobject_cast<QApplication*>(QCoreApplication::instance())) {
    attesa = std::make_unique<TfmKvWait>(QStringLiteral("Calcolo Automatico del Prospetto Comparativo"));
    attesa->SetOperazione(QStringLiteral("L'operazione potrebbe richiedere qualche minuto.Attendere..."));
  }
  // The first call sizes the bar to the row total; later calls step it by the rows done since its
  // current position.
  const Progresso progresso = [&attesa](int fatti, int totale) {
    if (!attesa) return;
    if (fatti == 0)
      attesa->InitProgressBar(0, totale);
    else
      attesa->StepProgressBar(fatti - attesa->Position());
  };
  PuxAggiudicazione esito;
  // Computing and writing share one transaction, so the marks written are the ones derived from
  // the rows read.
  const KvStatus fatto = KvInTransaction(connessione, [&]() -> KvStatus {
    KvResult<PuxAggiudicazione> calcolo = Aggiudica(modo, iPreId, 0, connessione, progresso);
    if (!calcolo) return calcolo.failure();
    esito = std::move(*calcolo);
    // An award with a negative modo, as left for an unknown mode, is returned without writing.
    if (esito.modo < 0) return {};
    return ScriviAggiudicazione(esito, connessione);
  });
  if (!fatto) return fatto.failure();
  return esito;
}
