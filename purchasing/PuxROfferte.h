#pragma once

#include "PuxServizi.h"

#include "TfrKvDBFrames.h"

#include <QDate>
#include <QList>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TdmPuxOfferte;
class TfrAbzRicerca;
class TKvDBCheckBox;
class TKvDBDateEdit;
class TKvDBEdit;
class TKvDBGrid;
class TKvDBLookupEdit;
class TKvDBMemo;
class TKvDBNumberEdit;

// The offers frame over its data module: the list of the working institute
// and year (padlock on locked offers, quick search, the procedure filters),
// the detail with the procedure and supplier chosen among the invited
// suppliers without an offer, the criterion and mode of the procedure, the
// DURC of the supplier, and the detail grid of prices and marks (per
// article, or one mark per criterion detail in a global comparison).
class TfrPuxOfferte : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxOfferte(TdmPuxOfferte& modulo, QWidget* parent = nullptr);
  ~TfrPuxOfferte() override;

  TdmPuxOfferte* const dm;
  TKvDBLookupEdit* xdlPreventivo;
  TKvDBLookupEdit* xdlCriterioComp;
  TKvDBCheckBox* xckTipoComparazione;
  TKvDBEdit* xdeNumProtocollo;
  TKvDBDateEdit* xddDataOfferta;
  TKvDBNumberEdit* xdnImporto;
  TKvDBMemo* xdmNote;
  TKvDBLookupEdit* xdlDurc;
  QStackedWidget* pcDettagli;
  QWidget* gbDettaglioOfferte;
  QWidget* gbDettaglioGlobale;
  QLabel* laCriterio;
  TKvDBGrid* grDettaglioOfferte;
  TKvDBGrid* grDettaglioGlobale;
  QPushButton* buStessoVoto;
  TfrAbzRicerca* frRicerca;
  QAction* acFiltroInstantaneo;
  QAction* acFiltro;
  QToolButton* obFiltro;
  QAction* acStampa;
  QToolButton* obStampa;

  // (Re)opens the list and hands it to the quick search.
  KvStatus Apri();

  // The save action: the fields' own checks, the offer's rules (the
  // message names the field, which takes the focus), the post of the offer
  // with its prices and marks.
  bool Salva();
  // The delete action: the standard delete, refused with the warehouse
  // order that comes from the offer.
  bool Cancella();
  // A cell of the detail typed by the user (a price or a mark); false when
  // refused (told).
  bool ImpostaCella(TKvDBGrid* grid, int riga, const QString& campo, const QString& testo);
  // "Assegna lo stesso voto": asks, then gives every article the mark of
  // the current cell.
  void StessoVoto();
  // "Filtro Instantaneo": only the offers of the current offer's procedure,
  // or every offer again.
  void FiltroInstantaneo();
  // "Filtra per Offerta": the procedure chosen in the filter dialog (or
  // every offer when a filter is on).
  void Filtro();
  void Stampa();

  // The DURC lookup offers the codes of this supplier valid at this date.
  int BeneficiarioDurc() const { return m_beneficiarioDurc; }
  QDate DataDurc() const { return m_dataDurc; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void seguiRiga();
  void seguiDettagli();
  void colonnaCorrente();
  void impostaDurc(int beneficiario, const QDate& data);
  void aggiornaFiltro();

  int m_beneficiarioDurc = -2;
  QDate m_dataDurc;
  int m_offertaLookup = -2;
  QMetaObject::Connection m_colonnaLink;
  QList<std::function<bool()>> m_conferme;  // the cells still being typed
  TPuxStampeFinestra m_stampe;
};
