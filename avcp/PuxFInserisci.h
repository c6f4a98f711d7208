#pragma once

#include "KvResult.h"
#include "TfmKvDialog.h"

#include <QList>
#include <functional>
#include <QString>

class QAction;
class QToolBar;
class TKvDBGrid;
class TKvQueryCollection;

namespace PuxGeneraAvcp {
struct Candidato;
}

// "Inserisci dati": the CIGs a bulk generation may turn into contracts,
// each with a tick box in the last column. The caller sets the caption, the
// title of the amount column (hidden when empty) and the candidate list;
// the window binds the date range and the financial year of the working
// context. OK needs at least one ticked row.
class TfmPuxInserisci : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmPuxInserisci(QWidget* parent = nullptr);
  ~TfmPuxInserisci() override;

  TKvQueryCollection* xqcMain;
  TKvDBGrid* grMain;
  QToolBar* tbMain;
  QAction* acSelTutti;
  QAction* acSelDaDicembre;
  QAction* acInverti;
  QAction* acAnnulla;

  void SetCaption(const QString& caption);
  // Title of the amount column; an empty title hides it.
  void SetQuintaColonna(const QString& titolo);
  // The candidate list, with the parameters :dStart, :dEnd and
  // :iAvcEsercizioFin; opened by the modal run when not opened before.
  void SetCommandText(const QString& sql);
  KvStatus Apri();

  // The tick of the current row: 0 becomes 1, anything else 0.
  void InvertiCorrente();
  void SelezionaTutti();
  // Ticks exactly the CIGs assigned from 1 December of the year before the
  // financial year on; those without a date stay unticked.
  void SelezionaDaDicembre();
  void InvertiSelezione();
  void AnnullaSelezione();

  bool Spuntata(int row) const;
  int Spuntate() const;
  // The rows ticked, in list order.
  QList<int> RigheSpuntate() const;

  // The ticked CIGs as candidates of the generation, in list order.
  QList<PuxGeneraAvcp::Candidato> Scelti() const;

  static QString TestoNessunaSelezione();

  int exec() override;

 protected:
  bool CanAccept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sets the tick of every row from what spunta says of it, then goes back
  // to the row that was current, painting once at the end.
  void impostaTutte(const std::function<bool(int row)>& spunta);
  void impostaSpunta(int row, bool on);
  bool colonnaSpunta(int column) const;
};
