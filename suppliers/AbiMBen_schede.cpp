#include "AbiMBen.h"

void TdmBeneficiari::PreparaSchede() {}
