// Runs of arc chords recorded for the walk after loading.
#include "job/model/chord_runs.h"

#include <algorithm>
#include <array>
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

// The four values of an element.
using TValues = std::array<double, 4>;
TValues ValuesOf(const TJobElement& e) { return {e.value1, e.value2, e.value3, e.value4}; }

// The largest difference of the values of two neighbours; NaN counts 0.
double LargestStep(const TValues& p, const TJobElement& q) {
  const double steps[] = {p[0] - q.value1, p[1] - q.value2, p[2] - q.value3, p[3] - q.value4};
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

bool ChordRunsKept() { return gRuns.keep; }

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

namespace {

// The sums of a run taken chord by chord. It keeps no element whole: the
// reader links the last chord of a run while a helper sums it up.
class TRunSummary {
 public:
  explicit TRunSummary(const TJobElement& first)
      : flags_(first.flags),
        tool_(first.tool),
        previous_(ValuesOf(first)),
        low_{TruncateToInt32(first.value1), TruncateToInt32(first.value2), TruncateToInt32(first.value3)},
        high_{low_[0], low_[1], low_[2]} {}

  void Add(const TJobElement& e) {
    alike_ = alike_ && e.flags == flags_ && e.tool == tool_;
    minStep_ = std::min(minStep_, LargestStep(previous_, e));
    const int32_t values[] = {TruncateToInt32(e.value1), TruncateToInt32(e.value2), TruncateToInt32(e.value3)};
    for (int axis = 0; axis < 3; ++axis) {
      low_[axis] = std::min(low_[axis], values[axis]);
      high_[axis] = std::max(high_[axis], values[axis]);
    }
    previous_ = ValuesOf(e);
  }

  TChordRun Result(TJobElement* first, int32_t count) const {
    // Rounded down, the comparison with the threshold never passes a run it
    // would not have passed.
    // Beyond the float range the largest float stands for it: still above
    // any threshold.
    float step = static_cast<float>(std::min(minStep_, static_cast<double>(std::numeric_limits<float>::max())));
    if (step > minStep_) step = std::nextafter(step, 0.0f);
    return TChordRun{first, count, alike_ ? step : -1.0f, {low_[0], low_[1], low_[2]}, {high_[0], high_[1], high_[2]}};
  }

 private:
  const uint16_t flags_;
  const int16_t tool_;
  TValues previous_;
  bool alike_ = true;
  double minStep_ = HUGE_VAL;
  int32_t low_[3];
  int32_t high_[3];
};

}  // namespace

void SummariseChordRun(TChordRun& run, TJobElement* first, int32_t count) {
  TRunSummary summary(*first);
  for (int32_t i = 1; i < count; ++i) summary.Add(first[i]);
  run = summary.Result(first, count);
}

void SummarisePackedArc(TChordRun& run, TJobElement* packed, const TChordArc& arc) {
  TJobElement chord;
  FillChordElements(arc, 1, 1, &chord, false);
  TRunSummary summary(chord);
  ForEachArcChord(arc, 2, [&summary](const TJobElement& e) { summary.Add(e); });
  run = summary.Result(packed, 1);
}

std::size_t ChordRunCount() { return gRuns.count; }

void SetChordRunLimit(std::size_t maxRuns) { gRuns.limit = maxRuns; }

const TChordRun& ChordRunAt(std::size_t index) { return gRuns.blocks[index / kRunsPerBlock][index % kRunsPerBlock]; }
