// DIN/ISO lines decoded by a helper thread ahead of the reader.
#include "job/readers/din_line_ahead.h"

#include <cstddef>

#include "job/readers/read_ahead.h"

namespace {

// Hands out lines one at a time from batches filled by DecodeDinLines; the functions below share
// this one object, built on first use, so its state carries over from one conversion to the next.
TReadAhead<TDinLineBatch>& LineAhead() {
  static TReadAhead<TDinLineBatch> ahead(DecodeDinLines);
  return ahead;
}

}  // namespace

void StartDinLineAhead() { LineAhead().Start(); }

bool NextDinLine(const TDinLineBatch*& batch, const TDinLineRecord*& line) {
  std::size_t index = 0;
  // On false, line keeps its old value, so the result must be tested first.
  if (!LineAhead().Next(batch, index)) return false;
  line = &batch->lines[index];
  return true;
}

bool DinLinesOutOfMemory() { return LineAhead().OutOfMemory(); }

void StopDinLineAhead() { LineAhead().Stop(); }

void AllowDinLineAheadThread(bool allowed) { LineAhead().AllowThread(allowed); }
