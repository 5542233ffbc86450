// Fuzz target of velinst's command line: the bytes are its words, separated
// by NUL bytes as the system hands them over, given to the setup program as
// its entry gives them (each cut to its longest word). The program reads its
// options, names its return and log files (written on drive C of a Windows
// system of the target's own), and refuses a start outside the Windows root
// for inputs of odd length; the run then ends at its check for the user's
// rights, which the target's platform layer denies: no INF file is looked
// for and nothing is installed. Whatever a run wrote is removed afterwards.
#include <velinst/setup_application.h>

#include <bvc/application.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/windows_path.h"
#include "setup/fuzz/nothing_done_imp.h"
#include "tests/fuzz/windows_system_for_fuzz.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string, std::less<>> madeBeforeAnyRun;  // the Windows system as it stands before any run
bool startedOutside = false;

// Calls found(path) for every entry below folder, symbolic links not
// followed; below an entry that found() answers false for it does not go.
// One path buffer for the whole walk: a run's check lists the whole drive,
// and a copy of every path would cost more than the run.
template <typename Found>
void walk(std::string& path, const Found& found) {
  DIR* listing = opendir(path.c_str());
  if (listing == nullptr) return;
  const std::size_t length = path.size();
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    path.append("/").append(name);
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info{};
      folder = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (found(std::string_view(path)) && folder) walk(path, found);
    path.resize(length);
  }
  closedir(listing);
}

BVC::Application* makeSetup() {
  // A user without the rights to install: the run stops before it looks for
  // an INF file.
  auto* setup = new velinst::BrenvoRuntimeSetup([] { return std::make_unique<velinst_fuzz::NothingDoneImp>(false); });
  if (startedOutside) setup->setStartedOutsideRoot("/outside/the/root");
  return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_support::StartWindowsSystem("velinst-line-fuzz-", fuzz_support::Registry::kInTheRoot);
  fs::create_directories(fuzz_support::WindowsSystemRoot() / "c" / "kit");
  platform::SetCurrentWindowsDirectory("C:\\kit");
  std::string drive = fuzz_support::WindowsSystemRoot() / "c";
  walk(drive, [](std::string_view path) { return madeBeforeAnyRun.emplace(path).second; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = fuzz_support::CommandWords("velinst", data, size);
  const std::vector<const char*> argv = fuzz_support::ArgvOf(words);
  startedOutside = size % 2 == 1;
  velinst::exitStatusOf(static_cast<std::uint32_t>(BVC::WinMain(makeSetup, static_cast<int>(argv.size()), argv.data())));

  std::vector<std::string> madeByTheRun;
  std::string drive = fuzz_support::WindowsSystemRoot() / "c";
  walk(drive, [&madeByTheRun](std::string_view path) {
    if (madeBeforeAnyRun.find(path) != madeBeforeAnyRun.end()) return true;
    madeByTheRun.emplace_back(path);
    return false;
  });
  std::error_code ignored;
  for (const std::string& path : madeByTheRun) fs::remove_all(path, ignored);
  platform::SetCurrentWindowsDirectory("C:\\kit");
  fuzz_support::WindowsSystemBoxes().Clear();
  return 0;
}
