#pragma once

// Registers the windows of the publication data subsystem in the window
// factory by class name.
void PuxAvcpRegistraFinestre();
