#pragma once

#include "KvResult.h"
#include "PuxUAcquisti.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class TKvQueryCollection;

// The comparison chart of one procedure (no widget here): the procedures of
// the working institute and year (xqcPrevProspetto), and for the current
// one the chart of its requested articles against its invited suppliers,
// the totals row of a global comparison, the choices the clerk makes on it
// and the rules that write them.
//
// Choices (a cell chosen, a final quantity typed) stay in memory until the
// procedure is saved; the save writes the notes, the chosen marks and the
// quantities in one transaction, all or nothing. Unmarking an article and
// cancelling the whole comparison are written at once.
class TdmPuxPrevProspetto : public QObject {
  Q_OBJECT
 public:
  // A mark of a price row (or of a global offer) on a criterion detail.
  struct TVoti {
    int IdDec = 0;
    QString DescS;
    QString DescL;  // cut to 20 characters, as the labels show it
    double Peso = 0;
    double Voto = 0;
  };
  // One invited supplier: its column in the chart (field index, as the
  // chart's hidden id columns count) and what its offer holds.
  struct TColonne {
    int Indice = 0;  // column in the chart; in the totals row it is Indice - 3
    int IdPreBen = 0;
    int IdBen = 0;
    QString Campo;  // the supplier's name cut to 30 characters, told apart when two agree
    QString RagSoc;
    int IdOff = 0;  // 0: no offer
    double ImportoOfferta = 0;
    QVariant OffMarcato;
    QList<TVoti> VotiGlobali;
  };
  struct TCella {
    QString Testo;
    int IdOffArt = 0;  // 0: no price row
    double Prezzo = 0;
    QList<TVoti> Voti;
  };
  struct TRiga {
    int IdArtPreventivo = 0;
    int IdOffArtMarcato = -1;
    int IdColonnaMarcato = -1;
    int IdArt = 0;
    QString CodArticolo;
    QString DescArticolo;
    QVariant Quantita;  // decimal text with a point, or null
    std::vector<TCella> Celle;  // one per supplier column
  };
  struct TTotali {
    int IdOffMarcato = -1;
    int IdColonnaMarcato = -1;
    QString DescRiga;
    QStringList Celle;
  };
  static constexpr int kPrimaColonna = 6;  // first supplier column of the chart
  static constexpr int kPrimaColonnaTotali = 3;

  explicit TdmPuxPrevProspetto(QObject* parent = nullptr);
  ~TdmPuxPrevProspetto() override;

  TKvQueryCollection* xqcPrevProspetto;

  static QString TestoNonPervenuta();

  void SetConnectionName(const QString& name);
  QSqlDatabase Connessione() const;

  // (Re)opens the procedures of the working institute and year.
  KvStatus Apri();
  int IdCorrente() const;
  bool BloccatoCorrente() const;
  bool GlobaleCorrente() const;

  // Builds the chart of the current procedure from the database, dropping
  // every choice not saved.
  KvStatus Costruisci();
  int IdPreventivo() const { return m_idPre; }
  bool Globale() const { return m_globale; }
  bool Bloccato() const { return m_bloccato; }
  const std::vector<TColonne>& Colonne() const { return m_colonne; }
  const std::vector<TRiga>& Righe() const { return m_righe; }
  const TTotali& Totali() const { return m_totali; }
  // The criterion's details, heaviest first (the mark labels' order).
  const QList<TVoti>& Dettagli() const { return m_dettagli; }
  // Ids to unmark at the next save.
  const QList<int>& DaSmarcare() const { return m_daSmarcare; }
  // A choice or a quantity was changed and not saved yet.
  bool Modificato() const { return m_modificato; }

  // The supplier column of a chart column (-1: not a supplier column).
  int ColonnaFornitore(int colonna) const;

  // The clerk chooses a cell (chart column): per article the supplier's
  // price row wins the article, on a "GLOBALE" cell the supplier's offer
  // wins the procedure. False (nothing changed) on a locked procedure, a
  // column that is no supplier's, a cell not received.
  bool Scegli(int riga, int colonna);
  // The same on the totals row (totals column).
  bool ScegliTotale(int colonna);
  // Unmarks the article of the row at once (its price row is written 0).
  // Nothing to do (false) on a locked procedure or a row without a mark.
  KvResult<bool> Smarca(int riga);
  // The final quantity of a row as the clerk typed it ("1.234,5"); refused,
  // naming "Quantità", when it is no number, has more than two decimals or
  // is negative.
  KvStatus ImpostaQuantita(int riga, const QString& testo);
  // Marks the chart changed (the procedure goes into edit).
  void Cambiato();

  // The procedure has at least one offer.
  KvResult<bool> HaOfferte(int iPreId) const;
  // The mode of the automatic award: 2 global, 0 without criterion, 1 with.
  int ModoCalcolo() const;
  // Clears every award of the procedure (marks of offers and price rows, the
  // older award amounts and work dates), all or nothing.
  KvStatus AnnullaComparazione(int iPreId);

  // The mark labels of a chart cell: one entry per criterion detail,
  // "j) description  Voto: 7,00".
  QStringList VociVoti(int riga, int colonna) const;

  // Runs the automatic award of the current procedure in its mode and
  // writes its marks (all or nothing); the chart is then built again.
  KvResult<PuxAggiudicazione> CalcolaProspetto();

  // How the award of a chart row's article was reached (in a global
  // comparison: of the procedure), as the award computes it on the current
  // data; computed once per chart built. Null with the reason in errore
  // when it cannot be told.
  const PuxSpiegazioneAggiudicazione* Spiegazione(int riga, QString* errore = nullptr) const;
  // The explanation as the side panel shows it and a clerk copies it: the
  // award's text, and a line when the chart marks another winner.
  QString TestoSpiegazione(int riga) const;
  // What a chart cell's supplier was compared on, and how it ended, for the
  // cell's tooltip.
  QString TestoCandidato(int riga, int colonna) const;

  // The rule of the save: the comparison notes fit what the chart keeps.
  // The refusal's text, or nothing.
  std::optional<QString> Controlla() const;

  static QString TestoNoteTroppoLunghe();
  static constexpr int kLunghezzaNote = 120;

 private:
  KvStatus scriviScelte(QSqlDatabase db);
  void pulisci();

  QString m_connessione;
  int m_idPre = -1;
  bool m_globale = false;
  bool m_bloccato = false;
  bool m_modificato = false;
  std::vector<TColonne> m_colonne;
  std::vector<TRiga> m_righe;
  TTotali m_totali;
  QList<TVoti> m_dettagli;
  QList<int> m_daSmarcare;
  // The award's explanation of the chart built, computed when first asked.
  mutable std::optional<KvResult<PuxAggiudicazione>> m_aggiudicazione;
};
