#pragma once

#include "KvResult.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

// Bulk generation of publication records (contracts with their participants
// and awardees) from the documents of the year that carry a CIG: warehouse
// orders, accounting commitments, invoices and procedures. Callable without
// a window: the list of candidates, then the generation of a selection.
namespace PuxGeneraAvcp {

enum class Fonte { Ordini, Impegni, Fatture, Preventivi };

// Captions and origin word of a source.
struct DatiFonte {
  QString azione;          // action caption
  QString titolo;          // selection dialog caption
  QString quintaColonna;   // title of the amount column; empty = hidden
  QString origine;         // origin word written after "INSERT DA "
};
const DatiFonte& Dati(Fonte fonte);

// One CIG offered for generation.
struct Candidato {
  int iCcdId = 0;
  QString sCcdCodice;
  QString sCcdLDesc;
  QDate dCcdDataAssegn;
  QDate dCcdDataScad;
  QVariant fImporto;  // null for procedures
  QVariant iScrId;    // the procedure's choice of contractor; null otherwise
};

// The range of document dates read for a financial year: from 1 December of
// the year before to 31 December of the year.
QDate InizioRange(int esercizio);
QDate FineRange(int esercizio);

// The choice of contractor of a generated record without one: the same
// choice in the list in force up to 2018 (13) and in the later one (31).
int SceltaPredefinita(int esercizio);

// The command text of the candidate list of a source, with the parameters
// :dStart, :dEnd and :iAvcEsercizioFin; CIGs already published in that year
// (by any institute) are never offered.
QString TestoCandidati(Fonte fonte);
KvResult<QList<Candidato>> Candidati(Fonte fonte, int esercizio, QSqlDatabase db = QSqlDatabase());

// The per-supplier statement of a source (parameters :iCcdId, :dStart, :dEnd);
// for invoices it depends on whether the accounting program is used that year.
KvResult<QString> TestoFornitori(Fonte fonte, int esercizio, QSqlDatabase db = QSqlDatabase());

struct Esito {
  int generati = 0;   // contracts written
  int ultimoId = 0;   // id of the last contract written; 0 when none
};

// Generates one contract per chosen candidate, in order, for the working
// institute and financial year. Each contract is stored whole with all its
// participants or not at all; the first failure stops the generation (the
// contracts before it stay) and comes back with the count in its text.
// passo is called as each contract is written; scritti, when given, gets
// what was stored, also when the generation failed.
KvResult<Esito> Genera(Fonte fonte, const QList<Candidato>& scelti, QSqlDatabase db = QSqlDatabase(),
                       const std::function<void()>& passo = {}, Esito* scritti = nullptr);

}  // namespace PuxGeneraAvcp
