// The uninstall entry of an application whose install log has gone (its
// folder was deleted by hand): found by the log's name in its uninstall
// command, and removed with its Start Menu folder when the user agrees.
#pragma once

#include <string_view>

#include "variables.h"

namespace retrax {

// True when an uninstall entry names the log argument (whatever the answers).
bool removeStaleUninstallEntry(std::string_view logArgument, const UninstallVariables& variables);

}  // namespace retrax
