// The guard's handler of processor faults (processor_exceptions.cpp), for the
// platform's own code that needs it in place before any guard ran.
#pragma once

namespace platform::process {

// Installs the handler once; later calls do nothing.
void EnsureFaultHandler();

}  // namespace platform::process
