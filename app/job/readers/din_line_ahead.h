// The DIN/ISO lines decoded ahead of their execution. The first batch of a
// file is decoded by the reader itself; when the file goes on, a helper
// thread reads and decodes the following batches while the reader executes
// lines. The helper is the only one to touch the reader input meanwhile:
// StopDinLineAhead must run before the input is closed or reopened.
#pragma once

#include "job/readers/din_line_decode.h"

// Forgets whatever an earlier conversion decoded; the next line is the
// first of the input.
void StartDinLineAhead();
// The next line of the input and the batch that holds it; false when the
// input has ended. Both stay valid until the next call (or the stop).
bool NextDinLine(const TDinLineBatch*& batch, const TDinLineRecord*& line);
// NextDinLine found no memory for the lines rather than the end of the input.
bool DinLinesOutOfMemory();
// Stops the helper; the lines it decoded are dropped.
void StopDinLineAhead();

// Allowed (the default), a file longer than its first batch is decoded by
// the helper; otherwise all by the reader (tests compare the two).
void AllowDinLineAheadThread(bool allowed);
