// Byte layouts of the two blocks shared with the real-time callbacks: the step
// ring with its port tables (StepMemory) and the charge-pump/PWM block
// (ToggleMemory). The callbacks address them by fixed offsets, so every field
// sits where the offset checks below say; there is no implicit padding.
//
// Units: *_100ns are machine-time units of 100 ns; an interval is in units of
// 16 machine-time units (1.6 us, kIntervalUnit_100ns); positions are in steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/axes.h"

namespace tvlink {

inline constexpr uint32_t kStepRingSlots = 16384;
inline constexpr uint32_t kIntervalUnit_100ns = 16;
inline constexpr uint32_t kStepRingMask = kStepRingSlots - 1;
inline constexpr int kPortSlots = 16;
inline constexpr int kSignalCount = 256;

inline constexpr const char* kStepMemoryName = "MyTimerCallBackRTStepMemory";
inline constexpr const char* kToggleMemoryName = "MyTimerCallBackRTTogMemory";

// An interval above this is a step entry; 0..10 is the kind of a special entry.
inline constexpr uint32_t kLastSpecialKind = 10;
// The parameter byte of a step entry: a ramp step (accelerating, decelerating
// or rewritten for braking) or one at the programmed speed.
inline constexpr uint8_t kRampStepParam = 1;
inline constexpr uint8_t kCruiseStepParam = 0;
// The spindle value runs 0..255.
inline constexpr int32_t kMaxSpindleValue = 255;

// Set in the read index while the output is held (see below); slots never
// reach it.
inline constexpr uint32_t kStepRingHeld = 0x80000000u;

// Step ring: slot i is the i-th element of each parallel array.
//   write_index  slot of the last entry written; stored only by the cycle
//                thread, after all fields of that slot (release).
//   read_index   slot of the last entry consumed; stored by the step callback
//                (only if unchanged since its tick began) and by the cycle
//                thread's flush. The cycle thread holds the output while it
//                moves the write index back (a fast stop, a trim): it sets
//                kStepRingHeld in the read index, and a tick that finds the
//                bit set takes nothing and outputs nothing.
//   empty        read_index == write_index; the next entry to run is at
//                read_index + 1, the next free slot at write_index + 1.
//   full         write_index + 1 == read_index (mod 16384): 16383 entries.
//   queued_steps step entries written and not yet output; both sides change
//                it with atomic read-modify-write operations only, and it
//                stays exact: the ramp follower counts a step before it
//                publishes it, the callback counts one down after it took
//                it, a flush or a trim takes off the steps it discards. An
//                empty ring does not reset it (that would wipe the count of
//                a step about to be published).
struct StepMemory {
  uint32_t reserved0;
  uint32_t last_delay_100ns;
  uint32_t next_tick_target_100ns;  // low 32 bits of the machine-time clock
  uint8_t params[kStepRingSlots];
  uint8_t stepdir[kStepRingSlots];  // axis a: bit 2a direction, bit 2a+1 step
  int8_t increments[kAxisCount][kStepRingSlots];
  int8_t ramp_classes[kStepRingSlots];
  uint32_t intervals[kStepRingSlots];
  uint32_t write_index;
  uint32_t read_index;
  int32_t queued_steps;
  int16_t input_ports[kPortSlots];  // the first 0 ends the list
  uint8_t input_values[kPortSlots];
  int16_t output_ports[kPortSlots];  // the first 0 ends the list
  uint8_t output_values[kPortSlots];
  uint8_t first_step_mask;
  uint8_t second_step_mask;
  uint8_t unused0[2];
  int32_t positions_steps[kAxisCount];
  uint8_t unused1;
  uint8_t input_states[kSignalCount];   // read by the wait entries
  uint8_t output_states[kSignalCount];  // written by the output entries
  uint8_t unused2[3];
  uint32_t command_counter;
  uint8_t waiting;
  uint8_t unused3[3];
  uint32_t spindle_value;
  uint32_t motion_state;  // 0 idle, 1 direction pause, 2 stepping
  uint32_t ramp_step;
  // Low byte: the queued motion ends in standstill (1), else 0. The bytes
  // above count the ramp follower's clears (step_queue.h): a tick that
  // found the ring empty marks it drained only if no clear came since it
  // read the word, so a step published meanwhile never reads as drained.
  uint32_t drained;
  uint32_t pulse_delay_100ns;
  uint32_t override_mode;
  uint32_t override_value;  // 128 is 100 %
  uint32_t z_override_value;
  int32_t class_min_delay_100ns[kAxisCount];
  uint32_t step_port;
  uint32_t phase_pattern_mode;
  uint32_t reserved1;
  uint32_t phase_index[3];
  uint8_t phase_patterns[8];
  // Written by the step callback only: how often its output fell behind by
  // more than a few intervals and its schedule moved forward, and by how much
  // the last time.
  uint32_t schedule_slips;
  uint32_t last_slip_100ns;
  // Set by the cycle thread: each ramp class's start interval in machine
  // time, the fastest a motor starts from standstill at; 0 while unknown.
  int32_t class_start_delay_100ns[kAxisCount];
  // Written by the step callback only: how often a step came more than
  // kStallLimitSteps of its delays late while its class stepped faster than
  // its start speed (step_callback.h: a motor may have lost steps), and the
  // lag of the last.
  uint32_t schedule_stalls;
  uint32_t last_stall_100ns;
};

static_assert(std::is_standard_layout_v<StepMemory>);
static_assert(std::has_unique_object_representations_v<StepMemory>, "no implicit padding");
static_assert(sizeof(StepMemory) == 181000);
static_assert(offsetof(StepMemory, last_delay_100ns) == 4);
static_assert(offsetof(StepMemory, next_tick_target_100ns) == 8);
static_assert(offsetof(StepMemory, params) == 12);
static_assert(offsetof(StepMemory, stepdir) == 16396);
static_assert(offsetof(StepMemory, increments) == 32780);
static_assert(offsetof(StepMemory, increments) + 1 * kStepRingSlots == 49164);
static_assert(offsetof(StepMemory, increments) + 2 * kStepRingSlots == 65548);
static_assert(offsetof(StepMemory, increments) + 3 * kStepRingSlots == 81932);
static_assert(offsetof(StepMemory, ramp_classes) == 98316);
static_assert(offsetof(StepMemory, intervals) == 114700);
static_assert(offsetof(StepMemory, write_index) == 180236);
static_assert(offsetof(StepMemory, read_index) == 180240);
static_assert(offsetof(StepMemory, queued_steps) == 180244);
static_assert(offsetof(StepMemory, input_ports) == 180248);
static_assert(offsetof(StepMemory, input_values) == 180280);
static_assert(offsetof(StepMemory, output_ports) == 180296);
static_assert(offsetof(StepMemory, output_values) == 180328);
static_assert(offsetof(StepMemory, first_step_mask) == 180344);
static_assert(offsetof(StepMemory, second_step_mask) == 180345);
static_assert(offsetof(StepMemory, positions_steps) == 180348);
static_assert(offsetof(StepMemory, input_states) == 180365);
static_assert(offsetof(StepMemory, output_states) == 180621);
static_assert(offsetof(StepMemory, command_counter) == 180880);
static_assert(offsetof(StepMemory, waiting) == 180884);
static_assert(offsetof(StepMemory, spindle_value) == 180888);
static_assert(offsetof(StepMemory, motion_state) == 180892);
static_assert(offsetof(StepMemory, ramp_step) == 180896);
static_assert(offsetof(StepMemory, drained) == 180900);
static_assert(offsetof(StepMemory, pulse_delay_100ns) == 180904);
static_assert(offsetof(StepMemory, override_mode) == 180908);
static_assert(offsetof(StepMemory, override_value) == 180912);
static_assert(offsetof(StepMemory, z_override_value) == 180916);
static_assert(offsetof(StepMemory, class_min_delay_100ns) == 180920);
static_assert(offsetof(StepMemory, step_port) == 180936);
static_assert(offsetof(StepMemory, phase_pattern_mode) == 180940);
static_assert(offsetof(StepMemory, reserved1) == 180944);
static_assert(offsetof(StepMemory, phase_index) == 180948);
static_assert(offsetof(StepMemory, phase_patterns) == 180960);
static_assert(offsetof(StepMemory, schedule_slips) == 180968);
static_assert(offsetof(StepMemory, last_slip_100ns) == 180972);
static_assert(offsetof(StepMemory, class_start_delay_100ns) == 180976);
static_assert(offsetof(StepMemory, schedule_stalls) == 180992);
static_assert(offsetof(StepMemory, last_stall_100ns) == 180996);

struct ToggleMemory {
  uint32_t start_counter;  // the callback stays silent for its first 10000 ticks
  uint32_t charge_pump_phase;
  uint32_t pwm_duty_slots;  // 0..50
  uint32_t pwm_slot_counter;
  uint32_t pwm_state;
  uint32_t pwm_inverted;
  int16_t charge_pump_port;  // 0 = none
  uint8_t charge_pump_mask;
  uint8_t unused0;
  int16_t pwm_port;  // 0 = none
  uint8_t pwm_mask;
  uint8_t unused1;
  int16_t output_ports[kPortSlots];  // the first 0 ends the list
  uint8_t output_shadow[kPortSlots];  // written by the controller only; the callback reads it
  uint32_t rearm_delay_100ns;
};

static_assert(std::is_standard_layout_v<ToggleMemory>);
static_assert(std::has_unique_object_representations_v<ToggleMemory>, "no implicit padding");
static_assert(sizeof(ToggleMemory) == 84);
static_assert(offsetof(ToggleMemory, charge_pump_phase) == 4);
static_assert(offsetof(ToggleMemory, pwm_duty_slots) == 8);
static_assert(offsetof(ToggleMemory, pwm_slot_counter) == 12);
static_assert(offsetof(ToggleMemory, pwm_state) == 16);
static_assert(offsetof(ToggleMemory, pwm_inverted) == 20);
static_assert(offsetof(ToggleMemory, charge_pump_port) == 24);
static_assert(offsetof(ToggleMemory, charge_pump_mask) == 26);
static_assert(offsetof(ToggleMemory, pwm_port) == 28);
static_assert(offsetof(ToggleMemory, pwm_mask) == 30);
static_assert(offsetof(ToggleMemory, output_ports) == 32);
static_assert(offsetof(ToggleMemory, output_shadow) == 64);
static_assert(offsetof(ToggleMemory, rearm_delay_100ns) == 80);

}  // namespace tvlink
