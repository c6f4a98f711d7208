#pragma once

#include "KvResult.h"
#include "TfmKvWizard.h"

#include <QDate>
#include <QList>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QToolBar;
class TKvDBGrid;
class TKvQueryCollection;

// The period of the requests the wizard gathers: the procedures window asks
// it ("Scelta Date") before it runs the wizard, and it keeps its last value
// for the whole process.
struct TGenRic {
  QDate UltimoGiorno;
  QDate PrimoGiorno;
};
extern TGenRic GenRic;

// One article ticked in the wizard: what a new procedure asks for it.
struct TArticoloDaRichieste {
  int iArtId = -1;
  double Quantita = 0;  // quantity to order, > 0, at most 3 decimals
  QString Note;         // the notes of the article's requests, one per line (may be empty)
};

// The notes of the requests of an article in a period: the trimmed,
// non-empty notes of its request rows of the working institute and year,
// in unlocked requests whose date of need falls in the period, one per line.
KvResult<QString> NoteRichiesteArticolo(int iArtId, const QDate& primoGiorno, const QDate& ultimoGiorno);

// "Genera Preventivo dalle Richieste": the articles requested in the period
// GenRic by the unlocked requests of the working institute and year, summed
// per article, with their stock; the user ticks the ones to order and sets
// their quantities. The wizard writes nothing: after OK its caller reads
// Articoli() and builds the procedure.
//
//   TfmPuxFWGeneraPrevRic wizard(this);
//   const KvResult<bool> attesa = wizard.RichiesteInAttesa();
//   if (!attesa) ...error...; else if (!*attesa) "Non ci sono Richieste in attesa.";
//   else if (wizard.exec() == QDialog::Accepted) for (const auto& a : wizard.Articoli()) ...
class TfmPuxFWGeneraPrevRic : public TfmKvWizard {
  Q_OBJECT
 public:
  explicit TfmPuxFWGeneraPrevRic(QWidget* parent = nullptr);
  ~TfmPuxFWGeneraPrevRic() override;

  // True when the period holds requests waiting (not closed, not locked) of
  // the working institute and year: only then the caller shows the wizard.
  KvResult<bool> RichiesteInAttesa() const;

  // Loads the articles, then shows the wizard; a list that cannot be read
  // is reported and the wizard ends as cancelled.
  int exec() override;
  // (Re)loads the articles of the period: ticks and quantities start afresh.
  KvStatus CaricaArticoli();

  // The ticked rows with their quantities and notes, set by a successful OK.
  QList<TArticoloDaRichieste> Articoli() const { return m_articoli; }

  // Ticks, unticks or inverts every row of the list (as filtered).
  void SelezionaTutti();
  void DeselezionaTutti();
  void InvertiSelezione();
  // Toggles the tick of a row of the list.
  void CambiaSelezione(int riga);
  // Sets the quantity of a row from text typed the Italian way; false, after
  // the message, when it is not a quantity.
  bool ImpostaQuantita(int riga, const QString& testo);
  // Filters the list to the rows whose commodity code, commodity detail,
  // description or article code contain the text (any case); empty: every row.
  KvStatus Filtra(const QString& testo);

  TKvQueryCollection* xqcArticoli;
  QLabel* lbTitolo;
  QLabel* lbRicerca;
  QLineEdit* edRicerca;
  QTimer* tmRicerca;
  TKvDBGrid* grArticoli;
  QToolBar* tbSelezione;
  QAction* acSelezionaTutti;
  QAction* acDeselezionaTutti;
  QAction* acInvertiSelezione;
  QAction* acSeleziona;
  QAction* acDeseleziona;

 protected:
  bool OnFinish() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void impostaSelezione(int riga, bool valore);
  void perOgniRiga(const std::function<void(int)>& fai);

  QList<TArticoloDaRichieste> m_articoli;
};
