// Acceleration tables of the four axes and the step intervals of a move.
//
// Units: an interval is in planning-time units of 1/596000 s (the step
// output waits interval x 16 x 100 ns, 4.87 % longer); speeds are in length
// units per second, or steps per second where stated. A ramp table holds
// intervals ascending: entry 0 is the top of the ramp (shortest interval),
// entry ramp - 1 its slow start.
#pragma once

#include <array>
#include <cstdint>

#include "steps/step_memory.h"

namespace tvlink {

inline constexpr int64_t kPlanningUnitsPerSecond = 596000;
inline constexpr uint32_t kLongestInterval = 65535;
inline constexpr int32_t kRampTableSlots = 16384;

struct AxisRamp {
  int32_t speed = 10000;     // top speed (length units/s with PW, else steps/s)
  int32_t rampstart = 1000;  // start speed, same unit
  int32_t ramp = 0;       // valid table entries
  bool built = false;
  bool table_present = false;  // false before the first build and after a parameter load
  uint32_t start_interval = 0;    // interval at rampstart, the slow end of the ramp
  uint32_t minimum_interval = 0;  // interval at speed, the top of the ramp
  std::array<uint32_t, kRampTableSlots> table{};
};

// The spans of the current move's leading axis that the path-speed
// adaptation interpolates over.
struct MoveSpans {
  std::array<uint32_t, kAxisCount> limit_intervals{};  // each axis at the row's speed
  int64_t ramp_span = 0;    // start_interval - minimum_interval
  int64_t speed_span = 0;   // start speed - target speed, steps/s
  int64_t radius_span = 0;  // RMAX - RMIN
};

AxisRamp& axis_ramp(int axis);
MoveSpans& move_spans();
// The axis's table is built again before its next use.
void mark_axis_ramp(int axis);
void mark_all_axis_ramps();
// Ramp records back to the parameters (start and top speed from SGn and MGn),
// all marked; the tables stay.
void reset_axis_ramps_from_parameters();
// A parameter load forgets the tables.
void drop_axis_ramp_tables();

// An interval limited to what the step output takes: 24..65535 (below 24
// allowed with RES17), at least 96 in phase-pattern output, and never an
// interval the ring would read as a special entry.
uint32_t clamp_interval(int64_t interval);
// (596000 / z) * n of the axis: the interval of one length unit per second.
int64_t unit_rate_interval(int axis);
// Prepares the speed row and every ramp not built for a move led by lead, and
// returns the move's target interval: the row's interval of the lead.
uint32_t build_ramp_table(int32_t row, int32_t lead);

}  // namespace tvlink
