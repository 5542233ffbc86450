// Fuzz target: the bytes are the program's macro file TORVIK.MAC, read as at
// start and written back as a save after a change would.
#include <cstddef>
#include <cstdint>

#include "core/fuzz/fuzz_program.h"
#include "core/params/macro_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  WriteFuzzFile("TORVIK.MAC", data, size);
  ReadMacroFile();
  WriteMacroFile();
  EndFuzzInput();
  return 0;
}
