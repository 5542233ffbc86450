// A Windows system of the test's own in a temporary folder: drive C with the
// current directory at its root, so that file tests see no other files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/windows_path.h"
#include "platform/windows_root.h"
#include "support/temp_folder.h"

namespace platform {

class WindowsRootForTest {
 public:
  WindowsRootForTest() {
    SetWindowsRootDir(folder_.path().string());
    std::filesystem::create_directories(folder_.path() / "c");
    SetCurrentWindowsDirectory("C:\\");
  }
  ~WindowsRootForTest() {
    SetCurrentWindowsDirectory("C:\\");
    SetWindowsRootDir("");
  }
  WindowsRootForTest(const WindowsRootForTest&) = delete;
  WindowsRootForTest& operator=(const WindowsRootForTest&) = delete;

  const std::filesystem::path& folder() const { return folder_.path(); }
  // The host path of a path below drive C ("dir/x.txt").
  std::filesystem::path host(const std::string& below_c) const { return folder_.path() / "c" / below_c; }
  void put(const std::string& below_c, const std::string& bytes) const {
    std::filesystem::create_directories(host(below_c).parent_path());
    std::ofstream(host(below_c), std::ios::binary) << bytes;
  }
  std::string contents(const std::string& below_c) const {
    std::ifstream in(host(below_c), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  torvik_test::TempFolder folder_{"bvc-windows"};
};

}  // namespace platform
