#pragma once

#include "PuxServizi.h"

#include "TfrKvDBFrames.h"

#include <QDate>

#include <functional>
#include <vector>

class QAction;
class QToolButton;
class TdmPuxPreventivi;
struct TArticoloDaRichieste;
class TfrAbzRicerca;
class TKvDBCheckBox;
class TKvDBDateEdit;
class TKvDBEdit;
class TKvDBLookupEdit;
class TKvDBMemo;

// The procedures frame over its data module: the list of the working
// institute and year (padlock on locked procedures, quick search), the
// detail with its lookups (criterion; CIG and CUP valid at the procedure's
// date; choice of contractor valid in the year), the number and date rules,
// delete with its message, duplicate, print and mail buttons.
class TfrPuxPreventivi : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxPreventivi(TdmPuxPreventivi& modulo, QWidget* parent = nullptr);
  ~TfrPuxPreventivi() override;

  TdmPuxPreventivi* const dm;
  TKvDBEdit* xdeCodice;
  TKvDBDateEdit* xddData;
  TKvDBDateEdit* xddDataScadenza;
  TKvDBEdit* xdeDescrizione;
  TKvDBMemo* xdmNote;
  TKvDBEdit* xdeProtocollo;
  TKvDBLookupEdit* xdlCriterioComp;
  TKvDBCheckBox* xckTipoComparazione;
  TKvDBLookupEdit* xdlCig;
  TKvDBLookupEdit* xdlCup;
  TKvDBLookupEdit* xdlSceltaContraente;
  TfrAbzRicerca* frRicerca;
  QAction* acDuplica;
  QAction* acCreaDaRichiesta;
  QAction* acStampa;
  QToolButton* obStampa;
  QToolButton* obMail;

  // (Re)opens the list on its first row and hands it to the quick search.
  KvStatus Apri();

  // The save action: the module's rules (the message names the field, which
  // takes the focus), the question about an empty expiry date, the post.
  bool Salva();
  // A new procedure with the next number and the first date it may take;
  // its save also inserts the articles given (chosen from the requests).
  bool Nuovo(const std::vector<TArticoloDaRichieste>& articoli = {});
  // The delete action: the standard delete, refused with the procedure's
  // number when offers refer to it.
  bool Cancella();
  // Asks, then copies the current procedure with its articles, suppliers
  // and conditions, and moves to the copy.
  bool Duplica();
  // The print button: the first print of the procedures' print set.
  void Stampa();

  // Called when the user asks for a procedure from the requests (the window
  // runs the wizard).
  std::function<void()> CreaDaRichiesta;
  // Asked before a new procedure starts or the list moves to a copy: the
  // window's pages save the rows they are typing (false: they could not).
  std::function<bool()> SalvaDettagli;

  // The reference date of the CIG and CUP lists: the procedure's date, or
  // today while no procedure is shown.
  QDate DataCodici() const { return m_dataCodici; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void seguiRiga();
  void impostaCodici(const QDate& data);
  void impostaSceltaContraente();

  QDate m_dataCodici;
  TPuxStampeFinestra m_stampe;
};

// The set-up of the mail button of a new procedures frame, installed by the
// mail subsystem when the program starts (purchasing does not depend on
// it). Without it the button stays disabled.
std::function<void(TfrPuxPreventivi&)>& PuxPreventiviImpostaMail();
