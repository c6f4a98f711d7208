#pragma once

#include "TfrKvDBFrames.h"

#include <QDate>
#include <QString>

#include <optional>

class QAction;
class TfrAbzRicerca;

namespace PuxGeneraAvcp {
enum class Fonte;
}

// The contracts to publish of the working institute and financial year:
// list (newest CIG first, quick search) and detail with the CIG, its
// description as the object, and the choice of contractor valid in the
// year. A CIG is used once per institute and year (placeholder codes with
// "00000000" excepted) and must have a description and an assignment date.
// Deleting a contract deletes its participants with it, in one transaction.
class TfrPuxPrevAvcp : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxPrevAvcp(QWidget* parent = nullptr);
  ~TfrPuxPrevAvcp() override;

  TKvQueryCollection* xqcAvcp;
  TKvDBLookupEdit* xdlCig;
  TKvDBLookupEdit* xdlCigDesc;
  TKvDBLookupEdit* xdlSceltaContraente;
  TKvDBDateEdit* xddData;
  TfrAbzRicerca* frAbzRicerca1;
  // Bulk generation from the orders, commitments, invoices and procedures
  // of the year.
  QAction* acInsDaOrdini;
  QAction* acInsDaImpegni;
  QAction* acInsDaFatture;
  QAction* acInsDaPreventivi;

  // The clerk ticks the CIGs of the source to publish; each becomes a
  // contract with its suppliers. Then the list is read again and shows the
  // contract generated last. Returns how many contracts were generated.
  int InserisciDa(PuxGeneraAvcp::Fonte fonte);

  // (Re)opens the list of the working institute and year and hands it to
  // the quick search.
  KvStatus Apri();
  // The current contract's id, -1 when none (or a new one not yet stored).
  int IdCorrente() const;

  struct Rifiuto {
    QString campo;
    QString testo;
  };
  // The rules of the row being typed; when several checks of the CIG fail
  // the last one's text is given.
  std::optional<Rifiuto> Controlla() const;
  // The checks of a CIG for the row being typed (used once per institute
  // and year, with description and assignment date).
  std::optional<Rifiuto> ControllaCig(const QVariant& cig) const;
  // The save action: the rules (the message names the field, which takes
  // the focus), the date of a record typed without one, the post.
  bool Salva();

  static QString TestoCigDoppio();
  static QString TestoCigSenzaDescrizione();
  static QString TestoCigSenzaData();
  // The date of a contract typed in without one.
  static QDate DataPredefinita() { return QDate(2013, 1, 1); }

 private:
  QString descrizioneCig() const;
  void impostaListe(const QDate& data);

  bool m_listaCompleta = false;
  int m_ultimoGenerato = 0;
};
