#pragma once

#include "TfrKvDBFrames.h"

#include <QString>

#include <optional>

class QLabel;

// The participants of one contract to publish, and which of them were
// awarded it: award and paid amounts and the dates of the works belong to
// awardees only. The labels give, for the supplier and the contract's CIG,
// the committed, paid and ordered totals the bookkeeping knows.
class TfrPuxPartecAggiudic : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrPuxPartecAggiudic(QWidget* parent = nullptr);
  ~TfrPuxPartecAggiudic() override;

  TKvQueryCollection* xqcMain;
  TKvDBLookupEdit* xleFornitore;
  TKvDBCheckBox* xckAggiudicatario;
  TKvDBNumberEdit* xdnImpAggiudic;
  TKvDBNumberEdit* xdnImpLiquidato;
  TKvDBDateEdit* xddDataInizioLav;
  TKvDBDateEdit* xddDataFineLav;
  QLabel* laImpegnato;
  QLabel* laPagato;
  QLabel* laOrdinato;

  // Closes the list and reopens it for the contract (-1: none, nothing can
  // be added). A row still typed is dropped: the window saved it first.
  void SetContratto(int iAvcId);
  int Contratto() const { return m_iAvcId; }

  // The first rule the row being typed breaks: field and message.
  struct Rifiuto {
    QString campo;
    QString testo;
  };
  std::optional<Rifiuto> Controlla() const;
  static QString TestoNessunContratto();

  // Stores the row being typed through the frame's save; false (told)
  // while it stays in edit.
  bool SalvaInSospeso();

 private:
  bool salva();
  void seguiRiga();
  void aggiudicatarioCliccato(bool aggiudicatario);
  bool aggiudicatario(int row) const;

  int m_iAvcId = -1;
};
