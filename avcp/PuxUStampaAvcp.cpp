/*
 * Feeds the publication print and exports it to PDF. Collega turns the ticked contracts and their
 * participants into three row sets and a variable supplier on a report. EsportaPdf sets up a
 * contextual print of the "AVCP" category in PDF export mode. For the length of that one call, it
 * installs a preparation hook that runs Collega on the report about to be printed. The previous
 * hook is put back when EsportaPdf returns, whether the print succeeded or not.
 */
#include "PuxUStampaAvcp.h"

#include "KvReport.h"
#include "TdmKvAttivazioni.h"
#include "mbaUStampeContestuali.h"

#include <QFileInfo>

#include <utility>

namespace PuxStampaAvcp {

namespace {

// An invalid date becomes a null QVariant typed as QDate, not an invalid QDate value, so the field
// keeps its date type but reads as empty.
QVariant data(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()); }

// Puts a hook in place for one print and gives the previous one back after.
class PreparazioneTemporanea {
 public:
  // std::exchange puts the new hook in the slot returned by StampeContestualiPreparazione and
  // keeps the one it replaces in m_prima; the destructor moves that one back, so later prints see
  // the hook they had before.
  explicit PreparazioneTemporanea(std::function<KvStatus(TKvReport&)> hook)
      : m_prima(std::exchange(StampeContestualiPreparazione(), std::move(hook))) {}
  ~PreparazioneTemporanea() { StampeContestualiPreparazione() = std::move(m_prima); }

 private:
  std::function<KvStatus(TKvReport&)> m_prima;
};

}  // namespace

void Collega(TKvReport& report, const PuxExportAvcp::Intestazione& h, const QList<PuxExportAvcp::Contratto>& contratti,
             const PuxExportAvcp::Partecipanti& partecipanti) {
  // righe gets one row per ticked contract, partecipantiRighe every participant of those
  // contracts, and aggiudicatari only the awardees, with the same columns as the participants.
  QList<QVariantList> righe, partecipantiRighe, aggiudicatari;
  for (const PuxExportAvcp::Contratto& c : contratti) {
    // Unticked contracts are left out, and so are their participants, since the inner loop runs
    // only for contracts kept.
    if (!c.checked) continue;
    // The column order must match the field names given to SetRows for "frdAvcp" below; the
    // constant 1 fills CHECKED, since only ticked rows get here.
    righe.append({c.iAvcId, c.sAvcLDesc, data(c.dAvcData), c.iAvcEsercizioFin, c.sCcdCodice, c.sCcdLDesc,
                  data(c.dCcdDataAssegn), c.sScrDesc, c.fImpAggiudic, data(c.dDataInizioLav), data(c.dDataFineLav),
                  c.fImpLiquidato, 1, data(c.dAvcDataPubbAvcp)});
    for (const PuxExportAvcp::Partecipante& p : partecipanti.value(c.iAvcId)) {
      // SCODICE is the trimmed fiscal code when it holds anything but blanks, otherwise the
      // trimmed VAT number; e.g. fiscal code "  " and VAT " 01234567890" give "01234567890".
      const QString codice = p.sBenCodFiscale.trimmed().isEmpty() ? p.sBenPartitaIva.trimmed()
                                                                  : p.sBenCodFiscale.trimmed();
      const QVariantList riga = {c.iAvcId,
                                 p.sBenCodFiscale,
                                 p.sBenPartitaIva,
                                 p.sBenRagSoc.trimmed(),
                                 p.aggiudicatario ? 1 : 0,
                                 p.estero ? 1 : 0,
                                 p.aggiudicatario ? QStringLiteral("Aggiudicatario") : QStringLiteral("Partecipante"),
                                 codice};
      partecipantiRighe.append(riga);
      // An awardee is listed twice: once among all participants and again among the awardees, with
      // the same row.
      if (p.aggiudicatario) aggiudicatari.append(riga);
    }
  }
  report.SetRows(QStringLiteral("frdAvcp"),
                 {QStringLiteral("IAVCID"), QStringLiteral("SAVCLDESC"), QStringLiteral("DAVCDATA"),
                  QStringLiteral("IAVCESERCIZIOFIN"), QStringLiteral("SCCDCODICE"), QStringLiteral("SCCDLDESC"),
                  QStringLiteral("DCCDDATAASSEGN"), QStringLiteral("SSCRDESC"), QStringLiteral("FIMPAGGIUDIC"),
                  QStringLiteral("DDATAINIZIOLAV"), QStringLiteral("DDATAFINELAV"), QStringLiteral("FIMPLIQUIDATO"),
                  QStringLiteral("CHECKED"), QStringLiteral("DAVCDATAPUBBAVCP")},
                 righe);
  const QStringList campi = {QStringLiteral("IAVCID"),     QStringLiteral("SBENCODFISCALE"),
                             QStringLiteral("SBENPARTITAIVA"), QStringLiteral("SBENRAGSOC"),
                             QStringLiteral("LAAGAGGIUDIC"),   QStringLiteral("LBENESTERO"),
                             QStringLiteral("SRUOLO"),         QStringLiteral("SCODICE")};
  // Both child sets share one field list, whose IAVCID column links them to the master rows.
  report.SetRows(QStringLiteral("frdPartecipanti"), campi, partecipantiRighe);
  report.SetRows(QStringLiteral("frdAggiudicatari"), campi, aggiudicatari);
  // h is captured by value, so the supplier stays usable after Collega returns; names match
  // regardless of case and surrounding blanks, and an unknown name gets a null QVariant.
  report.ValueSupplier = [h](const QString& nome) -> QVariant {
    const QString n = nome.trimmed().toUpper();
    // Only ticked contracts reach the print.
    if (n == QLatin1String("STAMPARE")) return 1;
    if (n == QLatin1String("ENTE_PUBBLICATORE")) return h.entePubblicatore;
    if (n == QLatin1String("STAZIONE_APPALTANTE")) return h.denominazione;
    if (n == QLatin1String("STAZ_APP_COD_FISC")) return h.codiceFiscale;
    if (n == QLatin1String("ANNO_RIFERIMENTO")) return h.anno;
    if (n == QLatin1String("TITOLO")) return h.titolo;
    return {};
  };
}

KvStatus EsportaPdf(const PuxExportAvcp::Intestazione& h, const QList<PuxExportAvcp::Contratto>& contratti,
                    const PuxExportAvcp::Partecipanti& partecipanti, const QString& percorso) {
  TStampeContestuali stampe(30, QStringLiteral("AVCP"));
  TKvAttReport attivazione;
  attivazione.CodAppl = QStringLiteral("PUX");
  stampe.SetAttivazioneReport(&attivazione);
  stampe.StampaPrimaGenerale = true;
  stampe.Modo = TStampeContestuali::EsportaPdf;
  stampe.Diagnostica = false;
  stampe.ExportPercorso = percorso;
  // The hook captures by reference; it only runs inside StampaPredefinita below, while h,
  // contratti and partecipanti are alive, and it is removed when EsportaPdf returns.
  const PreparazioneTemporanea prepara([&](TKvReport& report) -> KvStatus {
    Collega(report, h, contratti, partecipanti);
    return {};
  });
  // A failed print passes its status back unchanged.
  if (KvStatus s = stampe.StampaPredefinita(); !s) return s;
  // No print in the category: the user was told already.
  if (!QFileInfo::exists(percorso + QStringLiteral(".pdf"))) return KvFail(QString());
  return {};
}

}  // namespace PuxStampaAvcp
