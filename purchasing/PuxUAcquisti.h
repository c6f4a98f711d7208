#pragma once

#include "KvResult.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Lock of a comparison criterion while procedures use it: the criterion row
// and all its details carry ILOCKED = 1, so the other programs of the suite
// leave a criterion in use alone. db is the connection to write on (default:
// the global one, which also joins a post in progress on it).

// Locks the criterion and its details; call it after a procedure with that
// criterion was inserted.
KvStatus BloccaCriterio(int iCrcId, QSqlDatabase db = QSqlDatabase());

// Frees the criterion and its details when no procedure uses it any more;
// call it after a procedure with that criterion was deleted. Procedures of
// every institute and year count, as the lock is read by the whole suite:
// a criterion still used by another year's procedure stays locked.
KvStatus SbloccaCriterio(int iCrcId, QSqlDatabase db = QSqlDatabase());

// ---------------------------------------------------------------------------
// Automatic award of a procedure
//
// The award decides which offer wins: per requested article (the winning
// price row gets TOFFART.IOFFARTMARCATO = 1, every other price row of the
// procedure's articles null) or for the whole procedure (the winning offer
// gets TOFF_OFFERTE.IOFFMARCATO = 1, the other offers that have marks 0).
//
// Figures are fixed point, so every run gives the same award and every
// figure of the explanation is the one the award compared: prices in
// millionths (the six decimals the price columns hold), weighted mark sums,
// weights and totals in ten-thousandths. The explanation is filled by the
// award itself while it decides, never recomputed apart.

// A price or an amount in millionths (80 euro = 80'000'000).
using PuxMilionesimi = qint64;
// A mark, a weight, a weighted mark sum or a total in ten-thousandths
// (66 = 660'000).
using PuxDecimillesimi = qint64;

// The three ways of awarding; the chart picks one from the procedure
// (ModoAggiudicazione below).
enum PuxModoAggiudicazione : int {
  AggiudicaPrezzoMinimo = 0,  // per article, no criterion: the lowest positive price
  AggiudicaPerArticolo = 1,   // per article with a criterion: the highest total
  AggiudicaGlobale = 2,       // global procedure: the highest weighted mark sum of an offer
};

// The price marks of an article's price list (VotiPrezzo).
struct PuxVotiPrezzo {
  QList<int> voti;                   // one integer mark per input price, same order
  QList<PuxMilionesimi> distinti;    // the distinct prices, ascending
  int riferimento = -1;              // index in distinti of the reference price (-1: empty input)
  PuxMilionesimi media = 0;          // the mean, rounded to millionths for showing (compared exactly)
  bool stirati = false;              // marks spread between 10 and 1 (more than four distinct
                                     // prices above the reference or five below), not by rank
  QString errore;                    // "Ordina L'array!!!" when the input was not ascending:
                                     // every mark is then 0
};

// One integer mark per price of an ascending list of an article's prices
// (duplicates and zeros included): 6 to the distinct price nearest the mean
// (the lower one on a tie), one point per rank step around it, or spread
// from 10 (lowest) to 1 (highest) when the list is long on one side. When
// the reference is itself the lowest price and more than four distinct
// prices lie above it, the lowest price gets the reference's 6.
PuxVotiPrezzo VotiPrezzo(const QList<PuxMilionesimi>& prezzi);

// Why the winner won.
enum class PuxMotivoAggiudicazione {
  NessunVincitore,          // no candidate (no positive price; global: no offer with marks)
  UnicoCandidato,           // only one candidate
  PrezzoPiuBasso,           // lowest-price mode: strictly the lowest positive price
  PrezzoPariPrimaRegistrata,// lowest-price mode: same lowest price as another row; the row
                            // recorded first (lowest TOFFART id) wins
  TotalePiuAlto,            // per-article mode: strictly the highest total
  TotalePariPrezzoPiuBasso, // per-article mode: same total as a dearer candidate; the cheaper wins
  TotalePariPrimaRegistrata,// per-article mode: same total and same price; recorded first wins
  PunteggioPiuAlto,         // global: strictly the highest positive weighted mark sum
  PunteggioPariImportoPiuBasso, // global: same sum as another offer; the lower amount wins
  PunteggioPariPrimaRegistrata, // global: same sum and same amount; the offer recorded first wins
  OffertaPiuEconomica,      // global: no offer has a positive sum; the cheapest marked offer wins
};

// One candidate of the award as the award saw it: a price row of the
// article (per-article modes) or an offer (global mode).
struct PuxOffertaSpiegata {
  int iOffArtId = 0;               // the price row (0 in global mode)
  int iOffId = 0;                  // the offer
  int iBenId = 0;                  // the supplier
  QString fornitore;               // the supplier's name (SBENRAGSOC)
  PuxMilionesimi prezzo = 0;       // the unit price (0: not quoted); global: the offer amount
  bool quotato = false;            // price > 0 (global: amount > 0)
  int votoPrezzo = 0;              // per-article mode with criterion: the price mark of its price
  bool haVoti = false;             // it has marks on the criterion's details
  PuxDecimillesimi sommaVoti = 0;  // sum of detail weight x mark over its marks
  PuxDecimillesimi totale = 0;     // per-article mode: price weight x sommaVoti + votoPrezzo;
                                   // global: sommaVoti; lowest-price mode: 0
  bool candidato = false;          // it took part in the comparison
  bool vincitore = false;
  int marcatoLetto = -1;           // IOFFARTMARCATO (global: IOFFMARCATO) as stored when the
                                   // award read it; -1 null
};

// How one article (or, in global mode, the procedure) was awarded.
struct PuxSpiegazioneAggiudicazione {
  int modo = AggiudicaPrezzoMinimo;
  int iPreId = 0;
  int iPreArtId = 0;               // the requested article (0 in global mode)
  int iArtId = 0;
  QString codiceArticolo;          // the article's own code (SARTCOD)
  QString descrizioneArticolo;     // SARTDESCS
  // Per-article modes: every price row of the article in the order the
  // award walked them (ascending price, unquoted first, then by the row
  // recorded first). Global mode: every offer of the procedure with marks,
  // by weighted mark sum descending (when one is positive), then by amount
  // (offers without an amount last), then the offer recorded first.
  QList<PuxOffertaSpiegata> offerte;
  PuxVotiPrezzo votiPrezzo;        // per-article mode with criterion: the marks of the price list
  PuxMilionesimi prezzoRiferimento = 0;  // the reference price (per-article mode with criterion)
  PuxDecimillesimi pesoPrezzo = 0; // the criterion's price weight (per-article mode with criterion)
  int vincitore = -1;              // index in offerte; -1 when nobody won
  int battuto = -1;                // on a tie, the candidate the tie rule set aside (else -1)
  PuxMotivoAggiudicazione motivo = PuxMotivoAggiudicazione::NessunVincitore;
  QString testo;                   // the explanation in Italian, ready to copy for a supplier
};

// One award run: modes 0 and 1 one explanation per requested article in the
// order of the requested rows; mode 2 exactly one explanation.
struct PuxAggiudicazione {
  int modo = -1;                   // -1: an unknown mode, nothing was done
  int iPreId = 0;
  QList<PuxSpiegazioneAggiudicazione> articoli;
};

// The figures as the explanation writes them: "€ 1.234,50", "€ 0,125",
// "66,00" (at least two decimals, more only when the value has them).
QString PuxTestoEuro(PuxMilionesimi prezzo);
QString PuxTestoPunti(PuxDecimillesimi punti);

// The mode the chart uses for a procedure: global procedure 2, per-article
// without criterion 0, per-article with a criterion 1. Fails with an Italian
// text when the procedure does not exist.
KvResult<int> ModoAggiudicazione(int iPreId, QSqlDatabase db = QSqlDatabase());

// Computes the award of a procedure in the given mode without writing
// anything: what CalcolaProspetto would write, with its explanation.
KvResult<PuxAggiudicazione> CalcolaAggiudicazione(int modo, int iPreId, QSqlDatabase db = QSqlDatabase());

// The explanation of the award of one requested article (iPreArtId, modes 0
// and 1) or of the whole procedure (mode 2, iPreArtId ignored), computed by
// the same code as the award. Fails when the article is not requested by
// the procedure.
KvResult<PuxSpiegazioneAggiudicazione> SpiegaAggiudicazione(int modo, int iPreId, int iPreArtId = 0,
                                                            QSqlDatabase db = QSqlDatabase());

// Runs the award and writes its marks, all in one transaction: either every
// mark is written or, on an error, none is changed. Modes 0 and 1 show the
// wait window with a progress bar while computing (when widgets run); mode 2
// shows none. Any other mode does nothing and gives back modo -1. The caller
// asks for confirmation, checks the procedure has offers and refreshes what
// it shows.
KvResult<PuxAggiudicazione> CalcolaProspetto(int modo, int iPreId, QSqlDatabase db = QSqlDatabase());
