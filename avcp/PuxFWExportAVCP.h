#pragma once

#include "KvWindowFactory.h"
#include "PuxUExportAvcp.h"
#include "TfmKvWizard.h"

#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class TfmPuxExportAVCPModello;

// "Esporta dati AVCP": the yearly publication of the contracts, in one of
// three modes chosen by the command that opens it: 1 the XML dataset, 0 a
// PDF print of the same list, 2 a spreadsheet. Page 1 holds the header of
// the publication, page 2 the contracts to tick; "Esporta" writes.
class TfmPuxExportAVCP : public TfmKvWizard, public KvFormArgsReceiver {
  Q_OBJECT
 public:
  enum Modo { ModoPdf = 0, ModoXml = 1, ModoExcel = 2 };

  explicit TfmPuxExportAVCP(QWidget* parent = nullptr);
  ~TfmPuxExportAVCP() override;

  void SetFormArgs(const KvFormArgs& args) override { SetModo(args.tipo); }
  void SetModo(int modo);
  int Modo() const { return m_modo; }

  // Page 1.
  QLineEdit* edTitolo = nullptr;
  QLineEdit* edAbstract = nullptr;
  QComboBox* cbAnno = nullptr;
  QDateEdit* dtpStart = nullptr;
  QDateEdit* dtpEnd = nullptr;
  QLineEdit* edNome = nullptr;
  QLineEdit* edCodFisc = nullptr;
  QLineEdit* edPubblicatore = nullptr;
  QLineEdit* edUrl = nullptr;
  // Page 2.
  QTableView* grMain = nullptr;
  QAction* acSelezionaTutti = nullptr;
  QAction* acSeleziona40000 = nullptr;
  QAction* acInvertiSelezione = nullptr;
  QAction* acAnnullaSelezione = nullptr;
  QLabel* lbSelezionati = nullptr;
  QPlainTextEdit* meLog = nullptr;

  // The list of page 2 and its ticks.
  const QList<PuxExportAvcp::Contratto>& Contratti() const { return m_contratti; }
  int Selezionati() const { return m_selezionati; }
  void CambiaSelezione(int riga);
  void SelezionaTutti();
  void Seleziona40000();
  void InvertiSelezione();
  void AnnullaSelezione();
  // The header typed on page 1.
  PuxExportAvcp::Intestazione Intestazione() const;
  // The column of the ticks.
  static constexpr int kColonnaSpunta = 7;

  // The save dialog of the spreadsheet: the proposed file in, the chosen
  // one out (empty: cancelled). Tests answer it.
  std::function<QString(const QString& proposta)> ScegliFileFoglio;

 protected:
  void showEvent(QShowEvent* event) override;
  bool CanGoNext(int page) override;
  void OnPageChanged(int from, int to) override;
  bool OnFinish() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prepara();
  PuxExportAvcp::Filtro filtro() const;
  KvStatus caricaContratti();
  void aggiornaContatore();
  bool esportaXml();
  bool esportaPdf();
  bool esportaExcel();
  void mostraLog(const QStringList& righe);

  int m_modo = ModoXml;
  bool m_preparato = false;
  QList<PuxExportAvcp::Contratto> m_contratti;
  PuxExportAvcp::Partecipanti m_partecipanti;
  int m_selezionati = 0;
  QWidget* m_paginaSelezione = nullptr;
  QList<QWidget*> m_soloXml;
  TfmPuxExportAVCPModello* m_modello = nullptr;
};
