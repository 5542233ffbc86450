// Storage of the signal-to-pin assignment tables.
#include "core/link/signal_assignments.h"

// Stores the two signal tables and counts or empties them; a zeroed record is the end mark, so a
// cleared table counts 0.
TSignalAssignment gInputSignals[kSignalTableSize] = {};
TSignalAssignment gOutputSignals[kSignalTableSize] = {};

// Numbers 7, 9, 0 give 2; a table with no 0 stops at 256.
int32_t SignalCount(const TSignalAssignment* table) {
  int32_t count = 0;
  while (count < kSignalTableSize && table[count].number != 0) ++count;
  return count;
}

void ResetSignalAssignments() {
  for (TSignalAssignment& record : gInputSignals) record = TSignalAssignment{};
  for (TSignalAssignment& record : gOutputSignals) record = TSignalAssignment{};
}
