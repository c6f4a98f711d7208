/*
 * Lists, creates, edits, numbers and duplicates the purchase procedures of the working institute
 * and year through xqcPreventivi, whose before-exec and after-exec hooks hold the rules of the
 * table. Before an insert or update the hook runs Controlla and pads the number; on insert it also
 * fills institute, year and lock, then numbers through numera. After the statement it locks the
 * new criterion and adds default supply conditions and request articles on insert, moves the
 * criterion lock on update, and frees it on delete. Salva and Duplica both take the numbering row
 * lock and retry up to 20 times when a concurrent save of the same institute and year makes them
 * fail. The call order is SetConnectionName, Apri, then NuovoPreventivo or NuovoDaRichieste, then
 * Salva.
 */
#include "PuxMPreventivi.h"

#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "KvTransaction.h"
#include "PuxContesto.h"
#include "PuxFWGeneraPrevRic.h"
#include "PuxUAcquisti.h"

#include <QSqlQuery>

namespace {

// The table name serves three uses: the collection's table, the filter that makes the hooks ignore
// statements on other tables, and the table whose next id Duplica asks for.
const QString kTabella = QStringLiteral("TPRE_PREVENTIVI");

// Returns a null value that still carries a type, so a parameter bound with it is typed even
// though its value is null.
QVariant nullo(QMetaType::Type type) {
  return QVariant(QMetaType(type));
}

// The row of the numbering of an institute and year, updated before a new
// number is read: a second save waits for the first to end, and in a
// snapshot transaction a conflict tells that the number read could be stale.
KvStatus bloccaNumerazione(QSqlDatabase db) {
  // MATCHING on institute and year makes the first save of a year create the row and every later
  // save update it; either way the row is written, and that write is what serialises concurrent
  // numberings.
  return KvSql::Exec(QStringLiteral("UPDATE OR INSERT INTO TPRN_NUMERAZIONI (IDWGID, IPRNESERCIZIOFIN, DPRNULTIMO) "
                                    "VALUES (:IDWGID, :IESFIN, CURRENT_TIMESTAMP) MATCHING (IDWGID, IPRNESERCIZIOFIN)"),
                     {{QStringLiteral("IDWGID"), Contesto.DwgId}, {QStringLiteral("IESFIN"), Contesto.EsercizioFin}},
                     db);
}

// A post that met another clerk's save of the same institute and year: it
// may run again.
bool conflittoNumerazione(const KvFailure& f) {
  // Text and detail are joined so that a keyword in either counts. A primary-key violation on the
  // numbering table is treated as a conflict too, because two first saves of a year can both try
  // to insert the row.
  const QString t = f.text + QLatin1Char('\n') + f.detail;
  return t.contains(QLatin1String("concurrent"), Qt::CaseInsensitive) ||
         t.contains(QLatin1String("deadlock"), Qt::CaseInsensitive) ||
         t.contains(QLatin1String("PK_TPRN_NUMERAZIONI"), Qt::CaseInsensitive);
}

// A hook's refusal with the engine's text, which tells a conflict apart.
QString testoRifiuto(const KvFailure& f) {
  // The detail is appended only when it is non-empty and not already inside the text, so the
  // message never repeats it.
  return f.detail.isEmpty() || f.text.contains(f.detail) ? f.text : f.text + QLatin1Char('\n') + f.detail;
}

QString testoData(const QDate& d) {
  return d.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

// Wires the collection to hand-written SQL with IPREID as its key; every rule of the save lives in
// the two exec hooks below.
TdmPuxPreventivi::TdmPuxPreventivi(QObject* parent) : QObject(parent) {
  xqcPreventivi = new TKvQueryCollection(this);
  xqcPreventivi->setObjectName(QStringLiteral("xqcPreventivi"));
  xqcPreventivi->SetCommandText(SqlLista());
  xqcPreventivi->SetKeyField(QStringLiteral("IPREID"));
  xqcPreventivi->SetTableName(kTabella);
  xqcPreventivi->SetAutoBuildSQL(false);
  xqcPreventivi->SQLInsert() << SqlInsert();
  xqcPreventivi->SQLUpdate() << SqlUpdate();
  // A new record starts with comparison type 0.
  xqcPreventivi->OnNewRecord = [](TKvQueryCollection& c) {
    c.SetFieldValue(QStringLiteral("LOFFTIPOCOMP"), 0);
  };
  // The articles from the requests belong to the new procedure being typed.
  connect(xqcPreventivi, &TKvQueryCollection::stateChanged, this, [this](KvState stato) {
    // Any state other than Insert drops the chosen request articles, so they cannot be written
    // with a later, unrelated insert.
    if (stato != KvState::Insert) m_daRichieste.clear();
  });
  xqcPreventivi->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.TableName != kTabella) return;
    // On delete, the criterion is remembered before the row disappears so the after-exec hook can
    // free it; -1 means none. The checks below are skipped for deletes.
    if (p.QueryKind == TKvQueryProp::Delete) {
      const QVariant criterio = xqcPreventivi->FieldValue(QStringLiteral("ICRCID"));
      m_criterioCancellato = criterio.isNull() ? -1 : criterio.toInt();
      return;
    }
    // The first broken rule refuses the insert or update with its message.
    if (const auto manca = Controlla()) return p.Refuse(manca->testo);
    // Stored as compared: with its leading zeros.
    p.FieldValues->Add(QStringLiteral("SPRECOD"),
                       CodiceCompleto(xqcPreventivi->FieldValue(QStringLiteral("SPRECOD")).toString()));
    if (p.QueryKind == TKvQueryProp::Update) {
      // The criterion stored before the update, read in the update's own
      // transaction: a changed one is freed after it.
      const KvResult<QVariant> salvato = KvSql::Scalar(
          QStringLiteral("SELECT ICRCID FROM TPRE_PREVENTIVI WHERE IPREID = :IPREID"),
          {{QStringLiteral("IPREID"), xqcPreventivi->FieldValue(QStringLiteral("IPREID"))}}, Connessione());
      // If the stored criterion cannot be read, the update is refused instead of guessing which
      // criterion to free.
      if (!salvato) return p.Refuse(testoRifiuto(salvato.failure()));
      m_criterioPrecedente = salvato->isNull() ? -1 : salvato->toInt();
    }
    // Institute and year come from the context and are not in the update SQL, so they are fixed at
    // insert. A new procedure starts unlocked, with a null ILOCKED.
    if (p.QueryKind == TKvQueryProp::Insert) {
      p.FieldValues->Add(QStringLiteral("IDWGID"), Contesto.DwgId);
      p.FieldValues->Add(QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin);
      p.FieldValues->Add(QStringLiteral("ILOCKED"), nullo(QMetaType::Int));
      if (KvStatus numerato = numera(p); !numerato) return p.Refuse(testoRifiuto(numerato.failure()));
    }
  };
  // Each hook failure becomes a refusal of the statement. On delete, a criterion of 0 or -1 has
  // nothing to free.
  xqcPreventivi->KvAfterExec = [this](TKvQueryProp& p) {
    if (p.TableName != kTabella) return;
    if (p.QueryKind == TKvQueryProp::Insert) {
      if (KvStatus fatto = dopoInserimento(p); !fatto) p.Refuse(testoRifiuto(fatto.failure()));
    } else if (p.QueryKind == TKvQueryProp::Update) {
      if (KvStatus fatto = cambioCriterio(); !fatto) p.Refuse(testoRifiuto(fatto.failure()));
    } else if (p.QueryKind == TKvQueryProp::Delete && m_criterioCancellato > 0) {
      if (KvStatus fatto = SbloccaCriterio(m_criterioCancellato, Connessione()); !fatto)
        p.Refuse(testoRifiuto(fatto.failure()));
    }
  };
}

TdmPuxPreventivi::~TdmPuxPreventivi() = default;

QString TdmPuxPreventivi::SqlLista() {
  // The CIG and CUP codes come through left joins, so procedures without them still list. Numbers
  // are zero-padded to five digits, which makes the descending text order put the newest first:
  // "00012" sorts before "00009".
  return QStringLiteral(
      "SELECT PRE.IPREID, PRE.SPRECOD, PRE.SPREDESCS, PRE.SPRENOTE, PRE.SPRENUMPROT, PRE.DPREDATA, "
      "PRE.DPREDATASCADENZA, PRE.ILOCKED, PRE.ICRCID, PRE.LOFFTIPOCOMP, PRE.ICCDID_CIG, CIG.SCCDCODICE, "
      "PRE.ICCDID_CUP, CUP.SCCDCODICE AS CUP, PRE.SPRENOTECOMP, CAST(NULL AS INTEGER) AS VUOTO, PRE.ISCRID "
      "FROM TPRE_PREVENTIVI PRE "
      "LEFT JOIN TCCD_CIGCUPDURC CIG ON CIG.ICCDID = PRE.ICCDID_CIG "
      "LEFT JOIN TCCD_CIGCUPDURC CUP ON CUP.ICCDID = PRE.ICCDID_CUP "
      "WHERE PRE.IDWGID = :IDWGID AND PRE.IPREESERCIZIOFIN = :IPREESERCIZIOFIN "
      "ORDER BY PRE.SPRECOD DESC");
}

QString TdmPuxPreventivi::SqlInsert() {
  // :KVGENID receives the generated id. The mixed-case names such as :ICCDID_cig must match the
  // names Duplica binds.
  return QStringLiteral(
      " INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, LOFFTIPOCOMP, SPRECOD, SPREDESCS, SPRENOTE, "
      "SPRENUMPROT, DPREDATA, DPREDATASCADENZA, ILOCKED, ICRCID, ICCDID_cig, ICCDID_cup, iScrId) VALUES (:KVGENID, "
      ":IDWGID, :IPREESERCIZIOFIN, :LOFFTIPOCOMP, :SPRECOD, :SPREDESCS, :SPRENOTE, :SPRENUMPROT, :DPREDATA, "
      ":DPREDATASCADENZA, :ILOCKED, :ICRCID, :ICCDID_cig, :ICCDID_cup, :iScrId)");
}

QString TdmPuxPreventivi::SqlUpdate() {
  // :KVCURRID is the current record's key. Institute, year and ILOCKED are never changed by an
  // update.
  return QStringLiteral(
      " UPDATE TPRE_PREVENTIVI SET SPRECOD = :SPRECOD, SPREDESCS = :SPREDESCS, LOFFTIPOCOMP = :LOFFTIPOCOMP, "
      "SPRENOTE = :SPRENOTE, SPRENUMPROT = :SPRENUMPROT, DPREDATA = :DPREDATA, DPREDATASCADENZA = :DPREDATASCADENZA, "
      "ICRCID = :ICRCID, ICCDID_cig = :ICCDID_cig, ICCDID_cup = :ICCDID_cup, iScrId = :iScrId WHERE IPREID = "
      ":KVCURRID");
}

// The name is given to both this object and the collection, so the hook queries and the posts use
// the same connection.
void TdmPuxPreventivi::SetConnectionName(const QString& name) {
  m_connessione = name;
  xqcPreventivi->SetConnectionName(name);
}

QSqlDatabase TdmPuxPreventivi::Connessione() const {
  // An empty name means the global connection.
  return m_connessione.isEmpty() ? qqoKvGlobConn() : QSqlDatabase::database(m_connessione);
}

KvStatus TdmPuxPreventivi::Apri() {
  // The collection is closed and reopened so that a changed context (institute or year) takes
  // effect.
  xqcPreventivi->Close();
  xqcPreventivi->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  xqcPreventivi->SetParam(QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin);
  return xqcPreventivi->Open();
}

int TdmPuxPreventivi::IdCorrente() const {
  // A record being inserted has no stored id yet, so it counts as no current procedure, exactly
  // like a closed or empty list.
  if (!xqcPreventivi->Active() || xqcPreventivi->IsEmpty() || xqcPreventivi->GetState() == KvState::Insert)
    return -1;
  const QVariant id = xqcPreventivi->FieldValue(QStringLiteral("IPREID"));
  return id.isNull() ? -1 : id.toInt();
}

bool TdmPuxPreventivi::BloccatoCorrente() const {
  if (IdCorrente() < 0) return false;
  // Only the value 1 means locked; a null or any other value reads as unlocked.
  return xqcPreventivi->FieldValue(QStringLiteral("ILOCKED")).toInt() == 1;
}

KvResult<QString> TdmPuxPreventivi::prossimoCodice(QSqlDatabase db) const {
  // The highest number is taken as text and relies on every code being padded to the same width.
  const KvResult<QVariant> massimo = KvSql::Scalar(
      QStringLiteral("SELECT MAX(TPRE_PREVENTIVI.SPRECOD) FROM TPRE_PREVENTIVI WHERE TPRE_PREVENTIVI.IDWGID = "
                     ":IDWGID AND TPRE_PREVENTIVI.IPREESERCIZIOFIN = :IESFIN"),
      {{QStringLiteral("IDWGID"), Contesto.DwgId}, {QStringLiteral("IESFIN"), Contesto.EsercizioFin}}, db);
  if (!massimo) return massimo.failure();
  const QString testo = massimo->toString().trimmed();
  // The first procedure of a year gets "00001".
  if (massimo->isNull() || testo.isEmpty()) return QStringLiteral("00001");
  bool numero = false;
  const int n = testo.toInt(&numero);
  // A non-numeric maximum, such as a hand-typed "A12", stops numbering with this message.
  if (!numero)
    return KvFail(QStringLiteral("Attenzione!\nIl numero di preventivo \"%1\" non è un numero: impossibile calcolare "
                                 "il numero successivo.")
                      .arg(testo));
  // The width is a minimum: "00041" becomes "00042", and 99999 becomes "100000".
  return QStringLiteral("%1").arg(n + 1, 5, 10, QLatin1Char('0'));
}

KvStatus TdmPuxPreventivi::NuovoDaRichieste(const std::vector<TArticoloDaRichieste>& articoli) {
  KvStatus nuovo = NuovoPreventivo();
  // This runs after NuovoPreventivo because that call clears the list. The articles are kept only
  // if the insert really started, even if computing the number then failed.
  if (xqcPreventivi->GetState() == KvState::Insert) m_daRichieste = articoli;
  return nuovo;
}

KvStatus TdmPuxPreventivi::NuovoPreventivo() {
  m_daRichieste.clear();
  m_codiceProposto.clear();
  // A refused Insert returns a failure with empty text.
  if (!xqcPreventivi->Insert()) return KvFail(QString());
  const KvResult<QString> codice = prossimoCodice(Connessione());
  if (!codice) return codice.failure();
  // The proposal is remembered so numera can tell it apart from a number typed by hand.
  m_codiceProposto = *codice;
  xqcPreventivi->SetFieldValue(QStringLiteral("SPRECOD"), *codice);
  const KvResult<Limiti> limiti = LimitiData(*codice);
  if (!limiti) return limiti.failure();
  // The date defaults to the latest date among the lower-numbered procedures, or to the start of
  // the year when there are none.
  if (limiti->minimo.isValid()) xqcPreventivi->SetFieldValue(QStringLiteral("DPREDATA"), limiti->minimo);
  return {};
}

KvResult<TdmPuxPreventivi::Limiti> TdmPuxPreventivi::LimitiData(const QString& codice) const {
  const KvSql::Params params{{QStringLiteral("IDWGID"), Contesto.DwgId},
                             {QStringLiteral("IESFIN"), Contesto.EsercizioFin},
                             {QStringLiteral("SPRECOD"), codice}};
  // Codes compare as text. If 00004 and 00006 exist, code 00005 must be dated no earlier than
  // 00004 and no later than 00006. RDB$DATABASE is a single-row table, so one row always comes
  // back.
  const KvResult<QVariantList> riga = KvSql::FirstRow(
      QStringLiteral("SELECT (SELECT MAX(P.DPREDATA) FROM TPRE_PREVENTIVI P WHERE P.IDWGID = :IDWGID AND "
                     "P.IPREESERCIZIOFIN = :IESFIN AND P.SPRECOD < :SPRECOD), "
                     "(SELECT MIN(P.DPREDATA) FROM TPRE_PREVENTIVI P WHERE P.IDWGID = :IDWGID AND "
                     "P.IPREESERCIZIOFIN = :IESFIN AND P.SPRECOD > :SPRECOD) FROM RDB$DATABASE"),
      params, Connessione());
  if (!riga) return riga.failure();
  // Without neighbours, the bounds are the start and end of the financial year from the context.
  Limiti l{Contesto.InizioEsercizio, Contesto.FineEsercizio};
  if (riga->size() == 2) {
    if (!riga->at(0).isNull()) l.minimo = riga->at(0).toDate();
    if (!riga->at(1).isNull()) l.massimo = riga->at(1).toDate();
  }
  return l;
}

KvResult<bool> TdmPuxPreventivi::HaOfferte(int iPreId) const {
  // Offers hang off the invited suppliers (TPREBEN), so they are counted through that link.
  const KvResult<QVariant> n = KvSql::Scalar(
      QStringLiteral("SELECT COUNT(*) FROM TOFF_OFFERTE OFF JOIN TPREBEN PB ON PB.IPREBENID = OFF.IPREBENID "
                     "WHERE PB.IPREID = :IPREID"),
      {{QStringLiteral("IPREID"), iPreId}}, Connessione());
  if (!n) return n.failure();
  return n->toInt() > 0;
}

// The date, its bounds, the code and the criterion are checked in this order, and the first
// failing rule is returned together with the field it concerns. The bounds use the padded code, so
// a typed "5" is checked as "00005".
std::optional<TdmPuxPreventivi::Rifiuto> TdmPuxPreventivi::Controlla() const {
  const TKvQueryCollection* c = xqcPreventivi;
  const QVariant data = c->FieldValue(QStringLiteral("DPREDATA"));
  const QString campoData = QStringLiteral("DPREDATA");
  if (data.isNull() || !data.toDate().isValid()) return Rifiuto{campoData, TestoDataNonValida()};
  const QString codice = CodiceCompleto(c->FieldValue(QStringLiteral("SPRECOD")).toString());
  const KvResult<Limiti> limiti = LimitiData(codice);
  if (!limiti) return Rifiuto{campoData, limiti.error()};
  if (limiti->minimo.isValid() && data.toDate() < limiti->minimo)
    return Rifiuto{campoData, TestoDataMinima(limiti->minimo)};
  if (limiti->massimo.isValid() && data.toDate() > limiti->massimo)
    return Rifiuto{campoData, TestoDataMassima(limiti->massimo)};
  if (codice.isEmpty()) return Rifiuto{QStringLiteral("SPRECOD"), TestoCodiceObbligatorio()};
  const QVariant criterio = c->FieldValue(QStringLiteral("ICRCID"));
  if (criterio.isNull() || criterio.toInt() < 1) return Rifiuto{QStringLiteral("ICRCID"), TestoCriterioObbligatorio()};
  // A stored null criterion reads as 0. It therefore differs from any valid choice, and offers are
  // checked whenever a criterion is set on an old record.
  if (c->GetState() == KvState::Edit) {
    const int id = c->FieldValue(QStringLiteral("IPREID")).toInt();
    const KvResult<QVariant> salvato =
        KvSql::Scalar(QStringLiteral("SELECT ICRCID FROM TPRE_PREVENTIVI WHERE IPREID = :IPREID"),
                      {{QStringLiteral("IPREID"), id}}, Connessione());
    if (!salvato) return Rifiuto{QStringLiteral("ICRCID"), salvato.error()};
    if (salvato->toInt() != criterio.toInt()) {
      const KvResult<bool> offerte = HaOfferte(id);
      if (!offerte) return Rifiuto{QStringLiteral("ICRCID"), offerte.error()};
      if (*offerte) return Rifiuto{QStringLiteral("ICRCID"), TestoCriterioConOfferte()};
    }
  }
  return std::nullopt;
}

KvStatus TdmPuxPreventivi::numera(TKvQueryProp& p) {
  const QSqlDatabase db = Connessione();
  // The numbering row is locked first. Until this transaction ends, a concurrent save waits or
  // conflicts, so the count and MAX below cannot both be read by two clerks at once.
  if (KvStatus bloccata = bloccaNumerazione(db); !bloccata) return bloccata;
  const QString codice = CodiceCompleto(xqcPreventivi->FieldValue(QStringLiteral("SPRECOD")).toString());
  // A number typed by hand is the clerk's; only the one proposed moves on
  // when another procedure took it meanwhile.
  if (codice != m_codiceProposto) return {};
  // If another clerk stored "00042" after it was proposed here, the count is 1 and the post goes
  // out with "00043" instead.
  const KvResult<QVariant> usato = KvSql::Scalar(
      QStringLiteral("SELECT COUNT(*) FROM TPRE_PREVENTIVI WHERE IDWGID = :IDWGID AND IPREESERCIZIOFIN = :IESFIN "
                     "AND SPRECOD = :SPRECOD"),
      {{QStringLiteral("IDWGID"), Contesto.DwgId},
       {QStringLiteral("IESFIN"), Contesto.EsercizioFin},
       {QStringLiteral("SPRECOD"), codice}},
      db);
  if (!usato) return usato.failure();
  if (usato->toInt() == 0) return {};
  const KvResult<QString> prossimo = prossimoCodice(db);
  if (!prossimo) return prossimo.failure();
  // Only the value posted changes; m_codiceCambiato tells Salva to reread the list so it shows the
  // stored number.
  p.FieldValues->Add(QStringLiteral("SPRECOD"), *prossimo);
  m_codiceCambiato = *prossimo;
  return {};
}

KvStatus TdmPuxPreventivi::dopoInserimento(TKvQueryProp& p) {
  const QSqlDatabase db = Connessione();
  // The id generated for the insert is read back from the values the insert was posted with.
  const int id = p.FieldValues->Value(QStringLiteral("KVGENID")).toInt();
  const QVariant criterio = xqcPreventivi->FieldValue(QStringLiteral("ICRCID"));
  if (!criterio.isNull() && criterio.toInt() > 0)
    if (KvStatus bloccato = BloccaCriterio(criterio.toInt(), db); !bloccato) return bloccato;
  QList<int> condizioni;
  // Only the conditions flagged as default are added; a null flag counts as not default.
  KvStatus lette = KvSql::Rows(
      QStringLiteral("SELECT ICDFID FROM TCDF_CONDFORNITURA WHERE COALESCE(LCDFDEFAULT, 0) = 1 ORDER BY ICDFID"), {},
      [&](const QSqlQuery& q) { condizioni << q.value(0).toInt(); }, db);
  if (!lette) return lette;
  // All the ids are read into a list before any insert runs, so no write happens while the select
  // is still being walked.
  for (const int cdf : std::as_const(condizioni)) {
    const KvResult<int> nuovo = NuovoIdSu(QStringLiteral("TPRECDF"), db);
    if (!nuovo) return nuovo.failure();
    if (KvStatus scritta =
            KvSql::Exec(QStringLiteral(" INSERT INTO TPRECDF (IPRECDFID, ICDFID, IPREID) VALUES (:KVGENID, :ICDFID, "
                                       ":IPREID)"),
                        {{QStringLiteral("KVGENID"), *nuovo},
                         {QStringLiteral("ICDFID"), cdf},
                         {QStringLiteral("IPREID"), id}},
                        db);
        !scritta)
      return scritta;
  }
  // The articles chosen from the requests: values bound, never written
  // into the statement.
  for (const TArticoloDaRichieste& a : m_daRichieste) {
    const KvResult<int> riga = NuovoIdSu(QStringLiteral("TPREART"), db);
    if (!riga) return riga.failure();
    // The quantity is formatted with a point and three decimals, so 2.5 becomes "2.500". The SQL
    // casts it to NUMERIC through text so it arrives as an exact decimal, and it is used for both
    // the requested and the final quantity.
    const QString quantita = QString::number(a.Quantita, 'f', 3);
    if (KvStatus scritto = KvSql::Exec(
            QStringLiteral(" INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE, "
                           "sPreArtNote) VALUES (:KVGENID, :IPREID, :IARTID, CAST(CAST(:Q AS VARCHAR(40)) AS "
                           "NUMERIC(18,6)), CAST(CAST(:Q AS VARCHAR(40)) AS NUMERIC(18,6)), :sPreArtNote)"),
            {{QStringLiteral("KVGENID"), *riga},
             {QStringLiteral("IPREID"), id},
             {QStringLiteral("IARTID"), a.iArtId},
             {QStringLiteral("Q"), quantita},
             {QStringLiteral("sPreArtNote"), a.Note}},
            db);
        !scritto)
      return scritto;
  }
  // Records the id of the procedure just inserted.
  m_ultimoInserito = id;
  return {};
}

KvStatus TdmPuxPreventivi::cambioCriterio() {
  const QVariant nuovo = xqcPreventivi->FieldValue(QStringLiteral("ICRCID"));
  const int criterio = nuovo.isNull() ? -1 : nuovo.toInt();
  // m_criterioPrecedente comes from the before-exec hook of the same update. An unchanged
  // criterion, including none before and none now, needs nothing.
  if (criterio == m_criterioPrecedente) return {};
  const QSqlDatabase db = Connessione();
  if (criterio > 0)
    if (KvStatus bloccato = BloccaCriterio(criterio, db); !bloccato) return bloccato;
  // Freed only when no procedure uses it any more (this one no longer does).
  if (m_criterioPrecedente > 0) return SbloccaCriterio(m_criterioPrecedente, db);
  return {};
}

// Pads the number, posts, and retries the post only while the failure looks like a numbering
// conflict; any other failure ends at once.
KvStatus TdmPuxPreventivi::Salva() {
  // Another clerk saving a procedure of the same institute and year at the
  // same moment makes this post wait and then fail with a conflict: the
  // post runs again, and then reads the numbers that clerk wrote.
  constexpr int kTentativi = 20;
  if (KvEditing(xqcPreventivi->GetState())) {
    const QString codice = xqcPreventivi->FieldValue(QStringLiteral("SPRECOD")).toString();
    // Padding happens here as well as in the hook, so the field shown matches what is stored: "42"
    // becomes "00042".
    if (const QString completo = CodiceCompleto(codice); completo != codice)
      xqcPreventivi->SetFieldValue(QStringLiteral("SPRECOD"), completo);
  }
  KvStatus esito;
  for (int i = 0; i < kTentativi; ++i) {
    // Cleared on every try, so only a number changed by the try that succeeded triggers the
    // reread.
    m_codiceCambiato.clear();
    esito = xqcPreventivi->Post();
    if (esito || !conflittoNumerazione(esito.failure())) break;
  }
  if (esito && !m_codiceCambiato.isEmpty()) {
    // The list shows the number the procedure was stored with.
    if (KvStatus riletta = xqcPreventivi->Refresh(); !riletta) return riletta;
  }
  return esito;
}

// Copies the current procedure into a new one with the next number. The new procedure takes the
// same header fields, its articles, invited suppliers and supply conditions, and starts unlocked.
// Everything is written in one transaction and retried on numbering conflicts; the new id is
// returned.
KvResult<int> TdmPuxPreventivi::Duplica() {
  const TKvQueryCollection* c = xqcPreventivi;
  const int origine = IdCorrente();
  if (origine < 0) return KvFail(QStringLiteral("Nessun preventivo da duplicare."));
  const QSqlDatabase db = Connessione();
  // The header fields are taken from the collection's current record, and each null becomes a
  // typed null.
  auto valore = [c](const char* campo, QMetaType::Type tipo) {
    const QVariant v = c->FieldValue(QString::fromLatin1(campo));
    return v.isNull() ? nullo(tipo) : v;
  };
  int nuovoId = -1;
  auto copia = [&]() -> KvStatus {
    if (KvStatus bloccata = bloccaNumerazione(db); !bloccata) return bloccata;
    const KvResult<QString> codice = prossimoCodice(db);
    if (!codice) return codice.failure();
    const KvResult<int> id = NuovoIdSu(kTabella, db);
    if (!id) return id.failure();
    // A retried copy overwrites this, so the id returned belongs to the try that committed.
    nuovoId = *id;
    KvStatus scritto = KvSql::Exec(
        SqlInsert(),
        {{QStringLiteral("KVGENID"), *id},
         {QStringLiteral("IDWGID"), Contesto.DwgId},
         {QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin},
         {QStringLiteral("SPRECOD"), *codice},
         {QStringLiteral("LOFFTIPOCOMP"), valore("LOFFTIPOCOMP", QMetaType::Int)},
         {QStringLiteral("SPREDESCS"), valore("SPREDESCS", QMetaType::QString)},
         {QStringLiteral("SPRENOTE"), valore("SPRENOTE", QMetaType::QString)},
         {QStringLiteral("SPRENUMPROT"), valore("SPRENUMPROT", QMetaType::QString)},
         {QStringLiteral("DPREDATA"), valore("DPREDATA", QMetaType::QDate)},
         {QStringLiteral("DPREDATASCADENZA"), valore("DPREDATASCADENZA", QMetaType::QDate)},
         {QStringLiteral("ILOCKED"), nullo(QMetaType::Int)},
         {QStringLiteral("ICRCID"), valore("ICRCID", QMetaType::Int)},
         {QStringLiteral("ICCDID_cig"), valore("ICCDID_CIG", QMetaType::Int)},
         {QStringLiteral("ICCDID_cup"), valore("ICCDID_CUP", QMetaType::Int)},
         {QStringLiteral("iScrId"), valore("ISCRID", QMetaType::Int)}},
        db);
    if (!scritto) return scritto;

    // The articles with a stock row of the working year, in the order the
    // articles of a procedure are shown.
    QString ordine = QStringLiteral("PA.IPREARTID");
    // DescOrd 1 orders by article code and 2 by short description; any other value orders by row
    // id, which also breaks ties.
    if (Contesto.DescOrd == 1) ordine = QStringLiteral("ART.SARTCOD, PA.IPREARTID");
    if (Contesto.DescOrd == 2) ordine = QStringLiteral("ART.SARTDESCS, PA.IPREARTID");
    struct Articolo {
      QVariant art, quantita, note;
    };
    QList<Articolo> articoli;
    KvStatus letti = KvSql::Rows(
        QStringLiteral("SELECT PA.IARTID, CAST(PA.FPREARTQUANTITA AS VARCHAR(40)), PA.SPREARTNOTE FROM TPREART PA "
                       "JOIN TART_ARTICOLI ART ON ART.IARTID = PA.IARTID "
                       "JOIN TGIA_GIACENZE GIA ON GIA.IARTID = PA.IARTID AND GIA.IDWGID = :IDWGID AND "
                       "GIA.IGIAESERCIZIOFIN = :IESFIN "
                       "LEFT JOIN TUNM_UNITAMISURA UNM ON UNM.IUNMID = GIA.IUNMID "
                       "WHERE PA.IPREID = :IPREID ORDER BY ") +
            ordine,
        {{QStringLiteral("IDWGID"), Contesto.DwgId},
         {QStringLiteral("IESFIN"), Contesto.EsercizioFin},
         {QStringLiteral("IPREID"), origine}},
        [&](const QSqlQuery& q) { articoli.append({q.value(0), q.value(1), q.value(2)}); }, db);
    if (!letti) return letti;
    for (const Articolo& a : std::as_const(articoli)) {
      const KvResult<int> riga = NuovoIdSu(QStringLiteral("TPREART"), db);
      if (!riga) return riga.failure();
      // The quantity goes in as the exact decimal it was read as.
      scritto = KvSql::Exec(
          QStringLiteral(" INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE, "
                         "sPreArtNote) VALUES (:KVGENID, :IPREID, :IARTID, CAST(CAST(:Q AS VARCHAR(40)) AS "
                         "NUMERIC(18,6)), CAST(CAST(:Q AS VARCHAR(40)) AS NUMERIC(18,6)), :sPreArtNote)"),
          {{QStringLiteral("KVGENID"), *riga},
           {QStringLiteral("IPREID"), nuovoId},
           {QStringLiteral("IARTID"), a.art},
           {QStringLiteral("Q"), a.quantita.isNull() ? nullo(QMetaType::QString) : a.quantita},
           {QStringLiteral("sPreArtNote"), a.note.isNull() ? nullo(QMetaType::QString) : a.note}},
          db);
      if (!scritto) return scritto;
    }

    // Invited suppliers and supply conditions.
    const struct {
      const char* tabella;
      const char* colonna;
      const char* insert;
    } collegati[] = {
        {"TPREBEN", "IBENID", " INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (:KVGENID, :IPREID, :VALORE)"},
        {"TPRECDF", "ICDFID", " INSERT INTO TPRECDF (IPRECDFID, ICDFID, IPREID) VALUES (:KVGENID, :VALORE, :IPREID)"},
    };
    for (const auto& tabella : collegati) {
      QList<QVariant> valori;
      const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE IPREID = :IPREID ORDER BY 1")
                              .arg(QLatin1String(tabella.colonna), QLatin1String(tabella.tabella));
      KvStatus lette = KvSql::Rows(
          sql, {{QStringLiteral("IPREID"), origine}}, [&](const QSqlQuery& q) { valori << q.value(0); }, db);
      if (!lette) return lette;
      // The values are collected before writing, as for the articles, and each copy gets a fresh
      // id from its own table.
      for (const QVariant& v : std::as_const(valori)) {
        const KvResult<int> riga = NuovoIdSu(QLatin1String(tabella.tabella), db);
        if (!riga) return riga.failure();
        scritto = KvSql::Exec(QLatin1String(tabella.insert),
                              {{QStringLiteral("KVGENID"), *riga},
                               {QStringLiteral("IPREID"), nuovoId},
                               {QStringLiteral("VALORE"), v.isNull() ? nullo(QMetaType::Int) : v}},
                              db);
        if (!scritto) return scritto;
      }
    }
    return {};
  };
  KvStatus fatto;
  // Makes the same number of attempts as Salva. Each attempt reruns the whole copy in a new
  // transaction, so a conflict leaves nothing half written.
  for (int i = 0; i < 20; ++i) {
    fatto = KvInTransaction(db, copia);
    if (fatto || !conflittoNumerazione(fatto.failure())) break;
  }
  if (!fatto) return fatto.failure();
  return nuovoId;
}

// Pads only short all-digit codes: " 42 " becomes "00042". "4A", an empty code and "123456" come
// back trimmed but unpadded.
QString TdmPuxPreventivi::CodiceCompleto(const QString& codice) {
  const QString t = codice.trimmed();
  if (t.isEmpty() || t.size() >= 5) return t;
  for (const QChar c : t)
    if (!c.isDigit()) return t;
  return t.rightJustified(5, QLatin1Char('0'));
}

QString TdmPuxPreventivi::TestoDataNonValida() {
  return QStringLiteral("Attenzione!\nLa data immessa non è una data valida.");
}

QString TdmPuxPreventivi::TestoDataMinima(const QDate& minimo) {
  return QStringLiteral(
             "Attenzione!\nEsistono dei movimenti precedenti con data successiva a quella inserita.\nData minima "
             "permessa: %1.")
      .arg(testoData(minimo));
}

QString TdmPuxPreventivi::TestoDataMassima(const QDate& massimo) {
  return QStringLiteral(
             "Attenzione!\nEsistono dei movimenti successivi con data precedente a quella inserita.\nData massima "
             "permessa: %1.")
      .arg(testoData(massimo));
}

QString TdmPuxPreventivi::TestoCodiceObbligatorio() {
  return QStringLiteral("Attenzione!\n\rCampo Codice obbligatorio.");
}

QString TdmPuxPreventivi::TestoCriterioObbligatorio() {
  return QStringLiteral("Il campo 'Criterio di Comparazione' deve avere un valore.");
}

QString TdmPuxPreventivi::TestoCriterioConOfferte() {
  return QStringLiteral("Non puoi cambiare il criterio di comparazione!\nHai delle Offerte caricate.");
}

// Builds the refusal shown for deleting a procedure, naming its number, when an offer is still
// linked to it.
QString TdmPuxPreventivi::TestoCancellazioneRifiutata(const QString& codice) {
  return QStringLiteral(
             "Attenzione!! Impossibile cancellare il Preventivo. C'è un'Offerta collegata.\nCancellare l'Offerta del "
             "Preventivo Numero %1.")
      .arg(codice);
}
