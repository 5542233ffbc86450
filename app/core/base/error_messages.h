// Numbered error messages: program errors 1..103, controller errors 200 + n.
#pragma once

#include <cstdint>

// The program's error numbers that the code raises by name; every number with
// a text of its own is a row of the error table (error_messages.cpp).
// Controller error n is raised as kControllerErrorBase + n.
enum TProgramError : int32_t {
  kStateStackEmpty = 2,
  kStateStackFull = 3,
  kMachineNotOn = 4,
  kBadParameter = 7,
  kHpglSyntaxError = 8,
  kNoDataError = 10,
  kHoodOpenError = 12,
  kOutOfMemoryError = 14,
  kDinArcError = 15,
  kCannotCreateFile = 41,
  kDinSyntaxError = 45,
  kLinkBrokenError = 100,
  kSlotFullError = 101,
  kSlotEmptyError = 102,
  kOnReferenceSwitchError = 103,
  kControllerErrorBase = 200,
};
// The largest controller error number the parser passes on: a number no
// controller sends (negative or larger: a damaged reply) becomes this one,
// so that kControllerErrorBase + n neither names one of the program's own
// errors (100 would tell of a broken link) nor overflows.
inline constexpr int32_t kLargestControllerError = 9999;
// The controller error "Maschine nicht bereit": the machine is no longer referenced.
inline constexpr int32_t kMachineNotReadyError = kControllerErrorBase + 14;
// The controller error "Referenzfahrt noch nicht ausgeführt": a move to a
// place on the machine before its reference is known.
inline constexpr int32_t kNotReferencedError = kControllerErrorBase + 41;

// Shows the error's German text in a task-modal message box, does the error's
// side effect on what the program shows (not referenced, program end) and
// logs "*** ERROR *** <text>" to the session log and the protocol trace. It
// never takes the link offline: error 100 is raised through ReportLinkBroken
// (core/link/link_loss.h), which sends the stop and takes the link offline
// before the box shows.
// Only errors 8 and 45 read text (the offending HPGL text, the DIN/ISO line
// after " : "); value is reserved.
void ShowError(int32_t error, int32_t value, const char* text);

// Text-table entry (table 2) of the message box and of the log line of an error.
struct TErrorEntry {
  int32_t boxEntry;
  int32_t logEntry;
};
TErrorEntry ErrorEntry(int32_t error);
