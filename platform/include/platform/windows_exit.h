// ExitWindowsEx: the suite never shuts down or restarts the host. A request
// is recorded as a line "<reboot|shutdown>[ forced] <program file name>" with
// CR LF at the end of RESTART.LOG in the Windows root, for the operator and
// for tests, and is reported as accepted.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class WindowsExit : uint8_t { kShutdown, kReboot };

// False (last error set) only when the record cannot be written.
bool RequestWindowsExit(WindowsExit kind, bool force);
// The host path of the record.
std::string WindowsExitLogPath();

}  // namespace platform
