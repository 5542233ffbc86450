// The folder a program was started in: the host's working folder, which is
// the program's current Windows directory when it lies on a drive of the
// Windows root.
#pragma once

#include <string>

namespace platform {

struct StartFolder {
  std::string host_path;     // the host's working folder
  std::string windows_path;  // its Windows form ("C:\Kits\A"), empty outside the root's drives
};

// The folder the process was started in. When it lies on a drive of the
// Windows root it becomes the current Windows directory (a program started
// by another one of the suite gets its working directory so); outside, the
// current directory stays as it was ("C:\" at start).
StartFolder AdoptStartFolder();

}  // namespace platform
