#include "PuxUAcquisti.h"

#include "KvSql.h"

namespace {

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

KvStatus BloccaCriterio(int iCrcId, QSqlDatabase db) {
  return ImpostaBlocco(iCrcId, 1, db);
}

KvStatus SbloccaCriterio(int iCrcId, QSqlDatabase db) {
  const KvResult<QVariant> usi = KvSql::Scalar(
      QStringLiteral(" SELECT COUNT(PRE.ICRCID) AS NUM FROM TPRE_PREVENTIVI PRE WHERE PRE.ICRCID = :ICRCID"),
      {{QStringLiteral("ICRCID"), iCrcId}}, db);
  if (!usi) return usi.failure();
  if (usi->toInt() > 0) return {};
  return ImpostaBlocco(iCrcId, 0, db);
}

// The award is being completed: until then its routines refuse plainly.
namespace {
KvFailure NonDisponibile() { return KvFail(QStringLiteral("Calcolo automatico del prospetto non disponibile.")); }
}  // namespace

PuxVotiPrezzo VotiPrezzo(const QList<PuxMilionesimi>& prezzi) {
  PuxVotiPrezzo r;
  r.voti = QList<int>(prezzi.size(), 0);
  return r;
}

KvResult<int> ModoAggiudicazione(int, QSqlDatabase) { return NonDisponibile(); }
KvResult<PuxAggiudicazione> CalcolaAggiudicazione(int, int, QSqlDatabase) { return NonDisponibile(); }
KvResult<PuxSpiegazioneAggiudicazione> SpiegaAggiudicazione(int, int, int, QSqlDatabase) {
  return NonDisponibile();
}
KvResult<PuxAggiudicazione> CalcolaProspetto(int, int, QSqlDatabase) { return NonDisponibile(); }
