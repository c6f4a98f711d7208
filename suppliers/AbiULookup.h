#pragma once

#include <functional>

class TKvDBLookupEdit;

// Lookup presets of the supplier registry. Windows of other subsystems apply
// them by name through KvLookupPresets (registered with the windows).

// The suppliers in use (not deleted, not historicized): key IBENID, showing
// SBENRAGSOC, searched in "Cerca Beneficiario" ("Beneficiari": name, tax
// code, VAT number).
void ImpostaLookupBeneficiari(TKvDBLookupEdit& lookup);

// The places (municipality, province, state) of births, offices and
// registrations: key ISRPCID, showing COMUNE ("Modena (MO) - Italia"),
// typed as the municipality's name. The search window ("Comuni") lists the
// places of the state statoRiga gives (the row's state; Italy when not
// above 0), in TfmSearchLoco with its state selector when the municipality
// module opens, else in the plain search window.
void ImpostaLookupLuoghi(TKvDBLookupEdit& lookup, std::function<int()> statoRiga);

// The same suppliers offered as the invited suppliers of a procedure
// ("Fornitori"), with the surname and name of natural persons.
void ImpostaLookupFornitori(TKvDBLookupEdit& lookup);
