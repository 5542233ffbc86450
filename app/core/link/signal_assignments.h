// The signal-to-pin assignments of the controller's logical inputs and
// outputs, as the parameter dialog edits them and the command sequences read
// them from and send them to the controller.
#pragma once

#include <cstdint>

constexpr int32_t kSignalNameSize = 52;  // 51 characters and the NUL

struct TSignalAssignment {
  int32_t number;   // logical signal number; 0 ends a table
  int32_t port;     // I/O port address of the pin; 0 = no pin
  int32_t bit;      // 0..7 within the port
  int32_t inverted; // 0 or 1
  int32_t choice;   // pin-catalogue index of the dialog; cleared on read-back
  char name[kSignalNameSize];
  int32_t changed;  // changed in the dialog, not yet sent to the controller
};

// Filled from the front; the first record with number 0 ends a table, so each
// holds at most kSignalTableSize - 1 signals.
constexpr int32_t kSignalTableSize = 256;
extern TSignalAssignment gInputSignals[kSignalTableSize];
extern TSignalAssignment gOutputSignals[kSignalTableSize];

// Number of records before the end of a table.
int32_t SignalCount(const TSignalAssignment* table);
// Both tables empty.
void ResetSignalAssignments();
