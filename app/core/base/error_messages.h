// Numbered error messages: program errors 1..103, controller errors 200 + n.
#pragma once

#include <cstdint>

// Shows the error's German text in a task-modal message box, does the error's
// side effect (offline, not referenced, program end) and logs
// "*** ERROR *** <text>" to the session log and the protocol trace.
// Only error 8 reads text (the offending HPGL text); value is reserved.
void ShowError(int32_t error, int32_t value, const char* text);

// Text-table entry (table 2) of the message box and of the log line of an error.
struct TErrorEntry {
  int32_t boxEntry;
  int32_t logEntry;
};
TErrorEntry ErrorEntry(int32_t error);
