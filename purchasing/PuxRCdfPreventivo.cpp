#include "PuxRCdfPreventivo.h"

#include "AbzULookup.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "PuxFInsCondFornitura.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <QAction>
#include <QHeaderView>

namespace {

const QString kLista = QStringLiteral(
    " SELECT TPRECDF.IPRECDFID, TCDF_CONDFORNITURA.ICDFID, TCDF_CONDFORNITURA.SCDFDESCL, TPRECDF.ILOCKED FROM "
    "TPRECDF INNER JOIN TCDF_CONDFORNITURA ON (TPRECDF.ICDFID = TCDF_CONDFORNITURA.ICDFID) WHERE TPRECDF.IPREID = "
    ":IPREID");
const QString kUpdate = QStringLiteral(" UPDATE TPRECDF SET  ICDFID = :ICDFID WHERE IPRECDFID = :KVCURRID");

// One statement per ticked condition, its id written into the text.
QString sqlInsertCondizione(int idCondizione) {
  return QStringLiteral(" INSERT INTO TPRECDF (IPRECDFID, ICDFID, IPREID) VALUES (:KVGENID, %1, :IPREID)")
      .arg(idCondizione);
}

}  // namespace

QString TfrPuxCdfPreventivo::SqlInsert() {
  return QStringLiteral(" INSERT INTO TPRECDF (IPRECDFID, ICDFID, IPREID) VALUES (:KVGENID, :ICDFID, :IPREID)");
}

QString TfrPuxCdfPreventivo::TestoRigaBloccata() {
  return QStringLiteral("Attenzione!\nLa Condizione di Fornitura è bloccata e non si può modificare.");
}

TfrPuxCdfPreventivo::TfrPuxCdfPreventivo(QWidget* parent)
    : TfrPuxDettaglioPreventivo(QStringLiteral("TPRECDF"), parent), xqcCdfPreventivi(Lista()) {
  setObjectName(QStringLiteral("frPuxCdfPreventivo"));
  setToolTip(QStringLiteral("Condizioni di Fornitura"));
  xqcCdfPreventivi->setObjectName(QStringLiteral("xqcCdfPreventivi"));
  xqcCdfPreventivi->SetKeyField(QStringLiteral("IPRECDFID"));
  xqcCdfPreventivi->SetCommandText(kLista);
  xqcCdfPreventivi->SQLInsert() << SqlInsert();
  xqcCdfPreventivi->SQLUpdate() << kUpdate;
  xacInsertExecute = [this] {
    // A load that was cancelled leaves no statement of its own behind.
    xqcCdfPreventivi->SQLInsert() = QStringList{SqlInsert()};
    Insert();
  };
  // A condition row is added or removed, not changed.
  SetActionLocked(xacEdit, true);

  cdlNote = AddDBLookup(QStringLiteral("cdlNote"), QStringLiteral("ICDFID"), QStringLiteral("Note"));
  ImpostaLookupCondFornitura(*cdlNote);
  cdlNote->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    if (editing()) xqcCdfPreventivi->SetFieldValue(QStringLiteral("SCDFDESCL"), l.ListValue(QStringLiteral("SCDFDESCL")));
  };

  grFrame->SetColumns({{.field = "SCDFDESCL", .caption = "Codizioni di Fornitura", .width = 700, .searchable = true}});
  // The one column takes the page's width: the texts are long.
  grFrame->horizontalHeader()->setStretchLastSection(true);

  acCaricaCondFornitura = new QAction(QStringLiteral("Carica Condizioni di Fornitura"), this);
  acCaricaCondFornitura->setObjectName(QStringLiteral("acCaricaCondFornitura"));
  acCaricaCondFornitura->setToolTip(QStringLiteral("Carica Condizioni di Fornitura"));
  connect(acCaricaCondFornitura, &QAction::triggered, this, [this] { carica(); });
  AddToolAction(acCaricaCondFornitura);

  SeguiRiga();
}

TfrPuxCdfPreventivo::~TfrPuxCdfPreventivo() = default;

void TfrPuxCdfPreventivo::SetPreventivo(int iPreId, bool /*bloccato*/) {
  xqcCdfPreventivi->SQLInsert() = QStringList{SqlInsert()};
  ApriPreventivo(iPreId);
}

std::optional<TfrPuxCdfPreventivo::Rifiuto> TfrPuxCdfPreventivo::Controlla(bool perCancellare) const {
  const QString campo = QStringLiteral("ICDFID");
  if (Preventivo() < 0) return Rifiuto{campo, TestoNessunPreventivo()};
  if (!inserendo()) {
    // The lock as stored now, not as read with the list.
    const KvResult<QVariant> lock =
        KvSql::Scalar(QStringLiteral("SELECT COALESCE(ILOCKED, 0) FROM TPRECDF WHERE IPRECDFID = :R"),
                      {{QStringLiteral("R"), xqcCdfPreventivi->FieldValue(QStringLiteral("IPRECDFID"))}});
    if (!lock) return Rifiuto{campo, lock.error()};
    if (lock->toInt() == 1) return Rifiuto{campo, TestoRigaBloccata()};
  }
  if (perCancellare) return std::nullopt;
  const QVariant condizione = xqcCdfPreventivi->FieldValue(campo);
  if (condizione.isNull() || condizione.toInt() <= 0)
    return Rifiuto{campo, QStringLiteral("Il campo 'Note' deve avere un valore.")};
  return std::nullopt;
}

bool TfrPuxCdfPreventivo::InserisciCondizioni(const QList<int>& condizioni) {
  if (!xqcCdfPreventivi->Active() || ReadOnly() || !SavePending()) return false;
  xqcCdfPreventivi->SQLInsert() = QStringList{SqlInsert()};
  if (!Insert()) return false;
  if (condizioni.isEmpty()) return false;  // the new row waits to be typed
  QStringList statements;
  for (int id : condizioni) statements << sqlInsertCondizione(id);
  xqcCdfPreventivi->SQLInsert() = statements;
  cdlNote->SetKeyValue(condizioni.last());
  const KvStatus posted = Post();
  xqcCdfPreventivi->SQLInsert() = QStringList{SqlInsert()};
  if (!posted) {
    // One transaction: nothing was written. The row would otherwise stay
    // with the statements of every ticked condition behind a single value.
    Cancel();
    KvShowFailure(posted.failure());
    return false;
  }
  // The post stored one row per condition: read them all.
  KvReport(xqcCdfPreventivi->Refresh());
  return true;
}

void TfrPuxCdfPreventivo::carica() {
  if (!SavePending()) return;
  TfmPuxInsCondFornitura dialogo(this);
  if (dialogo.exec() != QDialog::Accepted) return;
  InserisciCondizioni(dialogo.Selezionate());
}

void TfrPuxCdfPreventivo::SeguiRiga() {
  const TKvQueryCollection* c = xqcCdfPreventivi;
  const bool rigaBloccata =
      c->Active() && !c->IsEmpty() && !inserendo() && c->FieldValue(QStringLiteral("ILOCKED")).toInt() == 1;
  const bool sola = Preventivo() < 0 || rigaBloccata;
  if (ReadOnly() != sola) SetReadOnly(sola);
  // Only a new row takes a condition: a stored one is removed, not changed.
  cdlNote->SetReadOnly(sola || !inserendo());
  acCaricaCondFornitura->setEnabled(!sola && c->Active() && c->GetState() == KvState::Browse);
}
