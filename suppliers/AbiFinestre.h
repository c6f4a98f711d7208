#pragma once

// Registers the windows of the supplier registry in the window factory by
// class name: TfmBeneficiari, TfmComEsteri, TfmSearchLoco, TfmAbiBenSearch,
// TfmAbiMultiSelectBen, its lookup presets by name: "Beneficiari", and
// the module opener the "Beneficiari" command runs (ApriBeneficiari).
void AbiRegistraFinestre();
