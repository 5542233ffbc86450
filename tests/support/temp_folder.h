// A temporary folder for one test, under $TMPDIR (else /tmp), removed with
// everything in it when the object goes, and with the named kernel objects
// that programs on a Windows root inside it left (kernel_objects.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace torvik_test {

class TempFolder {
 public:
  // `prefix` names the folder for whoever finds it left over after a crash.
  explicit TempFolder(std::string_view prefix = "torvik-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, as text.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The folder temporary files go to: $TMPDIR when set and not empty, else /tmp.
std::filesystem::path TempRoot();

}  // namespace torvik_test
