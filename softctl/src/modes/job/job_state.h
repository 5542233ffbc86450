// The job mode's interpreter state, shared by its line commands, its arcs,
// its corner tests and its state machine. Cycle thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/command_line.h"
#include "steps/backlash.h"

namespace tvlink {

inline constexpr int32_t kArcSegmentCapacity = 5000;

enum JobStep : int32_t {
  kJobIdle = 0,
  kJobStopRequested = 1,
  kJobDraining = 2,
  kJobFeedingMove = 3,
  kJobMoveReceived = 4,
  kJobResynchronise = 5,
  kJobFeedingSegment = 6,
  kJobNextSegment = 7,
};

struct JobState {
  int32_t state = kJobIdle;
  CommandLine line;
  // Row index of the last V, L or K line; stays as given when it was
  // refused, so continuation lines can tell it is not usable.
  int32_t speed_row = -1;
  char last_move_command = '\0';  // 'V', 'L', or none
  MoveDeltas deltas{};
  std::array<MoveDeltas, kArcSegmentCapacity> arc_segments{};
  int32_t segment_count = 0;
  int32_t segment_index = 0;
  bool first_call = true;
  int32_t previous_fill_steps = 0;
  double previous_direction_radians = 0.0;
  double previous_slope_radians = 0.0;
  int32_t previous_z_sign = 0;
  int32_t previous_fourth_delta = 0;
  int32_t arc_radius_units = 0;
  // The two C flags that are only stored.
  bool stored_flag_1 = false;
  bool stored_flag_2 = false;
};

JobState& job_state();

}  // namespace tvlink
