#pragma once

#include "KvResult.h"

#include <QObject>
#include <QString>

#include <optional>

class TKvQueryCollection;

// The comparison criteria and their details, shared by every institute and
// year: the two collections with their statements and the rules every post
// obeys. The details list follows the criterion under the cursor. No widget
// here: the criteria window binds its frames to these collections.
class TdmPuxCriteri : public QObject {
  Q_OBJECT
 public:
  explicit TdmPuxCriteri(QObject* parent = nullptr);
  ~TdmPuxCriteri() override;

  TKvQueryCollection* xqcCriteri;
  TKvQueryCollection* xqcDecCriteri;

  // (Re)opens the criteria, and with them the details of the first one.
  KvStatus Apri();
  void Chiudi();

  // The criterion whose details are listed (-1: none, or one being typed).
  int CriterioCorrente() const { return m_icrcid; }

  // A weight as typed: an integer from 1 to 10. The message that refuses
  // the text, or nothing.
  static std::optional<QString> ControllaPeso(const QString& testo);
  // True when a procedure of any institute or year uses the criterion.
  static KvResult<bool> CriterioUsato(int iCrcId);

 private:
  void seguiCriterio(bool sempre);

  int m_icrcid = -1;
};
