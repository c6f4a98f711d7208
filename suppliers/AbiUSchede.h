#pragma once

#include "KvMessageDlg.h"

#include <QString>

#include <functional>
#include <optional>

class QAction;
class QIcon;
class TKvDBLookupEdit;
class TKvQueryCollection;
class TfrKvDBFrame;

// The rules of a supplier's detail rows (offices, contacts, legal data,
// substitutions, representatives, delegates, payees). Each routine checks
// the row a collection is typing and returns the first rule it breaks: the
// field to send the user to and the message. The module's before-statement
// hooks refuse with the same text, so that no path stores a row past them;
// the frames show it first, with its focus.
struct TRifiutoScheda {
  QString campo;
  QString testo;
};
using TControlloScheda = std::optional<TRifiutoScheda>;

// "Attenzione!\r\nValore non valido per il campo \"<caption>\"".
QString TestoCampoNonValido(const QString& caption);

// A text field that must hold something other than blanks.
TControlloScheda ControllaObbligatorio(const TKvQueryCollection& riga, const QString& campo, const QString& caption);

// An e-mail address: one address, name@domain with a dot in the domain and
// no blanks, as the mail sender can hand it to the server.
TControlloScheda ControllaEmail(const TKvQueryCollection& riga);

// Legal data: turnover and its year go together, and each registration
// (chamber of commerce, court, prefecture) has both its number and its
// municipality, or neither.
TControlloScheda ControllaDatiLegali(const TKvQueryCollection& riga);
QString TestoFatturatoAnno();
QString TestoComuneIscrizione();

// Offices: an address, and a CAP for an office in Italy.
TControlloScheda ControllaSede(const TKvQueryCollection& riga);
QString TestoNuovaSedeRiferimento();
QString TestoNessunaSedeRiferimento();
QString TestoCancellaSedeRiferimento();
QString TestoCapNonNumerico();
QString TestoCapLunghezza();

// Office types: a type chosen.
TControlloScheda ControllaTipoSede(const TKvQueryCollection& riga);

// Substitutions of supplier iBenId: a date, a substitute, not the supplier itself.
TControlloScheda ControllaSostituzione(const TKvQueryCollection& riga, int iBenId);
QString TestoDataSostituzione();

// Representatives of supplier iBenId: a representative other than the supplier.
TControlloScheda ControllaRappresentante(const TKvQueryCollection& riga, int iBenId);

// Account delegates: surname, name and fiscal code.
TControlloScheda ControllaDelegato(const TKvQueryCollection& riga);

// Payees: with a name, also fiscal code, address, municipality and CAP.
TControlloScheda ControllaQuietanzante(const TKvQueryCollection& riga);

// A key field read from a row: -1 when null or not above 0.
int ChiaveRiga(const TKvQueryCollection& riga, const QString& campo);

// The frame's side of a refusal: the message (of type tipo) and the focus on
// the field's control. Always false, for "return MostraRifiuto(...)".
bool MostraRifiuto(TfrKvDBFrame& frame, const TRifiutoScheda& rifiuto,
                   TMsgDlgType tipo = TMsgDlgType::mtError);
void FocusCampo(TfrKvDBFrame& frame, const QString& campo);
// A frame's save: the refusal shown, else the row posted (and any failure
// shown); true when posted.
bool SalvaScheda(TfrKvDBFrame& frame, const TControlloScheda& rifiuto, TMsgDlgType tipo = TMsgDlgType::mtError);

// A lookup the user fills only through its search or list: keys that would
// type are refused; Delete and Backspace select the whole text, which then
// goes, so the key is cleared in one stroke.
void SoloDaRicerca(TKvDBLookupEdit& lookup);

// A lookup of the suppliers in the registry (not deleted) whose search
// window (caption, its first column titled colonna) never offers the
// supplier corrente() gives.
void ImpostaLookupAltroBeneficiario(TKvDBLookupEdit& lookup, const QString& caption, const QString& colonna,
                                    std::function<int()> corrente);

// Moves the supplier list to a supplier; false (and the user told) when the
// list does not show it.
bool VaiABeneficiario(TKvQueryCollection& beneficiari, int iBenId);

// The arrows of the "go to" actions of the tabs.
QIcon IconaAvanti();
QIcon IconaIndietro();
