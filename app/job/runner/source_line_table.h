// The source-line table of the job runner: the source line of each element as
// the stream delivers it, counted as the controller counts them (multi-pass
// paths as often as they are cut, every copy), filled by walking the stream.
#pragma once

#include <cstdint>

#include "job/load/job_stream.h"

// Elements 1..199999 have an entry.
inline constexpr int32_t kSourceLineTableSize = 200000;

// The stream a walk reads: the 2-D stream, or the DIN/NCP stream.
inline constexpr int32_t kWalk2D = 1;
inline constexpr int32_t kWalkDin = 3;
// The next element of the stream of that kind; false at its end.
bool NextWalkElement(int32_t kind, TStreamElement& e);

// Walks the element stream from its start (kind 1: the 2-D stream, 3: the
// DIN/NCP stream) up to and including element target, or to its end for -1,
// recording the source lines; with replay (kind 3) the spindle, speed and
// output elements take effect as they would have. Returns the elements
// walked, times the copy counts. A walk to the end keeps the count of one copy
// as the runner's copy elements.
int32_t FindStartElement(int32_t target, int32_t kind, bool replay);

// The source line of element i; 1 unless 1 <= i < 200000 and the table holds
// an entry for i (the index comes from the controller's "@N" reply).
int32_t GetElementSourceLine(int32_t element);

// The first element whose source line is greater than line (exact: equal to
// it); 0 when no recorded entry qualifies.
int32_t FindElementAfterLine(int32_t line, bool exact);

// Where the last walk's last move ended: X, Y, Z, fourth axis; false when it
// passed no move.
bool WalkEndPosition(int32_t position[4]);

void ResetSourceLineTable();
