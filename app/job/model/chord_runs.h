// The runs of arc chords in the main list, kept from the reading of a job to
// its short-vector join with what the join and the extents walk need to know
// of each: a run whose chords are alike and never short is passed over whole,
// so that the walk after loading does not read millions of chords again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "job/model/arc_chords.h"
#include "job/model/job_element.h"

// Written whole by whoever fills the run's chords, right after them, so that
// the reader neither computes nor touches it. 40 bytes: a record per arc
// adds to the memory of the job.
struct TChordRun {
  // count consecutive elements, linked in order; a packed arc is one
  TJobElement* first;
  int32_t count;
  // Over each two neighbours, the largest difference of their four values
  // (a NaN difference counts 0, as the join takes it for short); the smallest
  // of these, rounded down. The join removes nothing inside the run when it
  // is not below the threshold. Negative when the chords are not all alike
  // (the flags and tool of the first): then the run is walked chord by chord.
  float minStep;
  // Truncated values (TruncateToInt32) of X, Y, Z over all chords.
  int32_t low[3];
  int32_t high[3];

  TJobElement* Last() const { return first + count - 1; }
};
static_assert(sizeof(TChordRun) <= 40, "a record per arc");

// Kept (from the start of a conversion until its join), every run appended
// to the main list gets a record; not kept, the records are forgotten.
void KeepChordRuns(bool keep);
bool ChordRunsKept();
// Forgets the records; keeping goes on (the lists were freed).
void ForgetChordRuns();
// The record of the run about to be appended to the main list, for
// SummariseChordRun; nullptr while runs are not kept, for another list, or
// without memory (then every record is forgotten: the walk reads every chord).
TChordRun* RecordChordRun();
// Writes run: the count elements from first, every chord of them written.
void SummariseChordRun(TChordRun& run, TJobElement* first, int32_t count);
// Writes run for the packed arc of element packed (arc is its record).
void SummarisePackedArc(TChordRun& run, TJobElement* packed, const TChordArc& arc);
// The records in list order; complete after FinishChordFills.
std::size_t ChordRunCount();
const TChordRun& ChordRunAt(std::size_t index);

// At most maxRuns records are kept, as if memory ran out there; 0: no limit
// (tests of running out).
void SetChordRunLimit(std::size_t maxRuns);
