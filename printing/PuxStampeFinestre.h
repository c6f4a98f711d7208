#pragma once

#include "PuxServizi.h"

// Registers the windows of the printing subsystem (the signatures window,
// the signatories archive) in the window factory by class name, and
// installs the print services the shell and the windows below printing
// call: the print module, the report tree's data and the contextual prints
// of the windows' print buttons.
void PuxStampeRegistraFinestre();

// The contextual prints of category (application 30) on button: its menu
// lists them for the procedure preventivo gives, as parameter IPREID.
TPuxStampeFinestra PuxCollegaStampeContestuali(QToolButton* button, const QString& categoria,
                                               std::function<int()> preventivo);
