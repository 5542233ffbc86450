// The chords of arcs appended as runs of consecutive elements, filled by
// helper threads while the reader goes on with the file. The reader decides
// every element here, the helpers only write what it decided; nothing may
// read the elements before FinishChordFills.
#pragma once

#include <cstdint>

#include "job/model/arc_chords.h"

// Appends chords 1..n of arc to the current list as AddAxisMove would one by
// one, and leaves the builder's position and last type as the last of them
// would. Returns how many were appended: all, or fewer (maybe none) when the
// pool hands out no run; the caller appends the rest with AddAxisMove.
int32_t AppendArcChords(const TChordArc& arc);

// Waits until every chord handed over is filled. Runs before anything reads
// or frees the elements: where control leaves the reader.
void FinishChordFills();

// Element count of a conversion from which chords go to the helper threads;
// below it they are filled at once. 0 sends all (tests of the helpers).
void SetChordFillThreadedFrom(int32_t elements);
int32_t ChordFillThreadedFrom();
// Held, the helpers leave every chord handed over to FinishChordFills: tests
// see at once an element read before it.
void SetChordFillHeld(bool held);
