// Restarting Windows (ExitWindowsEx with EWX_REBOOT). Nothing here restarts
// the host: a request is recorded in the Windows root, and
// SimulateSystemRestart does to the Windows system what its restart would do.
#pragma once

#include <string>
#include <vector>

#include "platform/pending_file_operations.h"

namespace platform {

// Records the request of the calling program ("restart-requested.txt" in
// the Windows root, one line per request); false when it cannot be written.
bool RequestSystemRestart();
// The requests recorded since the last simulated restart: the programs that asked.
std::vector<std::string> SystemRestartRequests();

// The start of Windows after a restart: the pending file operations are
// applied and the recorded requests cleared.
std::vector<AppliedFileOperation> SimulateSystemRestart();

}  // namespace platform
