// What the position-move and tool-change states are to do: set by the
// requester before it pushes psPositionMove or psToolChange.
#pragma once

#include <cstdint>

// 0 the park position; further codes belong to the position moves.
extern int32_t gPositionMoveRequest;
// Tool to change to; 41..50 measure tool 1..10 inside a job.
extern int32_t gToolChangeRequest;
