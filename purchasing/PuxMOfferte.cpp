/*
 * Keeps the offers of the working institute and year and, for the offer under the cursor, an
 * in-memory detail rebuilt from its invited supplier's procedure. In the per-article case the
 * detail has one row per article, holding its price and one vote per criterion detail; in the
 * global case it has one vote row per criterion detail. Price and vote edits go into the detail,
 * with the offer put in edit. Salva checks the offer, recomputes the amount from exact decimal
 * text, and swaps the offer's single insert or update for a statement list that also deletes,
 * inserts and updates the detail rows. The before and after exec hooks pass generated offer and
 * article ids from one statement to the next, so the list's order matters.
 */
#include "PuxMOfferte.h"

#include "FenUCodici.h"
#include "FenUDatabase.h"
#include "KvNumberText.h"
#include "KvSql.h"
#include "PuxContesto.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

const QString kOfferta = QStringLiteral("IOFFID");
const QString kPreBen = QStringLiteral("IPREBENID");
const QString kImporto = QStringLiteral("FOFFIMPORTO");
const QString kPrezzo = QStringLiteral("IMPORTOARTICOLO");
const QString kVotoGlobale = QStringLiteral("VOTOCRITERIO");

// Exact decimals go in as text the engine converts, never as a double.
const QString kDecimale = QStringLiteral("CAST(CAST(:%1 AS VARCHAR(40)) AS NUMERIC(18,6))");

QVariant nullo(QMetaType::Type tipo) { return QVariant(QMetaType(tipo)); }

// The decimal a cell holds, with a point (null: "0").
QString decimale(const QVariant& v, int decimali) {
  if (v.isNull() || !v.isValid()) return QStringLiteral("0");
  if (v.typeId() == QMetaType::QString) return v.toString();
  return KvNumberText::DecimalText(v.toDouble(), decimali);
}

// A decimal text as an integer count of 10^-scala, rounded half away from
// zero past scala decimals.
__int128 scalato(const QString& testo, int scala) {
  QString t = testo.trimmed();
  const bool negativo = t.startsWith(QLatin1Char('-'));
  if (negativo || t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  const int punto = t.indexOf(QLatin1Char('.'));
  const QString intera = punto < 0 ? t : t.left(punto);
  const QString decimali = punto < 0 ? QString() : t.mid(punto + 1);
  __int128 n = 0;
  for (const QChar c : intera) n = n * 10 + (c.digitValue() < 0 ? 0 : c.digitValue());
  for (int i = 0; i < scala; ++i) n = n * 10 + (i < decimali.size() ? std::max(0, decimali[i].digitValue()) : 0);
  if (decimali.size() > scala && decimali[scala].digitValue() >= 5) n += 1;
  return negativo ? -n : n;
}

// Example: 12346 at scale 4 becomes "1.2346"; 5 at scale 6 is padded to "0000005" and gives
// "0.000005"; trailing decimal zeros are dropped, so 20000 at scale 4 gives "2". Zero never gets a
// minus sign.
QString testoDecimale(__int128 n, int scala) {
  const bool negativo = n < 0;
  if (negativo) n = -n;
  QString cifre;
  do {
    cifre.prepend(QChar(u'0' + int(n % 10)));
    n /= 10;
  } while (n > 0);
  while (cifre.size() <= scala) cifre.prepend(QLatin1Char('0'));
  QString intera = cifre.left(cifre.size() - scala);
  QString dec = cifre.right(scala);
  while (dec.endsWith(QLatin1Char('0'))) dec.chop(1);
  QString out = dec.isEmpty() ? intera : intera + QLatin1Char('.') + dec;
  if (negativo && out != QLatin1String("0")) out.prepend(QLatin1Char('-'));
  return out;
}

// The same order as the detail columns and the global query, weight descending then id, so the nth
// detail read here is the nth VOTO column.
QString sqlDettagliCriterio() {
  return QStringLiteral(
      " SELECT DECC.IDECID, DECC.SDECDESCS, DECC.SDECDESCL, DECC.FDECPESO FROM TDEC_DETTCRITERI DECC "
      "WHERE DECC.ICRCID = :ICRCID ORDER BY DECC.FDECPESO DESC, DECC.IDECID");
}

}  // namespace

// Sums quantity times price over the rows in exact integer arithmetic and returns the total as
// decimal text with up to 6 decimals; a null quantity or price counts as 0.
QString ImportoArticoli(const QList<TRigaImporto>& righe) {
  // Quantities at 10^-4 times prices at 10^-6: the sum is counted in 10^-10.
  __int128 totale = 0;
  // Each quantity is formatted with 6 decimals and then rounded to 4, and each price is kept at 6.
  for (const TRigaImporto& r : righe) totale += scalato(decimale(r.quantita, 6), 4) * scalato(decimale(r.prezzo, 6), 6);
  const bool negativo = totale < 0;
  __int128 assoluto = negativo ? -totale : totale;
  // Example: quantity 2.5 (25000) times price 1.333333 (1333333) is 33333325000; adding 5000 and
  // dividing by 10000 gives 3333333, returned as "3.333333".
  assoluto = (assoluto + 5000) / 10000;  // to millionths, half away from zero
  return testoDecimale(negativo ? -assoluto : assoluto, 6);
}

// The list collection reads, inserts and updates offers; the detail collection has no statements
// and is only a grid buffer, filled by CostruisciDettagli and written through the offer's
// statement list.
TdmPuxOfferte::TdmPuxOfferte(QObject* parent) : QObject(parent) {
  xqcOfferte = new TKvQueryCollection(this);
  xqcOfferte->setObjectName(QStringLiteral("xqcOfferte"));
  xqcOfferte->SetAutoBuildSQL(false);
  xqcOfferte->SetCommandText(SqlLista());
  xqcOfferte->SetKeyField(kOfferta);
  xqcOfferte->SetTableName(QStringLiteral("TOFF_OFFERTE"));
  xqcOfferte->SQLInsert() << SqlInsert();
  xqcOfferte->SQLUpdate() << SqlUpdate();

  xqcDettagli = new TKvQueryCollection(this);
  xqcDettagli->setObjectName(QStringLiteral("cdsDettagliOfferte"));
  xqcDettagli->SetAutoBuildSQL(false);  // in memory: the offer's post writes it

  xqcOfferte->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    // Statement 0 is the offer itself: it is checked and refused with the check's message, and the
    // ids to hand to later statements are reset.
    if (p.Index == 0) {
      if (const auto rifiuto = Controlla()) return p.Refuse(rifiuto->testo);
      m_articoloCatturato = -1;
      // On update the offer id is known already; on insert it stays -1 until the after hook reads
      // the generated one.
      m_offertaCatturata = p.QueryKind == TKvQueryProp::Update ? IdCorrente() : -1;
      // The amount summed from the prices goes in exactly as summed.
      if (!m_globale && !m_importoEsatto.isEmpty()) p.FieldValues->Add(kImporto, m_importoEsatto);
      if (p.QueryKind == TKvQueryProp::Insert) {
        // A new offer belongs to the working institute and year.
        p.FieldValues->Add(QStringLiteral("IDWGID"), Contesto.DwgId);
        p.FieldValues->Add(QStringLiteral("IOFFESERCIZIOFIN"), Contesto.EsercizioFin);
      }
      return;
    }
    // Every statement after the first gets the offer id, the generated one when the offer was just
    // inserted.
    p.FieldValues->Add(kOfferta, m_offertaCatturata);
    // m_parametri and m_usaArticolo are aligned by index with the statements built by
    // costruisciStatement; outside that list only the offer id is added.
    if (p.Index < m_parametri.size()) {
      for (const auto& [nome, valore] : m_parametri[p.Index]) p.FieldValues->Add(nome, valore);
      // Flagged vote inserts link to the article row whose insert ran just before them.
      if (m_usaArticolo[p.Index]) p.FieldValues->Add(QStringLiteral("IOFFARTID"), m_articoloCatturato);
    }
  };
  xqcOfferte->KvAfterExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    // Captures the generated offer id after inserting the offer, and the generated article row id
    // after each TOFFART insert, for the statements that follow.
    if (p.Index == 0 && p.QueryKind == TKvQueryProp::Insert)
      m_offertaCatturata = p.FieldValues->Value(QStringLiteral("KVGENID")).toInt();
    else if (p.TableName == QLatin1String("TOFFART") && p.Sql.trimmed().startsWith(QLatin1String("INSERT")))
      m_articoloCatturato = p.FieldValues->Value(QStringLiteral("KVGENID")).toInt();
  };
  // New offers are dated with the server's date; ScegliPreventivo may later move it to the
  // procedure's date.
  xqcOfferte->OnNewRecord = [](TKvQueryCollection& c) { c.SetFieldValue(QStringLiteral("DOFFDATA"), DataServer()); };

  // Back to browsing (saved, cancelled, moved): the detail of the row shown.
  connect(xqcOfferte, &TKvQueryCollection::stateChanged, this, [this](KvState stato) {
    // The Edit state is left out on purpose: entering edit keeps the detail being typed, while
    // leaving edit or starting an insert rebuilds it and forgets the pending deletions.
    if (stato == KvState::Browse || stato == KvState::Insert) {
      m_artDaCancellare.clear();
      m_ptoDaCancellare.clear();
      (void)CostruisciDettagli();
    }
  });
  connect(xqcOfferte, &TKvQueryCollection::currentChanged, this, [this] {
    // While editing, a cursor move must not rebuild and lose the typed detail.
    if (xqcOfferte->GetState() == KvState::Browse) (void)CostruisciDettagli();
  });
  // When the list's filter no longer matches the one set by FiltraPreventivo, the procedure filter
  // is forgotten, so the next reset is not mistaken for it.
  connect(xqcOfferte, &TKvQueryCollection::rowsReset, this, [this] {
    // The quick search replaces the filter on the procedure with its own.
    if (m_filtroPreventivo >= 0 && (!xqcOfferte->Filtered() || xqcOfferte->Filter() != filtroPreventivo()))
      m_filtroPreventivo = -1;
    if (xqcOfferte->GetState() == KvState::Browse) (void)CostruisciDettagli();
  });
}

TdmPuxOfferte::~TdmPuxOfferte() = default;

QString TdmPuxOfferte::SqlLista() {
  return QStringLiteral(
      " SELECT off.IOFFID, off.IPREBENID, off.DOFFDATA, off.ILOCKED, off.SOFFNUMPROTOCOLLO, "
      "TPRE_PREVENTIVI.LOFFTIPOCOMP, off.FOFFIMPORTO, TBEN_BENEFICIARI.SBENRAGSOC, TPRE_PREVENTIVI.SPRECOD, "
      "TPRE_PREVENTIVI.DPREDATA, TPRE_PREVENTIVI.ICRCID, off.BOFFNOTE, TPRE_PREVENTIVI.SPREDESCS, "
      "TPRE_PREVENTIVI.IPREID, off.iCcdId_durc, CAST(NULL AS INTEGER) AS VUOTO, TBEN_BENEFICIARI.iBenId "
      "FROM TOFF_OFFERTE off "
      "INNER JOIN TPREBEN ON (off.IPREBENID = TPREBEN.IPREBENID) "
      "INNER JOIN TPRE_PREVENTIVI ON (TPREBEN.IPREID = TPRE_PREVENTIVI.IPREID) "
      "INNER JOIN TBEN_BENEFICIARI ON (TPREBEN.IBENID = TBEN_BENEFICIARI.IBENID) "
      "WHERE off.IDWGID = :IDWGID AND off.IOFFESERCIZIOFIN = :IOFFESERCIZIOFIN "
      "ORDER BY TPRE_PREVENTIVI.SPRECOD DESC, off.DOFFDATA");
}

QString TdmPuxOfferte::SqlInsert() {
  return QStringLiteral(
      " INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, DOFFDATA, SOFFNUMPROTOCOLLO, FOFFIMPORTO, IDWGID, "
      "IOFFESERCIZIOFIN, BOFFNOTE, iCcdId_durc) VALUES (:KVGENID, :IPREBENID, :DOFFDATA, :SOFFNUMPROTOCOLLO, "
      "CAST(CAST(:FOFFIMPORTO AS VARCHAR(40)) AS NUMERIC(18,6)), :IDWGID, :IOFFESERCIZIOFIN, :BOFFNOTE, :iCcdId_durc)");
}

QString TdmPuxOfferte::SqlUpdate() {
  return QStringLiteral(
      " UPDATE TOFF_OFFERTE SET IPREBENID = :IPREBENID,     DOFFDATA = :DOFFDATA,     SOFFNUMPROTOCOLLO = "
      ":SOFFNUMPROTOCOLLO,     FOFFIMPORTO = CAST(CAST(:FOFFIMPORTO AS VARCHAR(40)) AS NUMERIC(18,6)),     BOFFNOTE = :BOFFNOTE,     iCcdId_durc = "
      ":iCcdId_durc WHERE IOFFID = :KVCURRID");
}

// Invited suppliers of the working institute offered to a new offer: those of a procedure of the
// year, or expiring in the year or without expiry, with at least one article and no offer yet. The
// supplier of the offer being edited is always included. ##WHERE## is replaced by the caller with
// an extra condition.
QString TdmPuxOfferte::SqlCandidati() {
  return QStringLiteral(
      " SELECT TPREBEN.IPREBENID, TPREBEN.IPREID, TBEN_BENEFICIARI.IBENID, TBEN_BENEFICIARI.SBENRAGSOC, "
      "TBEN_BENEFICIARI.SBENPARTITAIVA, TBEN_BENEFICIARI.SBENCODFISCALE, TPRE_PREVENTIVI.SPRECOD, "
      "TPRE_PREVENTIVI.DPREDATA, TPRE_PREVENTIVI.SPREDESCS, "
      "(TPRE_PREVENTIVI.SPRECOD || ' - ' || TBEN_BENEFICIARI.SBENRAGSOC) AS PREBENDESCR "
      "FROM TPREBEN INNER JOIN TPRE_PREVENTIVI ON (TPREBEN.IPREID = TPRE_PREVENTIVI.IPREID) "
      "INNER JOIN TBEN_BENEFICIARI ON (TPREBEN.IBENID = TBEN_BENEFICIARI.IBENID) "
      "WHERE ((TPRE_PREVENTIVI.IDWGID = :IDWGID AND ((TPRE_PREVENTIVI.IPREESERCIZIOFIN = :IESFIN) "
      "OR (TPRE_PREVENTIVI.DPREDATASCADENZA BETWEEN :DINIZIO AND :DFINE) "
      "OR (TPRE_PREVENTIVI.DPREDATASCADENZA IS NULL)) "
      "AND NOT EXISTS (SELECT 1 FROM TOFF_OFFERTE O WHERE O.IPREBENID = TPREBEN.IPREBENID) "
      "AND EXISTS (SELECT 1 FROM TPREART PA WHERE PA.IPREID = TPRE_PREVENTIVI.IPREID)) "
      "OR EXISTS (SELECT 1 FROM TOFF_OFFERTE O WHERE O.IPREBENID = TPREBEN.IPREBENID AND O.IOFFID = :IOFFID)) "
      "AND ##WHERE## ORDER BY TPRE_PREVENTIVI.SPRECOD DESC, TBEN_BENEFICIARI.SBENRAGSOC");
}

// The parameters select the working institute and year; after the first row the detail is built
// for it, and its failure is what is returned.
KvStatus TdmPuxOfferte::Apri() {
  xqcOfferte->Close();
  xqcOfferte->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  xqcOfferte->SetParam(QStringLiteral("IOFFESERCIZIOFIN"), Contesto.EsercizioFin);
  KvStatus aperta = xqcOfferte->Open();
  if (!aperta) return aperta;
  xqcOfferte->First();
  return CostruisciDettagli();
}

// -1 means there is no row, or its id is null; 0 means an offer being inserted, which has no id
// yet.
int TdmPuxOfferte::IdCorrente() const {
  if (!xqcOfferte->Active()) return -1;
  if (xqcOfferte->GetState() == KvState::Insert) return 0;
  if (xqcOfferte->IsEmpty()) return -1;
  const QVariant id = xqcOfferte->FieldValue(kOfferta);
  return id.isNull() ? -1 : id.toInt();
}

bool TdmPuxOfferte::Bloccata() const {
  return xqcOfferte->Active() && !xqcOfferte->IsEmpty() && xqcOfferte->FieldValue(QStringLiteral("ILOCKED")).toInt() == 1;
}

bool TdmPuxOfferte::Globale() const {
  return xqcOfferte->Active() && !xqcOfferte->IsEmpty() &&
         xqcOfferte->FieldValue(QStringLiteral("LOFFTIPOCOMP")).toInt() == 1;
}

// Only the invited-supplier ids are returned, in the query's order; iOffId keeps the supplier of
// that offer in the list.
KvResult<QList<int>> TdmPuxOfferte::Candidati(int iOffId) const {
  QString sql = SqlCandidati();
  sql.replace(QStringLiteral("##WHERE##"), QStringLiteral("1=1"));
  QList<int> ids;
  const KvStatus letti = KvSql::Rows(sql,
                                     {{QStringLiteral("IDWGID"), Contesto.DwgId},
                                      {QStringLiteral("IESFIN"), Contesto.EsercizioFin},
                                      {QStringLiteral("DINIZIO"), Contesto.InizioEsercizio},
                                      {QStringLiteral("DFINE"), Contesto.FineEsercizio},
                                      {QStringLiteral("IOFFID"), iOffId}},
                                     [&ids](const QSqlQuery& r) { ids << r.value(0).toInt(); });
  if (!letti) return letti.failure();
  return ids;
}

// Finds a vote column by field name, ignoring case; null when the current detail has no such
// column, which is always so in the global case.
const TdmPuxOfferte::TColonna* TdmPuxOfferte::Colonna(const QString& campo) const {
  for (const TColonna& c : m_colonne)
    if (c.campo.compare(campo, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QVariant TdmPuxOfferte::valore(int riga, const QString& campo) const {
  return xqcDettagli->Value(riga, xqcDettagli->FieldIndex(campo));
}

// Rebuilds the detail for the offer row under the cursor. The shape depends on whether its
// procedure compares globally, and each criterion detail gets a vote column. Nested calls, for
// example from signals raised while the detail reopens, return at once.
KvStatus TdmPuxOfferte::CostruisciDettagli() {
  if (m_costruendo) return {};
  m_costruendo = true;
  const KvState stato = xqcOfferte->GetState();
  const bool riga = xqcOfferte->Active() && (stato == KvState::Insert || !xqcOfferte->IsEmpty());
  // What the detail held for this offer: deleted at the save when the new
  // layout does not keep it.
  QList<int> vecchiArt, vecchiPto;
  // Only while editing an offer do its former detail rows become candidates for deletion, for
  // example when another supplier's procedure is picked.
  if (stato == KvState::Edit && xqcDettagli->Active()) {
    const int fArt = xqcDettagli->FieldIndex(QStringLiteral("IDARTOFFERTA"));
    const int fPto = xqcDettagli->FieldIndex(QStringLiteral("IDPTO"));
    for (int r = 0; r < xqcDettagli->RecordCount(); ++r) {
      if (fArt >= 0 && !xqcDettagli->Value(r, fArt).isNull()) vecchiArt << xqcDettagli->Value(r, fArt).toInt();
      if (fPto >= 0 && !xqcDettagli->Value(r, fPto).isNull()) vecchiPto << xqcDettagli->Value(r, fPto).toInt();
    }
  }
  xqcDettagli->Close();
  m_colonne.clear();
  // An offer being inserted, or no row, uses id 0, which matches no stored vote or article row.
  const int offerta = stato == KvState::Insert ? 0 : std::max(0, IdCorrente());
  const QVariant preBen = riga ? xqcOfferte->FieldValue(kPreBen) : QVariant();
  const QVariant criterio = riga ? xqcOfferte->FieldValue(QStringLiteral("ICRCID")) : QVariant();
  m_globale = riga && xqcOfferte->FieldValue(QStringLiteral("LOFFTIPOCOMP")).toInt() == 1;
  m_preBenDettagli = preBen.isNull() ? -1 : preBen.toInt();

  struct Dettaglio {
    int id;
    QString descS, descL;
    double peso;
  };
  QList<Dettaglio> dettagli;
  // An offer without a criterion reads no criterion details, so it gets no vote columns.
  if (!criterio.isNull()) {
    const KvStatus letti = KvSql::Rows(sqlDettagliCriterio(), {{QStringLiteral("ICRCID"), criterio.toInt()}},
                                       [&dettagli](const QSqlQuery& r) {
                                         dettagli << Dettaglio{r.value(0).toInt(), r.value(1).toString(),
                                                               r.value(2).toString(), r.value(3).toDouble()};
                                       });
    if (!letti) {
      // The guard is released so a later call can rebuild; the detail stays closed.
      m_costruendo = false;
      return letti;
    }
  }

  KvSql::Params parametri;
  // Global case: one row per criterion detail of the procedure's criterion, with the offer's vote
  // that has no article (IOFFARTID null) and that vote's row id.
  if (m_globale) {
    xqcDettagli->SetCommandText(QStringLiteral(
        " SELECT DECC.IDECID AS IDDEC, (SELECT FIRST 1 P.IPTOID FROM TPTO_PUNTIOFFERTA P WHERE P.IOFFID = :IOFFID "
        "AND P.IDECID = DECC.IDECID AND P.IOFFARTID IS NULL) AS IDPTO, DECC.SDECDESCS AS CODDETTCRITERIO, "
        "DECC.SDECDESCL AS DESCDETTCRITERIO, (SELECT FIRST 1 P.FPTOPUNTEGGIO FROM TPTO_PUNTIOFFERTA P WHERE "
        "P.IOFFID = :IOFFID AND P.IDECID = DECC.IDECID AND P.IOFFARTID IS NULL) AS VOTOCRITERIO "
        "FROM TDEC_DETTCRITERI DECC WHERE DECC.ICRCID = :ICRCID ORDER BY DECC.FDECPESO DESC, DECC.IDECID"));
    // A missing criterion becomes -1, so the global detail reads no rows.
    parametri = {{kOfferta, offerta}, {QStringLiteral("ICRCID"), criterio.isNull() ? -1 : criterio.toInt()}};
  } else {
    // The article code column shown follows the ArtCod setting (1, 2, otherwise the plain code),
    // and the order follows DescOrd; the article row id is the last tie-break in both cases.
    const QString codice = Contesto.ArtCod == 1   ? QStringLiteral("TART_ARTICOLI.SARTCODCOSTRUT")
                           : Contesto.ArtCod == 2 ? QStringLiteral("TART_ARTICOLI.SARTCODISO")
                                                  : QStringLiteral("TART_ARTICOLI.SARTCOD");
    const QString ordine = Contesto.DescOrd == 1   ? QStringLiteral("TART_ARTICOLI.SARTCOD")
                           : Contesto.DescOrd == 2 ? QStringLiteral("TART_ARTICOLI.SARTDESCS")
                                                   : QStringLiteral("TOFFART.IOFFARTID");
    QString voti;
    // One PTO_n and VOTO_n pair per criterion detail, numbered from 1, each bound to that detail's
    // id through its own DEC_n parameter. With three details the query gains PTO_1 to PTO_3 and
    // VOTO_1 to VOTO_3.
    for (int i = 0; i < dettagli.size(); ++i) {
      const QString n = QString::number(i + 1);
      voti += QStringLiteral(
                  ", (SELECT FIRST 1 P.IPTOID FROM TPTO_PUNTIOFFERTA P WHERE P.IOFFARTID = TOFFART.IOFFARTID AND "
                  "P.IDECID = :DEC_%1) AS PTO_%1, (SELECT FIRST 1 P.FPTOPUNTEGGIO FROM TPTO_PUNTIOFFERTA P WHERE "
                  "P.IOFFARTID = TOFFART.IOFFARTID AND P.IDECID = :DEC_%1) AS VOTO_%1")
                  .arg(n);
      parametri << qMakePair(QStringLiteral("DEC_") + n, QVariant(dettagli[i].id));
    }
    // Per-article case: every article of the invited supplier's procedure is listed, left joined
    // to its offer price row when one exists, so articles not yet priced show a null IDARTOFFERTA.
    xqcDettagli->SetCommandText(
        QStringLiteral(" SELECT TOFFART.IOFFARTID AS IDARTOFFERTA, TPREART.IPREARTID AS IDARTPREVENTIVO, "
                       "%1 AS CODARTICOLO, TART_ARTICOLI.SARTDESCS AS DESCARTICOLO, TPREART.FPREARTQUANTITA AS "
                       "QUANTITA, COALESCE(TOFFART.IOFFARTTIPOART, 0) AS TIPOARTICOLO, TOFFART.FOFFARTIMPORTO AS "
                       "IMPORTOARTICOLO%2 FROM TPREBEN INNER JOIN TPRE_PREVENTIVI ON (TPREBEN.IPREID = "
                       "TPRE_PREVENTIVI.IPREID) INNER JOIN TPREART ON (TPRE_PREVENTIVI.IPREID = TPREART.IPREID) "
                       "INNER JOIN TART_ARTICOLI ON (TPREART.IARTID = TART_ARTICOLI.IARTID) LEFT JOIN TOFF_OFFERTE "
                       "ON (TPREBEN.IPREBENID = TOFF_OFFERTE.IPREBENID) LEFT JOIN TOFFART ON (TPREART.IPREARTID = "
                       "TOFFART.IPREARTID AND TOFF_OFFERTE.IOFFID = TOFFART.IOFFID) WHERE TPREBEN.IPREBENID = "
                       ":IPREBENID ORDER BY %3, TPREART.IPREARTID")
            .arg(codice, voti, ordine));
    parametri << qMakePair(kPreBen, QVariant(m_preBenDettagli));
  }
  xqcDettagli->ClearParams();
  for (const auto& [nome, v] : parametri) xqcDettagli->SetParam(nome, v);
  KvStatus aperta = xqcDettagli->Open();
  // Column descriptions are only built when the detail opened; the grid title is "Voto " plus the
  // long description, cut to 30 characters.
  if (aperta && !m_globale) {
    for (int i = 0; i < dettagli.size(); ++i) {
      const QString n = QString::number(i + 1);
      TColonna c;
      c.campo = QStringLiteral("VOTO_") + n;
      c.campoId = QStringLiteral("PTO_") + n;
      c.indice = xqcDettagli->FieldIndex(c.campo);
      c.idDec = dettagli[i].id;
      c.descrizione = dettagli[i].descL;
      c.peso = dettagli[i].peso;
      c.titolo = (QStringLiteral("Voto ") + dettagli[i].descL).left(30);
      m_colonne << c;
    }
  }
  if (aperta) xqcDettagli->First();
  // Rows of the detail left behind are deleted at the save; rows shown again
  // are kept.
  const int fArt = xqcDettagli->FieldIndex(QStringLiteral("IDARTOFFERTA"));
  const int fPto = xqcDettagli->FieldIndex(QStringLiteral("IDPTO"));
  QList<int> nuoviArt, nuoviPto;
  // The ids the new detail still shows are kept; former ids not shown any more stay queued for
  // deletion at the save.
  for (int r = 0; aperta && r < xqcDettagli->RecordCount(); ++r) {
    if (fArt >= 0 && !xqcDettagli->Value(r, fArt).isNull()) nuoviArt << xqcDettagli->Value(r, fArt).toInt();
    if (fPto >= 0 && !xqcDettagli->Value(r, fPto).isNull()) nuoviPto << xqcDettagli->Value(r, fPto).toInt();
  }
  // Queued ids are merged without duplicates, so rebuilding several times while editing does not
  // repeat a delete.
  for (int id : vecchiArt)
    if (!m_artDaCancellare.contains(id)) m_artDaCancellare << id;
  for (int id : vecchiPto)
    if (!m_ptoDaCancellare.contains(id)) m_ptoDaCancellare << id;
  m_artDaCancellare.removeIf([&nuoviArt](int id) { return nuoviArt.contains(id); });
  m_ptoDaCancellare.removeIf([&nuoviPto](int id) { return nuoviPto.contains(id); });
  m_costruendo = false;
  // Emitted even when the detail failed to open, after the columns are cleared.
  emit dettagliCostruiti();
  return aperta;
}

// Picks the invited supplier of the offer being inserted or edited, copies its procedure's fields
// into the row and rebuilds the detail; outside editing it does nothing. A negative id clears the
// choice.
KvStatus TdmPuxOfferte::ScegliPreventivo(int iPreBenId) {
  const KvState stato = xqcOfferte->GetState();
  if (stato != KvState::Insert && stato != KvState::Edit) return {};
  if (iPreBenId < 0) {
    xqcOfferte->SetFieldValue(kPreBen, nullo(QMetaType::Int));
    return CostruisciDettagli();
  }
  const KvResult<QVariantList> riga = KvSql::FirstRow(
      QStringLiteral(
          " SELECT TPRE_PREVENTIVI.ICRCID, TPRE_PREVENTIVI.LOFFTIPOCOMP, TPRE_PREVENTIVI.DPREDATA, "
          "TPRE_PREVENTIVI.IPREID, TPRE_PREVENTIVI.SPRECOD, TPRE_PREVENTIVI.SPREDESCS, TBEN_BENEFICIARI.IBENID, "
          "TBEN_BENEFICIARI.SBENRAGSOC FROM TPREBEN INNER JOIN TPRE_PREVENTIVI ON (TPREBEN.IPREID = "
          "TPRE_PREVENTIVI.IPREID) INNER JOIN TBEN_BENEFICIARI ON (TPREBEN.IBENID = TBEN_BENEFICIARI.IBENID) WHERE "
          "TPREBEN.IPREBENID = :IPREBENID"),
      {{kPreBen, iPreBenId}});
  if (!riga) return riga.failure();
  // The choice may have been deleted since the list was read.
  if (riga->isEmpty()) return KvFail(QStringLiteral("Il fornitore invitato scelto non esiste più."));
  const QVariantList& v = *riga;
  // A DURC of another supplier does not belong to this offer.
  if (xqcOfferte->FieldValue(QStringLiteral("IBENID")) != v[6])
    xqcOfferte->SetFieldValue(QStringLiteral("ICCDID_DURC"), nullo(QMetaType::Int));
  xqcOfferte->SetFieldValue(kPreBen, iPreBenId);
  xqcOfferte->SetFieldValue(QStringLiteral("ICRCID"), v[0]);
  // A null comparison type counts as 0, the per-article case.
  xqcOfferte->SetFieldValue(QStringLiteral("LOFFTIPOCOMP"), v[1].isNull() ? 0 : v[1].toInt());
  xqcOfferte->SetFieldValue(QStringLiteral("DPREDATA"), v[2]);
  xqcOfferte->SetFieldValue(QStringLiteral("IPREID"), v[3]);
  xqcOfferte->SetFieldValue(QStringLiteral("SPRECOD"), v[4]);
  xqcOfferte->SetFieldValue(QStringLiteral("SPREDESCS"), v[5]);
  xqcOfferte->SetFieldValue(QStringLiteral("IBENID"), v[6]);
  xqcOfferte->SetFieldValue(QStringLiteral("SBENRAGSOC"), v[7]);
  // The offer's date: today, or the procedure's when that is later.
  const QDate oggi = DataServer();
  const QDate delPreventivo = v[2].toDate();
  // Example: picking on the 10th a procedure dated the 15th dates the offer the 15th; one dated
  // the 5th leaves the 10th, so Controlla's date rule holds.
  xqcOfferte->SetFieldValue(QStringLiteral("DOFFDATA"),
                            delPreventivo.isValid() && delPreventivo > oggi ? delPreventivo : oggi);
  KvStatus costruiti = CostruisciDettagli();
  // The amount is recomputed only when the new detail was built.
  if (costruiti) RicalcolaImporto();
  return costruiti;
}

// Puts a browsed offer into edit before its detail is touched; the Edit state does not trigger a
// rebuild, so the typed detail survives.
void TdmPuxOfferte::inModifica() {
  if (xqcOfferte->GetState() == KvState::Browse && !xqcOfferte->IsEmpty()) xqcOfferte->Edit();
}

// Sets a row's price in the per-article case; in the global case, or for a row out of range, it
// does nothing and succeeds. Blank text means 0; otherwise up to 9 integer digits and 6 decimals,
// and negatives are refused.
KvStatus TdmPuxOfferte::ImpostaPrezzo(int riga, const QString& testo) {
  if (m_globale || riga < 0 || riga >= xqcDettagli->RecordCount()) return {};
  const KvResult<QString> numero =
      testo.trimmed().isEmpty() ? KvResult<QString>(QStringLiteral("0"))
                                : KvNumberText::Parse(testo, {.decimals = 6, .integerDigits = 9}, QStringLiteral("Importo"));
  if (!numero) return numero.failure();
  if (numero->startsWith(QLatin1Char('-')))
    return KvFail(QStringLiteral("Attenzione!\nIl prezzo di un articolo non può essere negativo."));
  inModifica();
  xqcDettagli->MoveTo(riga);
  // The checked text is stored in the buffer as a double; the offer's total is recomputed from all
  // rows after the post.
  xqcDettagli->SetFieldValue(kPrezzo, numero->toDouble());
  KvStatus fatto = xqcDettagli->Post();
  if (fatto) RicalcolaImporto();
  return fatto;
}

// Sets a vote in the named field: in the global case only VOTOCRITERIO, otherwise a known vote
// column; any other field does nothing. Blank text means 0, and up to 6 integer digits and 2
// decimals are read.
KvStatus TdmPuxOfferte::ImpostaVoto(int riga, const QString& campo, const QString& testo) {
  if (riga < 0 || riga >= xqcDettagli->RecordCount()) return {};
  const TColonna* colonna = Colonna(campo);
  if (m_globale ? campo.compare(kVotoGlobale, Qt::CaseInsensitive) != 0 : colonna == nullptr) return {};
  // The title names the field in a parse error message.
  const QString titolo = m_globale ? QStringLiteral("Voto") : colonna->titolo;
  const KvResult<QString> numero = testo.trimmed().isEmpty()
                                       ? KvResult<QString>(QStringLiteral("0"))
                                       : KvNumberText::Parse(testo, {.decimals = 2, .integerDigits = 6}, titolo);
  if (!numero) return numero.failure();
  const double voto = numero->toDouble();
  const bool fuori = voto < 0 || voto > 10;
  inModifica();
  xqcDettagli->MoveTo(riga);
  // A vote outside 0..10 is stored as 0, posted, and then reported with the range message, so the
  // cell never keeps it.
  xqcDettagli->SetFieldValue(campo, fuori ? 0.0 : voto);
  KvStatus fatto = xqcDettagli->Post();
  if (fuori) return KvFail(TestoVotoFuoriIntervallo());
  return fatto;
}

// Gives every article row the same vote in one per-article column; a null vote means 0, and a vote
// outside 0..10 changes nothing. Post failures are ignored, and the cursor returns to the row it
// was on.
void TdmPuxOfferte::AssegnaStessoVoto(const QString& campo, const QVariant& voto) {
  if (m_globale || !Colonna(campo) || !xqcDettagli->Active()) return;
  const double v = voto.isNull() ? 0.0 : voto.toDouble();
  if (v < 0 || v > 10) return;
  inModifica();
  const int corrente = xqcDettagli->RecNo();
  for (int r = 0; r < xqcDettagli->RecordCount(); ++r) {
    xqcDettagli->MoveTo(r);
    xqcDettagli->SetFieldValue(campo, v);
    (void)xqcDettagli->Post();
  }
  if (corrente >= 0) xqcDettagli->MoveTo(corrente);
}

// Only in the per-article case while the offer is being inserted or edited; the exact text is kept
// for the save hook, and the field is set only when its 6-decimal text differs.
void TdmPuxOfferte::RicalcolaImporto() {
  if (m_globale || !xqcDettagli->Active()) return;
  const KvState stato = xqcOfferte->GetState();
  if (stato != KvState::Insert && stato != KvState::Edit) return;
  QList<TRigaImporto> righe;
  const int fQ = xqcDettagli->FieldIndex(QStringLiteral("QUANTITA"));
  const int fP = xqcDettagli->FieldIndex(kPrezzo);
  for (int r = 0; r < xqcDettagli->RecordCount(); ++r)
    righe << TRigaImporto{xqcDettagli->Value(r, fQ), xqcDettagli->Value(r, fP)};
  const QString importo = ImportoArticoli(righe);
  m_importoEsatto = importo;
  const QVariant attuale = xqcOfferte->FieldValue(kImporto);
  if (attuale.isNull() || decimale(attuale, 6) != importo) xqcOfferte->SetFieldValue(kImporto, importo.toDouble());
}

// Returns the field and message of the first rule broken: no invited supplier, an offer date
// before the procedure date, or a stored vote outside 0..10. Null votes pass; dates are compared
// only when both are valid.
std::optional<TdmPuxOfferte::Rifiuto> TdmPuxOfferte::Controlla() const {
  const QVariant preBen = xqcOfferte->FieldValue(kPreBen);
  if (preBen.isNull() || preBen.toInt() < 0)
    return Rifiuto{kPreBen, TestoCampoObbligatorio(QStringLiteral("Preventivo"))};
  const QDate data = xqcOfferte->FieldValue(QStringLiteral("DOFFDATA")).toDate();
  const QDate delPreventivo = xqcOfferte->FieldValue(QStringLiteral("DPREDATA")).toDate();
  if (data.isValid() && delPreventivo.isValid() && data < delPreventivo)
    return Rifiuto{QStringLiteral("DOFFDATA"), TestoDataOfferta()};
  if (xqcDettagli->Active()) {
    QStringList campi;
    // Only the vote fields of the current layout are checked.
    if (m_globale)
      campi << kVotoGlobale;
    else
      for (const TColonna& c : m_colonne) campi << c.campo;
    for (const QString& campo : campi) {
      const int f = xqcDettagli->FieldIndex(campo);
      for (int r = 0; f >= 0 && r < xqcDettagli->RecordCount(); ++r) {
        const QVariant v = xqcDettagli->Value(r, f);
        if (!v.isNull() && (v.toDouble() < 0 || v.toDouble() > 10)) return Rifiuto{campo, TestoVotoFuoriIntervallo()};
      }
    }
  }
  return std::nullopt;
}

// Builds the statement list for the offer's post and the per-statement parameters aligned with it;
// index 0, the offer itself, gets no extra parameters.
void TdmPuxOfferte::costruisciStatement() {
  const bool nuova = xqcOfferte->GetState() == KvState::Insert;
  QStringList lista{nuova ? SqlInsert() : SqlUpdate()};
  m_parametri = {{}};
  m_usaArticolo = {false};
  const auto aggiungi = [this, &lista](const QString& sql, QList<QPair<QString, QVariant>> valori,
                                       bool articolo = false) {
    lista << sql;
    m_parametri << valori;
    m_usaArticolo << articolo;
  };
  // Deletions apply only to a stored offer; each is limited to that offer's rows by IOFFID.
  if (!nuova) {
    for (int id : std::as_const(m_artDaCancellare))
      aggiungi(QStringLiteral(" DELETE FROM TOFFART WHERE IOFFARTID = :IDRIGA AND IOFFID = :IOFFID"),
               {{QStringLiteral("IDRIGA"), id}});
    for (int id : std::as_const(m_ptoDaCancellare))
      aggiungi(QStringLiteral(" DELETE FROM TPTO_PUNTIOFFERTA WHERE IPTOID = :IDRIGA AND IOFFID = :IOFFID"),
               {{QStringLiteral("IDRIGA"), id}});
  }
  const QString insVoto = QStringLiteral(
                              " INSERT INTO TPTO_PUNTIOFFERTA (IPTOID, IOFFID, IDECID, IOFFARTID, FPTOPUNTEGGIO) "
                              "VALUES (:KVGENID, :IOFFID, :IDDEC, :IOFFARTID, %1)")
                              .arg(kDecimale.arg(QStringLiteral("VOTO")));
  const QString updVoto =
      QStringLiteral(" UPDATE TPTO_PUNTIOFFERTA SET FPTOPUNTEGGIO = %1 WHERE IPTOID = :IDRIGA AND IOFFID = :IOFFID")
          .arg(kDecimale.arg(QStringLiteral("VOTO")));
  // With no detail open only the offer and its deletions are written.
  if (!xqcDettagli->Active()) {
    xqcOfferte->SQLInsert() = nuova ? lista : QStringList{SqlInsert()};
    xqcOfferte->SQLUpdate() = nuova ? QStringList{SqlUpdate()} : lista;
    return;
  }
  for (int r = 0; r < xqcDettagli->RecordCount(); ++r) {
    if (m_globale) {
      const QVariant idPto = valore(r, QStringLiteral("IDPTO"));
      const QString voto = decimale(valore(r, kVotoGlobale), 2);
      // A vote with no row yet is inserted with a null article; an existing one is updated by its
      // row id.
      if (idPto.isNull())
        aggiungi(insVoto, {{QStringLiteral("IDDEC"), valore(r, QStringLiteral("IDDEC"))},
                           {QStringLiteral("IOFFARTID"), nullo(QMetaType::Int)},
                           {QStringLiteral("VOTO"), voto}});
      else
        aggiungi(updVoto, {{QStringLiteral("IDRIGA"), idPto}, {QStringLiteral("VOTO"), voto}});
      continue;
    }
    // Article rows without an offer price row are inserted, and their votes follow right after;
    // existing rows are updated by id.
    const QVariant idArt = valore(r, QStringLiteral("IDARTOFFERTA"));
    const QString prezzo = decimale(valore(r, kPrezzo), 6);
    const int tipo = valore(r, QStringLiteral("TIPOARTICOLO")).toInt();
    if (idArt.isNull())
      aggiungi(QStringLiteral(" INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, IOFFARTTIPOART, FOFFARTIMPORTO) "
                              "VALUES (:KVGENID, :IDARTPREVENTIVO, :IOFFID, :TIPO, %1)")
                   .arg(kDecimale.arg(QStringLiteral("PREZZO"))),
               {{QStringLiteral("IDARTPREVENTIVO"), valore(r, QStringLiteral("IDARTPREVENTIVO"))},
                {QStringLiteral("TIPO"), tipo},
                {QStringLiteral("PREZZO"), prezzo}});
    else
      aggiungi(QStringLiteral(" UPDATE TOFFART SET IOFFARTTIPOART = :TIPO,     FOFFARTIMPORTO = %1 WHERE IOFFARTID = "
                              ":IDRIGA AND IOFFID = :IOFFID")
                   .arg(kDecimale.arg(QStringLiteral("PREZZO"))),
               {{QStringLiteral("IDRIGA"), idArt}, {QStringLiteral("TIPO"), tipo}, {QStringLiteral("PREZZO"), prezzo}});
    for (const TColonna& c : std::as_const(m_colonne)) {
      const QString voto = decimale(valore(r, c.campo), 2);
      const QVariant idPto = valore(r, c.campoId);
      // An existing vote is updated by its id whatever the state of its article row.
      if (!idPto.isNull())
        aggiungi(updVoto, {{QStringLiteral("IDRIGA"), idPto}, {QStringLiteral("VOTO"), voto}});
      else if (idArt.isNull())  // the price row inserted just before
        aggiungi(insVoto, {{QStringLiteral("IDDEC"), c.idDec}, {QStringLiteral("VOTO"), voto}}, true);
      else
        aggiungi(insVoto, {{QStringLiteral("IDDEC"), c.idDec},
                           {QStringLiteral("IOFFARTID"), idArt},
                           {QStringLiteral("VOTO"), voto}});
    }
  }
  // The list is installed only on the statement the current state uses; the other one is reset to
  // the offer's single statement.
  xqcOfferte->SQLInsert() = nuova ? lista : QStringList{SqlInsert()};
  xqcOfferte->SQLUpdate() = nuova ? QStringList{SqlUpdate()} : lista;
}

// Saves the offer being inserted or edited with its whole detail. The order of steps is fixed:
// post the detail cell being typed, check, recompute the exact amount, build the statement list,
// post, then restore the single statements whatever the outcome. Outside editing it does nothing.
KvStatus TdmPuxOfferte::Salva() {
  const KvState stato = xqcOfferte->GetState();
  if (stato != KvState::Insert && stato != KvState::Edit) return {};
  if (xqcDettagli->Active() && (xqcDettagli->GetState() == KvState::Edit || xqcDettagli->GetState() == KvState::Insert))
    if (KvStatus dettaglio = xqcDettagli->Post(); !dettaglio) return dettaglio;
  if (const auto rifiuto = Controlla()) return KvFail(rifiuto->testo);
  // Cleared first, so in the global case, where RicalcolaImporto returns at once, the hook does
  // not add a stale amount.
  m_importoEsatto.clear();
  RicalcolaImporto();
  costruisciStatement();
  // Id and supplier are read before the post, which may leave the row in another state.
  const int offerta = IdCorrente();
  const QVariant preBen = xqcOfferte->FieldValue(kPreBen);
  KvStatus salvata = xqcOfferte->Post();
  xqcOfferte->SQLInsert() = QStringList{SqlInsert()};
  xqcOfferte->SQLUpdate() = QStringList{SqlUpdate()};
  m_parametri.clear();
  m_usaArticolo.clear();
  if (salvata) return salvata;
  // Another clerk recorded meanwhile the offer of the same invited supplier.
  const KvResult<QVariant> altra = KvSql::Scalar(
      QStringLiteral("SELECT FIRST 1 IOFFID FROM TOFF_OFFERTE WHERE IPREBENID = :IPREBENID AND IOFFID <> :IOFFID"),
      {{kPreBen, preBen}, {kOfferta, offerta}});
  // A failed save with another offer already on the same invited supplier is reported with that
  // message and the engine's error; any other failure is returned unchanged.
  if (altra && !altra->isNull()) return KvFail(TestoOffertaGiaPresente(), salvata.error());
  return salvata;
}

// Deletes the browsed offer; outside Browse, or with no row, it does nothing and succeeds.
KvStatus TdmPuxOfferte::Cancella() {
  if (!xqcOfferte->Active() || xqcOfferte->IsEmpty() || xqcOfferte->GetState() != KvState::Browse) return {};
  const int id = IdCorrente();
  const QString preventivo = xqcOfferte->FieldValue(QStringLiteral("SPRECOD")).toString();
  KvStatus cancellata = xqcOfferte->Delete();
  if (cancellata) return cancellata;
  // The database keeps an offer that a warehouse order comes from; any other
  // reason is told as it is.
  const KvResult<QVariant> ordine = KvSql::Scalar(
      QStringLiteral(" select tomg_ordinimagaz.somgcod from tomg_ordinimagaz where tomg_ordinimagaz.ioffid = :iOffId"),
      {{QStringLiteral("iOffId"), id}});
  // When no linked warehouse order is found, or the lookup fails, the delete's own failure is
  // returned.
  if (!ordine || ordine->isNull()) return cancellata;
  return KvFail(TestoOrdineCollegato(ordine->toString(), preventivo));
}

QString TdmPuxOfferte::filtroPreventivo() const { return QStringLiteral("IPREID = %1").arg(m_filtroPreventivo); }

// A negative procedure id removes the filter; otherwise the list shows only that procedure's
// offers. The id is kept so rowsReset can tell whether this filter is still the active one.
KvStatus TdmPuxOfferte::FiltraPreventivo(int iPreId) {
  m_filtroPreventivo = iPreId;
  if (iPreId < 0) {
    KvStatus tolto = xqcOfferte->SetFiltered(false);
    xqcOfferte->SetFilter(QString());
    return tolto;
  }
  xqcOfferte->SetFilter(filtroPreventivo());
  return xqcOfferte->SetFiltered(true);
}

QString TdmPuxOfferte::TestoVotoFuoriIntervallo() {
  return QStringLiteral("Attenzione!Inserire una valutazione compresa tra 0 e 10.\nNon sono ammessi valori decimali.");
}

QString TdmPuxOfferte::TestoOffertaGiaPresente() {
  return QStringLiteral(
      "Attenzione!\nIl fornitore ha già un'offerta per questo preventivo: è stata registrata nel frattempo da un "
      "altro utente.");
}

QString TdmPuxOfferte::TestoDataOfferta() {
  return QStringLiteral("La data dell'Offerta deve essere maggiore o uguale alla data del preventivo!");
}

QString TdmPuxOfferte::TestoOrdineCollegato(const QString& ordine, const QString& preventivo) {
  return QStringLiteral(
             "Attenzione!\nIl Buono d'Ordine Numero %1 è collegato al Preventivo numero %2.\nPer poter cancellare "
             "l'Offerta bisogna prima cancellare il Buono d'Ordine.")
      .arg(ordine, preventivo);
}

// The question for giving one vote to every article, with the vote formatted to 2 decimals and a
// null vote shown as 0.
QString TdmPuxOfferte::DomandaStessoVoto(const QVariant& voto, const QString& criterio) {
  return QStringLiteral("Vuoi assegnare il voto %1 per il criterio %2 a tutti gli articoli")
      .arg(KvNumberText::Format(voto.isNull() ? 0.0 : voto.toDouble(), 2, false), criterio);
}
