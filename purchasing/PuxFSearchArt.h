#pragma once

#include "TfmKvSearch.h"

class QComboBox;

// "Articoli": the search window of the article lookups of a procedure. It
// lists the articles that have a stock row for the working institute and
// financial year, with their stock, last loading price, unit and average
// cost, under one of three filters ("Filtra Articoli per"): none, articles
// under their minimum stock, articles of a supplier. The rows are ordered by
// code or by description first, as the lookup that opened the window asks,
// then by the column the user clicked.
//
// A lookup that gives a filter context finds the filter it left the last
// time (reset whenever the procedure-side windows open); without context the
// window starts at "(Nessuna condizione)" every time.
class TfmPuxSearchArt : public TfmKvSearch {
  Q_OBJECT
 public:
  enum Ordine { PerCodice = 1, PerDescrizione = 2 };
  enum Filtro { NessunaCondizione = 0, Sottoscorta = 1, Fornitore = 2 };
  // The context of the code lookup of the requested articles.
  static constexpr int kContestoArticoliPreventivo = 2;

  explicit TfmPuxSearchArt(QWidget* parent = nullptr);
  ~TfmPuxSearchArt() override;

  // The order and the filter context (-1: none); the filter starts at the
  // context's remembered choice. The statement, columns and the working
  // institute and year are taken here.
  void Imposta(int ordine, int contesto = -1);
  int Ordine() const { return m_ordine; }
  int ContestoFiltro() const { return m_contesto; }

  // The supplier of the "Fornitore" filter (none: the filter lists nothing).
  void SetFornitore(int idBeneficiario);

  // Chooses a filter and reads the list again.
  void SetFiltro(int filtro);
  int FiltroScelto() const;

  // The statement of a filter for an order: the institute, year and
  // supplier are its parameters :IDWGID, :IESFIN, :IBENID.
  static QString TestoRicerca(int filtro, int ordine);

  QComboBox* cbFiltro;

  // The modal run; at the end the filter choice is remembered for the context.
  int exec() override;

 private:
  void applicaFiltro();

  int m_ordine = PerCodice;
  int m_contesto = -1;
  int m_fornitore = -1;
};

// The article code a clerk works with (parameter "PUXP_ArtCod"): the field of
// the own code (0), of the manufacturer code (1) or of the ISO code (2).
QString CampoCodiceArticolo(int artCod);
