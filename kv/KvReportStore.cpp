/*
 * Reads and writes report templates and their customised copies through KvSql, with one statement
 * per step and named parameters. A custom id selects the copy table joined to its template; any
 * other id selects the template table directly. Load and List ignore templates with DDELETE set,
 * and also the copies of those templates. List merges the two tables into one tree in two passes.
 * SaveCopy resolves the base template, checks that it still exists, then numbers the new copy from
 * the current maximum.
 */
#include "KvReportStore.h"

#include "KvSql.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace KvReportStore {

namespace {

// The message names the id and says whether a copy or a template was missing.
KvFailure missing(int id) {
  return KvFail(IsCustomId(id) ? QStringLiteral("Il report personalizzato %1 non esiste.").arg(id)
                               : QStringLiteral("Il modello di report %1 non esiste.").arg(id));
}

}  // namespace

KvResult<StoredTemplate> Load(int id) {
  // For a copy, the join also drops it when its template was deleted. The first column is the
  // template id in both queries, so a template reads as its own base.
  const QString sql =
      IsCustomId(id)
          ? QStringLiteral("SELECT rpc.IYRPTID, rpc.SYRPCDESC, rpc.BYRPCTEMPLATE FROM TYRPC_RPTCUSTOM rpc "
                           "INNER JOIN TYRPT_RPTTEMPLATE rpt ON rpt.IYRPTID = rpc.IYRPTID "
                           "WHERE rpc.IYRPCID = :ID AND rpt.DDELETE IS NULL")
          : QStringLiteral("SELECT IYRPTID, SYRPTDESC, BYRPTTEMPLATE FROM TYRPT_RPTTEMPLATE "
                           "WHERE IYRPTID = :ID AND DDELETE IS NULL");
  const KvResult<QVariantList> row = KvSql::FirstRow(sql, {{QStringLiteral("ID"), id}});
  if (!row) return row.failure();
  // No row, from an unknown id or a deleted template, is a missing-id failure; a database error
  // above is passed on unchanged.
  if (row->isEmpty()) return missing(id);
  StoredTemplate t;
  t.id = id;
  t.templateId = row->at(0).toInt();
  t.description = row->at(1).toString();
  t.text = row->at(2).toString();
  // Text made only of white space counts as none, and the failure quotes the description.
  if (t.text.trimmed().isEmpty()) {
    return KvFail(QStringLiteral("Il report %1 (\"%2\") non ha un modello da stampare.").arg(id).arg(t.description));
  }
  return t;
}

KvResult<QList<Entry>> List(int applicationId) {
  const KvSql::Params app{{QStringLiteral("APP"), applicationId}};
  // Copies are grouped by template id, each group in copy-id order as the query returns them; the
  // category is filled in later from the template.
  QHash<int, QList<Entry>> copies;
  KvStatus read = KvSql::Rows(
      QStringLiteral("SELECT rpc.IYRPCID, rpc.IYRPTID, rpc.SYRPCDESC FROM TYRPC_RPTCUSTOM rpc "
                     "INNER JOIN TYRPT_RPTTEMPLATE rpt ON rpt.IYRPTID = rpc.IYRPTID "
                     "WHERE rpt.IYAPPID = :APP AND rpt.DDELETE IS NULL ORDER BY rpc.IYRPCID"),
      app, [&](const QSqlQuery& q) {
        // Fields in order: copy id, template id, description, an empty category, custom set to
        // true.
        copies[q.value(1).toInt()] << Entry{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), {}, true};
      });
  if (!read) return read.failure();
  QList<Entry> entries;
  read = KvSql::Rows(QStringLiteral("SELECT IYRPTID, SYRPTDESC, SYRPTCATEG FROM TYRPT_RPTTEMPLATE "
                                    "WHERE IYAPPID = :APP AND DDELETE IS NULL ORDER BY SYRPTCATEG, SYRPTDESC, IYRPTID"),
                     app, [&](const QSqlQuery& q) {
                       const int id = q.value(0).toInt();
                       const QString category = q.value(2).toString();
                       entries << Entry{id, id, q.value(1).toString(), category, false};
                       // Each template is followed at once by its copies, which take the
                       // template's category. Example: template 5, copy 1000002, copy 1000007,
                       // template 8.
                       for (Entry copy : copies.value(id)) {
                         copy.category = category;
                         entries << copy;
                       }
                     });
  if (!read) return read.failure();
  return entries;
}

KvResult<int> TemplateOf(int id) {
  // A template id is returned without any query or check.
  if (!IsCustomId(id)) return id;
  const KvResult<QVariant> base =
      KvSql::Scalar(QStringLiteral("SELECT IYRPTID FROM TYRPC_RPTCUSTOM WHERE IYRPCID = :ID"), {{QStringLiteral("ID"), id}});
  if (!base) return base.failure();
  // A null scalar means no copy has that id. This lookup ignores DDELETE; SaveCopy checks the
  // template separately.
  if (base->isNull()) return missing(id);
  return base->toInt();
}

KvResult<int> SaveCopy(int templateId, const QString& description, const QString& text) {
  // A copy's id is replaced by its template's, so copying a copy derives from the same template,
  // not from the copy.
  const KvResult<int> base = TemplateOf(templateId);
  if (!base) return base.failure();
  const KvResult<QVariant> exists = KvSql::Scalar(
      QStringLiteral("SELECT 1 FROM TYRPT_RPTTEMPLATE WHERE IYRPTID = :ID AND DDELETE IS NULL"), {{QStringLiteral("ID"), *base}});
  if (!exists) return exists.failure();
  if (exists->isNull()) return missing(*base);
  // Checked only after the database lookups. The description is stored trimmed, the text exactly
  // as given.
  if (description.trimmed().isEmpty()) return KvFail(QStringLiteral("Indicare la descrizione della copia."));
  // Two clerks saving at once would take the same number: the second insert
  // meets the key and takes the next one.
  KvFailure last;
  // Each attempt reads the maximum again and retries after any failed insert, up to three times;
  // if all three fail, the last failure is returned.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const KvResult<QVariant> top = KvSql::Scalar(QStringLiteral("SELECT MAX(IYRPCID) FROM TYRPC_RPTCUSTOM"));
    if (!top) return top.failure();
    // Numbers never fall below kFirstCustomId: an empty table gives 1000000, and a maximum of
    // 1000004 gives 1000005.
    const int id = top->isNull() ? kFirstCustomId : std::max(kFirstCustomId, top->toInt() + 1);
    const KvStatus inserted = KvSql::Exec(
        QStringLiteral("INSERT INTO TYRPC_RPTCUSTOM (IYRPCID, IYRPTID, SYRPCDESC, BYRPCTEMPLATE, DSTART) "
                       "VALUES (:ID, :BASE, :DESCR, :TEXT, CURRENT_TIMESTAMP)"),
        {{QStringLiteral("ID"), id},
         {QStringLiteral("BASE"), *base},
         {QStringLiteral("DESCR"), description.trimmed()},
         {QStringLiteral("TEXT"), text}});
    if (inserted) return id;
    last = inserted.failure();
  }
  return last;
}

}  // namespace KvReportStore
