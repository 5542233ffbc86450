// Fuzz target: the bytes are a chosen job file whose data format the
// automatic identification scores and, for NCP files, whose units it finds.
#include <cstddef>
#include <cstdint>

#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/fuzz/fuzz_program.h"
#include "job/load/format_detection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  StartFuzzProgram();
  gJobFile = WriteFuzzFile("JOB.CNC", data, size);
  gParamTable[param::AI].value = 1;
  DetectFileFormat();
  EndFuzzInput();
  return 0;
}
