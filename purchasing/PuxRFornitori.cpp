/*
 * Implements the page of suppliers invited to one procedure over TPREBEN, joined to the supplier
 * registry for the grid's columns and to the procedure for its lock. Controlla, run by the base
 * class on save, delete and every post, first re-reads the procedure's lock. For a delete it then
 * checks for a linked offer. For a save it checks, in order, that a supplier is given, whether it
 * is the stored one, that no offer is linked, that the supplier is in use and that it is not
 * already invited. SeguiRiga keeps the frame and the lookup read-only while there is no procedure,
 * the procedure is locked or the row is locked.
 */
#include "PuxRFornitori.h"

#include "AbiULookup.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <QAction>

namespace {

const QString kLista = QStringLiteral(
    " SELECT TPREBEN.IPREBENID, TPREBEN.IPREID, TBEN_BENEFICIARI.IBENID, TBEN_BENEFICIARI.SBENRAGSOC, "
    "TBEN_BENEFICIARI.SBENPARTITAIVA, TBEN_BENEFICIARI.SBENCODFISCALE, TPRE_PREVENTIVI.ILOCKED FROM TPREBEN "
    "INNER JOIN TBEN_BENEFICIARI ON (TPREBEN.IBENID = TBEN_BENEFICIARI.IBENID) INNER JOIN TPRE_PREVENTIVI ON "
    "(TPREBEN.IPREID = TPRE_PREVENTIVI.IPREID) WHERE TPREBEN.IPREID = :IPREID");
const QString kInsert =
    QStringLiteral(" INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (:KVGENID, :IPREID, :IBENID)");
const QString kUpdate = QStringLiteral(" UPDATE TPREBEN SET IBENID = :IBENID WHERE IPREBENID = :KVCURRID");

// Null, zero and negative ids all count as no supplier chosen.
bool vuoto(const QVariant& v) {
  return v.isNull() || v.toInt() <= 0;
}

}  // namespace

QString TfrPuxFornitori::TestoFornitoreDoppio() {
  return QStringLiteral("Attenzione!\nIl Fornitore è già stato invitato a questo Preventivo.");
}
QString TfrPuxFornitori::TestoFornitoreStoricizzato() {
  return QStringLiteral("Attenzione!\nIl Fornitore è storicizzato o cancellato e non può essere invitato.");
}
QString TfrPuxFornitori::TestoOffertaCollegata() {
  return QStringLiteral("Attenzione!! Impossibile cancellare il Fornitore. C'è un'Offerta collegata.");
}
QString TfrPuxFornitori::TestoCambioConOfferta() {
  return QStringLiteral(
      "Attenzione!\nImpossibile cambiare il Fornitore: c'è un'Offerta collegata al Fornitore invitato.");
}
QString TfrPuxFornitori::TestoPreventivoBloccato() {
  return QStringLiteral("Attenzione!\nIl Preventivo è bloccato: i Fornitori invitati non si possono modificare.");
}

TfrPuxFornitori::TfrPuxFornitori(QWidget* parent)
    : TfrPuxDettaglioPreventivo(QStringLiteral("TPREBEN"), parent), xqcFornitori(Lista()) {
  setObjectName(QStringLiteral("frPuxFornitori"));
  setToolTip(QStringLiteral("Fornitori Articolo"));
  xqcFornitori->setObjectName(QStringLiteral("xqcFornitori"));
  xqcFornitori->SetKeyField(QStringLiteral("IPREBENID"));
  xqcFornitori->SetCommandText(kLista);
  xqcFornitori->SQLInsert() << kInsert;
  xqcFornitori->SQLUpdate() << kUpdate;
  // A new row starts with the procedure's id and, for a locked procedure, ILOCKED 1, so SeguiRiga
  // treats the new row as locked too.
  xqcFornitori->OnNewRecord = [this](TKvQueryCollection& c) {
    c.SetFieldValue(QStringLiteral("IPREID"), Preventivo());
    c.SetFieldValue(QStringLiteral("ILOCKED"), m_bloccato ? 1 : QVariant());
  };

  xdlFornitore = AddDBLookup(QStringLiteral("xdlFornitore"), QStringLiteral("IBENID"), QStringLiteral("Fornitore"));
  ImpostaLookupFornitori(*xdlFornitore);
  // The grid shows the chosen supplier's data before the row is stored.
  xdlFornitore->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    // Outside editing, the list's supplier fields stay as they were read.
    if (!editing()) return;
    for (const char* f : {"SBENRAGSOC", "SBENPARTITAIVA", "SBENCODFISCALE"})
      xqcFornitori->SetFieldValue(QString::fromLatin1(f), l.ListValue(QString::fromLatin1(f)));
  };

  grFrame->SetColumns({{.field = "SBENRAGSOC", .caption = "Ragione Sociale", .width = 300},
                       {.field = "SBENPARTITAIVA", .caption = "Partita IVA", .width = 120},
                       {.field = "SBENCODFISCALE", .caption = "Codice Fisacle", .width = 140}});

  SeguiRiga();
}

TfrPuxFornitori::~TfrPuxFornitori() = default;

void TfrPuxFornitori::SetPreventivo(int iPreId, bool bloccato) {
  // Set before reopening: ApriPreventivo ends with SeguiRiga, which reads it.
  m_bloccato = bloccato;
  ApriPreventivo(iPreId);
}

std::optional<TfrPuxFornitori::Rifiuto> TfrPuxFornitori::Controlla(bool perCancellare) const {
  const QString campo = QStringLiteral("IBENID");
  // A failed read becomes a refusal carrying the failure's text, so nothing is stored on a state
  // that could not be read.
  auto letturaFallita = [&](const KvFailure& f) { return Rifiuto{campo, f.text}; };
  if (Preventivo() < 0) return Rifiuto{campo, TestoNessunPreventivo()};

  // Another clerk may have locked the procedure since it was read.
  const KvResult<QVariant> lock = KvSql::Scalar(
      QStringLiteral("SELECT COALESCE(ILOCKED, 0) FROM TPRE_PREVENTIVI WHERE IPREID = :IPREID"),
      {{QStringLiteral("IPREID"), Preventivo()}});
  if (!lock) return letturaFallita(lock.failure());
  // Either the lock passed with the procedure or the one now stored refuses, and this holds for
  // deletes as well as saves.
  if (m_bloccato || lock->toInt() == 1) return Rifiuto{campo, TestoPreventivoBloccato()};

  // -1 marks a new row. It has no offers and no stored supplier, and the duplicate query's
  // IPREBENID <> -1 excludes no row.
  const int riga = inserendo() ? -1 : xqcFornitori->FieldValue(QStringLiteral("IPREBENID")).toInt();
  const bool haOfferta = [&] {
    if (riga < 0) return false;
    const KvResult<QVariant> o = KvSql::Scalar(QStringLiteral("SELECT FIRST 1 IOFFID FROM TOFF_OFFERTE WHERE IPREBENID = :R"),
                                               {{QStringLiteral("R"), riga}});
    // A null scalar means that no offer refers to this invitation.
    return !o || !o->isNull();  // unread counts as linked: nothing is lost
  }();

  // A delete is refused only by a linked offer; the supplier checks below concern saves only.
  if (perCancellare) {
    if (haOfferta) return Rifiuto{campo, TestoOffertaCollegata()};
    return std::nullopt;
  }

  const QVariant fornitore = xqcFornitori->FieldValue(campo);
  if (vuoto(fornitore)) return Rifiuto{campo, QStringLiteral("Il campo 'Fornitore' deve avere un valore.")};

  // The supplier stored on the row: an invitation that keeps its supplier
  // needs no check of the supplier (a historicized one stays invited).
  int memorizzato = -1;
  if (riga >= 0) {
    const KvResult<QVariant> m = KvSql::Scalar(QStringLiteral("SELECT IBENID FROM TPREBEN WHERE IPREBENID = :R"),
                                               {{QStringLiteral("R"), riga}});
    if (!m) return letturaFallita(m.failure());
    // A null stored supplier maps to -1, which never equals the chosen id, because vuoto has
    // already refused ids below 1.
    memorizzato = m->isNull() ? -1 : m->toInt();
  }
  // For example, row 12 stored with supplier 5 and still showing 5 is accepted without the history
  // and duplicate checks.
  if (fornitore.toInt() == memorizzato) return std::nullopt;
  // The offer was made by the invited supplier: another supplier on the
  // row would take over an offer it never made.
  if (haOfferta) return Rifiuto{campo, TestoCambioConOfferta()};

  const KvResult<QVariantList> ben = KvSql::FirstRow(
      QStringLiteral("SELECT COALESCE(LBENEND, 0), DDELETE FROM TBEN_BENEFICIARI WHERE IBENID = :IBENID"),
      {{QStringLiteral("IBENID"), fornitore}});
  if (!ben) return letturaFallita(ben.failure());
  // The supplier must exist, must not have LBENEND set to 1 and must have no DDELETE. An empty
  // result (an unknown id) is refused with the same message.
  if (ben->isEmpty() || ben->at(0).toInt() == 1 || !ben->at(1).isNull())
    return Rifiuto{campo, TestoFornitoreStoricizzato()};

  // Looks for another row of the same procedure with this supplier; the current row itself is left
  // out by IPREBENID <> :R.
  const KvResult<QVariant> doppio = KvSql::Scalar(
      QStringLiteral("SELECT FIRST 1 IPREBENID FROM TPREBEN WHERE IPREID = :IPREID AND IBENID = :IBENID AND "
                     "IPREBENID <> :R"),
      {{QStringLiteral("IPREID"), Preventivo()}, {QStringLiteral("IBENID"), fornitore}, {QStringLiteral("R"), riga}});
  if (!doppio) return letturaFallita(doppio.failure());
  if (!doppio->isNull()) return Rifiuto{campo, TestoFornitoreDoppio()};
  return std::nullopt;
}

void TfrPuxFornitori::SeguiRiga() {
  const bool rigaBloccata = xqcFornitori->Active() && !xqcFornitori->IsEmpty() &&
                            xqcFornitori->FieldValue(QStringLiteral("ILOCKED")).toInt() == 1;
  // Read-only with no procedure, a locked procedure or a locked row; the frame is switched only
  // when its state differs.
  const bool sola = Preventivo() < 0 || m_bloccato || rigaBloccata;
  if (ReadOnly() != sola) SetReadOnly(sola);
  // The frame's read-only state leaves lookups alone: typing into one would
  // start editing the row.
  xdlFornitore->SetReadOnly(sola);
}
