// The cycle's checks of the limit switches, the stop input and the drive-fault
// inputs while steps are queued.
#pragma once

namespace tvlink {

// limit_switch_bits from the limit inputs; first step of every check.
void compute_limit_switch_bits();
// During a reference run: the run's first direction, unless the axis's
// reference switch is active. Otherwise every newly active switch, or error
// 62 when an axis has both switches. Then remembers the bits.
void check_limit_switches();
// Stop input 254 (error 40, ramp down) and, when watched, the drive-fault
// inputs 223..226 and 247 (error 14).
void check_stop_and_drive_inputs();
// A failed port write of the step or toggle callback: immediate stop, every
// output off, the log line and error 18 with the driver's code.
void check_output_port();
// A stall of the step output that a motor cannot ride through (steps/
// step_queue.h, take_schedule_stalls) on a real machine: immediate stop,
// the machine no longer referenced, the log line and error 18 with 1460.
void check_step_stalls();

}  // namespace tvlink
