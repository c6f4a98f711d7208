#pragma once

// Registers the windows of the printing subsystem (the signatures window,
// the signatories archive) in the window factory by class name.
void PuxStampeRegistraFinestre();
