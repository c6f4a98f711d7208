#pragma once

#include "KvResult.h"
#include "TfrKvDBFrames.h"

#include <QString>

#include <optional>

class TKvQueryCollection;
struct TKvQueryProp;

// Base of the lists that hang below the current procedure of the procedures
// window (invited suppliers, supply conditions): one procedure at a time,
// its rules checked once (Controlla) by the save and delete actions and by
// every post or delete of the list, and the save the window runs before the
// procedure moves.
class TfrPuxDettaglioPreventivo : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  ~TfrPuxDettaglioPreventivo() override;

  int Preventivo() const { return m_iPreId; }
  // Stores the row being typed through the frame's save; fails (the user
  // has been told why) while the row stays in edit.
  KvStatus SalvaInSospeso();

  // The first rule the row being typed (or, with perCancellare, the current
  // row about to be deleted) breaks: the field to send the user to and the
  // message; a failed read is a refusal too.
  struct Rifiuto {
    QString campo;
    QString testo;
  };
  virtual std::optional<Rifiuto> Controlla(bool perCancellare = false) const = 0;
  static QString TestoNessunPreventivo();

 protected:
  // The list of table's rows of one procedure (parameter :IPREID).
  TfrPuxDettaglioPreventivo(const QString& table, QWidget* parent);
  TKvQueryCollection* Lista() const { return m_lista; }
  // Closes the list and reopens it for the procedure (-1: none). A row
  // still typed is dropped: the window saved it before moving.
  void ApriPreventivo(int iPreId);
  // The current row is in insert state.
  bool inserendo() const;
  // The actions and fields follow the current row (its lock) and state.
  virtual void SeguiRiga() {}

 private:
  bool salva();
  bool cancella();

  TKvQueryCollection* m_lista;
  QString m_tabella;
  int m_iPreId = -1;
};
