// What a pushed program state is to do: the requester sets the request, then
// pushes the state, whose step reads it.
#pragma once

#include <cstdint>

// psCommand: the command sequence (core/commands/command_sequencer.h); 2 is
// the connect sequence.
extern int32_t gCommandNumber;
// psMacro: the macro event whose macro runs; shared by the job runner and the
// macro executor.
extern int32_t gMacroNumber;
// psPositionMove: 0 the park position; further codes belong to the position moves.
extern int32_t gPositionMoveRequest;
// psToolChange: the tool to change to; kMeasureToolRequest + t (41..50)
// measures tool t inside a job.
extern int32_t gToolChangeRequest;
inline constexpr int32_t kMeasureToolRequest = 40;

// No request pending.
void ResetStateRequests();
