#pragma once

#include "PuxServizi.h"

#include "TfrKvDBFrames.h"

#include <QString>

class QAbstractTableModel;
class QGroupBox;
class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TdmPuxPrevProspetto;
class TfrAbzRicerca;
class TKvDBCheckBox;
class TKvDBDateEdit;
class TKvDBEdit;
class TKvDBLookupEdit;
class TKvDBMemo;

// The comparison chart over its data module: the procedures of the working
// institute and year (padlock on locked ones, quick search, filter on the
// unlocked ones), and on the detail page the procedure read-only, its
// comparison notes, the chart of its articles against its invited
// suppliers with the winning cells in lime, the totals row of a global
// comparison, the mark labels of the cell entered, and beside the chart how
// the award of the current article was reached, which the clerk can copy.
//
// A double click chooses a winner, Delete unmarks the article's winner at
// once; choices and final quantities are written when the procedure is
// saved, all together. Leaving a changed chart (another procedure, closing)
// asks "Salvare le modifiche?".
class TfrPuxPrevProspetto : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxPrevProspetto(TdmPuxPrevProspetto& modulo, QWidget* parent = nullptr);
  ~TfrPuxPrevProspetto() override;

  TdmPuxPrevProspetto* const dm;
  TKvDBEdit* xdeCodice;
  TKvDBDateEdit* xddData;
  TKvDBDateEdit* xddDataScadenza;
  TKvDBEdit* xdeDescrizione;
  TKvDBEdit* xdeProtocollo;
  TKvDBMemo* xdmNote;
  TKvDBLookupEdit* xdlCriterioComp;
  TKvDBCheckBox* xckTipoComparazione;
  TKvDBMemo* xdmNoteComp;
  QLabel* laCriteri1;
  QLabel* laCriteri2;
  QLabel* laCriteri3;
  QLabel* laCriteri4;
  QTableView* gbProspetto;
  QTableView* gbTotali;
  QGroupBox* pnSpiegazione;
  QPlainTextEdit* txSpiegazione;
  QPushButton* buCopiaSpiegazione;
  TfrAbzRicerca* frRicerca;
  QAction* acCalcola;
  QAction* acAnnullaComp;
  QAction* acFiltro;
  QAction* acStampa;
  QToolButton* obStampa;

  // (Re)opens the list on its first row and hands it to the quick search.
  KvStatus Apri();
  // Builds the chart of the current procedure again from the database.
  void Ricostruisci();

  // The actions.
  void Calcola();
  void AnnullaComparazione();
  void Filtro();
  void Stampa();
  bool Salva();
  void Annulla();
  // A double click on a cell of the chart or of the totals row.
  void Scegli(const QModelIndex& cella);
  void SceltaTotale(const QModelIndex& cella);
  // The Delete key on the chart.
  void Smarca();
  // Copies the explanation shown to the clipboard.
  void CopiaSpiegazione();

  // The explanation of the award of an article (a chart row), as the panel
  // and the tooltip of its cells show it; empty when there is none.
  QString Spiegazione(int riga) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void compatta();
  void impostaFiltro(bool attivo);
  void aggiornaStato();
  void aggiornaEtichette();
  void aggiornaSpiegazione();
  void segui();
  void rinfresca();

  QAbstractTableModel* m_modello;
  QAbstractTableModel* m_modelloTotali;
  int m_costruito = -2;
  bool m_filtroProprio = false;
  TPuxStampeFinestra m_stampe;
};
