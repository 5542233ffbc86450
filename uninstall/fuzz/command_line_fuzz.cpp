// Fuzz target of retrax16's command line: the bytes are its words, separated
// by NUL bytes as the system hands them over. They are joined into the
// command-line text as the program joins them, which must split into the
// same words again; the switches are looked for and the run starts on an
// empty Windows system of the target's own (it stops where the install log
// is missing). The bytes are also split as a command-line text of their own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"
#include "uninstall/core/uninstall_command_line.h"
#include "uninstall/core/uninstall_windows.h"

namespace {

std::filesystem::path& rootFolder() {
  static std::filesystem::path folder;
  return folder;
}

void removeRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(rootFolder(), ignored);
}

platform::ScriptedMessageBoxes& boxes() {
  static platform::ScriptedMessageBoxes instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/retrax-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  rootFolder() = pattern;
  std::atexit(removeRoot);
  platform::SetWindowsRootDir(pattern);
  std::filesystem::create_directories(rootFolder() / "c");
  platform::SetCurrentWindowsDirectory("C:\\");
  if (!platform::CreateStandardWindowsLayout()) std::abort();
  platform::SetMessageBoxService(&boxes());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = {"retrax16"};
  for (std::size_t from = 0; !bytes.empty();) {
    const std::size_t end = bytes.find('\0', from);
    words.emplace_back(bytes.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  const std::string text = retrax::commandLineText(static_cast<int>(argv.size()), argv.data());

  retrax::UninstallWindows quiet;
  retrax::UninstallCommandLine options(text, quiet);
  options.split();
  if (options.arguments() != std::vector<std::string>(words.begin() + 1, words.end())) {
    std::fprintf(stderr, "the command-line text does not split into the words it was joined from\n");
    std::abort();
  }
  options.hasSwitch("?");
  options.hasSwitch("yes");
  retrax::UninstallCommandLine asText(std::string(bytes), quiet);
  asText.split();
  asText.hasSwitch("help");

  retrax::RetraxMain(text, quiet);
  boxes().Clear();
  return 0;
}
