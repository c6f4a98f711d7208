#include "AbiMBen.h"

#include "AbiUConti.h"
#include "KvQueryCollection.h"

namespace {

// The owner of a new account: the supplier shown (null when none).
QVariant beneficiarioCorrente(const TKvQueryCollection& beneficiari) {
  if (!beneficiari.Active() || beneficiari.IsEmpty()) return {};
  bool ok = false;
  const int id = beneficiari.FieldValue(QStringLiteral("IBENID")).toInt(&ok);
  return ok && id > 0 ? QVariant(id) : QVariant();
}

}  // namespace

void TdmBeneficiari::PreparaConti() {
  xqcDatiBancari->SetCommandText(SqlContiBeneficiario());
  xqcDatiBancari->SetKeyField(QStringLiteral("ISPRBENID"));
  xqcDatiBancari->SetTableName(QStringLiteral("TSPRBEN"));
  xqcDatiBancari->SQLInsert() << SqlInserisciConto();
  xqcDatiBancari->SQLUpdate() << SqlAggiornaConto();
  // Payments of the other programs refer to accounts: a removed account is
  // marked deleted, not erased.
  xqcDatiBancari->SQLDelete() << SqlCancellaConto();
  xqcDatiBancari->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    // An account written without its supplier would belong to nobody: the
    // insert stops instead (an update keeps the supplier it had).
    const QVariant iBenId = beneficiarioCorrente(*xqcBeneficiari);
    if (iBenId.isNull() && p.QueryKind == TKvQueryProp::Insert) {
      p.Refuse(QStringLiteral("Errore caricamento parametro 1"));
      return;
    }
    p.FieldValues->Add(QStringLiteral("IBENID"), iBenId);
    // No branch (an empty or a zero key) is stored as NULL.
    const QVariant sportello = xqcDatiBancari->FieldValue(QStringLiteral("ISPRID"));
    bool ok = true;
    const int iSprId = sportello.isNull() ? 0 : sportello.toInt(&ok);
    if (!ok) {
      p.Refuse(QStringLiteral("Errore caricamento parametro 2"));
      return;
    }
    p.FieldValues->Add(QStringLiteral("ISPRID"), iSprId > 0 ? QVariant(iSprId) : QVariant(QMetaType(QMetaType::Int)));
  };
}
