// Fuzz target of torvik's command line: the bytes are its words, separated
// by NUL bytes as the system hands them over. They are evaluated as at the
// program's start; inputs of even length then start the program with them
// (the protocol trace, the start options, the registry's program path and
// the job file), those of odd length are a second instance that hands the
// job file over to the first, which takes it at its next idle tick. The
// bytes are also split as a Windows command line of one text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fuzz/fuzz_program.h"
#include "core/program/file_hand_over.h"
#include "core/program/program_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  for (std::size_t from = 0; from <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', from), bytes.size());
    words.emplace_back(bytes.substr(from, end - from));
    from = end + 1;
  }
  const TProgramOptions options = ParseCommandLine(words);
  ParseCommandLine(SplitCommandLine(bytes));
  if (size % 2 == 0) {
    ApplyProgramOptions(options);
  } else {
    HandOverJobFile(options.jobFile);
    PollFileHandOver();
  }
  EndFuzzInput();
  return 0;
}
