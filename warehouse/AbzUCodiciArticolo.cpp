/*
 * Finds articles in TART_ARTICOLI by their own code or by their manufacturer code, and normalizes
 * a typed code. Each lookup is a single-value query that returns the first matching IARTID, or -1
 * when there is none. Database failures pass through as the failure of the KvResult; idOrNone
 * turns a null value into -1.
 */
#include "AbzUCodiciArticolo.h"

#include "KvSql.h"

namespace {

constexpr int kLunghezzaCodiceCostruttore = 20;  // TART_ARTICOLI.SARTCODCOSTRUT

// The number of a code made only of digits; a code with anything else is no
// number. CASE keeps the cast away from the other codes.
const char* const kNumeroCodice =
    "CASE WHEN TRIM(A.SARTCOD) SIMILAR TO '[0-9]+' THEN CAST(TRIM(A.SARTCOD) AS BIGINT) END";

// A null value is read as -1; a failed read keeps its failure.
KvResult<int> idOrNone(const KvResult<QVariant>& read) {
  if (!read) return read.failure();
  return read->isNull() ? -1 : read->toInt();
}

}  // namespace

QString CodiceArticolo(const QString& typed) {
  const QString code = typed.trimmed();
  // Example: " 41 " becomes "0000041". An empty or all-blank text stays empty instead of becoming
  // zeros, and rightJustified never cuts, so a longer code is kept as typed.
  return code.isEmpty() ? code : code.rightJustified(7, QLatin1Char('0'));
}

KvResult<int> ArticoloDaCodice(const QString& code, int excludedId) {
  const QString trimmed = code.trimmed();
  // An empty code gives -1 without a query.
  if (trimmed.isEmpty()) return -1;
  bool numeric = false;
  const qint64 number = trimmed.toLongLong(&numeric);
  // toLongLong accepts a sign, but SIMILAR TO on the column side matches digits only, so "+41" and
  // "-41" are compared as text.
  numeric = numeric && !trimmed.startsWith(QLatin1Char('-')) && !trimmed.startsWith(QLatin1Char('+'));
  // A number is compared by value, so "41" matches a stored "0000041"; any other code needs equal
  // trimmed text.
  const QString sql =
      numeric
          ? QStringLiteral("SELECT FIRST 1 A.IARTID FROM TART_ARTICOLI A WHERE %1 = :NUMERO AND A.IARTID <> :ESCLUSO")
                .arg(QLatin1String(kNumeroCodice))
          : QStringLiteral(
                "SELECT FIRST 1 A.IARTID FROM TART_ARTICOLI A WHERE TRIM(A.SARTCOD) = :CODICE "
                "AND A.IARTID <> :ESCLUSO");
  // Both queries use ESCLUSO; the second parameter depends on which query was chosen.
  KvSql::Params params{{QStringLiteral("ESCLUSO"), excludedId}};
  if (numeric)
    params.append({QStringLiteral("NUMERO"), number});
  else
    params.append({QStringLiteral("CODICE"), trimmed});
  return idOrNone(KvSql::Scalar(sql, params));
}

KvResult<int> ArticoloDaBarcode(const QString& code) {
  // A text longer than the column is no article's code (bound as it is,
  // the engine would refuse the comparison).
  if (code.isEmpty() || code.size() > kLunghezzaCodiceCostruttore) return -1;
  // Unlike the other lookups, this one skips articles with DDELETE set and compares code
  // untrimmed.
  return idOrNone(KvSql::Scalar(QStringLiteral("SELECT FIRST 1 A.IARTID FROM TART_ARTICOLI A "
                                               "WHERE A.SARTCODCOSTRUT = :STRING AND A.SARTCODCOSTRUT <> '' "
                                               "AND A.DDELETE IS NULL"),
                                {{QStringLiteral("STRING"), code}}));
}

KvResult<bool> CodiceCostruttoreLibero(const QString& code, int excludedId) {
  const QString trimmed = code.trimmed();
  // An empty code is free without a query, just as the query ignores empty manufacturer codes.
  if (trimmed.isEmpty()) return true;
  const KvResult<int> id = idOrNone(
      KvSql::Scalar(QStringLiteral("SELECT FIRST 1 A.IARTID FROM TART_ARTICOLI A WHERE A.SARTCODCOSTRUT = :STRING "
                                   "AND A.SARTCODCOSTRUT <> '' AND A.IARTID <> :ESCLUSO"),
                    {{QStringLiteral("STRING"), trimmed}, {QStringLiteral("ESCLUSO"), excludedId}}));
  if (!id) return id.failure();
  // Free only when no other article holds the code; here, deleted articles count as holders.
  return *id < 0;
}
