// The step ring and the shared blocks as the cycle thread sees them: appends,
// discard, fill, the history readers of the dumps and the accessors of
// StepMemory and ToggleMemory. The index rules are above StepMemory. It sits
// at the bottom: what it needs of the floors above is handed to it (the wait
// duty, the slave-axis rules).
#pragma once

#include <cstdint>

#include "steps/step_memory.h"

namespace tvlink {

// Kinds of the special entries (interval 0..10).
enum SpecialKind : uint32_t {
  kSpecialOverride = 0,
  kSpecialSpindle = 1,
  kSpecialCommandIncrement = 2,
  kSpecialBrakeRelease = 3,
  kSpecialSetOutput = 4,
  kSpecialSignal = 5,
  kSpecialWait50ms = 6,
  kSpecialDirection = 7,
  kSpecialWaitInput = 8,
  kSpecialWaitInputNegated = 9,
  kSpecialNone = 10,
};

// Name of a special kind in the step-buffer dump ("Override" .. "Sonder").
const char* special_kind_name(uint32_t kind);

// --- The blocks in use (set by the real-time module) ---------------------
// Host thread, while no cycle runs. Both null while the controller is down.
void attach_step_blocks(StepMemory* step, ToggleMemory* toggle);
void detach_step_blocks();
StepMemory* step_memory();
ToggleMemory* toggle_memory();
// Contents of freshly created blocks, from the parameters and the saved start
// positions. Host thread, before any callback runs on the block.
void init_step_memory(StepMemory& memory);
void init_toggle_memory(ToggleMemory& memory);

// --- Appending (cycle thread) ---------------------------------------------
// Appends one entry after the direction and 4th-axis rules. While the ring is
// full it runs the wait duty on every turn (or yields without one); it gives
// up and returns false when the controller stops meanwhile or no block
// exists.
bool step_queue_put(uint8_t stepdir, uint32_t interval, uint8_t param);
bool step_queue_put_special(uint32_t kind, uint8_t param);
// The ramp follower counts each step entry it appends, before appending it.
void step_queue_count_queued_step();
using StepRingWaitDuty = void (*)();
// Installed by the controller's start-up, before the first cycle.
void set_step_ring_wait_duty(StepRingWaitDuty duty);
// The 4th axis as the slave of X (the signal table sets it while logical
// input 220 is assigned): it takes X's step and direction lines.
void set_slave_axis_follows_x(bool follows);
// While set only the slave steps and X's lines stay quiet: the second stage
// of a two-stage X reference run.
void set_slave_only_stepping(bool on);
bool slave_only_stepping();
// Ramp class (leading axis 0..3) written with every appended entry.
void set_current_ramp_class(int8_t ramp_class);
int8_t current_ramp_class();

// --- Ring state -----------------------------------------------------------
uint32_t step_queue_fill();
int32_t step_queue_steps();
inline bool steps_queued() { return step_queue_steps() != 0; }
// Discards every queued entry at once: read index := write index, queued
// steps 0, drained, not waiting. step_queue_flush (planning/queued_braking.h)
// is the whole flush.
void step_ring_discard();
uint32_t step_queue_write_index();
uint32_t step_queue_read_index();
uint32_t step_queue_next_interval();
// The entries last consumed, newest first; a non-zero restart puts the
// reader's own cursor back to the read index.
uint32_t step_history_interval(bool restart);
uint8_t step_history_stepdir(bool restart);
int8_t step_history_ramp_class(bool restart);
uint8_t step_history_param(bool restart);

// --- Accessors (defaults while no block exists) ---------------------------
int32_t get_axis_position(int axis);
void set_axis_position(int axis, int32_t position_steps);
uint32_t get_command_counter();
void set_command_counter(uint32_t value);
uint32_t get_spindle_value();
void set_spindle_value(uint32_t value);
uint32_t get_motion_state();
void set_motion_state(uint32_t value);
bool get_ramp_step();
bool get_waiting();
bool get_drained();
// Cycle thread. A clear also counts itself in the drained word, after the
// step it follows is published (step_ring_mark_drained).
void set_drained(bool drained);
void set_override_mode(bool on);
uint32_t get_override_value();
void set_override_value(uint32_t value);
uint32_t get_z_override();
void set_z_override(uint32_t value);
void set_class_min_delay(int ramp_class, uint32_t interval);
// The ramp class's start interval, by which the step callback tells a stall
// a motor cannot ride through (take_schedule_stalls).
void set_class_start_delay(int ramp_class, uint32_t interval);
void set_input_port(int slot, uint32_t port);
uint8_t get_input_value(int slot);
void set_output_port(int slot, uint32_t port);
void set_output_value(int slot, uint8_t value);
// kind 0 charge pump (port, mask), 1 PWM (port, mask, invert), 2 PWM duty
// from value 0..255; other kinds do nothing.
void set_toggle_output(int kind, uint32_t port, uint32_t value, bool invert);
// True once for each change the output entries made to output state n since
// the last call (or since the block was attached), with the new state.
bool take_output_state_change(int n, bool* on);
// Slips of the step output's schedule (the step callback's output fell
// behind by more than a few intervals and moved on instead of catching up):
// true once for each run of new ones since the last call (or since the block
// was attached), with the count of all and the lag of the last in machine
// time.
bool take_schedule_slips(uint32_t* slips, uint32_t* last_late_100ns);
// Stalls among the slips: a step that came more than kStallLimitSteps of
// its delays late while its ramp class stepped faster than its start speed
// (step_callback.h). As take_schedule_slips.
bool take_schedule_stalls(uint32_t* stalls, uint32_t* last_late_100ns);
// The input state that the wait entries read.
void set_input_state(int n, bool active);
// Re-applies pulse delay (max(TZ, 50) - 10) and step port (SPORT) after the
// parameters changed.
void rt_apply_step_settings();

// --- The output side (step callback) --------------------------------------
// Called from the step callback (kernel mode, any instant): constant time, no
// allocation, no lock. A tick loads the read index first and takes nothing
// while it is held (kStepRingHeld); it commits an entry before it outputs it.
// Stores the new read index only if the ring still holds the one the tick
// began with, so a flush or a hold in between wins and the entry is not
// output.
bool step_ring_commit_read(StepMemory& memory, uint32_t read_at_tick_start, uint32_t new_read);
// One step entry was output: queued steps - 1, never below 0.
void step_ring_count_step_output(StepMemory& memory);
// The tick found the ring empty: marks it drained unless the cycle thread
// cleared the mark since the tick read the drained word (it published a step
// the tick's indexes did not show).
void step_ring_mark_drained(StepMemory& memory, uint32_t drained_at_tick_start);

}  // namespace tvlink
