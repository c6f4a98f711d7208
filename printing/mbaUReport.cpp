/*
 * Reads the catalogue of contextual prints and decides which of them are offered for a record.
 * Carica loads a category's registrations; each TReport reads its parameters and its customised
 * copies on first use and keeps them, so later calls read nothing and a failed read is tried again
 * next time. Filtra and Corrisponde compare the supplied parameters with the registered ones
 * through RptValoriUguali.
 */
#include "mbaUReport.h"

#include "KvSql.h"

#include <QDate>
#include <QSqlQuery>

KvResult<const TRptParams*> TReport::Parametri() {
  // The cache is set only after a good read: a failure returns before m_parametri is filled, so
  // the next call reads again.
  if (!m_parametri) {
    TRptParams params;
    // A customised copy has iStmcID 0 and so gets an empty list, which makes it a general print.
    if (iStmcID != 0) {
      // Each value as text: the first of the typed columns that is set.
      const KvStatus read = KvSql::Rows(
          QStringLiteral("SELECT stmp.istmpid, stmp.sstmpname, "
                         "COALESCE(stmp.sstmpvalue, CAST(stmp.istmpvalue AS VARCHAR(40)), "
                         "CAST(stmp.fstmpvalue AS VARCHAR(40)), CAST(stmp.dstmpvalue AS VARCHAR(10))) AS vStmpValue "
                         "FROM tstmp_stampepar stmp WHERE stmp.istmcid = :ISTMCID ORDER BY stmp.istmpid"),
          {{QStringLiteral("ISTMCID"), iStmcID}},
          [&](const QSqlQuery& q) { params.Add(q.value(1).toString(), q.value(2).toString()); });
      if (!read) return read.failure();
    }
    m_parametri = std::move(params);
  }
  // The pointer refers into the cached optional and stays valid as long as this TReport.
  return &*m_parametri;
}

KvResult<const TReportList*> TReport::Personalizzazioni() {
  if (!m_personalizzazioni) {
    auto copies = std::make_shared<TReportList>();
    // A copy has no copies of its own: its list stays empty.
    if (!Personalizzato) {
      const KvStatus read = KvSql::Rows(
          QStringLiteral("SELECT rpc.iyrpcid, rpc.syrpcdesc FROM tyrpc_rptcustom rpc "
                         "WHERE rpc.iyrptid = :iYRptID ORDER BY rpc.iyrpcid"),
          {{QStringLiteral("iYRptID"), iYRptID}}, [&](const QSqlQuery& q) {
            auto copy = std::make_shared<TReport>();
            copy->iYRptID = q.value(0).toInt();
            // The copy keeps the category of its template while iStmcID stays 0.
            copy->iSccID = iSccID;
            copy->sYRptDesc = q.value(1).toString();
            copy->Personalizzato = true;
            copies->Add(std::move(copy));
          });
      if (!read) return read.failure();
    }
    m_personalizzazioni = std::move(copies);
  }
  return m_personalizzazioni.get();
}

bool TReport::Generale() {
  const KvResult<const TRptParams*> params = Parametri();
  // A read failure counts as general, so such a print is offered for every record.
  return !params || (*params)->Count() == 0;
}

bool RptValoriUguali(const QVariant& catalogo, const QVariant& fornito) {
  const QString testo = catalogo.toString().trimmed();
  // A supplied date is compared as a date, with the catalogue text parsed in ISO form.
  if (fornito.typeId() == QMetaType::QDate || fornito.typeId() == QMetaType::QDateTime) {
    return QDate::fromString(testo, Qt::ISODate) == fornito.toDate();
  }
  const QString atteso = fornito.toString().trimmed();
  if (testo == atteso) return true;
  // Otherwise both texts are read as numbers: "7.500000" and "7.5" both give 7.5 and match; if
  // either is not a number they differ.
  bool ok1 = false, ok2 = false;
  const double a = testo.toDouble(&ok1);
  const double b = atteso.toDouble(&ok2);
  return ok1 && ok2 && a == b;
}

KvResult<bool> TReport::Corrisponde(const TRptParams& forniti) {
  const KvResult<const TRptParams*> propri = Parametri();
  if (!propri) return propri.failure();
  // Each supplied parameter must be registered with an equal value; registered ones not supplied
  // are not checked, and an empty supply gives true.
  for (int i = 0; i < forniti.Count(); ++i) {
    const TRptParam* p = (*propri)->Find(forniti.Item(i).Name);
    if (!p || !RptValoriUguali(p->Value, forniti.Item(i).Value)) return false;
  }
  return true;
}

KvResult<TReportList> TReportList::Carica(int applicationId, const QString& categoria) {
  TReportList list;
  const KvStatus read = KvSql::Rows(
      QStringLiteral("SELECT scc.isccid, stmc.istmcid, stmc.iyrptid, yrpt.syrptdesc FROM tscc_stampecateg scc "
                     "INNER JOIN tstmc_stampecont stmc ON stmc.isccid = scc.isccid "
                     "INNER JOIN tyrpt_rpttemplate yrpt ON yrpt.iyrptid = stmc.iyrptid "
                     "WHERE scc.iyappid = :iApplicationID AND scc.ssccname = :sCategoryName "
                     "ORDER BY yrpt.syrptdesc, stmc.istmcid"),
      {{QStringLiteral("iApplicationID"), applicationId}, {QStringLiteral("sCategoryName"), categoria}},
      [&](const QSqlQuery& q) {
        auto report = std::make_shared<TReport>();
        report->iSccID = q.value(0).toInt();
        report->iStmcID = q.value(1).toInt();
        report->iYRptID = q.value(2).toInt();
        report->sYRptDesc = q.value(3).toString();
        list.Add(std::move(report));
      });
  if (!read) return read.failure();
  return list;
}

KvResult<TReportList> TReportList::Filtra(const TRptParams& forniti) const {
  TReportList filtered;
  for (const std::shared_ptr<TReport>& report : m_items) {
    const KvResult<const TRptParams*> propri = report->Parametri();
    // A read failure of one report fails the whole filter.
    if (!propri) return propri.failure();
    // A general report is kept whatever is supplied, and with nothing supplied every report is
    // kept without comparing.
    bool keep = forniti.Count() == 0 || (*propri)->Count() == 0;
    if (!keep) {
      const KvResult<bool> match = report->Corrisponde(forniti);
      if (!match) return match.failure();
      keep = *match;
    }
    // The same shared report is added, so its cached parameters and copies are shared with the
    // source list.
    if (keep) filtered.Add(report);
  }
  return filtered;
}
