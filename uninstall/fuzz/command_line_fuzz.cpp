// Fuzz target of retrax16's command line: the bytes are its words, separated
// by NUL bytes as the system hands them over. They are joined into the
// command-line text as the program joins them, which must split into the
// same words again; the switches are looked for and the run starts on an
// empty Windows system of the target's own (it stops where the install log
// is missing). The bytes are also split as a command-line text of their own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/windows_system_for_fuzz.h"
#include "uninstall/core/uninstall_command_line.h"
#include "uninstall/core/uninstall_windows.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_support::StartWindowsSystem("retrax-fuzz-", fuzz_support::Registry::kNone);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = fuzz_support::CommandWords("retrax16", data, size);
  const std::vector<const char*> argv = fuzz_support::ArgvOf(words);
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
  fuzz_support::WindowsSystemBoxes().Clear();
  return 0;
}
