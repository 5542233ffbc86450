// Fuzz target of the profile calls: the bytes are an INI file on drive C of
// a Windows root of the target's own; the input's length chooses the change
// the uninstaller or an installer might make to it (set a key, add a key,
// add a section, remove a key, remove a section), with the section and key
// the file names first. A key that was set reads back as set, setting it
// again leaves the same bytes, and no change leaves a temporary file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/profile_strings.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFile = "C:\\fuzz.ini";
constexpr const char* kValue = "fuzz value";

fs::path& rootFolder() {
  static fs::path folder;
  return folder;
}

void removeRoot() {
  std::error_code ignored;
  fs::remove_all(rootFolder(), ignored);
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The first section the file names and the first key in it, as a program
// that knows the file would ask for them.
struct Names {
  std::string section = "Fuzz";
  std::string key = "Key";
};

Names firstNames(std::string_view bytes) {
  Names names;
  bool inSection = false;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view line = trimmed(bytes.substr(0, newline));
    bytes = newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line = trimmed(line.substr(0, line.size() - 1));
    if (line.starts_with('[')) {
      if (inSection) break;
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      names.section = std::string(trimmed(line.substr(1, close - 1)));
      inSection = true;
    } else if (inSection && line.find('=') != std::string_view::npos) {
      names.key = std::string(trimmed(line.substr(0, line.find('='))));
      break;
    }
  }
  return names;
}

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Sets the key twice: the second must leave the bytes of the first, and
// the key must read back as set.
void setTwice(const fs::path& host, const std::string& section, const std::string& key) {
  if (!platform::WriteProfileString(kFile, section, key, kValue)) fail("a key could not be set");
  const std::string once = fileBytes(host);
  if (!platform::WriteProfileString(kFile, section, key, kValue)) fail("a key set once could not be set again");
  if (fileBytes(host) != once) fail("setting a key again changed the file");
  if (platform::ReadProfileString(kFile, section, key) != kValue) fail("a key that was set reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/profile-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  rootFolder() = pattern;
  std::atexit(removeRoot);
  fs::create_directories(rootFolder() / "c");
  platform::SetWindowsRootDir(pattern);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path host = platform::HostPathOf(kFile);
  std::ofstream(host, std::ios::binary) << bytes;
  const Names names = firstNames(bytes);

  platform::ReadProfileString(kFile, names.section, names.key);
  platform::ReadProfileString(kFile, "Missing section", names.key);
  switch (size % 5) {
    case 0:
      setTwice(host, names.section, names.key);
      break;
    case 1:
      setTwice(host, names.section, "New key");
      break;
    case 2:
      setTwice(host, "New section", names.key);
      break;
    case 3:
      if (!platform::WriteProfileString(kFile, names.section, names.key, std::nullopt)) fail("a key could not be removed");
      break;
    default:
      if (!platform::WriteProfileString(kFile, names.section, std::nullopt, std::nullopt)) {
        fail("a section could not be removed");
      }
      break;
  }
  for (const auto& entry : fs::directory_iterator(rootFolder() / "c")) {
    if (entry.path() != host) fail("a change left a file beside the INI file");
  }
  fs::remove(host);
  return 0;
}
