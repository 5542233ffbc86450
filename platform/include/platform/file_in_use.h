// Files in use by another program. Windows refuses to delete, move or
// replace a file that another process holds open (sharing violation, error
// 32); here a file is held by a lock on it (flock), so the stand-ins of those
// calls (windows_files.h) refuse a file whose lock another open holds.
#pragma once

#include <string_view>

namespace platform {

// True when another open of the file holds a lock on it. A missing file, a
// folder and a symbolic link are never in use.
bool WindowsFileInUse(std::string_view path);

// Holds a file in use, as a running program holds its image, until the
// object goes: an exclusive lock on its own open of the file. What tests and
// the harness use to stand for a program that has the file open.
class WindowsFileHold {
 public:
  explicit WindowsFileHold(std::string_view path);
  ~WindowsFileHold();
  WindowsFileHold(const WindowsFileHold&) = delete;
  WindowsFileHold& operator=(const WindowsFileHold&) = delete;

  // False when the file could not be opened or is held elsewhere already.
  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

}  // namespace platform
