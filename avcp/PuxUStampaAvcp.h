#pragma once

#include "KvResult.h"
#include "PuxUExportAvcp.h"

#include <QString>
#include <QVariant>

class TKvReport;

// The PDF print of the publication: the print registered in the "AVCP"
// category of the print catalogue, fed with the ticked contracts (master
// "frdAvcp") and their participants and awardees ("frdPartecipanti",
// "frdAggiudicatari", linked by IAVCID), and the variables of the header.
namespace PuxStampaAvcp {

// Binds the data sets and the variables of the publication print on report.
void Collega(TKvReport& report, const PuxExportAvcp::Intestazione& intestazione,
             const QList<PuxExportAvcp::Contratto>& contratti, const PuxExportAvcp::Partecipanti& partecipanti);

// Prints the category's print to percorso + ".pdf".
KvStatus EsportaPdf(const PuxExportAvcp::Intestazione& intestazione, const QList<PuxExportAvcp::Contratto>& contratti,
                    const PuxExportAvcp::Partecipanti& partecipanti, const QString& percorso);

}  // namespace PuxStampaAvcp
