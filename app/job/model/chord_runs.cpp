// Runs of arc chords recorded for the walk after loading.
#include "job/model/chord_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "core/base/number_text.h"
#include "job/model/job_lists.h"
#include "platform/bulk_memory.h"

namespace {

// The records lie in whole blocks of fresh memory, first touched by the
// threads that fill the chords, not by the reader.
constexpr std::size_t kRunsPerBlock = platform::kBulkBlockBytes / sizeof(TChordRun);

struct TChordRunTable {
  bool keep = false;
  std::vector<TChordRun*> blocks;
  std::size_t count = 0;
  std::size_t limit = 0;

  ~TChordRunTable() { Forget(); }
  void Forget() {
    for (TChordRun* block : blocks) platform::FreeBulkMemory(block, platform::kBulkBlockBytes);
    blocks.clear();
    count = 0;
  }
  TChordRun* Next() {
    if (limit != 0 && count >= limit) return nullptr;
    if (count == blocks.size() * kRunsPerBlock) {
      void* memory = platform::AllocateBulkMemory(platform::kBulkBlockBytes);
      if (memory == nullptr) return nullptr;
      try {
        blocks.push_back(static_cast<TChordRun*>(memory));
      } catch (const std::bad_alloc&) {
        platform::FreeBulkMemory(memory, platform::kBulkBlockBytes);
        return nullptr;
      }
    }
    TChordRun* const run = &blocks[count / kRunsPerBlock][count % kRunsPerBlock];
    ++count;
    return run;
  }
};
TChordRunTable gRuns;

// The largest difference of the values of two neighbours; NaN counts 0.
double LargestStep(const TJobElement& p, const TJobElement& q) {
  const double steps[] = {p.value1 - q.value1, p.value2 - q.value2, p.value3 - q.value3, p.value4 - q.value4};
  double largest = 0.0;
  for (const double step : steps) {
    if (!std::isnan(step)) largest = std::max(largest, std::fabs(step));
  }
  return largest;
}

}  // namespace

void KeepChordRuns(bool keep) {
  gRuns.keep = keep;
  if (!keep) gRuns.Forget();
}

void ForgetChordRuns() { gRuns.Forget(); }

TChordRun* RecordChordRun() {
  if (!gRuns.keep || gCurrentList != kMainList) return nullptr;
  TChordRun* const run = gRuns.Next();
  if (run == nullptr) {
    // The walk reads every chord. The records already handed out stay in
    // memory: fills may still write them until the runs are forgotten, which
    // happens only after FinishChordFills.
    gRuns.keep = false;
    gRuns.count = 0;
  }
  return run;
}

void SummariseChordRun(TChordRun& run, TJobElement* first, int32_t count) {
  bool alike = true;
  double minStep = HUGE_VAL;
  int32_t low[3] = {TruncateToInt32(first->value1), TruncateToInt32(first->value2), TruncateToInt32(first->value3)};
  int32_t high[3] = {low[0], low[1], low[2]};
  for (int32_t i = 1; i < count; ++i) {
    const TJobElement& e = first[i];
    alike = alike && e.flags == first->flags && e.tool == first->tool;
    minStep = std::min(minStep, LargestStep(first[i - 1], e));
    const int32_t values[] = {TruncateToInt32(e.value1), TruncateToInt32(e.value2), TruncateToInt32(e.value3)};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], values[axis]);
      high[axis] = std::max(high[axis], values[axis]);
    }
  }
  // Rounded down, the comparison with the threshold never passes a run it
  // would not have passed.
  // Beyond the float range the largest float stands for it: still above
  // any threshold.
  float step = static_cast<float>(std::min(minStep, static_cast<double>(std::numeric_limits<float>::max())));
  if (step > minStep) step = std::nextafter(step, 0.0f);
  run = TChordRun{first, count, alike ? step : -1.0f, {low[0], low[1], low[2]}, {high[0], high[1], high[2]}};
}

std::size_t ChordRunCount() { return gRuns.count; }

void SetChordRunLimit(std::size_t maxRuns) { gRuns.limit = maxRuns; }

const TChordRun& ChordRunAt(std::size_t index) { return gRuns.blocks[index / kRunsPerBlock][index % kRunsPerBlock]; }
