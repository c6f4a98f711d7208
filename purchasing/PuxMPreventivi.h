#pragma once

#include "KvResult.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

class TKvQueryCollection;
struct TKvQueryProp;
struct TArticoloDaRichieste;

// The procedures of the working institute and financial year
// (xqcPreventivi): their statements and every rule a post obeys, whatever
// path posts it. No widget here.
//
// A new procedure takes the next number of its institute and year while the
// numbering row of that institute and year is locked inside the post, so
// two clerks saving at the same moment never get the same number; it locks
// its criterion and receives the default supply conditions in the same
// transaction. A procedure given another criterion locks it and frees the
// old one, in the update's transaction; deleting a procedure frees its
// criterion. A criterion is freed only when no procedure uses it.
class TdmPuxPreventivi : public QObject {
  Q_OBJECT
 public:
  explicit TdmPuxPreventivi(QObject* parent = nullptr);
  ~TdmPuxPreventivi() override;

  TKvQueryCollection* xqcPreventivi;

  static QString SqlLista();
  static QString SqlInsert();
  static QString SqlUpdate();

  // The connection of the collection and of every statement of the module
  // (default: the global connection).
  void SetConnectionName(const QString& name);
  QSqlDatabase Connessione() const;

  // (Re)opens the procedures of the working institute and year.
  KvStatus Apri();
  int IdCorrente() const;
  bool BloccatoCorrente() const;

  // Starts a new procedure with the next number and the first date that
  // number allows (the latest date of the year's procedures); the failure says why no number could be read (the row
  // is started all the same).
  KvStatus NuovoPreventivo();
  // A new procedure as NuovoPreventivo, whose post also inserts the
  // articles chosen from the requests (quantity requested and final, and
  // the requests' notes) in the same transaction.
  KvStatus NuovoDaRichieste(const std::vector<TArticoloDaRichieste>& articoli);

  // The range of dates a procedure numbered codice may take: not before the
  // latest date of a lower number, not after the earliest date of a higher
  // one, within the financial year at both ends.
  struct Limiti {
    QDate minimo;
    QDate massimo;
  };
  KvResult<Limiti> LimitiData(const QString& codice) const;

  // A rule the procedure being typed breaks: the field to send the user to
  // and the message.
  struct Rifiuto {
    QString campo;
    QString testo;
  };
  // The checks of the save, in order: a date that is no date, below or
  // above its bounds, an empty number, no criterion, another criterion on a
  // procedure with offers.
  std::optional<Rifiuto> Controlla() const;

  // The procedure has offers (its criterion may no longer change).
  KvResult<bool> HaOfferte(int iPreId) const;

  // Copies the current procedure with a new number: its articles (those
  // with a stock row in the working year), invited suppliers and supply
  // conditions; not its offers. All or nothing. Returns the new id.
  KvResult<int> Duplica();

  // The id of the procedure inserted by the last post.
  int UltimoInserito() const { return m_ultimoInserito; }
  // The number the last post gave a new procedure when the one proposed
  // was taken meanwhile by another clerk's procedure (else empty).
  QString CodiceCambiato() const { return m_codiceCambiato; }
  QString CodiceProposto() const { return m_codiceProposto; }

  // Saves the row being typed: a new procedure whose number was taken
  // meanwhile is saved again with the next one.
  KvStatus Salva();

  // A number of fewer than five digits with its leading zeros ("9" is
  // "00009"): numbers are compared and ordered as text. Other texts as they
  // are, trimmed.
  static QString CodiceCompleto(const QString& codice);

  static QString TestoDataNonValida();
  static QString TestoDataMinima(const QDate& minimo);
  static QString TestoDataMassima(const QDate& massimo);
  static QString TestoCodiceObbligatorio();
  static QString TestoCriterioObbligatorio();
  static QString TestoCriterioConOfferte();
  static QString TestoCancellazioneRifiutata(const QString& codice);

 private:
  KvStatus numera(TKvQueryProp& prop);
  KvStatus dopoInserimento(TKvQueryProp& prop);
  // After an update: a criterion chosen in place of another is locked and
  // the other freed when no procedure uses it any more.
  KvStatus cambioCriterio();
  KvResult<QString> prossimoCodice(QSqlDatabase db) const;

  std::vector<TArticoloDaRichieste> m_daRichieste;
  QString m_connessione;
  int m_ultimoInserito = -1;
  int m_criterioCancellato = -1;
  int m_criterioPrecedente = -1;
  QString m_codiceProposto;
  QString m_codiceCambiato;
};
