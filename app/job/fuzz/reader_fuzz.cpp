// Fuzz target of one CNC reader (data format TORVIK_FUZZ_FORMAT): the bytes
// are a job file, loaded as the program loads a chosen file: the format
// detection (it finds the NCP units), the loader's conversion with the
// format's reader, its post passes, and the watch steps that follow
// (dispensing marks, job origin, preview), in a program folder of its own.
// Every arc worth it is packed, as in a large job; inputs of odd length go
// without dispensing marks, which unpack every arc. Half the inputs (by their
// length halved) keep the NC listing; without it the readers may take plain
// statements straight from their buffer. Arcs are cut in the coarsest chords
// the circle resolution allows, the chords are filled on the reader's thread
// (helper threads make an input's coverage differ from run to run, and the
// corpus would fill with the longest arcs; the job stream target runs them),
// and the element pool holds what a job of a few arcs needs: an input spends
// its time in the reader, not in a million chords.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "job/fuzz/fuzz_job.h"
#include "job/model/chord_fill.h"
#include "job/model/element_pool.h"
#include "job/model/packed_arcs.h"

namespace {

constexpr int32_t kDispenseOff_mm = 2;
constexpr std::size_t kElementsOfAJob = 200000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ChooseFuzzJob(data, size);
  gParamTable[param::SP].value = TORVIK_FUZZ_FORMAT;
  gParamTable[param::NCFENSTER].value = static_cast<int32_t>(size / 2 % 2);
  gParamTable[param::DSAUS].value = size % 2 == 0 ? kDispenseOff_mm : 0;
  gParamTable[param::KR].value = gParamTable[param::KR].maximum;
  SetArcPackingFrom(0);
  SetChordFillThreadedFrom(INT32_MAX);
  JobElementPool().SetLimit(kElementsOfAJob);
  LoadFuzzJob();
  EndFuzzJob();
  return 0;
}
