/*
 * Registers this module's windows, its lookup preset and its opener in the application's shared
 * registries, so other code can reach them by name. Each factory lambda builds a fresh window on
 * the parent it is given. The opener stored in PuxServizi is ApriBeneficiari, which builds the
 * data module or reuses the one already open.
 */
#include "AbiFinestre.h"

#include "AbiFBen.h"
#include "AbiFBenSearch.h"
#include "AbiFComEsteri.h"
#include "AbiFMultiSelectBen.h"
#include "AbiFSearchLoco.h"
#include "AbiMBen.h"
#include "AbiULookup.h"
#include "KvLookupPresets.h"
#include "KvWindowFactory.h"
#include "PuxServizi.h"

void AbiRegistraFinestre() {
  KvWindowFactory::Register(QStringLiteral("TfmComEsteri"), [](QWidget* parent) { return new TfmComEsteri(parent); });
  KvWindowFactory::Register(QStringLiteral("TfmSearchLoco"), [](QWidget* parent) { return new TfmSearchLoco(parent); });
  KvWindowFactory::Register(QStringLiteral("TfmAbiBenSearch"),
                            [](QWidget* parent) { return new TfmAbiBenSearch(parent); });
  KvWindowFactory::Register(QStringLiteral("TfmAbiMultiSelectBen"),
                            [](QWidget* parent) { return new TfmAbiMultiSelectBen(parent); });
  KvWindowFactory::Register(QStringLiteral("TfmBeneficiari"), [](QWidget* parent) { return new TfmBeneficiari(parent); });
  KvLookupPresets::Register(QStringLiteral("Beneficiari"), ImpostaLookupBeneficiari);
  PuxServizi.ApriBeneficiari = &ApriBeneficiari;
}
