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

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/windows_path.h"
#include "setup/fuzz/nothing_done_imp.h"
#include "tests/fuzz/windows_system_for_fuzz.h"

namespace {

namespace fs = std::filesystem;

std::set<fs::path> madeBeforeAnyRun;  // the Windows system as it stands before any run
bool startedOutside = false;

std::set<fs::path> treeOf(const fs::path& folder) {
  std::set<fs::path> paths;
  std::error_code ignored;
  for (auto entry = fs::recursive_directory_iterator(folder, ignored); entry != fs::recursive_directory_iterator();
       entry.increment(ignored)) {
    paths.insert(entry->path());
  }
  return paths;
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
  madeBeforeAnyRun = treeOf(fuzz_support::WindowsSystemRoot() / "c");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = fuzz_support::CommandWords("velinst", data, size);
  const std::vector<const char*> argv = fuzz_support::ArgvOf(words);
  startedOutside = size % 2 == 1;
  velinst::exitStatusOf(static_cast<std::uint32_t>(BVC::WinMain(makeSetup, static_cast<int>(argv.size()), argv.data())));

  std::error_code ignored;
  for (const fs::path& path : treeOf(fuzz_support::WindowsSystemRoot() / "c")) {
    if (madeBeforeAnyRun.count(path) == 0) fs::remove_all(path, ignored);
  }
  platform::SetCurrentWindowsDirectory("C:\\kit");
  fuzz_support::WindowsSystemBoxes().Clear();
  return 0;
}
