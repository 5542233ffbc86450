// Fuzz target of the INF files as the setup program runs them: the bytes up
// to the first NUL are the kit's INF file kit.inf, the rest is include.inf,
// which an Include= entry may name. The run reads the start file, protects
// what other products use, queues the entries of the start section (its
// ".nt" and services variants) and reads the files it includes, as a run
// does, on a Windows system of the target's own; the input's length chooses
// install or uninstall and the language of the links. Only the parse
// actions run: nothing they queue is done, and the platform layer does
// nothing either. No run may leave a folder of its own in TEMP. The run's
// temp folder is made once for the process, as the clearing of dead runs
// and the claim of a folder are no parse: each input is the parse alone.
#include <velinst/inf_installer.h>
#include <velinst/inf_profile.h>
#include <velinst/parse_inf_action.h>

#include <bvc/file_obj.h>
#include <bvc/search_path.h>

#include <dirent.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/message_box.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "setup/fuzz/nothing_done_imp.h"
#include "tests/fuzz/windows_system_for_fuzz.h"

namespace {

namespace fs = std::filesystem;

// The host paths of the kit's two files and of TEMP, the same for every
// input: looked up once.
struct HostPaths {
  std::string kitInf;
  std::string includeInf;
  std::string temp;
};
HostPaths hostPaths;
// The folder every run takes as its own.
BVC::TempDirectory* runFolder = nullptr;
// What TEMP holds between runs: the run folder alone, as no run may leave
// anything of its own there.
std::set<std::string> tempBetweenRuns;

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) names.insert(entry->d_name);
    closedir(listing);
  }
  return names;
}

void put(const std::string& hostPath, const std::uint8_t* from, const std::uint8_t* to) {
  std::ofstream(hostPath, std::ios::binary).write(reinterpret_cast<const char*>(from), to - from);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_support::StartWindowsSystem("velinst-fuzz-", fuzz_support::Registry::kInTheRoot);
  fs::create_directories(fuzz_support::WindowsSystemRoot() / "c" / "kit");
  platform::SetCurrentWindowsDirectory("C:\\kit");
  hostPaths = {platform::HostPathOf("C:\\kit\\kit.inf"), platform::HostPathOf("C:\\kit\\include.inf"),
               platform::HostPathOf(platform::TempPath())};
  runFolder = new BVC::TempDirectory();
  tempBetweenRuns = namesIn(hostPaths.temp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* const end = data + size;
  const std::uint8_t* const split = std::find(data, end, std::uint8_t{0});
  put(hostPaths.kitInf, data, split);
  put(hostPaths.includeInf, split == end ? end : split + 1, end);
  {
    velinst::InfInstaller runner(std::make_unique<velinst_fuzz::NothingDoneImp>(true));
    runner.setActionFilter(
        [](const velinst::InstallerAction& action) { return dynamic_cast<const velinst::ParseInfAction*>(&action); });
    runner.setQuiet(true);
    runner.setLanguage(size / 2 % 2 == 0 ? "en" : "ge");
    runner.searchPath() = BVC::SearchPath(BVC::_Vector<BVC::String>{"C:\\kit"});
    velinst::InfProfile profile;
    runner.runIn(runFolder->fullPath(), profile, "kit.inf", size % 2 == 0 ? "Install" : "Uninstall");
  }
  if (namesIn(hostPaths.temp) != tempBetweenRuns) {
    std::fprintf(stderr, "a run left a folder of its own in TEMP\n");
    std::abort();
  }
  fuzz_support::WindowsSystemBoxes().Clear();
  return 0;
}
