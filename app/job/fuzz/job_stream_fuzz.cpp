// Fuzz target of the job as it runs: the bytes are a job file, chosen and
// loaded as the program loads it (its format detected), a file that grows
// past the first portion of elements treated as a large file (the loader
// stops there and the stream converts the rest on demand). The element
// stream the job runner pulls for the job's kind (the 3-D one of DIN/ISO and
// NCP jobs with their subprogram calls, the 2-D one of the others) is read
// to the end of the job; a 2-D job is read a second time from a bookmark, as
// a paused job goes back to it. Inputs of even length run on a controller
// that cuts arcs, so that arc elements are delivered rather than passed over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "job/fuzz/fuzz_job.h"
#include "core/link/controller_caps.h"
#include "job/load/job_loader.h"
#include "job/load/job_stream.h"
#include "job/model/data_format.h"

namespace {

constexpr int32_t kArcCuttingController = 16040;
// The loader's check for a large file comes after each portion of elements:
// these limits stop it at the first.
constexpr int32_t kLargeFileFrom = 1;
// A job read longer than this has not come to its end.
constexpr int64_t kMostElements = 50000000;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Reads the stream to the end of the job; the element count.
int64_t ReadToEnd(bool threeD) {
  TStreamElement e{};
  int64_t count = 0;
  while (threeD ? NextJobElement3D(e) : NextJobElement(e)) {
    if (++count > kMostElements) Fail("the element stream does not come to the end of the job");
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ChooseFuzzJob(data, size);
  gParamTable[param::SKLF].value = 1;
  gParamTable[param::GUPD1].value = kLargeFileFrom;
  gParamTable[param::GUPD2].value = kLargeFileFrom;
  gControllerVersion = size % 2 == 0 ? kArcCuttingController : 0;
  LoadFuzzJob();

  if (gLoadSubState == 1) {
    const int32_t format = Param(param::SP);
    const bool threeD = format == dfDinIso || format == dfIselNcp;
    UpdateJobScales();
    RewindJob();
    if (threeD) ComputeStartPosition();
    const int64_t elements = ReadToEnd(threeD);
    if (!threeD && elements > 0) {
      // A pause after an element the input's length picks, then back to the mark.
      const int64_t pausedAfter = 1 + static_cast<int64_t>(size) % elements;
      TStreamElement e{};
      for (int64_t read = 0; read <= pausedAfter && NextJobElement(e); ++read) {
      }
      MarkJobElement(1);
      ReadToEnd(false);
      MarkJobElement(2);
      ReadToEnd(false);
    }
  }
  EndFuzzJob();
  return 0;
}
