// The account the process runs as: its login name and its home folder.
#pragma once

#include <string>

namespace platform::base {

// $USER when set, else the system's account entry; "User" without either.
std::string LoginName();
// $HOME when set, else the system's account entry; empty without either.
std::string HomeFolder();

}  // namespace platform::base
