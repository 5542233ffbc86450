// Fuzz target: the bytes are the program's parameter file TORVIK.TPI, read as
// the program reads it at start (with its tool file, key bindings and
// macros, here all missing); inputs of odd length are written back as a
// save would (the save costs more than the read).
#include <cstddef>
#include <cstdint>

#include "core/fuzz/fuzz_program.h"
#include "core/params/param_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  WriteFuzzFile("TORVIK.TPI", data, size);
  GetParameters();
  if (size % 2 == 1) WriteParamFiles();
  EndFuzzInput();
  return 0;
}
