// Fuzz target of velinst's command line: the bytes are its words, separated
// by NUL bytes as the system hands them over, given to the setup program as
// its entry gives them (each cut to its longest word). The program reads its
// options, names its return and log files (written on drive C of a Windows
// system of the target's own), and refuses a start outside the Windows root
// for inputs of odd length; the run then ends at its check for the user's
// rights, which the target's platform layer denies: no INF file is looked
// for and nothing is installed. Whatever a run wrote is removed afterwards.
#include <velinst/installer_imp.h>
#include <velinst/setup_application.h>

#include <bvc/application.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace {

namespace fs = std::filesystem;
using velinst::ErrorCode;

// A platform layer of a user without the rights to install: the run stops
// before it looks for an INF file. Nothing is done.
class NoRights final : public velinst::InstallerImp {
 public:
  NoRights() = default;
  bool isAdministrator() override { return false; }
  ErrorCode startService(const BVC::String&) override { return 0; }
  ErrorCode stopService(const BVC::String&) override { return 0; }
  ErrorCode createService(const BVC::String&, const BVC::String&, const BVC::String&, std::uint32_t, bool,
                          const BVC::_Vector<BVC::String>&) override {
    return 0;
  }
  ErrorCode deleteService(const BVC::String&, bool) override { return 0; }
  ErrorCode createCab(const BVC::String&, BVC::_Vector<BVC::String>&) override { return 0; }
  ErrorCode extractCab(const BVC::String&, const BVC::String&) override { return 0; }
  ErrorCode createLink(const BVC::String&, const BVC::String&, const BVC::String&, const BVC::String&) override {
    return 0;
  }
  ErrorCode moveAfterReboot(const BVC::String&, const BVC::String&) override { return 0; }
  ErrorCode deleteAfterReboot(const BVC::String&) override { return 0; }
};

struct System {
  fs::path root;
  std::set<fs::path> made;  // the Windows system as it stands before any run
  std::unique_ptr<platform::RegistryStore> registry;
  platform::ScriptedMessageBoxes boxes;
  bool outside = false;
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
  auto* setup = new velinst::BrenvoRuntimeSetup([] { return std::make_unique<NoRights>(); });
  if (fuzzSystem().outside) setup->setStartedOutsideRoot("/outside/the/root");
  return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velinst-line-fuzz-XXXXXX";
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
  s.made = treeOf(s.root / "c");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = {"velinst"};
  for (std::size_t from = 0; !bytes.empty();) {
    const std::size_t end = bytes.find('\0', from);
    words.emplace_back(bytes.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  System& s = fuzzSystem();
  s.outside = size % 2 == 1;
  velinst::exitStatusOf(static_cast<std::uint32_t>(BVC::WinMain(makeSetup, static_cast<int>(argv.size()), argv.data())));

  std::error_code ignored;
  for (const fs::path& path : treeOf(s.root / "c")) {
    if (s.made.count(path) == 0) fs::remove_all(path, ignored);
  }
  platform::SetCurrentWindowsDirectory("C:\\kit");
  s.boxes.Clear();
  return 0;
}
