// Shutting down or restarting Windows (ExitWindowsEx). Nothing here shuts
// down or restarts the host: a request is recorded as a line
// "<reboot|shutdown>[ forced] <program file name>" with CR LF at the end of
// RESTART.LOG in the Windows root, for the operator and for tests, and is
// reported as accepted. SimulateSystemRestart does to the Windows system what
// its restart would do.
#pragma once

#include <string>
#include <vector>

#include "platform/pending_file_operations.h"

namespace platform {

enum class WindowsExit : uint8_t { kShutdown, kReboot };

// False (last error set) only when the record cannot be written.
bool RequestWindowsExit(WindowsExit kind, bool force);
// The host path of the record.
std::string WindowsExitLogPath();
// The programs whose requests are recorded since the last simulated restart,
// in their order.
std::vector<std::string> SystemRestartRequests();
// The start of Windows after a restart: the pending file operations are
// applied and the recorded requests cleared; where the list could not be
// looked at (PlayedFileOperations::looked false), nothing is applied and
// the requests stay.
PlayedFileOperations SimulateSystemRestart();

}  // namespace platform
