/*
 * Sets up the comparison criteria and their details as two collections with hand-written
 * statements, and checks weights both as typed and as stored. The details collection is reopened,
 * filtered on the criterion under the cursor, whenever the criteria collection moves, opens,
 * resets or changes state. A detail being edited is stored before its list is replaced. A
 * criterion still being inserted has no id, so its details list is empty and new details are
 * refused until the criterion is saved.
 */
#include "PuxMCriteri.h"

#include "KvQueryCollection.h"
#include "KvSql.h"
#include "KvState.h"

#include <QRegularExpression>

namespace {

const QString kPeso = QStringLiteral("Il peso deve essere un valore compreso tra 1 e 10");
const QString kInteri = QStringLiteral("Sono ammessi solo numeri interi.");

// A stored weight: the same rule for a row posted without the window's
// save (a weight set by code, a null that would spoil every score).
std::optional<QString> ControllaPesoRiga(const QVariant& valore) {
  if (valore.isNull()) return kInteri;
  const double peso = valore.toDouble();
  // Truncating to an integer and comparing detects a fractional part: 3.0 passes, 3.5 does not.
  if (peso != static_cast<double>(static_cast<long long>(peso))) return kInteri;
  if (peso < 1 || peso > 10) return kPeso;
  return std::nullopt;
}

}  // namespace

TdmPuxCriteri::TdmPuxCriteri(QObject* parent) : QObject(parent) {
  xqcCriteri = new TKvQueryCollection(this);
  xqcCriteri->setObjectName(QStringLiteral("xqcCriteri"));
  xqcCriteri->SetAutoBuildSQL(false);
  xqcCriteri->SetCommandText(
      QStringLiteral(" SELECT CRC.ICRCID, CRC.SCRCDESCS, CRC.SCRCDESCL, CRC.FCRCPESO FROM TCRC_CRITERICOMP CRC"));
  xqcCriteri->SetKeyField(QStringLiteral("ICRCID"));
  xqcCriteri->SetTableName(QStringLiteral("TCRC_CRITERICOMP"));
  xqcCriteri->SQLInsert() << QStringLiteral(
      " INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, SCRCDESCL, FCRCPESO) VALUES (:KVGENID, :SCRCDESCS, "
      ":SCRCDESCL, :FCRCPESO)");
  xqcCriteri->SQLUpdate() << QStringLiteral(
      " UPDATE TCRC_CRITERICOMP SET SCRCDESCS = :SCRCDESCS,     SCRCDESCL = :SCRCDESCL,     FCRCPESO = :FCRCPESO "
      "WHERE ICRCID = :KVCURRID");
  // New criteria start with weight 1, which already satisfies the 1..10 rule.
  xqcCriteri->OnNewRecord = [](TKvQueryCollection& c) { c.SetFieldValue(QStringLiteral("FCRCPESO"), 1); };
  // Every insert or update of a criterion is refused with the weight's message when the row's
  // weight breaks the rule; deletes are not checked.
  xqcCriteri->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto rifiuto = ControllaPesoRiga(xqcCriteri->FieldValue(QStringLiteral("FCRCPESO"))))
      p.Refuse(*rifiuto);
  };

  xqcDecCriteri = new TKvQueryCollection(this);
  xqcDecCriteri->setObjectName(QStringLiteral("xqcDecCriteri"));
  xqcDecCriteri->SetAutoBuildSQL(false);
  xqcDecCriteri->SetCommandText(
      QStringLiteral(" SELECT DECC.IDECID, DECC.SDECDESCS, DECC.SDECDESCL, DECC.FDECPESO FROM TDEC_DETTCRITERI DECC "
                     "WHERE DECC.ICRCID = :ICRCID ORDER BY DECC.FDECPESO DESC"));
  xqcDecCriteri->SetKeyField(QStringLiteral("IDECID"));
  xqcDecCriteri->SetTableName(QStringLiteral("TDEC_DETTCRITERI"));
  xqcDecCriteri->SQLInsert() << QStringLiteral(
      " INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, SDECDESCL, FDECPESO) VALUES (:KVGENID, :ICRCID, "
      ":SDECDESCS, :SDECDESCL, :FDECPESO)");
  xqcDecCriteri->SQLUpdate() << QStringLiteral(
      " UPDATE TDEC_DETTCRITERI SET SDECDESCS = :SDECDESCS,     SDECDESCL = :SDECDESCL,     FDECPESO = :FDECPESO "
      "WHERE IDECID = :KVCURRID");
  // A null integer parameter matches no criterion, so until a criterion is followed the details
  // list reads empty.
  xqcDecCriteri->SetParam(QStringLiteral("ICRCID"), QVariant(QMetaType::fromType<int>()));
  xqcDecCriteri->OnNewRecord = [](TKvQueryCollection& c) { c.SetFieldValue(QStringLiteral("FDECPESO"), 1); };
  xqcDecCriteri->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto rifiuto = ControllaPesoRiga(xqcDecCriteri->FieldValue(QStringLiteral("FDECPESO"))))
      return p.Refuse(*rifiuto);
    // Only inserts into the details table need the owning criterion; updates keep the link they
    // already have.
    if (p.QueryKind != TKvQueryProp::Insert || p.TableName != QLatin1String("TDEC_DETTCRITERI")) return;
    // A detail belongs to the stored criterion whose details are listed,
    // never to none.
    if (m_icrcid < 0) return p.Refuse(QStringLiteral("Attenzione!\nSalvare prima il criterio di comparazione."));
    // The criterion id comes from the followed criterion, not from the row, so a detail is always
    // linked to the criterion whose list it was typed in.
    p.FieldValues->Add(QStringLiteral("ICRCID"), m_icrcid);
  };

  // A move or a fresh open always reloads the details; a reset or a change of state reloads them
  // only when the followed criterion differs.
  connect(xqcCriteri, &TKvQueryCollection::currentChanged, this, [this] { seguiCriterio(true); });
  connect(xqcCriteri, &TKvQueryCollection::opened, this, [this] { seguiCriterio(true); });
  connect(xqcCriteri, &TKvQueryCollection::rowsReset, this, [this] { seguiCriterio(false); });
  // A new criterion stored: its id is known now.
  connect(xqcCriteri, &TKvQueryCollection::stateChanged, this, [this] { seguiCriterio(false); });
  // With the criteria gone, the details close too and no criterion is followed, so inserting a
  // detail is refused.
  connect(xqcCriteri, &TKvQueryCollection::closed, this, [this] {
    xqcDecCriteri->Close();
    m_icrcid = -1;
  });
}

TdmPuxCriteri::~TdmPuxCriteri() = default;

// Closing first makes the open start afresh, and the open's signal loads the details; moving to
// the first row then follows that criterion.
KvStatus TdmPuxCriteri::Apri() {
  xqcCriteri->Close();
  if (KvStatus aperti = xqcCriteri->Open(); !aperti) return aperti;
  xqcCriteri->First();
  return {};
}

// Details close before criteria so nothing follows a criterion that is going away.
void TdmPuxCriteri::Chiudi() {
  xqcDecCriteri->Close();
  xqcCriteri->Close();
}

void TdmPuxCriteri::seguiCriterio(bool sempre) {
  // A criterion in Insert state has no stored id yet, so it counts as none (-1).
  const bool nuovo = xqcCriteri->GetState() == KvState::Insert;
  const QVariant id = xqcCriteri->Active() && xqcCriteri->RecNo() >= 0 && !nuovo
                          ? xqcCriteri->FieldValue(QStringLiteral("ICRCID"))
                          : QVariant();
  const int icrcid = id.isNull() ? -1 : id.toInt();
  // Skipped when not forced, the criterion is unchanged and its details are open, so a state
  // change that keeps the same criterion does not drop the list.
  if (!sempre && icrcid == m_icrcid && xqcDecCriteri->Active()) return;
  // A detail being typed is stored before its list goes.
  if (KvEditing(xqcDecCriteri->GetState())) {
    // A hook set on the details collection stores the pending edit its own way; otherwise a plain
    // post is tried and its failure ignored.
    if (xqcDecCriteri->SavePending)
      xqcDecCriteri->SavePending();
    else
      (void)xqcDecCriteri->Post();
  }
  xqcDecCriteri->Close();
  m_icrcid = icrcid;
  // With criteria closed the details stay closed and the followed id is -1 or whatever the cursor
  // gave.
  if (!xqcCriteri->Active()) return;
  // -1 becomes a null integer, which matches no row, so a criterion being inserted shows an empty
  // list.
  xqcDecCriteri->SetParam(QStringLiteral("ICRCID"), icrcid < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(icrcid));
  // A list that cannot be read stays closed; the window shows it empty.
  (void)xqcDecCriteri->Open();
}

std::optional<QString> TdmPuxCriteri::ControllaPeso(const QString& testo) {
  // Accepts optional leading blanks, an optional sign and digits only; "3 " with a trailing blank,
  // "3.0" and "" are refused as not integers.
  static const QRegularExpression intero(QStringLiteral("^\\s*[+-]?\\d+$"));
  if (!intero.match(testo).hasMatch()) return kInteri;
  bool ok = false;
  const int peso = testo.trimmed().toInt(&ok);
  // A number too large for an int fails the conversion and gets the integers message, not the
  // range one.
  if (!ok) return kInteri;
  if (peso < 1 || peso > 10) return kPeso;
  return std::nullopt;
}

// Counts procedures of any institute or year pointing at the criterion; a failed query is passed
// back as the failure instead of a boolean.
KvResult<bool> TdmPuxCriteri::CriterioUsato(int iCrcId) {
  const KvResult<QVariant> conta = KvSql::Scalar(
      QStringLiteral(" SELECT COUNT(PRE.ICRCID) AS CONTA FROM TPRE_PREVENTIVI PRE WHERE PRE.ICRCID = :ICRCID"),
      {{QStringLiteral("ICRCID"), iCrcId}});
  if (!conta) return conta.failure();
  return conta->toInt() >= 1;
}
