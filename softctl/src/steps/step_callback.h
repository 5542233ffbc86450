// The kernel-mode routines of the step ring's output side: the step/direction
// callback and the phase-pattern callback. Each runs one tick on its timer,
// reads the inputs, outputs the next entry of the ring at its target time and
// re-arms its own timer for the next one. They touch only their block and the
// I/O ports, through the driver library's kernel-callable functions.
#pragma once

#include <cstdint>

#include "steps/step_memory.h"

namespace tvlink {

// The timer is armed this many machine-time units before a tick's target;
// the tick busy-waits the rest when it comes early by less than the limit.
// A tick earlier than that runs the specials at the front of the ring but
// leaves a step for its time; a late one counts its delay from when it ran.
inline constexpr uint32_t kStepTimerLead_100ns = 100;
inline constexpr uint32_t kStepBusyWaitLimit_100ns = 250;
// The shortest re-arm delay of the step timer.
inline constexpr int32_t kStepTimerMinimum_100ns = 10;

// A stepper turning faster than its start speed runs on while its steps stand
// still; when they come again at its rate it is pulled back into step as long
// as it ran ahead of them by less than two full steps, beyond that it falls
// into the next pole pair and has lost four. So a step output that fell
// behind counts as stalled when it held back more than this many steps at
// the axis's rate (how late the step came against when it was due, in its
// own delays); below the start speed a motor stops and starts at once and
// no stall counts. Eight steps are one full step of an eighth-step drive,
// two of a quarter-step drive (200 steps per millimetre, as on the shipped
// machine, are eighth steps on an 8 mm lead screw); a half- or full-step
// drive needs a smaller limit. At 2,000 steps/s a stall counts from 4 ms,
// at 24,000 steps/s from 0.33 ms.
inline constexpr uint32_t kStallLimitSteps = 8;

// The callbacks as the driver library calls them: block is the kernel
// address of StepMemory, context the timer's record (word 1 its handle).
uint32_t step_direction_callback(void* block, void* context);
uint32_t phase_pattern_callback(void* block, void* context);

// The machine time (the driver's clock 11), and its low 32 bits.
uint64_t machine_clock_100ns();
uint32_t machine_time_100ns();
// The handle of the timer that fired, from a timer callback's context.
inline uint32_t timer_of_callback(const void* context) { return static_cast<const uint32_t*>(context)[1]; }

}  // namespace tvlink
