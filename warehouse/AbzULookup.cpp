/*
 * Sets up two lookup editors. Each gets its list query, ending in "WHERE ##WHERE##", the key
 * field, the field it displays, a search caption and width, and the columns of its search window.
 */
#include "AbzULookup.h"

#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

void ImpostaLookupUniMisura(TKvDBLookupEdit& lookup) {
  lookup.SetListCommandText(
      QStringLiteral("SELECT IUNMID, SUNMCOD, SUNMDESCS, SUNMMISCARICO, SUNMMISSCARICO, FUNMFATTOREPROP "
                     "FROM TUNM_UNITAMISURA WHERE ##WHERE##"));
  lookup.SetKeyField(QStringLiteral("IUNMID"));
  lookup.SetListField(QStringLiteral("SUNMDESCS"));
  lookup.SetSearchCaption(QStringLiteral("Unità di Misura"));
  lookup.SetSearchWidth(600);
  // The five column widths add up to 530, inside the search width of 600.
  lookup.SearchColumns().SetColumns({{.field = "SUNMCOD", .caption = "Codice", .width = 70},
                                     {.field = "SUNMDESCS", .caption = "Descrizione", .width = 200},
                                     {.field = "SUNMMISCARICO", .caption = "Misura di Carico", .width = 105},
                                     {.field = "SUNMMISSCARICO", .caption = "Misura di Scarico", .width = 105},
                                     {.field = "FUNMFATTOREPROP", .caption = "Fattore", .width = 50}});
}

void ImpostaLookupCondFornitura(TKvDBLookupEdit& lookup) {
  // Given as a list of lines that together form one SELECT of ICDFID, SCDFDESCS and SCDFDESCL.
  lookup.SetListCommandText(QStringList{QStringLiteral("SELECT TCDF_CONDFORNITURA.ICDFID,"),
                                        QStringLiteral("TCDF_CONDFORNITURA.SCDFDESCS, TCDF_CONDFORNITURA.SCDFDESCL"),
                                        QStringLiteral("FROM TCDF_CONDFORNITURA"), QStringLiteral("WHERE ##WHERE##")});
  // The key is table-qualified as in the query, while the list field is the bare column name.
  lookup.SetKeyField(QStringLiteral("TCDF_CONDFORNITURA.ICDFID"));
  lookup.SetListField(QStringLiteral("SCDFDESCL"));
  lookup.SetSearchCaption(QStringLiteral("Note"));
  lookup.SetSearchWidth(600);
  // The only column, and the only one marked searchable; SCDFDESCS is fetched but not shown.
  lookup.SearchColumns().SetColumns({{.field = "SCDFDESCL", .caption = "Note", .width = 400, .searchable = true}});
}
