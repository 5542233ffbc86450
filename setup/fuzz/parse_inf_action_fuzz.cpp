// Fuzz target of the INF files as the setup program runs them: the bytes up
// to the first NUL are the kit's INF file kit.inf, the rest is include.inf,
// which an Include= entry may name. The run reads the start file, protects
// what other products use, queues the entries of the start section (its
// ".nt" and services variants) and reads the files it includes, as a run
// does, on a Windows system of the target's own; the input's length chooses
// install or uninstall and the language of the links. Only the parse
// actions run: nothing they queue is done, and the platform layer does
// nothing either. No run may leave a folder of its own in TEMP.
#include <velinst/inf_installer.h>
#include <velinst/inf_profile.h>
#include <velinst/installer_imp.h>
#include <velinst/parse_inf_action.h>

#include <bvc/search_path.h>

#include <unistd.h>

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
#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace {

namespace fs = std::filesystem;

using velinst::ErrorCode;

// A platform layer whose every primitive succeeds without doing anything.
class NothingDone final : public velinst::InstallerImp {
 public:
  NothingDone() = default;
  bool isAdministrator() override { return true; }
  ErrorCode startService(const BVC::String&) override { return 0; }
  ErrorCode stopService(const BVC::String&) override { return 0; }
  ErrorCode createService(const BVC::String&, const BVC::String&, const BVC::String&, std::uint32_t, bool,
                          const BVC::_Vector<BVC::String>&) override {
    return 0;
  }
  ErrorCode deleteService(const BVC::String&, bool) override { return 0; }
  ErrorCode createCab(const BVC::String&, BVC::_Vector<BVC::String>&) override { return 0; }
  ErrorCode extractCab(const BVC::String&, const BVC::String&) override { return 0; }
  ErrorCode copyFile(const BVC::String&, const BVC::String&, bool) override { return 0; }
  ErrorCode deleteFile(const BVC::String&) override { return 0; }
  ErrorCode renameFile(const BVC::String&, const BVC::String&) override { return 0; }
  ErrorCode clearDirectory(const BVC::String&, bool) override { return 0; }
  ErrorCode deleteRegEntry(std::uint32_t, const BVC::String&, const BVC::String&) override { return 0; }
  ErrorCode clearRegKey(std::uint32_t, const BVC::String&, bool) override { return 0; }
  ErrorCode addRegValue(std::uint32_t, const BVC::String&, const BVC::String&, const BVC::String&) override {
    return 0;
  }
  ErrorCode createLink(const BVC::String&, const BVC::String&, const BVC::String&, const BVC::String&) override {
    return 0;
  }
  ErrorCode moveAfterReboot(const BVC::String&, const BVC::String&) override { return 0; }
  ErrorCode deleteAfterReboot(const BVC::String&) override { return 0; }
};

struct System {
  fs::path root;
  std::unique_ptr<platform::RegistryStore> registry;
  platform::ScriptedMessageBoxes boxes;
};

System& fuzzSystem() {
  static System instance;
  return instance;
}

void removeRoot() {
  platform::SetRegistry(nullptr);
  std::error_code ignored;
  fs::remove_all(fuzzSystem().root, ignored);
}

std::set<fs::path> entriesOf(const fs::path& folder) {
  std::set<fs::path> entries;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) entries.insert(entry.path());
  return entries;
}

void put(const char* windowsPath, const std::uint8_t* from, const std::uint8_t* to) {
  std::ofstream(platform::HostPathOf(windowsPath), std::ios::binary)
      .write(reinterpret_cast<const char*>(from), to - from);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velinst-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  System& s = fuzzSystem();
  s.root = pattern;
  std::atexit(removeRoot);
  platform::SetWindowsRootDir(pattern);
  fs::create_directories(s.root / "c" / "kit");
  platform::SetCurrentWindowsDirectory("C:\\");
  if (!platform::CreateStandardWindowsLayout()) std::abort();
  s.registry = std::make_unique<platform::RegistryStore>(pattern);
  platform::SetRegistry(s.registry.get());
  platform::SetMessageBoxService(&s.boxes);
  platform::SetCurrentWindowsDirectory("C:\\kit");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* const end = data + size;
  const std::uint8_t* const split = std::find(data, end, std::uint8_t{0});
  put("C:\\kit\\kit.inf", data, split);
  put("C:\\kit\\include.inf", split == end ? end : split + 1, end);
  const fs::path temp = platform::HostPathOf(platform::TempPath());
  const std::set<fs::path> before = entriesOf(temp);
  {
    velinst::InfInstaller runner(std::make_unique<NothingDone>());
    runner.setActionFilter(
        [](const velinst::InstallerAction& action) { return dynamic_cast<const velinst::ParseInfAction*>(&action); });
    runner.setQuiet(true);
    runner.setLanguage(size / 2 % 2 == 0 ? "en" : "ge");
    runner.searchPath() = BVC::SearchPath(BVC::_Vector<BVC::String>{"C:\\kit"});
    velinst::InfProfile profile;
    runner.run(profile, "kit.inf", size % 2 == 0 ? "Install" : "Uninstall");
  }
  if (entriesOf(temp) != before) {
    std::fprintf(stderr, "a run left a folder of its own in TEMP\n");
    std::abort();
  }
  fuzzSystem().boxes.Clear();
  return 0;
}
