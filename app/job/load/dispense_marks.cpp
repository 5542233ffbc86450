// Dispensing-off marks: the dosing output goes off DSAUS millimetres before
// the end of each drawn path, so the last of the material is not squeezed out.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/load/post_passes.h"
#include "job/model/file_units.h"
#include "job/model/job_lists.h"
#include "job/model/packed_arcs.h"

namespace {

// A move of the path and the element just before it in the list, where a
// mark in front of the move goes.
struct TPathMove {
  TJobElement* move;
  TJobElement* before;
};

// The moves of the path being walked, in list order: from its pen-up start
// point (or the first move of the list) to the move walked last. The lists
// are linked forward only, so the walk back from a path's end goes through
// these. Speeds, dwells and the like inside a path are no geometry and are
// not kept. A long path keeps only its last moves; a walk back that needs
// more collects them again from the start.
class TPathMoves {
 public:
  void Restart(TJobElement* move, TJobElement* before) {
    moves_.clear();
    start_ = {move, before};
    moves_.push_back(start_);
    trimmed_ = false;
  }
  void Add(TJobElement* move, TJobElement* before) {
    if (start_.move == nullptr) {
      Restart(move, before);
      return;
    }
    if (moves_.size() >= 2 * kKept) {
      moves_.erase(moves_.begin(), moves_.begin() + kKept);
      trimmed_ = true;
    }
    moves_.push_back({move, before});
  }
  bool Trimmed() const { return trimmed_; }
  std::vector<TPathMove>& Moves() { return moves_; }

  // Every move from the start to the last one kept.
  void CollectAll() {
    TJobElement* const last = moves_.back().move;
    moves_.clear();
    trimmed_ = false;
    TJobElement* before = start_.before;
    for (TJobElement* e = start_.move;; e = e->next) {
      if (IsMoveElement(*e)) moves_.push_back({e, before});
      if (e == last) break;
      before = e;
    }
  }

 private:
  static constexpr std::size_t kKept = 1 << 14;
  std::vector<TPathMove> moves_;
  TPathMove start_{nullptr, nullptr};
  bool trimmed_ = false;
};

void RemoveAllMarks() {
  TJobElement* before = nullptr;
  TJobElement* e = JobListHead(kMainList);
  while (e != nullptr) {
    TJobElement* const next = e->next;
    if (ElementType(*e) == etDispenseOff) {
      RemoveElementAfter(before);
    } else {
      before = e;
    }
    e = next;
  }
}

int64_t SegmentLength(const TJobElement& j, const TJobElement& k, bool absolute) {
  const int64_t dx = absolute ? TruncateToInt32(std::fabs(k.value1 - j.value1)) : TruncateToInt32(std::fabs(k.value1));
  const int64_t dy = absolute ? TruncateToInt32(std::fabs(k.value2 - j.value2)) : TruncateToInt32(std::fabs(k.value2));
  if (dx != 0 && dy != 0) return static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  return dx != 0 ? dx : dy;
}

TJobElement MarkFrom(const TJobElement& k) {
  TJobElement mark = k;
  mark.flags = static_cast<uint16_t>((k.flags & ~kElementTypeMask) | etDispenseOff);
  mark.value1 = mark.value2 = mark.value3 = mark.value4 = 0.0;
  return mark;
}

// A mark right in front of move i; false when memory ran out.
bool MarkBefore(std::vector<TPathMove>& moves, std::size_t i) {
  TJobElement* const mark = InsertElementAfter(moves[i].before, MarkFrom(*moves[i].move));
  if (mark == nullptr) return false;
  moves[i].before = mark;
  return true;
}

// Splits segment j -> k (move i) where the excess of the summed length over
// the distance ends (r = segment length / excess): k ends there, a mark
// follows, and a copy of k draws the rest. False when memory ran out.
bool SplitSegment(std::vector<TPathMove>& moves, std::size_t i, double r, bool absolute) {
  const TJobElement& j = *moves[i - 1].move;
  TJobElement* const k = moves[i].move;
  TJobElement rest = *k;
  double* const kv[] = {&k->value1, &k->value2, &k->value3, &k->value4};
  double* const restv[] = {&rest.value1, &rest.value2, &rest.value3, &rest.value4};
  const double jv[] = {j.value1, j.value2, j.value3, j.value4};
  for (int n = 0; n < 4; ++n) {
    if (absolute) {
      *kv[n] = jv[n] + (*kv[n] - jv[n]) / r;
    } else {
      *kv[n] = *kv[n] / r;
      *restv[n] -= *kv[n];
    }
  }
  TJobElement* const mark = InsertElementAfter(k, MarkFrom(*k));
  TJobElement* const copy = mark != nullptr ? InsertElementAfter(mark, rest) : nullptr;
  if (copy == nullptr) return false;
  // The copy is a move of the path from now on.
  if (i + 1 < moves.size() && moves[i + 1].before == k) moves[i + 1].before = copy;
  moves.insert(moves.begin() + static_cast<std::ptrdiff_t>(i) + 1, TPathMove{copy, mark});
  return true;
}

// Walks back from the path's last move; false when memory ran out.
bool MarkPath(TPathMoves& path, int64_t distance, bool absolute) {
  std::vector<TPathMove>& moves = path.Moves();
  int64_t sum = 0;
  for (std::size_t i = moves.size() - 1; i > 0; --i) {
    const TJobElement& j = *moves[i - 1].move;
    const int64_t length = SegmentLength(j, *moves[i].move, absolute);
    sum += length;
    if (sum == distance) return MarkBefore(moves, i);
    if (sum > distance) {
      return SplitSegment(moves, i, static_cast<double>(length) / static_cast<double>(sum - distance), absolute);
    }
    if (IsPenUpElement(j)) return true;  // the path's start point: shorter than the distance
  }
  if (!path.Trimmed()) return true;  // the first move of the list
  path.CollectAll();
  return MarkPath(path, distance, absolute);
}

}  // namespace

void InsertDispenseOffMarks() {
  if (JobListHead(kMainList) == nullptr || !gJobFeaturesEnabled) return;
  RemoveAllMarks();
  const int32_t distance_mm = gParamTable[param::DSAUS].value;
  if (distance_mm == 0) return;
  // Marks go between chords.
  if (!UnpackAllArcs()) {
    ShowError(kOutOfMemoryError, 0, nullptr);
    return;
  }
  const int64_t distance = TruncateToInt32(distance_mm * JobFileUnitFactor());
  bool absolute = true;
  TPathMoves path;
  TJobElement* before = nullptr;
  TJobElement* e = JobListHead(kMainList);
  while (e != nullptr) {
    TJobElement* const next = e->next;
    if (ElementType(*e) == etCoordMode) absolute = TruncateToInt32(e->value1) != 0;
    if (IsMoveElement(*e)) {
      if (IsPenUpElement(*e)) {
        path.Restart(e, before);
      } else {
        path.Add(e, before);
        if (next != nullptr && IsPenUpElement(*next) && !MarkPath(path, distance, absolute)) return;
      }
    }
    // The walk goes on after what a split put behind e.
    before = e;
    while (before->next != next) before = before->next;
    e = next;
  }
}
