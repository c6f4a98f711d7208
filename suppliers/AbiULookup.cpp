/*
 * Configures the lookup controls used to pick a supplier or a place: each function sets the list
 * query, the key and shown fields, the search window and its columns. ImpostaLookupLuoghi also
 * installs a handler that rebuilds the search query every time the search window opens, limited to
 * the row's state. ImpostaLookupFornitori applies ImpostaLookupBeneficiari first and then
 * overrides the query, key, caption and columns, so it keeps the rest of that preset.
 */
#include "AbiULookup.h"

#include "AbiFSearchLoco.h"
#include "AbiMCom.h"

#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

namespace {
// Suppliers in use: not deleted, and not historicized (a NULL flag counts as
// not historicized).
const QString kInUso = QStringLiteral("TBEN_BENEFICIARI.DDELETE IS NULL AND COALESCE(TBEN_BENEFICIARI.LBENEND,0) = 0");
}  // namespace

void ImpostaLookupBeneficiari(TKvDBLookupEdit& lookup) {
  // The in-use condition is ANDed ahead of the ##WHERE## marker, so whatever takes the marker's
  // place can only narrow the list.
  lookup.SetListCommandText(
      QStringLiteral("SELECT IBENID, SBENRAGSOC, SBENCODFISCALE, SBENPARTITAIVA FROM TBEN_BENEFICIARI "
                     "WHERE ") + kInUso + QStringLiteral(" AND ##WHERE##"));
  lookup.SetKeyField(QStringLiteral("IBENID"));
  lookup.SetListField(QStringLiteral("SBENRAGSOC"));
  lookup.SetSearchForm(QStringLiteral("TfmAbiBenSearch"));
  lookup.SetSearchCaption(QStringLiteral("Beneficiari"));
  lookup.SetSearchWidth(600);
  lookup.SearchColumns().SetColumns({{.field = "SBENRAGSOC", .caption = "Ragione Sociale", .width = 350},
                                     {.field = "SBENCODFISCALE", .caption = "Codice Fiscale", .width = 100},
                                     {.field = "SBENPARTITAIVA", .caption = "Partita IVA", .width = 100}});
}

namespace {
const char* const kLuoghi =
    "SELECT TSRPC.ISRPCID, TCOM_COMUNI.SCOMDESC, TCOM_COMUNI.SCOMBILINGUA, TPRO_PROVINCE.SPRODESC, "
    "TPRO_PROVINCE.SPROSIGLA, TPRO_PROVINCE.SPROBILINGUA, TSRPC.ISTAID, "
    "TCOM_COMUNI.SCOMDESC || ' (' || TPRO_PROVINCE.SPROSIGLA || ')' || ' - ' || TSTA_STATI.SSTALDESC AS COMUNE "
    "FROM TSRPC "
    "INNER JOIN TSTA_STATI ON (TSTA_STATI.ISTAID = TSRPC.ISTAID) "
    "INNER JOIN TPRO_PROVINCE ON (TPRO_PROVINCE.IPROID = TSRPC.IPROID) "
    "INNER JOIN TCOM_COMUNI ON (TCOM_COMUNI.ICOMID = TSRPC.ICOMID) "
    "WHERE TSRPC.DDELETE IS NULL AND TCOM_COMUNI.DDELETE IS NULL AND ##WHERE##";
}  // namespace

void ImpostaLookupLuoghi(TKvDBLookupEdit& lookup, std::function<int()> statoRiga) {
  lookup.SetListCommandText(QString::fromLatin1(kLuoghi));
  // The key is table-qualified because the query joins several tables.
  lookup.SetKeyField(QStringLiteral("TSRPC.ISRPCID"));
  lookup.SetListField(QStringLiteral("COMUNE"));
  lookup.SetListSearchField(QStringLiteral("TCOM_COMUNI.SCOMDESC"));
  // Without the municipality module, the search form name is empty.
  const bool loco = ApriComuni();
  lookup.SetSearchForm(loco ? QStringLiteral("TfmSearchLoco") : QString());
  lookup.SetSearchCaption(QStringLiteral("Comuni"));
  lookup.SetSearchWidth(500);
  lookup.SearchColumns().SetColumns({{.field = "SCOMDESC", .caption = "Comune", .width = 300, .searchable = true},
                                     {.field = "SPRODESC", .caption = "Provincia", .width = 150, .searchable = true}});
  // Runs at each opening of the search, so a state changed on the row since the last search is
  // picked up.
  lookup.OnShowSearchForm = [statoRiga = std::move(statoRiga)](TKvDBLookupEdit&, TfmKvSearch& form, bool&) {
    const int stato = statoRiga ? statoRiga() : -1;
    // The places of one state, the provinces in their order.
    form.SetCommandText(QString::fromLatin1(kLuoghi) +
                        QStringLiteral(" AND (TSRPC.ISTAID = :ISTAID) ORDER BY TSRPC.IPROID, ##ORDERBY##"));
    // With no callback, or a state of 0 or below, the query uses state 1. Example: statoRiga
    // returning -1 binds ISTAID = 1.
    form.SetParam(QStringLiteral("ISTAID"), stato > 0 ? stato : 1);
    // Only TfmSearchLoco receives the state, and it gets the raw value, even when that value is
    // not above 0.
    if (auto* loco = qobject_cast<TfmSearchLoco*>(&form)) loco->ImpostaStato(stato);
  };
}

void ImpostaLookupFornitori(TKvDBLookupEdit& lookup) {
  ImpostaLookupBeneficiari(lookup);
  // These lines are shared by the list query and the key-text query, which differ only in their
  // WHERE.
  const QStringList righe{
      QStringLiteral("SELECT TBEN_BENEFICIARI.IBENID, TBEN_BENEFICIARI.SBENRAGSOC,"),
      QStringLiteral("TBEN_BENEFICIARI.SBENPARTITAIVA, TBEN_BENEFICIARI.SBENCODFISCALE,"),
      QStringLiteral("TANA_ANAGRAFICHE.SANACOGNOME, TANA_ANAGRAFICHE.SANANOME"), QStringLiteral("FROM TBEN_BENEFICIARI"),
      QStringLiteral("LEFT JOIN TANA_ANAGRAFICHE"), QStringLiteral("ON (TBEN_BENEFICIARI.IANAID = TANA_ANAGRAFICHE.IANAID)")};
  // This overload takes the lines as a list, while the key-text command below is joined with
  // newlines.
  lookup.SetListCommandText(righe + QStringList{QStringLiteral("WHERE ") + kInUso + QStringLiteral(" AND ##WHERE##")});
  // A supplier historicized or deleted after it was chosen keeps its name on
  // the rows that hold it; only suppliers in use can be chosen.
  lookup.SetKeyTextCommandText((righe + QStringList{QStringLiteral("WHERE ##WHERE##")}).join(QLatin1Char('\n')));
  // Qualified here because TANA_ANAGRAFICHE is joined in.
  lookup.SetKeyField(QStringLiteral("TBEN_BENEFICIARI.IBENID"));
  lookup.SetSearchCaption(QStringLiteral("Fornitori"));
  lookup.SearchColumns().SetColumns({{.field = "SBENRAGSOC", .caption = "Ragione Sociale", .width = 200},
                                     {.field = "SBENPARTITAIVA", .caption = "Partita IVA", .width = 100},
                                     {.field = "SBENCODFISCALE", .caption = "Codice Fiscale", .width = 100},
                                     {.field = "SANACOGNOME", .caption = "Cognome", .width = 150},
                                     {.field = "SANANOME", .caption = "Nome", .width = 150}});
}
