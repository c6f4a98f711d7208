#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "KvResult.h"

#include <functional>

class TKvAttShell;

// The accounts of a supplier (payment methods with their bank coordinates)
// and the one-time recomputation of every supplier's IBAN.

// The accounts of the supplier :IBENID not deleted, with payment method,
// bank and branch; only accounts whose payment method the payment-method
// procedure lists.
QString SqlContiBeneficiario();
QString SqlInserisciConto();  // :KVGENID the new id
QString SqlAggiornaConto();   // :KVCURRID the account
QString SqlCancellaConto();   // marks DDELETE

// What a recomputation did: suppliers gone through, accounts rewritten, and
// the names of the suppliers whose IBAN could not be computed or written.
struct TEsitoRicalcoloIban {
  int beneficiari = 0;
  int conti = 0;
  QStringList errori;
};

// Recomputes the IBAN of every account with a bank, a branch and an account
// number, of every supplier not deleted, writing account number (padded),
// CIN, country, check digits and IBAN. A supplier whose account cannot be
// computed or written is named once in the errors and the run goes on;
// progress is told once before the first supplier (0 of total) and after
// each one. Fails only when the suppliers cannot be read.
KvResult<TEsitoRicalcoloIban> RicalcolaIbanBeneficiari(
    const std::function<void(int fatti, int totale, const QString& beneficiario)>& avanzamento = {});

// The error log of a recomputation run on a day, under the installation root.
QString FileErroriIban(const QDate& giorno);

// The recomputation for the user: a wait window with its progress bar, then
// "Operazione terminata!" or, with errors, the log written (one name a line),
// the message that says so, and the log opened through shell. Fails when the
// suppliers cannot be read (nothing shown: the caller shows it).
KvStatus AggiornaIbanBeneficiari(TKvAttShell& shell);

// When the database has not had its recomputation yet (marker row 5002 of
// TYXAR_XMLARCHIVIO with ILOCKED null), asks whether to run it; yes runs it
// and marks it done. True when it ran.
bool OffriRicalcoloIban(TKvAttShell& shell);
