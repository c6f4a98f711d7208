#include "AbiMBen.h"

void TdmBeneficiari::PreparaConti() {}
