// Fuzz target: the bytes are a key-binding file, read both as a KEY file and
// as the program's KEYS file with its sections.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/fuzz/fuzz_program.h"
#include "core/params/key_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  const std::string path = WriteFuzzFile("TORVIK.KEYS", data, size);
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    ReadKeyFile(file);
    std::fclose(file);
  }
  ReadKeysFile();
  EndFuzzInput();
  return 0;
}
