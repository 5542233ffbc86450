// The fuzz targets' own Windows system and their command lines of NUL-separated words.
#include "tests/fuzz/windows_system_for_fuzz.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace fuzz_support {
namespace {

// Sets up one Windows system per process in a fresh temporary folder and cuts fuzz input into
// command words. StartWindowsSystem fills the single instance behind System(), and the two
// accessors return references into it, so the root is an empty path until the start has run. An
// exit handler removes the folder again.
struct WindowsSystem {
  std::filesystem::path root;
  std::unique_ptr<platform::RegistryStore> registry;
  platform::ScriptedMessageBoxes boxes;
};

WindowsSystem& System() {
  static WindowsSystem instance;
  return instance;
}

void RemoveRoot() {
  if (System().registry) platform::SetRegistry(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(System().root, ignored);
}

}  // namespace

void StartWindowsSystem(const std::string& prefix, Registry registry) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so from here on pattern holds the path of the folder it
  // made.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  WindowsSystem& s = System();
  s.root = pattern;
  // The call to System() above has already built the static instance, so this handler runs before
  // that instance is destroyed and can still use its root and registry.
  std::atexit(RemoveRoot);
  platform::SetWindowsRootDir(pattern);
  std::filesystem::create_directories(s.root / "c");
  platform::SetCurrentWindowsDirectory("C:\\");
  if (!platform::CreateStandardWindowsLayout()) std::abort();
  if (registry == Registry::kInTheRoot) {
    s.registry = std::make_unique<platform::RegistryStore>(pattern);
    platform::SetRegistry(s.registry.get());
  }
  platform::SetMessageBoxService(&s.boxes);
}

const std::filesystem::path& WindowsSystemRoot() { return System().root; }

platform::ScriptedMessageBoxes& WindowsSystemBoxes() { return System().boxes; }

std::vector<std::string> CommandWords(const std::string& program, const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = {program};
  // The bytes "a", NUL, "b" give the words a and b after the program name; "a", NUL gives a and an
  // empty word, because the search then starts at the very end of the bytes.
  for (std::size_t from = 0; !bytes.empty();) {
    const std::size_t end = bytes.find('\0', from);
    words.emplace_back(bytes.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return words;
}

std::vector<const char*> ArgvOf(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return argv;
}

}  // namespace fuzz_support
