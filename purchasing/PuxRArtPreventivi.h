#pragma once

#include "TfrKvDBFrames.h"

#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;
class TKvDBLookupEdit;
class TKvDBMemo;
class TKvDBNumberEdit;

// "Articoli Preventivo": the articles a procedure asks quotations for, each
// with its requested quantity and a note, on the "Articoli" page of the
// procedures window. Articles come from the registry among those with a
// stock row for the working institute and year (rows of articles that lost
// it are not listed), chosen by code or description (two lookups on the same
// article, with the search window "Articoli"), or read by a bar-code reader.
//
// A row is stored only with an article and a quantity above zero; an article
// occurs once per procedure; changing a row of a procedure that has offers
// asks first. A locked row, or every row of a locked procedure, stays as it is.
class TfrPuxArtPreventivi : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxArtPreventivi(QWidget* parent = nullptr);
  ~TfrPuxArtPreventivi() override;

  // Closes the list and opens it again for a procedure (-1: none, the list
  // stays closed); a locked procedure is shown read-only. Shows why the
  // list could not be read.
  void SetPreventivo(int iPreId, bool bloccato);
  int Preventivo() const { return m_preventivo; }
  // Saves a row being typed before the procedure above moves; fails (the
  // user has been told why) when the row stays unsaved.
  KvStatus SalvaInSospeso();

  TKvQueryCollection* xqcArtPreventivi;
  TKvDBLookupEdit* xdlCodArt;
  TKvDBLookupEdit* xdlArticolo;
  QLineEdit* edCodBarre;
  TKvDBNumberEdit* xdnMerceRichiesta;
  TKvDBMemo* xmeNote;
  TKvDBMemo* xmNoteArticolo;
  QPushButton* buCopia;

  // The rule of a row as the database must never get it: its message, or
  // nothing when the row may be stored.
  struct Rifiuto {
    QString campo;
    QString testo;
  };
  static std::optional<Rifiuto> ControllaRiga(const QVariant& idArticolo, const QVariant& quantita);
  static QString TestoQuantita();
  static QString TestoArticoloGiaInserito();
  static QString TestoOfferteCollegate();

  // The save action: the fields' own checks, the row's rule, the question
  // for a procedure with offers, the post; an article already in the
  // procedure is refused and the change undone.
  bool Salva();
  // The delete action: asks first; a row whose price an offer holds stays.
  bool Cancella();
  static QString TestoArticoloQuotato();
  // Enter in the bar-code field: a code beginning with "8" chooses the
  // article whose manufacturer code it is (one with a stock row for the
  // year). True when an article was chosen.
  bool LeggiCodiceBarre();
  // Copies the article's notes into the row's note.
  void CopiaNoteArticolo();
  // The procedure has offers from its invited suppliers.
  KvResult<bool> HaOfferte() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void impostaCodiceArticolo();
  void leggiArticolo(int idArticolo);
  void seguiRiga();
  bool rigaBloccata() const;

  int m_preventivo = -1;
  bool m_bloccato = false;
  bool m_avvisoQuantita = false;
  int m_listaDwg = -2;  // the institute and year the lookups list
  int m_listaEsercizio = -2;
};
