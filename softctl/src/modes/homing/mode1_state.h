// The homing and positioning mode's state, shared by its line commands and
// its reference run. Cycle thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/command_line.h"
#include "steps/backlash.h"

namespace tvlink {

// On while a reference run moves, and while X's first stage of a two-stage
// run is done.
inline constexpr int32_t kReferenceRunOutput = 252;
inline constexpr int32_t kFirstStageXOutput = 232;

enum Mode1Step : int32_t {
  kMode1Idle = 0,
  kMode1Stop = 1,
  kMode1Draining = 2,
  kMode1PositionMove = 3,
  kHomingNextAxis = 4,
  kHomingApproach = 5,
  kHomingWaitStopped = 6,
  kHomingReleaseSetUp = 7,
  kHomingRelease = 8,
  kHomingOffsetSetUp = 9,
  kHomingOffsetMove = 10,
  kHomingOffsetEnd = 11,
};

struct Mode1State {
  int32_t state = kMode1Idle;
  CommandLine line;
  int32_t speed_row = 0;
  MoveDeltas deltas{};
  bool first_call = true;
  // The end of the draining also takes the length positions back.
  bool resync_lengths = false;
  std::array<char, CommandLine::kMaxLength + 1> homing_order{};  // NUL-terminated
  int32_t homing_cursor = 0;
  int32_t homing_axis = 0;
  // Where the homing axis stood as its release from the switch began.
  int32_t release_start_steps = 0;
};

Mode1State& mode1();

// The direction bits (layout of limit_switch_bits) of the moving axes.
uint8_t motion_direction_bits(const MoveDeltas& deltas);

}  // namespace tvlink
