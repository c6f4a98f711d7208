#pragma once

#include "KvResult.h"
#include "mbaUReport.h"
#include "mbaURptParams.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>


class TKvAttReport;
class TKvReport;
class TKvReportDocument;

// While a contextual print runs, the print data module reads which one it
// is and the parameters of the record to print.
bool StampaContestualeInCorso();
int StampaContestualeId();  // -1 when none runs
const TRptParams& StampaContestualeParametri();

// The hook the print data module installs: binds the data sets and the
// value supplier of a report about to be laid out.
std::function<KvStatus(TKvReport& report)>& StampeContestualiPreparazione();

// The prints of one category offered by a window's print button: its
// drop-down menu lists them (the specific prints of the current record
// first, then the general ones) and runs the chosen one in preview or to a
// PDF file.
class TStampeContestuali : public QObject {
  Q_OBJECT
 public:
  enum ModoOutput { Anteprima = 1, EsportaPdf = 2 };

  TStampeContestuali(int applicationId, const QString& categoria, QObject* parent = nullptr);

  void SetAttivazioneReport(TKvAttReport* command) { m_attivazione = command; }
  // The menu is rebuilt each time it pops up.
  void SetPopupMenu(QMenu* menu);
  // The owner adds the current record's parameters to the list.
  void SetParametri(std::function<void(TRptParams&)> supplier) { m_fornitore = std::move(supplier); }
  void SetExport(const QString& autore, const QString& produttore, const QString& oggetto, const QString& percorso);

  bool MostraGenerali = true;
  bool MostraPersonalizzati = true;
  bool IntestazioneGenerali = false;  // a disabled "Stampe generali" item before the general prints
  int ImmagineIntestazione = 3;
  int ImmagineReport = 0;
  int ImmaginePersonalizzato = 1;
  bool Diagnostica = false;
  bool StampaPrimaGenerale = false;  // the button prints the first general print when no specific one exists
  int Modo = Anteprima;
  QString ExportAutore;
  QString ExportProduttore;
  QString ExportOggetto;
  bool ExportOpzione = false;
  // Before a PDF export, the file name without ".pdf"; after it, the file written.
  QString ExportPercorso;

  // Menu icons by image index (none when unset).
  std::function<QIcon(int index)> Immagini;
  // Shows a laid-out report (image 5 for customised copies, else 4); by
  // default a preview window of its own.
  std::function<void(const TKvReportDocument& document, const QString& titolo, int immagine)> MostraAnteprima;

  // The category's reports as loaded at creation (null when they could not be read).
  const TReportList* Reports() const { return m_reports ? &*m_reports : nullptr; }
  QMenu* PopupMenu() const { return m_menu; }

  KvStatus CostruisciMenu();
  // The print button: the first specific print, or the first general one
  // when allowed; otherwise the user is told there is none.
  KvStatus StampaPredefinita();
  KvStatus EseguiStampa(int reportId);

 private:
  TRptParams parametriCorrenti() const;

  std::optional<TReportList> m_reports;
  KvFailure m_loadFailure;
  TKvAttReport* m_attivazione = nullptr;
  QPointer<QMenu> m_menu;
  std::function<void(TRptParams&)> m_fornitore;
};
