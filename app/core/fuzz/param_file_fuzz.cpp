// Fuzz target: the bytes are the program's parameter file TORVIK.TPI, read as
// the program reads it at start (with its tool file, key bindings and
// macros, here all missing) and written back as a save would.
#include <cstddef>
#include <cstdint>

#include "core/fuzz/fuzz_program.h"
#include "core/params/param_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  WriteFuzzFile("TORVIK.TPI", data, size);
  GetParameters();
  WriteParamFiles();
  EndFuzzInput();
  return 0;
}
