// Chords appended as element runs and filled by helper threads.
#include "job/model/chord_fill.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "job/model/chord_runs.h"
#include "job/model/element_pool.h"
#include "job/model/job_lists.h"
#include "job/model/packed_arcs.h"
#include "platform/program_threads.h"

namespace {

// Small jobs (and the start of large ones) fill at once: threads pay only
// once a file has many chords.
constexpr int32_t kDefaultThreadedFrom = 100000;
// Chords of a hand-over: enough that the lock is rare and that waking a
// helper (a system call) is too, few enough that the helpers start early.
constexpr std::size_t kBatchChords = 16384;
// Batches waiting for a helper before the reader fills its own: the helpers
// fall behind no further, and the waiting batches stay small in memory.
constexpr std::size_t kMaxWaitingBatches = 8;
// One helper fills chords about as fast as the reader reads the lines that
// make them; a second keeps up when the reader is faster. More only compete
// with the reader for the machine.
constexpr std::size_t kHelpers = 2;

struct TChordFillJob {
  TChordArc arc;
  int32_t kFirst;
  int32_t count;
  TJobElement* first;
  bool linkLast;
  // Written once filled, as the run of runCount elements from first (its
  // other chords are written already); may be nullptr.
  TChordRun* run;
  int32_t runCount;
};
// A packed arc whose record the reader has written: only its run is summed up.
struct TPackedArcJob {
  TJobElement* packed;
  TChordRun* run;
};
// A helper's work: the packed arcs come only with their element and run.
struct TChordBatch {
  std::vector<TChordFillJob> jobs;
  std::vector<TPackedArcJob> packedArcs;
  void clear() {
    jobs.clear();
    packedArcs.clear();
  }
};

// While the chords are still in the cache.
void FillJob(const TChordFillJob& job) {
  FillChordElements(job.arc, job.kFirst, job.count, job.first, job.linkLast);
  if (job.run != nullptr) SummariseChordRun(*job.run, job.first, job.runCount);
}

void FillPacked(const TPackedArcJob& job) {
  SummarisePackedArc(*job.run, job.packed, PackedArcOf(*job.packed));
}

void FillBatch(const TChordBatch& batch) {
  for (const TChordFillJob& job : batch.jobs) FillJob(job);
  for (const TPackedArcJob& job : batch.packedArcs) FillPacked(job);
}

// The helper threads and the batches between them and the reader. The reader
// (the main thread) alone calls Add and Finish; waiting_, busy_ and spare_
// are shared under mutex_. Every batch the reader hands over is in waiting_
// until a helper (or Finish) takes it, then counted in busy_ until filled.
class TChordFill {
 public:
  TChordFill() = default;
  TChordFill(const TChordFill&) = delete;
  TChordFill& operator=(const TChordFill&) = delete;
  ~TChordFill() {
    Finish();
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }

  void Add(const TChordFillJob& job) {
    if (FillsAtOnce()) {
      FillJob(job);
      return;
    }
    collecting_.jobs.push_back(job);
    Collected(job.count);
  }

  void AddPacked(const TPackedArcJob& job, int32_t chords) {
    if (FillsAtOnce()) {
      FillPacked(job);
      return;
    }
    collecting_.packedArcs.push_back(job);
    Collected(chords);
  }

  void Finish() {
    FillBatch(collecting_);
    collecting_.clear();
    collectingChords_ = 0;
    if (!handedOver_) return;
    std::unique_lock lock(mutex_);
    // The reader waits anyway: it fills what no helper has taken yet.
    while (!waiting_.empty()) {
      TChordBatch batch = std::move(waiting_.back());
      waiting_.pop_back();
      ++busy_;
      lock.unlock();
      FillBatch(batch);
      lock.lock();
      Done(std::move(batch));
    }
    done_.wait(lock, [this] { return busy_ == 0; });
    handedOver_ = false;
  }

  void SetHeld(bool held) {
    {
      const std::lock_guard lock(mutex_);
      held_ = held;
    }
    wake_.notify_all();
  }

  int32_t threadedFrom_ = kDefaultThreadedFrom;

 private:
  bool FillsAtOnce() const { return gElementCount < threadedFrom_; }

  // A job of chords more is collected: enough of them are handed over.
  void Collected(int32_t chords) {
    collectingChords_ += static_cast<std::size_t>(chords);
    if (collectingChords_ >= kBatchChords) HandOver();
  }

  void HandOver() {
    StartHelpers();
    bool fillHere = helpers_.empty();
    {
      const std::lock_guard lock(mutex_);
      if (!fillHere && waiting_.size() < kMaxWaitingBatches) {
        waiting_.push_back(std::move(collecting_));
        handedOver_ = true;
        collecting_ = TakeSpare();
      } else {
        fillHere = true;
      }
    }
    if (fillHere) {
      FillBatch(collecting_);
      collecting_.clear();
    } else {
      wake_.notify_one();
    }
    collectingChords_ = 0;
  }

  void StartHelpers() {
    if (!helpers_.empty() || helpersFailed_) return;
    try {
      for (std::size_t i = 0; i < kHelpers; ++i) helpers_.push_back(platform::StartThread([this] { Help(); }));
    } catch (const std::system_error&) {
      // With fewer helpers (or none) the reader fills what they cannot.
      helpersFailed_ = true;
    }
  }

  // Under mutex_.
  TChordBatch TakeSpare() {
    if (spare_.empty()) return {};
    TChordBatch batch = std::move(spare_.back());
    spare_.pop_back();
    return batch;
  }

  // Under mutex_: a filled batch is kept for reuse.
  void Done(TChordBatch batch) {
    batch.clear();
    spare_.push_back(std::move(batch));
    --busy_;
    if (busy_ == 0 && waiting_.empty()) done_.notify_all();
  }

  void Help() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (!held_ && !waiting_.empty()); });
      if (stop_) return;
      TChordBatch batch = std::move(waiting_.front());
      waiting_.erase(waiting_.begin());
      ++busy_;
      lock.unlock();
      FillBatch(batch);
      lock.lock();
      Done(std::move(batch));
    }
  }

  // The reader's own.
  TChordBatch collecting_;
  std::size_t collectingChords_ = 0;
  bool handedOver_ = false;  // batches may be outstanding
  bool helpersFailed_ = false;
  std::vector<std::thread> helpers_;

  std::mutex mutex_;
  std::condition_variable wake_;  // a batch waits, held ends, or stop
  std::condition_variable done_;  // nothing waits and no helper is busy
  std::vector<TChordBatch> waiting_;
  std::vector<TChordBatch> spare_;
  std::size_t busy_ = 0;
  bool held_ = false;
  bool stop_ = false;
};

TChordFill& ChordFill() {
  static TChordFill fill;
  return fill;
}

// Stores the arc's last chord into e and leaves the builder as AddAxisMove
// leaves it after appending that chord.
void StoreLastChord(const TChordArc& arc, TJobElement& e) {
  double previousA = 0.0;
  double previousB = 0.0;
  if (!arc.absolute) ChordPoint(arc, arc.n - 1, previousA, previousB);
  double v[4];
  ChordAxisValues(arc, arc.n, previousA, previousB, arc.endA, arc.endB, v);
  const uint32_t typeWord = StoreChord(arc, v, e);
  for (int32_t axis = 0; axis < 4; ++axis) gBuilder.pos[axis] = v[axis];
  gBuilder.lastType = static_cast<int32_t>(typeWord);
}

// Packed, an arc is one element until its chords are needed one by one.
// Only where the runs are kept: the walk after loading reads a packed arc
// from its record alone.
bool AppendPackedArc(const TChordArc& arc) {
  if (!ChordRunsKept() || gCurrentList != kMainList || gElementCount < ArcPackingFrom() || !WorthPacking(arc.n)) {
    return false;
  }
  TJobElement* const packed = NewPackedArc();
  if (packed == nullptr) return false;
  StoreLastChord(arc, *packed);
  packed->flags = static_cast<uint16_t>(packed->flags | kPackedArcFlag);
  AppendElementRun(packed, packed, arc.n);
  // The reader writes the record: it goes to fresh memory, in order, behind
  // the element. Handed over whole, the arc would be written into batch
  // memory that a helper has just read, and each of its cache lines would
  // first have to come back from the helper's core.
  StorePackedArc(*packed, arc);
  TChordRun* const run = RecordChordRun();
  if (run != nullptr) ChordFill().AddPacked(TPackedArcJob{packed, run}, arc.n);
  return true;
}

}  // namespace

int32_t AppendArcChords(const TChordArc& arc) {
  if (AppendPackedArc(arc)) return arc.n;
  int32_t k = 1;
  while (k <= arc.n) {
    std::size_t got = 0;
    TJobElement* const first = JobElementPool().AllocateRun(static_cast<std::size_t>(arc.n - k + 1), got);
    if (first == nullptr) break;
    const auto count = static_cast<int32_t>(got);
    TJobElement* const last = &first[count - 1];
    const bool endsArc = k + count - 1 == arc.n;
    // The arc's last chord is the reader's: the builder state comes from it.
    // It is written before the others are handed over, so that whoever fills
    // them can sum up the whole run.
    if (endsArc) StoreLastChord(arc, *last);
    const int32_t handed = endsArc ? count - 1 : count;
    TChordRun* const run = RecordChordRun();
    if (handed > 0) {
      ChordFill().Add(TChordFillJob{arc, k, handed, first, endsArc, run, count});
    } else if (run != nullptr) {
      SummariseChordRun(*run, first, count);
    }
    AppendElementRun(first, last, count);
    k += count;
  }
  return k - 1;
}

void FinishChordFills() { ChordFill().Finish(); }

void SetChordFillThreadedFrom(int32_t elements) { ChordFill().threadedFrom_ = elements; }
int32_t ChordFillThreadedFrom() { return ChordFill().threadedFrom_; }
void SetChordFillHeld(bool held) { ChordFill().SetHeld(held); }
