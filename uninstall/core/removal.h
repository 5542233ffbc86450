// The removal from the install log, in its passes: custom uninstall runs,
// then files, shared files, registry values and INI entries, then folders,
// and last the application's uninstall key. Runs on the worker thread.
#pragma once

#include <cstdint>

#include "uninstall_state.h"

namespace retrax {

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// 1 when every pass ran through, 0 when the removal stopped: a custom run
// failed (nothing else is removed) or the log turned out damaged.
int removeFromLog(UninstallState& state);

// The progress bar's position: 100 x handled / count, 0 for a log without records.
int progressPosition(uint32_t handled, uint32_t count);

}  // namespace retrax
