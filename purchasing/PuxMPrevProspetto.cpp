/*
 * Builds and saves the comparison chart of a procedure's offers. xqcPrevProspetto lists
 * procedures, with the working institute and year as parameters, and its only UPDATE writes the
 * chart notes. For the current procedure, Costruisci reads one column per invited supplier, one
 * row per requested article, the offers' prices and marks, and a totals row. Scegli, ScegliTotale
 * and ImpostaQuantita change the chart only in memory and put the record into edit; posting it
 * runs the notes UPDATE, whose after-exec hook writes the winners and quantities through
 * scriviScelte. Smarca instead clears a winner in the database at once, and the award calculation
 * is read once and cached to explain rows and cells.
 */
#include "PuxMPrevProspetto.h"

#include "AbzUGiacenze.h"
#include "KvConnection.h"
#include "KvNumberText.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "PuxContesto.h"
#include "PuxMPreventivi.h"

#include <QHash>

#include <algorithm>
#include <QSet>
#include <QSqlQuery>

namespace {

const QString kTabella = QStringLiteral("TPRE_PREVENTIVI");

// A mark as the chart writes it: "7", "7,5", "7,25" (marks keep two decimals).
QString testoVoto(double voto) {
  // Two decimals, then trailing zeros and a bare point are dropped, and the point becomes a comma.
  // For example 7.50 gives "7.50", then "7.5", then "7,5", and 7.00 gives "7.00", "7.", "7".
  QString t = QString::number(voto, 'f', 2);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  // The loop stops at the point, so the zeros of the integer part survive: 10.00 gives "10." and
  // then "10".
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// An amount read as decimal text: exact, whatever the driver does with
// NUMERIC columns.
QString castTesto(const char* colonna, const char* alias) {
  // For example castTesto("AP.FPREARTQTAFINALE", "QTA") gives CAST(AP.FPREARTQTAFINALE AS
  // VARCHAR(40)) AS QTA.
  return QStringLiteral("CAST(%1 AS VARCHAR(40)) AS %2").arg(QLatin1String(colonna), QLatin1String(alias));
}

}  // namespace

TdmPuxPrevProspetto::TdmPuxPrevProspetto(QObject* parent) : QObject(parent) {
  xqcPrevProspetto = new TKvQueryCollection(this);
  xqcPrevProspetto->setObjectName(QStringLiteral("xqcPrevProspetto"));
  xqcPrevProspetto->SetCommandText(TdmPuxPreventivi::SqlLista());
  xqcPrevProspetto->SetKeyField(QStringLiteral("IPREID"));
  xqcPrevProspetto->SetTableName(kTabella);
  // SQL is not generated from the fields: the one UPDATE below writes only the notes, so no chart
  // column can reach TPRE_PREVENTIVI through the collection.
  xqcPrevProspetto->SetAutoBuildSQL(false);
  xqcPrevProspetto->SQLUpdate()
      << QStringLiteral("UPDATE TPRE_PREVENTIVI SET SPRENOTECOMP = :SPRENOTECOMP WHERE IPREID = :KVCURRID");
  // Other tables and query kinds pass untouched; an update with notes longer than kLunghezzaNote
  // is refused before it runs.
  xqcPrevProspetto->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.TableName != kTabella || p.QueryKind != TKvQueryProp::Update) return;
    if (const auto rifiuto = Controlla()) p.Refuse(*rifiuto);
  };
  // The chart's choices go with the notes, in the same transaction.
  xqcPrevProspetto->KvAfterExec = [this](TKvQueryProp& p) {
    if (p.TableName != kTabella || p.QueryKind != TKvQueryProp::Update) return;
    // The choices go through the same connection the collection uses, and a failure refuses the
    // update.
    if (KvStatus scritte = scriviScelte(Connessione()); !scritte) {
      const KvFailure& f = scritte.failure();
      // The failure's detail, when present, follows its text on a new line, so the refusal carries
      // both.
      p.Refuse(f.detail.isEmpty() ? f.text : f.text + QLatin1Char('\n') + f.detail);
    }
  };
}

TdmPuxPrevProspetto::~TdmPuxPrevProspetto() = default;

QString TdmPuxPrevProspetto::TestoNonPervenuta() {
  return QStringLiteral("NON PERVENUTA");
}

QString TdmPuxPrevProspetto::TestoNoteTroppoLunghe() {
  return QStringLiteral("Attenzione!\nLe note del prospetto non possono superare i %1 caratteri.").arg(kLunghezzaNote);
}

std::optional<QString> TdmPuxPrevProspetto::Controlla() const {
  if (xqcPrevProspetto->FieldValue(QStringLiteral("SPRENOTECOMP")).toString().size() > kLunghezzaNote)
    return TestoNoteTroppoLunghe();
  return std::nullopt;
}

void TdmPuxPrevProspetto::SetConnectionName(const QString& name) {
  m_connessione = name;
  // The module and the collection are kept on the same connection name, so scriviScelte and the
  // notes UPDATE write to the same database.
  xqcPrevProspetto->SetConnectionName(name);
}

QSqlDatabase TdmPuxPrevProspetto::Connessione() const {
  // An empty name means the global connection.
  return m_connessione.isEmpty() ? qqoKvGlobConn() : QSqlDatabase::database(m_connessione);
}

KvStatus TdmPuxPrevProspetto::Apri() {
  // The collection is closed first so that the institute and year parameters take effect on the
  // new open.
  xqcPrevProspetto->Close();
  xqcPrevProspetto->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  xqcPrevProspetto->SetParam(QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin);
  return xqcPrevProspetto->Open();
}

int TdmPuxPrevProspetto::IdCorrente() const {
  const TKvQueryCollection* c = xqcPrevProspetto;
  // The result is -1 when the collection is closed, empty or its row has a null id, so callers can
  // treat any negative value as "no procedure".
  if (!c->Active() || c->IsEmpty()) return -1;
  const QVariant id = c->FieldValue(QStringLiteral("IPREID"));
  return id.isNull() ? -1 : id.toInt();
}

bool TdmPuxPrevProspetto::BloccatoCorrente() const {
  // Only a positive id counts, so with no procedure the chart is neither locked nor global.
  return IdCorrente() > 0 && xqcPrevProspetto->FieldValue(QStringLiteral("ILOCKED")).toInt() == 1;
}

bool TdmPuxPrevProspetto::GlobaleCorrente() const {
  return IdCorrente() > 0 && xqcPrevProspetto->FieldValue(QStringLiteral("LOFFTIPOCOMP")).toInt() != 0;
}

// Also drops the cached award, so the next Spiegazione computes it again for the procedure being
// built.
void TdmPuxPrevProspetto::pulisci() {
  m_colonne.clear();
  m_righe.clear();
  m_totali = {};
  m_dettagli.clear();
  m_daSmarcare.clear();
  m_modificato = false;
  m_aggiudicazione.reset();
}

KvStatus TdmPuxPrevProspetto::Costruisci() {
  pulisci();
  // Mode and lock are taken from the current record once; later calls use these copies and not the
  // collection's row.
  m_idPre = IdCorrente();
  m_globale = GlobaleCorrente();
  m_bloccato = BloccatoCorrente();
  // With no procedure the chart stays empty, and this is still a success.
  if (m_idPre < 0) return {};
  const QSqlDatabase db = Connessione();
  const KvSql::Params pre{{QStringLiteral("IPREID"), m_idPre}};

  // The criterion's details, heaviest first.
  const QVariant criterio = xqcPrevProspetto->FieldValue(QStringLiteral("ICRCID"));
  if (!criterio.isNull()) {
    KvStatus letti = KvSql::Rows(
        QStringLiteral("SELECT IDECID, SDECDESCS, SDECDESCL, FDECPESO FROM TDEC_DETTCRITERI WHERE ICRCID = :ICRCID "
                       "ORDER BY FDECPESO DESC, IDECID"),
        {{QStringLiteral("ICRCID"), criterio.toInt()}},
        [&](const QSqlQuery& q) {
          // The long description is cut to 20 characters and the mark starts at 0; VociVoti lists
          // these details in this order.
          m_dettagli.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().left(20),
                             q.value(3).toDouble(), 0});
        },
        db);
    if (!letti) return letti;
  }

  // One column per invited supplier, with its offer.
  QHash<int, int> colonnaDiOfferta;
  QSet<QString> campi;
  KvStatus colonne = KvSql::Rows(
      QStringLiteral("SELECT PB.IPREBENID, B.IBENID, B.SBENRAGSOC, O.IOFFID, O.FOFFIMPORTO, O.IOFFMARCATO "
                     "FROM TPREBEN PB INNER JOIN TBEN_BENEFICIARI B ON B.IBENID = PB.IBENID "
                     "LEFT JOIN TOFF_OFFERTE O ON O.IPREBENID = PB.IPREBENID "
                     "WHERE PB.IPREID = :IPREID ORDER BY PB.IPREBENID"),
      pre,
      [&](const QSqlQuery& q) {
        TColonne c;
        // Indice is the grid column, and the list position is the column's key in every map below.
        c.Indice = kPrimaColonna + int(m_colonne.size());
        c.IdPreBen = q.value(0).toInt();
        c.IdBen = q.value(1).toInt();
        c.RagSoc = q.value(2).toString();
        // LEFT JOIN: a supplier without an offer gets IdOff 0 and still gets a column.
        c.IdOff = q.value(3).isNull() ? 0 : q.value(3).toInt();
        c.ImportoOfferta = q.value(4).toDouble();
        c.OffMarcato = q.value(5);
        // Two suppliers whose names agree in their first 30 characters keep
        // a column each.
        QString campo = c.RagSoc.left(30).trimmed();
        // Names are compared in upper case, so case differences collide too. For example, a second
        // "Rossi Srl" becomes "Rossi Srl (2)" and a third "Rossi Srl (3)", with the base cut to 26
        // characters to leave room for the suffix.
        for (int n = 2; campi.contains(campo.toUpper()); ++n)
          campo = c.RagSoc.left(26).trimmed() + QStringLiteral(" (%1)").arg(n);
        campi.insert(campo.toUpper());
        c.Campo = campo;
        // Only suppliers with an offer can be reached by offer id, so prices and global marks can
        // only land in their columns.
        if (c.IdOff > 0) colonnaDiOfferta.insert(c.IdOff, int(m_colonne.size()));
        m_colonne.push_back(c);
      },
      db);
  if (!colonne) return colonne;

  // One row per requested article with a stock row in the working year.
  const QString ordine = Contesto.DescOrd == 1   ? QStringLiteral("A.SARTCOD, AP.IPREARTID")
                         : Contesto.DescOrd == 2 ? QStringLiteral("A.SARTDESCS, AP.IPREARTID")
                                                 : QStringLiteral("AP.IPREARTID");
  // The code column depends on Contesto.ArtCod: 1 and 2 select the two other code fields, and any
  // other value selects SARTCOD.
  const char* codice = Contesto.ArtCod == 1 ? "A.SARTCODCOSTRUT" : Contesto.ArtCod == 2 ? "A.SARTCODISO" : "A.SARTCOD";
  QHash<int, int> rigaDiArticolo;
  KvStatus righe = KvSql::Rows(
      QStringLiteral("SELECT AP.IPREARTID, A.IARTID, %1, A.SARTDESCS, %2 FROM TPREART AP "
                     "INNER JOIN TART_ARTICOLI A ON A.IARTID = AP.IARTID "
                     "INNER JOIN TGIA_GIACENZE G ON G.IARTID = A.IARTID AND G.IDWGID = :IDWGID AND "
                     "G.IGIAESERCIZIOFIN = :IESFIN "
                     "LEFT JOIN TUNM_UNITAMISURA UNM ON UNM.IUNMID = G.IUNMID "
                     "WHERE AP.IPREID = :IPREID ORDER BY %3")
          .arg(QLatin1String(codice), castTesto("AP.FPREARTQTAFINALE", "QTA"), ordine),
      {{QStringLiteral("IPREID"), m_idPre},
       {QStringLiteral("IDWGID"), Contesto.DwgId},
       {QStringLiteral("IESFIN"), Contesto.EsercizioFin}},
      [&](const QSqlQuery& q) {
        TRiga r;
        r.IdArtPreventivo = q.value(0).toInt();
        // The stock join can repeat a requested article; only its first row is kept.
        if (rigaDiArticolo.contains(r.IdArtPreventivo)) return;  // one stock row counts once
        r.IdArt = q.value(1).toInt();
        r.CodArticolo = q.value(2).toString().left(10);
        r.DescArticolo = q.value(3).toString();
        // The quantity stays the database's exact decimal text, trimmed, and a null stays a null
        // QVariant so it can be written back as null.
        r.Quantita = q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toString().trimmed());
        // Every row gets one cell per supplier column, indexed by column position, before any
        // price is read.
        r.Celle.resize(m_colonne.size());
        rigaDiArticolo.insert(r.IdArtPreventivo, int(m_righe.size()));
        m_righe.push_back(std::move(r));
      },
      db);
  if (!righe) return righe;

  // The price rows of the procedure's offers.
  QHash<int, QPair<int, int>> cellaDiPrezzo;  // price row -> (row, supplier column)
  KvStatus prezzi = KvSql::Rows(
      QStringLiteral("SELECT OA.IOFFARTID, OA.IPREARTID, OA.IOFFID, OA.FOFFARTIMPORTO, OA.IOFFARTMARCATO "
                     "FROM TOFFART OA INNER JOIN TOFF_OFFERTE O ON O.IOFFID = OA.IOFFID "
                     "INNER JOIN TPREBEN PB ON PB.IPREBENID = O.IPREBENID "
                     "WHERE PB.IPREID = :IPREID ORDER BY OA.IOFFARTID"),
      pre,
      [&](const QSqlQuery& q) {
        const auto riga = rigaDiArticolo.constFind(q.value(1).toInt());
        const auto colonna = colonnaDiOfferta.constFind(q.value(2).toInt());
        // Price rows of articles left out of the chart (no stock row) or of unknown offers are
        // skipped.
        if (riga == rigaDiArticolo.cend() || colonna == colonnaDiOfferta.cend()) return;
        TRiga& r = m_righe[size_t(*riga)];
        TCella& cella = r.Celle[size_t(*colonna)];
        cella.IdOffArt = q.value(0).toInt();
        cella.Prezzo = q.value(3).toDouble();
        cellaDiPrezzo.insert(cella.IdOffArt, {*riga, *colonna});
        // In a per-article comparison a marked price row wins its article. Rows come in IOFFARTID
        // order, so if two are marked, the later one stays, and IdColonnaMarcato holds the grid
        // column.
        if (!m_globale && q.value(4).toInt() > 0) {
          r.IdOffArtMarcato = cella.IdOffArt;
          r.IdColonnaMarcato = m_colonne[size_t(*colonna)].Indice;
        }
      },
      db);
  if (!prezzi) return prezzi;

  // The marks, heaviest detail first: of the price rows, and the global
  // ones. The details are read once; a mark refers to one by its id.
  QHash<int, TVoti> dettagli;
  KvStatus letti = KvSql::Rows(
      QStringLiteral("SELECT D.IDECID, D.SDECDESCS, D.SDECDESCL, D.FDECPESO FROM TDEC_DETTCRITERI D WHERE D.IDECID IN "
                     "(SELECT P.IDECID FROM TPTO_PUNTIOFFERTA P INNER JOIN TOFF_OFFERTE O ON O.IOFFID = P.IOFFID "
                     "INNER JOIN TPREBEN PB ON PB.IPREBENID = O.IPREBENID WHERE PB.IPREID = :IPREID)"),
      pre,
      [&](const QSqlQuery& q) {
        // The detail's id, short and long description (the long one cut to 20 characters) and
        // weight, with the mark still 0.
        dettagli.insert(q.value(0).toInt(), {q.value(0).toInt(), q.value(1).toString(),
                                             q.value(2).toString().left(20), q.value(3).toDouble(), 0});
      },
      db);
  if (!letti) return letti;
  // Heaviest first; stable_sort keeps marks of equal weight in the IPTOID order they were read in.
  const auto perPeso = [](const TVoti& a, const TVoti& b) { return a.Peso > b.Peso; };
  KvStatus voti = KvSql::Rows(
      QStringLiteral("SELECT P.IOFFID, P.IOFFARTID, P.FPTOPUNTEGGIO, P.IDECID FROM TPTO_PUNTIOFFERTA P "
                     "INNER JOIN TOFF_OFFERTE O ON O.IOFFID = P.IOFFID "
                     "INNER JOIN TPREBEN PB ON PB.IPREBENID = O.IPREBENID "
                     "WHERE PB.IPREID = :IPREID ORDER BY P.IPTOID"),
      pre,
      [&](const QSqlQuery& q) {
        // A mark whose detail was not read gets a default-constructed TVoti, and then its own
        // value.
        TVoti v = dettagli.value(q.value(3).toInt());
        v.Voto = q.value(2).toDouble();
        // A mark without a price row is a global one, and it belongs to the offer's column.
        if (q.value(1).isNull()) {
          const auto colonna = colonnaDiOfferta.constFind(q.value(0).toInt());
          if (colonna != colonnaDiOfferta.cend()) m_colonne[size_t(*colonna)].VotiGlobali.append(v);
          return;
        }
        const auto cella = cellaDiPrezzo.constFind(q.value(1).toInt());
        // Marks of price rows that are not in the chart are dropped.
        if (cella != cellaDiPrezzo.cend()) m_righe[size_t(cella->first)].Celle[size_t(cella->second)].Voti.append(v);
      },
      db);
  if (!voti) return voti;
  for (TColonne& c : m_colonne) std::stable_sort(c.VotiGlobali.begin(), c.VotiGlobali.end(), perPeso);
  for (TRiga& r : m_righe)
    for (TCella& cella : r.Celle) std::stable_sort(cella.Voti.begin(), cella.Voti.end(), perPeso);

  // Cell texts.
  const int decimali = DecimaliPrezzi();
  for (TRiga& r : m_righe) {
    for (size_t k = 0; k < m_colonne.size(); ++k) {
      TCella& cella = r.Celle[k];
      const TColonne& c = m_colonne[k];
      // Per article, a price of zero or less counts as not received; otherwise the price is
      // followed by its marks, such as "<price> | 7 | 7,5".
      if (!m_globale && c.IdOff > 0) {
        if (cella.Prezzo <= 0) {
          cella.Testo = TestoNonPervenuta();
          continue;
        }
        cella.Testo = KvNumberText::Format(cella.Prezzo, decimali);
        for (const TVoti& v : std::as_const(cella.Voti)) cella.Testo += QStringLiteral(" | ") + testoVoto(v.Voto);
      } else {
        // Global mode, or a supplier without an offer. Global marks exist only for columns with an
        // offer, so a column without an offer always reads NON PERVENUTA.
        cella.Testo = c.VotiGlobali.isEmpty() ? TestoNonPervenuta() : QStringLiteral("GLOBALE");
      }
    }
  }

  // The totals row: the offers' amounts of a global comparison.
  m_totali.Celle.reserve(qsizetype(m_colonne.size()));
  for (const TColonne& c : m_colonne) {
    // Each column gets a totals cell, so the cells line up with m_colonne. The cell shows an
    // amount only for a global comparison with rows and an offer.
    if (m_righe.empty() || !m_globale || c.IdOff <= 0) {
      m_totali.Celle << TestoNonPervenuta();
      continue;
    }
    // The description is set only when at least one column qualifies.
    m_totali.DescRiga = QStringLiteral("TOTALE OFFERTA");
    // If several offers are marked, the last column read stays as the winner.
    if (c.OffMarcato.toInt() > 0) {
      m_totali.IdOffMarcato = c.IdOff;
      m_totali.IdColonnaMarcato = c.Indice - kPrimaColonnaTotali;
    }
    // The offer's amount is shown only when it has global marks, the same test that makes its
    // cells read "GLOBALE".
    m_totali.Celle << (c.VotiGlobali.isEmpty() ? TestoNonPervenuta() : KvNumberText::Format(c.ImportoOfferta, decimali));
  }
  return {};
}

int TdmPuxPrevProspetto::ColonnaFornitore(int colonna) const {
  // Maps a grid column to a supplier position: kPrimaColonna + 2 gives 2, and any column outside
  // the suppliers gives -1.
  const int k = colonna - kPrimaColonna;
  return k >= 0 && k < int(m_colonne.size()) ? k : -1;
}

void TdmPuxPrevProspetto::Cambiato() {
  m_modificato = true;
  // Entering edit lets the procedure be posted, and posting runs the UPDATE whose after-exec hook
  // writes the chart.
  if (xqcPrevProspetto->GetState() == KvState::Browse) xqcPrevProspetto->Edit();
}

bool TdmPuxPrevProspetto::Scegli(int riga, int colonna) {
  const int k = ColonnaFornitore(colonna);
  // Refused on a locked chart, a non-supplier column or a row out of range; the result is true
  // only when the winner changed.
  if (m_bloccato || k < 0 || riga < 0 || riga >= int(m_righe.size())) return false;
  TRiga& r = m_righe[size_t(riga)];
  const TCella& cella = r.Celle[size_t(k)];
  if (cella.Testo == TestoNonPervenuta() || cella.Testo.isEmpty()) return false;
  // In a global comparison any supplier cell selects the offer of the totals row.
  if (m_globale) return ScegliTotale(colonna - kPrimaColonnaTotali);
  if (cella.IdOffArt <= 0 || r.IdOffArtMarcato == cella.IdOffArt) return false;
  // The previous winner is queued and is cleared in the database only at the save.
  if (r.IdOffArtMarcato > 0) m_daSmarcare.append(r.IdOffArtMarcato);
  r.IdOffArtMarcato = cella.IdOffArt;
  // The grid column is kept, as Costruisci does, so ColonnaFornitore can map it back.
  r.IdColonnaMarcato = colonna;
  Cambiato();
  return true;
}

bool TdmPuxPrevProspetto::ScegliTotale(int colonna) {
  const int k = colonna - kPrimaColonnaTotali;
  if (m_bloccato || !m_globale || k < 0 || k >= int(m_colonne.size())) return false;
  // QList::value returns an empty string past the end, so a missing cell does not count as not
  // received; the size check above covers that case.
  if (m_totali.Celle.value(k) == TestoNonPervenuta()) return false;
  const TColonne& c = m_colonne[size_t(k)];
  // An offer without global marks cannot win, and choosing the current winner again changes
  // nothing.
  if (c.IdOff <= 0 || c.VotiGlobali.isEmpty() || m_totali.IdOffMarcato == c.IdOff) return false;
  if (m_totali.IdOffMarcato > 0) m_daSmarcare.append(m_totali.IdOffMarcato);
  m_totali.IdOffMarcato = c.IdOff;
  m_totali.IdColonnaMarcato = colonna;
  Cambiato();
  return true;
}

KvResult<bool> TdmPuxPrevProspetto::Smarca(int riga) {
  // Unlike the choices, a removal is written at once through the module's connection and not at
  // the save. It writes 0, not null, and it does not put the record into edit.
  if (m_bloccato) return false;
  if (m_globale) {
    // In a global comparison the winner is the offer of the totals row.
    if (m_totali.IdOffMarcato <= 0) return false;
    if (KvStatus scritto = KvSql::Exec(QStringLiteral("UPDATE TOFF_OFFERTE O SET O.IOFFMARCATO = 0 WHERE O.IOFFID = :IOFFID"),
                                       {{QStringLiteral("IOFFID"), m_totali.IdOffMarcato}}, Connessione());
        !scritto)
      return scritto.failure();
    // The offer no longer needs clearing at the save.
    m_daSmarcare.removeAll(m_totali.IdOffMarcato);
    m_totali.IdOffMarcato = -1;
    m_totali.IdColonnaMarcato = -1;
    return true;
  }
  if (riga < 0 || riga >= int(m_righe.size())) return false;
  TRiga& r = m_righe[size_t(riga)];
  if (r.IdOffArtMarcato <= 0) return false;
  // On a failed write the failure is returned and the row keeps its winner in memory.
  if (KvStatus scritto = KvSql::Exec(
          QStringLiteral("UPDATE TOFFART OA SET OA.IOFFARTMARCATO = 0 WHERE OA.IOFFARTID = :IOFFARTID"),
          {{QStringLiteral("IOFFARTID"), r.IdOffArtMarcato}}, Connessione());
      !scritto)
    return scritto.failure();
  r.IdOffArtMarcato = -1;
  r.IdColonnaMarcato = -1;
  return true;
}

KvStatus TdmPuxPrevProspetto::ImpostaQuantita(int riga, const QString& testo) {
  if (riga < 0 || riga >= int(m_righe.size())) return {};
  TRiga& r = m_righe[size_t(riga)];
  QVariant nuova;
  // An empty or blank text clears the quantity; otherwise at most 12 integer digits and 2 decimals
  // are accepted.
  if (!testo.trimmed().isEmpty()) {
    const KvResult<QString> numero =
        KvNumberText::Parse(testo.trimmed(), {.decimals = 2, .integerDigits = 12}, QStringLiteral("Quantità"));
    if (!numero) return numero.failure();
    // The parsed text keeps its sign, so a leading minus identifies a negative quantity.
    if (numero->startsWith(QLatin1Char('-')))
      return KvFail(QStringLiteral("Attenzione!\nLa quantità finale non può essere negativa."));
    nuova = *numero;
  }
  const auto valore = [](const QVariant& v) { return v.isNull() ? QString() : KvNumberText::DecimalText(v.toDouble()); };
  // Both values go through KvNumberText::DecimalText of their double, so "5" typed over a stored
  // "5.000000" is not a change. Null and a value always differ.
  if (valore(nuova) == valore(r.Quantita) && nuova.isNull() == r.Quantita.isNull()) return {};
  r.Quantita = nuova;
  Cambiato();
  return {};
}

KvResult<bool> TdmPuxPrevProspetto::HaOfferte(int iPreId) const {
  // FIRST 1 stops at the first offer found, so the result only says whether any supplier of the
  // procedure has an offer.
  const KvResult<QVariant> una = KvSql::Scalar(
      QStringLiteral(" SELECT FIRST 1 OFF.IPREBENID FROM TOFF_OFFERTE OFF INNER JOIN TPREBEN BPRE ON BPRE.IPREBENID = "
                     "OFF.IPREBENID WHERE BPRE.IPREID = :IPREID "),
      {{QStringLiteral("IPREID"), iPreId}}, Connessione());
  if (!una) return una.failure();
  return !una->isNull();
}

int TdmPuxPrevProspetto::ModoCalcolo() const {
  // 2 is a global comparison, 1 a per-article comparison with a criterion, and 0 one without a
  // criterion. This is the mode passed to the award calculation.
  if (GlobaleCorrente()) return 2;
  return xqcPrevProspetto->FieldValue(QStringLiteral("ICRCID")).isNull() ? 0 : 1;
}

KvStatus TdmPuxPrevProspetto::AnnullaComparazione(int iPreId) {
  const QSqlDatabase db = Connessione();
  const KvSql::Params pre{{QStringLiteral("IPREID"), iPreId}};
  // Both updates run in one transaction: the offers lose winner, award amount, work dates and paid
  // amount, then their price rows lose their mark. The first failure is returned and the second
  // update is skipped.
  return KvInTransaction(db, [&]() -> KvStatus {
    if (KvStatus offerte = KvSql::Exec(
            QStringLiteral("UPDATE TOff_Offerte SET iOffMarcato = NULL, fOffImpAggiudic = NULL, dOffDataInizioLav = "
                           "NULL, dOffDataFineLav = NULL, fOffImpLiquidato = NULL WHERE iPreBenId IN (SELECT "
                           "iPreBenId FROM TPreBen WHERE iPreId = :IPREID)"),
            pre, db);
        !offerte)
      return offerte;
    return KvSql::Exec(QStringLiteral("UPDATE TOffArt SET iOffArtMarcato = NULL WHERE iOffId IN (SELECT off.iOffId "
                                      "FROM TOff_Offerte off INNER JOIN TPreBen pb ON off.iPreBenId = pb.iPreBenId "
                                      "WHERE pb.iPreId = :IPREID)"),
                       pre, db);
  });
}

QStringList TdmPuxPrevProspetto::VociVoti(int riga, int colonna) const {
  QStringList voci;
  const int k = ColonnaFornitore(colonna);
  // Per-article comparisons only; the list is empty in global mode or for a cell outside the
  // chart.
  if (m_globale || k < 0 || riga < 0 || riga >= int(m_righe.size())) return voci;
  const TCella& cella = m_righe[size_t(riga)].Celle[size_t(k)];
  int j = 0;
  // One line per criterion detail, heaviest first and numbered from 1, with this cell's mark for
  // that detail, or 0 when it has none.
  for (const TVoti& d : m_dettagli) {
    double voto = 0;
    for (const TVoti& v : cella.Voti)
      if (v.IdDec == d.IdDec) voto = v.Voto;
    voci << QStringLiteral("%1) %2  Voto: %3").arg(++j).arg(d.DescL, KvNumberText::Format(voto, 2, false));
  }
  return voci;
}

KvStatus TdmPuxPrevProspetto::scriviScelte(QSqlDatabase db) {
  // The chart is written only if it was built for the procedure being posted.
  if (m_idPre != IdCorrente()) return {};  // the chart belongs to another procedure: nothing of it to write
  // The mode selects what the queued ids are: offers in a global comparison, price rows per
  // article.
  const QString tabella = m_globale ? QStringLiteral("TOFF_OFFERTE") : QStringLiteral("TOFFART");
  const QString campo = m_globale ? QStringLiteral("IOFFMARCATO") : QStringLiteral("IOFFARTMARCATO");
  const QString chiave = m_globale ? QStringLiteral("IOFFID") : QStringLiteral("IOFFARTID");
  for (const int id : std::as_const(m_daSmarcare))
    if (KvStatus s = KvSql::Exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = :ID").arg(tabella, campo, chiave),
                                 {{QStringLiteral("ID"), id}}, db);
        !s)
      return s;
  for (const TRiga& r : m_righe) {
    if (!m_globale && r.IdOffArtMarcato > 0) {
      // Exactly the price row shown wins its article.
      if (KvStatus s = KvSql::Exec(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = NULL WHERE IPREARTID = "
                                                  ":IPREARTID AND IOFFARTMARCATO = 1 AND IOFFARTID <> :ID"),
                                   {{QStringLiteral("IPREARTID"), r.IdArtPreventivo}, {QStringLiteral("ID"), r.IdOffArtMarcato}},
                                   db);
          !s)
        return s;
      if (KvStatus s = KvSql::Exec(QStringLiteral("UPDATE TOFFART SET IOFFARTMARCATO = 1 WHERE IOFFARTID = :ID"),
                                   {{QStringLiteral("ID"), r.IdOffArtMarcato}}, db);
          !s)
        return s;
    }
    // The quantity is bound as text and cast to NUMERIC(18,6), so the decimal typed is stored
    // without a double in between. A null quantity is bound as a null string and clears the
    // column. The quantity is written for every row, changed or not.
    if (KvStatus s = KvSql::Exec(QStringLiteral("UPDATE TPREART SET FPREARTQTAFINALE = CAST(CAST(:Q AS VARCHAR(40)) "
                                                "AS NUMERIC(18,6)) WHERE IPREARTID = :IPREARTID"),
                                 {{QStringLiteral("Q"), r.Quantita.isNull() ? QVariant(QMetaType::fromType<QString>()) : r.Quantita}, {QStringLiteral("IPREARTID"), r.IdArtPreventivo}}, db);
        !s)
      return s;
  }
  if (m_globale && m_totali.IdOffMarcato > 0) {
    // Exactly the offer shown wins the procedure.
    if (KvStatus s = KvSql::Exec(
            QStringLiteral("UPDATE TOFF_OFFERTE SET IOFFMARCATO = NULL WHERE IOFFMARCATO = 1 AND IOFFID <> :ID AND "
                           "IPREBENID IN (SELECT IPREBENID FROM TPREBEN WHERE IPREID = :IPREID)"),
            {{QStringLiteral("ID"), m_totali.IdOffMarcato}, {QStringLiteral("IPREID"), m_idPre}}, db);
        !s)
      return s;
    if (KvStatus s = KvSql::Exec(QStringLiteral("UPDATE TOFF_OFFERTE SET IOFFMARCATO = 1 WHERE IOFFID = :ID"),
                                 {{QStringLiteral("ID"), m_totali.IdOffMarcato}}, db);
        !s)
      return s;
  }
  return {};
}

KvResult<PuxAggiudicazione> TdmPuxPrevProspetto::CalcolaProspetto() {
  const int id = IdCorrente();
  // No procedure gives a failure with empty text.
  if (id < 0) return KvFail(QString());
  // The cached award is dropped so the next explanation reflects the new calculation.
  m_aggiudicazione.reset();
  return ::CalcolaProspetto(ModoCalcolo(), id, Connessione());
}

const PuxSpiegazioneAggiudicazione* TdmPuxPrevProspetto::Spiegazione(int riga, QString* errore) const {
  if (m_idPre < 0 || riga < 0 || riga >= int(m_righe.size())) return nullptr;
  // Computed on first use and cached, failure included, until pulisci or CalcolaProspetto reset
  // it. The pointer returned points into the cache and lasts only that long.
  if (!m_aggiudicazione) m_aggiudicazione = CalcolaAggiudicazione(ModoCalcolo(), m_idPre, Connessione());
  const KvResult<PuxAggiudicazione>& a = *m_aggiudicazione;
  if (!a) {
    if (errore) *errore = a.error();
    return nullptr;
  }
  for (const PuxSpiegazioneAggiudicazione& s : a->articoli)
    if (a->modo == AggiudicaGlobale || s.iPreArtId == m_righe[size_t(riga)].IdArtPreventivo) return &s;
  return nullptr;
}

namespace {

QString euro(PuxMilionesimi v) {
  // The value is in millionths: 12500000 gives 12.5, formatted with the price decimals.
  return KvNumberText::Format(double(v) / 1e6, DecimaliPrezzi());
}

QString cifra(PuxDecimillesimi v) {
  // The value is in ten-thousandths: 75000 gives 7.5.
  return KvNumberText::Format(double(v) / 1e4, -1);
}

}  // namespace

QString TdmPuxPrevProspetto::TestoSpiegazione(int riga) const {
  QString errore;
  const PuxSpiegazioneAggiudicazione* s = Spiegazione(riga, &errore);
  // With no explanation the result is empty, unless there is an error to report.
  if (!s) return errore.isEmpty() ? QString() : QStringLiteral("Spiegazione non disponibile: ") + errore;
  QString testo = s->testo;
  // A winner chosen by hand differs from the award's: the clerk says so.
  const PuxOffertaSpiegata* vincitore = s->vincitore >= 0 && s->vincitore < s->offerte.size()
                                            ? &s->offerte.at(s->vincitore)
                                            : nullptr;
  QString segnato;
  if (m_globale) {
    for (const TColonne& c : m_colonne)
      if (c.IdOff > 0 && c.IdOff == m_totali.IdOffMarcato) segnato = c.RagSoc;
    // The note appears only when a winner is marked in the chart and it is not the calculated
    // winner, or when there is no calculated winner.
    if (!segnato.isEmpty() && (!vincitore || vincitore->iOffId != m_totali.IdOffMarcato))
      testo += QStringLiteral("\n\nNel prospetto è segnata come vincitrice l'offerta di %1, scelta manualmente.").arg(segnato);
  } else {
    const TRiga& r = m_righe[size_t(riga)];
    // The marked grid column maps back to the supplier whose name is quoted.
    const int k = ColonnaFornitore(r.IdColonnaMarcato);
    if (r.IdOffArtMarcato > 0 && k >= 0 && (!vincitore || vincitore->iOffArtId != r.IdOffArtMarcato))
      testo += QStringLiteral("\n\nNel prospetto l'articolo è assegnato a %1, scelta manuale.").arg(m_colonne[size_t(k)].RagSoc);
  }
  return testo;
}

QString TdmPuxPrevProspetto::TestoCandidato(int riga, int colonna) const {
  const int k = ColonnaFornitore(colonna);
  if (k < 0) return {};
  const TColonne& c = m_colonne[size_t(k)];
  QString errore;
  const PuxSpiegazioneAggiudicazione* s = Spiegazione(riga, &errore);
  if (!s) return errore;
  const PuxOffertaSpiegata* o = nullptr;
  // The cell's offer is found by offer id in a global award and by the cell's price row otherwise;
  // an offer absent from the explanation or not a candidate does not take part.
  for (const PuxOffertaSpiegata& x : s->offerte)
    if (m_globale ? x.iOffId == c.IdOff && c.IdOff > 0 : x.iOffArtId > 0 && x.iOffArtId == m_righe[size_t(riga)].Celle[size_t(k)].IdOffArt)
      o = &x;
  QStringList righe{c.RagSoc};
  if (!o || !o->candidato) {
    righe << QStringLiteral("Non partecipa al confronto.");
  } else if (s->modo == AggiudicaGlobale) {
    righe << QStringLiteral("Importo offerta: %1").arg(euro(o->prezzo))
          << QStringLiteral("Somma pesata dei voti: %1").arg(cifra(o->sommaVoti));
  } else if (s->modo == AggiudicaPerArticolo) {
    // The weighted total is shown as price weight times mark sum plus price mark, equal to the
    // total.
    righe << QStringLiteral("Prezzo: %1 (voto prezzo %2)").arg(euro(o->prezzo)).arg(o->votoPrezzo)
          << QStringLiteral("Somma pesata dei voti: %1").arg(cifra(o->sommaVoti))
          << QStringLiteral("Totale: %1 x %2 + %3 = %4")
                 .arg(cifra(s->pesoPrezzo), cifra(o->sommaVoti))
                 .arg(o->votoPrezzo)
                 .arg(cifra(o->totale));
  } else {
    righe << QStringLiteral("Prezzo: %1").arg(euro(o->prezzo));
  }
  const PuxOffertaSpiegata* v =
      s->vincitore >= 0 && s->vincitore < s->offerte.size() ? &s->offerte.at(s->vincitore) : nullptr;
  // The last line names the automatic winner, or says this offer is the one.
  if (o && o->vincitore)
    righe << QStringLiteral("Vincitore del calcolo automatico.");
  else if (v)
    righe << QStringLiteral("Vince il calcolo automatico: %1.").arg(v->fornitore);
  return righe.join(QLatin1Char('\n'));
}
