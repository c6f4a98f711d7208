/*
 * Wires the printing subsystem into the program: the windows are registered in the factory by
 * class name, the print services are filled with calls into the print module, and the print
 * buttons of the windows get a contextual print controller. Every service that prints or reads
 * signatures goes through PreparaStampe first, so the print module exists before PrimaDellaStampa
 * or LeggiFirme uses it; after the print, FineReport closes the data again through DopoLaStampa.
 */
#include "PuxStampeFinestre.h"

#include "KvMessageDlg.h"
#include "KvReport.h"
#include "KvWindowFactory.h"
#include "PuxCStampa.h"
#include "PuxFFirme.h"
#include "PuxFInserimentoFirme.h"
#include "PuxMStampe.h"
#include "PuxServizi.h"
#include "TdmKvAttivazioni.h"
#include "TfmKvMDIMain.h"
#include "mbaUStampeContestuali.h"

#include <QMenu>
#include <QToolButton>

namespace {

template <class Finestra>
void registra(const char* classe) {
  // The lambda captures nothing, so each request builds a fresh window of that type under the
  // parent the factory passes in.
  KvWindowFactory::Register(QString::fromLatin1(classe), [](QWidget* parent) { return new Finestra(parent); });
}

// The report command the contextual prints run through.
TKvAttReport& comandoReport() {
  // One command is shared by every controller; the application code is set again on each call,
  // always to the same value.
  static TKvAttReport comando;
  comando.CodAppl = QStringLiteral("PUX");
  return comando;
}

}  // namespace

TPuxStampeFinestra PuxCollegaStampeContestuali(QToolButton* button, const QString& categoria,
                                               std::function<int()> preventivo) {
  // The controller is parented to the button, so it lives as long as the button does and loads the
  // category's reports once, here.
  auto* stampe = new TStampeContestuali(30, categoria, button);
  stampe->SetAttivazioneReport(&comandoReport());
  stampe->StampaPrimaGenerale = true;
  stampe->SetPopupMenu(button->menu());
  // The parameters are asked for each time the menu opens or a print starts, so preventivo is
  // called again and IPREID follows the procedure current at that moment.
  stampe->SetParametri([preventivo = std::move(preventivo)](TRptParams& params) {
    params.Add(QStringLiteral("IPREID"), preventivo());
  });
  // The closures keep only a guarded pointer: once the button and its controller are gone they
  // return without printing, with an empty success, or an empty failure for the PDF.
  QPointer<TStampeContestuali> controllore(stampe);
  TPuxStampeFinestra finestra;
  finestra.StampaPredefinita = [controllore]() -> KvStatus {
    if (!controllore) return {};
    if (KvStatus pronto = PreparaStampe(); !pronto) return pronto;
    controllore->Modo = TStampeContestuali::Anteprima;
    return controllore->StampaPredefinita();
  };
  finestra.StampaPdf = [controllore](const QString& autore, const QString& produttore, const QString& oggetto,
                                     const QString& percorso) -> KvResult<QString> {
    if (!controllore) return KvFail(QString());
    if (KvStatus pronto = PreparaStampe(); !pronto) return pronto.failure();
    controllore->Modo = TStampeContestuali::EsportaPdf;
    controllore->SetExport(autore, produttore, oggetto, percorso);
    const KvStatus fatto = controllore->StampaPredefinita();
    // The mode goes back to preview whether the export worked or not, so a later default print
    // opens a preview again.
    controllore->Modo = TStampeContestuali::Anteprima;
    if (!fatto) return fatto.failure();
    // EseguiStampa has appended ".pdf" to this path, so the caller gets the name of the file
    // written.
    return controllore->ExportPercorso;
  };
  return finestra;
}

void PuxStampeRegistraFinestre() {
  registra<TfmPuxInserimentoFirmeRPT>("TfmPuxInserimentoFirmeRPT");
  registra<TfmPuxFirme>("TfmPuxFirme");
  PuxStampaRegistraComando();
  PuxServizi.PreparaStampe = [] { return KvReport(PreparaStampe()); };
  PuxServizi.LeggiFirme = [] {
    // The signatures are read only when the print module could be made; each status is handed to
    // KvReport.
    if (KvReport(PreparaStampe())) KvReport(dmPuxStampe()->LeggiFirme());
  };
  PuxServizi.RicostruisciStampe = [] {
    // Without a print module nothing is rebuilt, and none is created here.
    if (TdmPuxStampe* dm = dmPuxStampe()) dm->AggiornaOrdineArticoli();
  };
  // The report tree: the logo, the data chosen for the template, the
  // signatures; closed again once the print is laid out.
  PuxServizi.CollegaReport = [](TKvReport& report, int templateId) -> KvStatus {
    return PrimaDellaStampa(report, templateId, KvWindowFactory::MainWindow());
  };
  PuxServizi.CollegaReportAnteprima = &DatiAnteprimaModello;
  PuxServizi.FineReport = [] { DopoLaStampa(); };
  PuxServizi.StampeContestuali = &PuxCollegaStampeContestuali;
  // The id is the one EseguiStampa marked as running, since the hook receives only the report.
  StampeContestualiPreparazione() = [](TKvReport& report) -> KvStatus {
    return PrimaDellaStampa(report, StampaContestualeId(), KvWindowFactory::MainWindow());
  };
}
