// Arcs of a large job kept packed in one element and unpacked on demand.
#include "job/model/packed_arcs.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "job/model/element_pool.h"
#include "job/model/job_lists.h"

namespace {

// The arc record takes the place of this many elements behind the packed one.
constexpr std::size_t kRecordSlots = (sizeof(TChordArc) + sizeof(TJobElement) - 1) / sizeof(TJobElement);
constexpr std::size_t kPackedSlots = 1 + kRecordSlots;
static_assert(std::is_trivially_copyable_v<TChordArc> && alignof(TChordArc) <= alignof(TJobElement),
              "the arc record lives in element storage");

// Like chord fills, packing pays only once a file has many chords.
constexpr int32_t kDefaultPackingFrom = 100000;

int32_t gPackingFrom = kDefaultPackingFrom;
int32_t gPackedArcs = 0;

// Consecutive elements for a piece of the chords of an unpacked arc.
struct TChordPiece {
  TJobElement* first;
  int32_t count;
};

void ReleasePieces(const std::vector<TChordPiece>& pieces) {
  for (const TChordPiece& piece : pieces) {
    for (int32_t i = 0; i < piece.count; ++i) JobElementPool().Release(&piece.first[i]);
  }
}

// Elements for count chords: runs where the pool has them, else one by one.
bool TakeChordElements(int32_t count, std::vector<TChordPiece>& pieces) {
  try {
    while (count > 0) {
      std::size_t got = 0;
      TJobElement* first = JobElementPool().AllocateRun(static_cast<std::size_t>(count), got);
      if (first == nullptr) {
        first = JobElementPool().Allocate();
        got = 1;
      }
      if (first == nullptr) return false;
      pieces.push_back({first, static_cast<int32_t>(got)});
      count -= static_cast<int32_t>(got);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

const TChordArc& PackedArcOf(const TJobElement& e) {
  return *std::launder(reinterpret_cast<const TChordArc*>(&e + 1));
}

bool WorthPacking(int32_t n) { return n > static_cast<int32_t>(kPackedSlots); }

TJobElement* NewPackedArc() {
  std::size_t got = 0;
  TJobElement* first = JobElementPool().AllocateRun(kPackedSlots, got);
  // The end of a block too short for the record stays unused.
  if (first != nullptr && got < kPackedSlots) first = JobElementPool().AllocateRun(kPackedSlots, got);
  if (first == nullptr || got < kPackedSlots) return nullptr;
  ++gPackedArcs;
  return first;
}

void StorePackedArc(TJobElement& packed, const TChordArc& arc) { ::new (static_cast<void*>(&packed + 1)) TChordArc(arc); }

void PackedChord(const TJobElement& packed, int32_t k, TJobElement& chord) {
  FillChordElements(PackedArcOf(packed), k, 1, &chord, false);
  chord.next = nullptr;
}

TJobElement* UnpackArc(TJobElement& packed) {
  // A copy: the record's place is taken by chords.
  const TChordArc arc = PackedArcOf(packed);
  // Chord 1 takes the packed element's place and chords 2.. the record's,
  // so that an unpacked arc takes no more memory than one never packed.
  const int32_t inPlace = std::min(static_cast<int32_t>(kPackedSlots), arc.n);
  std::vector<TChordPiece> pieces;
  if (!TakeChordElements(arc.n - inPlace, pieces)) {
    ReleasePieces(pieces);
    return nullptr;
  }
  TJobElement* const after = packed.next;
  std::uninitialized_default_construct_n(&packed + 1, inPlace - 1);
  FillChordElements(arc, 1, inPlace, &packed, false);
  TJobElement* last = &packed + inPlace - 1;
  int32_t k = inPlace + 1;
  for (const TChordPiece& piece : pieces) {
    FillChordElements(arc, k, piece.count, piece.first, false);
    last->next = piece.first;
    last = &piece.first[piece.count - 1];
    k += piece.count;
  }
  last->next = after;
  if (after == nullptr) MainListTailMoved(&packed, last);
  --gPackedArcs;
  return last;
}

bool UnpackAllArcs() {
  for (TJobElement* e = JobListHead(kMainList); e != nullptr && gPackedArcs > 0; e = e->next) {
    if (!IsPackedArc(*e)) continue;
    e = UnpackArc(*e);
    if (e == nullptr) return false;
  }
  return true;
}

int32_t PackedArcCount() { return gPackedArcs; }

void ForgetPackedArcs() { gPackedArcs = 0; }

void SetArcPackingFrom(int32_t elements) { gPackingFrom = elements; }
int32_t ArcPackingFrom() { return gPackingFrom; }
