#pragma once

#include "KvQueryCollection.h"
#include "KvResult.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// The offers of the working institute and financial year (xqcOfferte) and
// the detail of the current offer (xqcDettagli, held in memory): per
// article, one row per requested article with its price and one mark per
// detail of the procedure's criterion; global, one row per detail with its
// mark. No widget here.
//
// An offer is saved with its price rows and marks in one post, all or
// nothing; prices and marks go to the database as bound exact decimals.
class TdmPuxOfferte : public QObject {
  Q_OBJECT
 public:
  explicit TdmPuxOfferte(QObject* parent = nullptr);
  ~TdmPuxOfferte() override;

  TKvQueryCollection* xqcOfferte;
  TKvQueryCollection* xqcDettagli;

  // A mark column of the per-article detail, one per criterion detail,
  // heaviest first.
  struct TColonna {
    int indice = -1;     // the field's index in xqcDettagli
    int idDec = -1;      // the criterion detail
    QString campo;       // "VOTO_1"...
    QString campoId;     // the mark's id ("PTO_1"...)
    QString titolo;      // "Voto " and the description, 30 characters in all
    QString descrizione;
    double peso = 0;
  };

  static QString SqlLista();
  static QString SqlInsert();
  static QString SqlUpdate();
  // The invited suppliers an offer may be for: those of procedures of the
  // working year (or expiring in it, or without expiry) with requested
  // articles and without an offer, and the one of the offer :IOFFID.
  // Carries ##WHERE##.
  static QString SqlCandidati();

  KvStatus Apri();
  int IdCorrente() const;  // the current offer (0 while inserting, -1 none)
  bool Bloccata() const;   // the current offer is locked
  bool Globale() const;    // the current offer's procedure compares globally

  // The invited suppliers (IPREBENID) the lookup offers while the offer
  // iOffId (0: a new one) is typed, in the lookup's order.
  KvResult<QList<int>> Candidati(int iOffId) const;

  // Rebuilds the detail for the current offer, its procedure and mode.
  // While the offer is being edited, the rows of the layout left behind
  // are deleted at the save.
  KvStatus CostruisciDettagli();
  bool DettagliGlobali() const { return m_globale; }
  const QList<TColonna>& Colonne() const { return m_colonne; }
  const TColonna* Colonna(const QString& campo) const;

  // The procedure and supplier of the offer being typed changed: the
  // criterion, mode, date (today or the procedure's, whichever is later)
  // and the detail follow.
  KvStatus ScegliPreventivo(int iPreBenId);

  // A price or mark typed in row of the detail. A text that is not a
  // number (or has too many decimals) is refused and the cell keeps its
  // value; a mark outside 0..10 is refused and becomes 0. The offer is
  // then being edited, and a per-article amount follows the prices.
  KvStatus ImpostaPrezzo(int riga, const QString& testo);
  KvStatus ImpostaVoto(int riga, const QString& campo, const QString& testo);
  // The same mark on every article, in the column of the criterion detail.
  void AssegnaStessoVoto(const QString& campo, const QVariant& voto);
  // The amount of a per-article offer from the detail's prices.
  void RicalcolaImporto();

  struct Rifiuto {
    QString campo;
    QString testo;
  };
  // The rules of the save: a procedure chosen, a date not before the
  // procedure's, every mark within 0..10.
  std::optional<Rifiuto> Controlla() const;
  // Saves the offer with its prices and marks in one transaction.
  KvStatus Salva();
  // Deletes the current offer; refused with the warehouse order that comes
  // from it when there is one.
  KvStatus Cancella();

  // Only the offers of a procedure (-1: every offer).
  KvStatus FiltraPreventivo(int iPreId);
  int PreventivoFiltrato() const { return m_filtroPreventivo; }

  static QString TestoVotoFuoriIntervallo();
  static QString TestoDataOfferta();
  static QString TestoOffertaGiaPresente();
  static QString TestoOrdineCollegato(const QString& ordine, const QString& preventivo);
  // "Vuoi assegnare il voto ... per il criterio ... a tutti gli articoli"
  static QString DomandaStessoVoto(const QVariant& voto, const QString& criterio);

 signals:
  // The detail was built again (its layout and mark columns may differ).
  void dettagliCostruiti();

 private:
  void costruisciStatement();
  QString filtroPreventivo() const;
  void inModifica();
  QVariant valore(int riga, const QString& campo) const;

  QList<TColonna> m_colonne;
  bool m_globale = false;
  int m_preBenDettagli = -1;
  QList<int> m_artDaCancellare;  // TOFFART rows
  QList<int> m_ptoDaCancellare;  // TPTO_PUNTIOFFERTA rows
  // Values bound to the statements of the running post, by position.
  QList<QList<QPair<QString, QVariant>>> m_parametri;
  QList<bool> m_usaArticolo;  // the statement takes the price row inserted before it
  QString m_importoEsatto;  // a per-article amount as summed, for the post
  int m_offertaCatturata = -1;
  int m_articoloCatturato = -1;
  int m_filtroPreventivo = -1;
  bool m_costruendo = false;
};

// Exact amount of quantities times prices: each quantity taken to four
// decimals, each price to six, products summed in integers and the total
// rounded to six decimals (half away from zero). Values are doubles of the
// collections or decimal texts; the result is decimal text with a point.
struct TRigaImporto {
  QVariant quantita;
  QVariant prezzo;
};
QString ImportoArticoli(const QList<TRigaImporto>& righe);
