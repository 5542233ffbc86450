// Arcs of a large job kept packed: one element in the main list stands for
// all chords of an arc, with the arc itself stored in the pool right behind
// it, until something needs the chords as elements of their own. A program of
// arcs then loads and previews in a fraction of the memory it takes as
// chords.
//
// The packed element is the arc's last chord (every field, kPackedArcFlag
// set), so that anything that only asks where the arc ends reads it as that
// chord. Walks that go through the moves one by one take the chords from
// VisitUnpacked; passes that change or keep pointers to chords (the
// short-vector join, dispensing marks, the job stream) unpack the arc in
// place first. Only the main list of a large DIN/ISO load holds packed arcs
// (see AppendArcChords).
#pragma once

#include <cstdint>

#include "job/model/arc_chords.h"
#include "job/model/job_element.h"

// The arc packed into e (IsPackedArc(e)).
const TChordArc& PackedArcOf(const TJobElement& e);

// A packed element and the room for its arc record behind it, taken from
// the pool, or nullptr when the pool hands out no run (the caller appends the
// chords as elements). Nothing is written or linked: the caller stores the
// last chord into the element and appends it, and StorePackedArc the record.
TJobElement* NewPackedArc();
// Writes the arc record of packed; any thread, before anything reads the arc.
void StorePackedArc(TJobElement& packed, const TChordArc& arc);
// Whether an arc of n chords is worth packing: it takes more elements than
// the packed element and its record.
bool WorthPacking(int32_t n);

// Chord k (1..n) of a packed arc as its element would be, next nullptr.
void PackedChord(const TJobElement& packed, int32_t k, TJobElement& chord);

// Calls visit(chord) for chords kFirst..n of a packed arc, in order.
template <typename Visit>
void ForEachPackedChord(const TJobElement& packed, int32_t kFirst, Visit&& visit) {
  ForEachArcChord(PackedArcOf(packed), kFirst, visit);
}

// Calls visit with e, or with each chord in its place when e is packed.
template <typename Visit>
void VisitUnpacked(const TJobElement& e, Visit&& visit) {
  if (IsPackedArc(e)) {
    ForEachPackedChord(e, 1, visit);
  } else {
    visit(e);
  }
}

// Unpacks the arc in place: packed becomes its first chord, the others
// follow it in the main list. Returns the last chord, or nullptr when memory
// ran out (nothing changed then; no message is shown).
TJobElement* UnpackArc(TJobElement& packed);
// Unpacks every packed arc of the main list; false when memory ran out (the
// arcs unpacked so far stay unpacked).
bool UnpackAllArcs();
// Packed arcs in the main list.
int32_t PackedArcCount();
// The lists were freed: no arc is packed any more.
void ForgetPackedArcs();

// Element count from which a conversion packs its arcs; tests set 0 to pack
// every arc worth it, or a large count to pack none.
void SetArcPackingFrom(int32_t elements);
int32_t ArcPackingFrom();
