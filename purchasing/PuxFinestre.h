#pragma once

// Registers the windows of the purchasing subsystem (procedures, criteria,
// the wizard from requests, ...) in the window factory by class name.
void PuxRegistraFinestre();
