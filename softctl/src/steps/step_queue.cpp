// The step ring's producer side, flush and history, and the block accessors.
#include "steps/step_queue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/cycle_gate.h"
#include "steps/backlash.h"
#include "steps/shared_field.h"

namespace tvlink {
namespace {

// This is the direction bit of axis 3, bit 2 * 3 = 6 of the stepdir byte.
constexpr uint8_t kFourthDirectionBit = 0x40;
// Sets the direction bit of all four axes and no step bit, so a special entry never carries a step
// in its stepdir byte.
constexpr uint8_t kSpecialStepdir = 0x55;
constexpr uint32_t kInitialClassMinDelay_100ns = 10000;
// An interval is 16 machine-time units, so 17 makes a class's minimum delay one sixteenth longer
// than its interval: interval 100 lasts 1600 units and gives a minimum of 1700.
constexpr uint32_t kClassMinDelayFactor = 17;
constexpr uint8_t kPhasePatterns[8] = {0x27, 0x2D, 0x1C, 0x0D, 0x03, 0x09, 0x38, 0x29};
// The drained word: the mark in the low byte, the count of clears above it.
constexpr uint32_t kDrainedMark = 1;
constexpr uint32_t kDrainedMarkByte = 0xFF;
constexpr uint32_t kDrainedClear = 0x100;

// The controller's private side of the queue; the callbacks see only the two blocks it points to.
// Its fields are plain, without atomics or a lock, so calls that change them must not overlap.
struct StepQueueState {
  StepMemory* step = nullptr;
  ToggleMemory* toggle = nullptr;
  // Positions kept while no block exists; a new block starts from them.
  std::array<int32_t, kAxisCount> saved_start_positions{};
  // Direction bit of each axis's last step, ORed into entries where it rests.
  uint8_t latched_directions = 0;
  // Stamped into every entry as it is put, so a change affects later entries and leaves the queued
  // ones alone.
  int8_t current_ramp_class = 0;
  bool slave_axis_follows_x = false;
  bool slave_only_stepping = false;
  StepRingWaitDuty wait_duty = nullptr;
  // One cursor per HistoryReader, so the four dumps walk back through the ring independently of
  // each other.
  std::array<uint32_t, 4> history_cursors{};
  // Output states of the step memory as the last sync saw them.
  std::array<uint8_t, kSignalCount> synced_output_states{};
  // The callback's counters as last reported. A new event is any difference from them, so a
  // counter that wraps is still noticed.
  uint32_t reported_slips = 0;
  uint32_t reported_stalls = 0;
};

StepQueueState g_queue;

enum HistoryReader { kHistoryInterval, kHistoryStepdir, kHistoryRampClass, kHistoryParam };

// Walks backwards from the last consumed entry: restarted at read index 1 it gives slots 1, 0,
// 16383, 16382 and so on. Without a restart it goes on where the same reader stopped, even if the
// read index has moved meanwhile.
uint32_t history_slot(HistoryReader reader, bool restart) {
  uint32_t& cursor = g_queue.history_cursors[reader];
  if (restart) cursor = step_queue_read_index();
  const uint32_t slot = cursor;
  cursor = (cursor - 1) & kStepRingMask;
  return slot;
}

// The reader's cursor moves even while no block is attached.
template <typename Entry>
Entry history_entry(Entry (StepMemory::*ring)[kStepRingSlots], HistoryReader reader, bool restart) {
  const uint32_t slot = history_slot(reader, restart);
  return g_queue.step != nullptr ? (g_queue.step->*ring)[slot] : 0;
}

// Pulse delay and step port from the parameters.
void apply_step_settings(StepMemory& memory) {
  // TZ is raised to at least 50 before 10 comes off, so the delay is never below 40 and a negative
  // TZ cannot turn into a huge unsigned value: TZ 20 gives 40, TZ 100 gives 90.
  store_shared(memory.pulse_delay_100ns, static_cast<uint32_t>(std::max(param(Param::TZ), 50) - 10));
  store_shared(memory.step_port, static_cast<uint32_t>(param(Param::SPORT)));
}

// Completes the stepdir byte before it is queued. In a step entry an axis that steps latches its
// direction, and one that rests gets its latched direction back, so its direction line does not
// flip between its steps. After 0x03 (axis 0 steps, direction set), 0x08 (axis 1 steps) becomes
// 0x09. Specials leave the latch alone, but the fourth-axis rules below apply to them too.
uint8_t apply_direction_rules(uint8_t stepdir, uint32_t interval) {
  if (interval > kLastSpecialKind) {
    for (int axis = 0; axis < kAxisCount; ++axis) {
      const uint8_t direction_bit = static_cast<uint8_t>(1u << (2 * axis));
      const uint8_t step_bit = static_cast<uint8_t>(direction_bit << 1);
      if (stepdir & step_bit) {
        g_queue.latched_directions = static_cast<uint8_t>((g_queue.latched_directions & ~direction_bit) |
                                                          (stepdir & direction_bit));
      } else {
        stepdir |= g_queue.latched_directions & direction_bit;
      }
    }
  }
  if (param(Param::RES12) == 0 && !g_queue.slave_axis_follows_x) stepdir |= kFourthDirectionBit;
  if (g_queue.slave_axis_follows_x) {
    // Copies the two bits of axis 0 over those of axis 3, whatever was there: 0x03 becomes 0xC3.
    // The clearing below must come after this copy; it then leaves 0xC0, and only the slave moves.
    stepdir = static_cast<uint8_t>((stepdir & 0x3F) | ((stepdir & 0x03) << 6));
    if (g_queue.slave_only_stepping) stepdir &= static_cast<uint8_t>(~0x03);
  }
  return stepdir;
}

// The patterns are compared without shifting, so they must be given at the axis's own bit pair,
// for axis 1 within 0x0C. A pair that matches neither pattern moves the position by nothing.
int8_t axis_increment(uint8_t stepdir, int axis) {
  const uint8_t bits = stepdir & static_cast<uint8_t>(0x03 << (2 * axis));
  if (bits == axis_setup(axis).plus_pattern) return 1;
  if (bits == axis_setup(axis).minus_pattern) return -1;
  return 0;
}

// A word of the step block; reads give 0 and writes are dropped while no block is attached.
uint32_t load_step_word(uint32_t StepMemory::*word) {
  return g_queue.step != nullptr ? load_shared(g_queue.step->*word) : 0;
}

void store_step_word(uint32_t StepMemory::*word, uint32_t value) {
  if (g_queue.step != nullptr) store_shared(g_queue.step->*word, value);
}

}  // namespace

// The kind is the index into the table, so the names must stay in the order of the kinds, one for
// each of 0..10. A step interval gives an empty string.
const char* special_kind_name(uint32_t kind) {
  static constexpr const char* kNames[] = {"Override",  "Drehzahl", "BefehlInc", "BremsRel",
                                           "SetOutput", "Signal",   "Warte50ms", "Richtung",
                                           "WarteEing", "WarteNegEing", "Sonder"};
  return kind <= kLastSpecialKind ? kNames[kind] : "";
}

// Takes the block's present output states and lag counters as already reported, so only changes
// after the attach are passed on. It does not save the positions of a block attached before;
// detach_step_blocks must run first for that. Either pointer may be null.
void attach_step_blocks(StepMemory* step, ToggleMemory* toggle) {
  g_queue.step = step;
  g_queue.toggle = toggle;
  g_queue.latched_directions = 0;
  g_queue.synced_output_states.fill(0);
  g_queue.reported_slips = step != nullptr ? load_shared(step->schedule_slips) : 0;
  g_queue.reported_stalls = step != nullptr ? load_shared(step->schedule_stalls) : 0;
  if (step != nullptr) {
    for (int i = 0; i < kSignalCount; ++i) {
      g_queue.synced_output_states[i] = load_shared(step->output_states[i]);
    }
  }
}

void detach_step_blocks() {
  // The next block starts from the positions this one reached.
  if (g_queue.step != nullptr) {
    // The counts are saved as they stand, backlash offset included, because init_step_memory
    // writes them back unchanged.
    for (int axis = 0; axis < kAxisCount; ++axis) {
      g_queue.saved_start_positions[axis] = load_shared(g_queue.step->positions_steps[axis]);
    }
  }
  g_queue.step = nullptr;
  g_queue.toggle = nullptr;
}

StepMemory* step_memory() { return g_queue.step; }
ToggleMemory* toggle_memory() { return g_queue.toggle; }

// Uses plain writes, so it must finish before a callback runs on the block. Zeroing makes both
// ring indexes equal, which is an empty ring, and ends both port lists at their first slot.
void init_step_memory(StepMemory& memory) {
  std::memset(&memory, 0, sizeof memory);
  const bool inverted_pulses = param(Param::TINV) != 0;
  // 0x55 keeps only the direction bits, 0xFF the step bits as well. Inverted pulses swap the two
  // masks, and with them which half of the pulse carries the step bits.
  memory.first_step_mask = inverted_pulses ? 0xFF : 0x55;
  memory.second_step_mask = inverted_pulses ? 0x55 : 0xFF;
  for (int axis = 0; axis < kAxisCount; ++axis) {
    memory.positions_steps[axis] = g_queue.saved_start_positions[axis];
    memory.class_min_delay_100ns[axis] = kInitialClassMinDelay_100ns;
  }
  apply_step_settings(memory);
  std::memcpy(memory.phase_patterns, kPhasePatterns, sizeof kPhasePatterns);
}

void init_toggle_memory(ToggleMemory& memory) {
  std::memset(&memory, 0, sizeof memory);
  memory.pwm_duty_slots = 40;
  memory.rearm_delay_100ns = 1000;
}

// Waits while the ring is full and returns false, with nothing queued, when no block is attached
// or the controller stops. There may be only one producer, since the write index is read and
// stored without a lock. It does not touch queued_steps: the caller counts a step first with
// step_queue_count_queued_step.
bool step_queue_put(uint8_t stepdir, uint32_t interval, uint8_t param_byte) {
  StepMemory* memory = g_queue.step;
  if (memory == nullptr) return false;
  stepdir = apply_direction_rules(stepdir, interval);

  const uint32_t slot = (load_shared(memory->write_index) + 1) & kStepRingMask;
  // The slot at the read index is never overwritten, as reaching it would make a full ring look
  // empty. The acquire load pairs with the callback's commit, so a slot is reused only after the
  // callback has let go of it.
  while (slot == load_acquire(memory->read_index)) {
    if (controller_stopping()) return false;
    if (g_queue.wait_duty != nullptr) {
      g_queue.wait_duty();
    } else {
      std::this_thread::yield();
    }
  }

  memory->intervals[slot] = interval;
  memory->stepdir[slot] = stepdir;
  memory->params[slot] = param_byte;
  memory->ramp_classes[slot] = g_queue.current_ramp_class;
  for (int axis = 0; axis < kAxisCount; ++axis) {
    // A special's stepdir byte could match an axis pattern by chance, so its increments are forced
    // to 0 and it never moves a position.
    memory->increments[axis][slot] = interval > kLastSpecialKind ? axis_increment(stepdir, axis) : 0;
  }
  // The release store publishes the entry and must stay last; moved up, it would let the callback
  // read fields of the slot's previous use.
  store_release(memory->write_index, slot);
  return true;
}

bool step_queue_put_special(uint32_t kind, uint8_t param_byte) {
  // For a direction entry the parameter is itself the stepdir byte to output, so it moves there
  // and the entry's own parameter is 0.
  if (kind == kSpecialDirection) return step_queue_put(param_byte, kSpecialDirection, 0);
  return step_queue_put(kSpecialStepdir, kind, param_byte);
}

// Call it before the step is put. The callback's count down stops at 0, so if it took the step
// before it was counted, that decrement would be lost and the count would stay one too high.
void step_queue_count_queued_step() {
  if (g_queue.step != nullptr) std::atomic_ref<int32_t>(g_queue.step->queued_steps).fetch_add(1);
}

void set_step_ring_wait_duty(StepRingWaitDuty duty) { g_queue.wait_duty = duty; }

void set_slave_axis_follows_x(bool follows) { g_queue.slave_axis_follows_x = follows; }

void set_slave_only_stepping(bool on) { g_queue.slave_only_stepping = on; }

bool slave_only_stepping() { return g_queue.slave_only_stepping; }

void set_current_ramp_class(int8_t ramp_class) { g_queue.current_ramp_class = ramp_class; }

int8_t current_ramp_class() { return g_queue.current_ramp_class; }

uint32_t step_queue_fill() {
  if (g_queue.step == nullptr) return 0;
  const uint32_t write = load_shared(g_queue.step->write_index);
  const uint32_t read = load_shared(g_queue.step->read_index);
  // The unsigned difference is right across the wrap: write 2 and read 16380 give 6. The mask also
  // drops kStepRingHeld, so the fill stays correct while the output is held.
  return (write - read) & kStepRingMask;
}

int32_t step_queue_steps() {
  return g_queue.step != nullptr ? load_shared(g_queue.step->queued_steps) : 0;
}

// Empties the ring by moving the read index up to the write index, which also clears
// kStepRingHeld. It must run on the producer's thread, since an entry published after the write
// index is loaded would not be discarded.
void step_ring_discard() {
  StepMemory* memory = g_queue.step;
  if (memory == nullptr) return;
  // A callback tick that began before this exchange cannot undo it: it
  // commits its read index only if the index is still the one it started
  // from. A tick that committed before it counts its own step down, so only
  // the steps behind the old read index leave the count here.
  const uint32_t write = load_shared(memory->write_index);
  const uint32_t read = std::atomic_ref<uint32_t>(memory->read_index).exchange(write, std::memory_order_acq_rel);
  int32_t discarded = 0;
  // Visits the slots after the old read index up to and including the write index: read 16382 and
  // write 1 visit 16383, 0 and 1. Specials are skipped because they were never counted.
  for (uint32_t slot = read & kStepRingMask; slot != write;) {
    slot = (slot + 1) & kStepRingMask;
    if (load_shared(memory->intervals[slot]) > kLastSpecialKind) ++discarded;
  }
  std::atomic_ref<int32_t> queued(memory->queued_steps);
  int32_t current = queued.load();
  // The callback may still be counting down a step it took, so a failed exchange reloads the count
  // and tries again; the result never drops below 0.
  while (!queued.compare_exchange_weak(current, current > discarded ? current - discarded : 0)) {
  }
  std::atomic_ref<uint32_t>(memory->drained).fetch_or(kDrainedMark);
  // The wait entry that set the flag may be among those discarded, so nothing else would be sure
  // to clear it.
  store_shared(memory->waiting, uint8_t{0});
}

uint32_t step_queue_write_index() { return load_step_word(&StepMemory::write_index); }

uint32_t step_queue_read_index() { return load_step_word(&StepMemory::read_index); }

// On an empty ring this is the stale interval of the next free slot, so check step_queue_fill
// first. The 0 given without a block is also a valid special kind.
uint32_t step_queue_next_interval() {
  if (g_queue.step == nullptr) return 0;
  return g_queue.step->intervals[(step_queue_read_index() + 1) & kStepRingMask];
}

// The dumps read slots the callback may be consuming; a snapshot is all they promise.
uint32_t step_history_interval(bool restart) {
  return history_entry(&StepMemory::intervals, kHistoryInterval, restart);
}

uint8_t step_history_stepdir(bool restart) { return history_entry(&StepMemory::stepdir, kHistoryStepdir, restart); }

int8_t step_history_ramp_class(bool restart) {
  return history_entry(&StepMemory::ramp_classes, kHistoryRampClass, restart);
}

uint8_t step_history_param(bool restart) { return history_entry(&StepMemory::params, kHistoryParam, restart); }

// The block's count includes the backlash offset, which set_axis_position adds and this takes off,
// so callers see positions without it.
int32_t get_axis_position(int axis) {
  const int32_t position = g_queue.step != nullptr ? load_shared(g_queue.step->positions_steps[axis])
                                                   : g_queue.saved_start_positions[axis];
  return position - backlash_offset_steps(axis);
}

void set_axis_position(int axis, int32_t position_steps) {
  if (g_queue.step != nullptr) {
    store_shared(g_queue.step->positions_steps[axis], position_steps + backlash_offset_steps(axis));
  } else {
    g_queue.saved_start_positions[axis] = position_steps;
  }
}

uint32_t get_command_counter() { return load_step_word(&StepMemory::command_counter); }

void set_command_counter(uint32_t value) { store_step_word(&StepMemory::command_counter, value); }

uint32_t get_spindle_value() { return load_step_word(&StepMemory::spindle_value); }

void set_spindle_value(uint32_t value) { store_step_word(&StepMemory::spindle_value, value); }

uint32_t get_motion_state() { return load_step_word(&StepMemory::motion_state); }

void set_motion_state(uint32_t value) { store_step_word(&StepMemory::motion_state, value); }

bool get_ramp_step() { return g_queue.step != nullptr && load_shared(g_queue.step->ramp_step) != 0; }

bool get_waiting() { return g_queue.step != nullptr && load_shared(g_queue.step->waiting) != 0; }

// No block counts as drained, so a caller waiting for standstill is not held up. Only the low byte
// is tested, as the clear count above it is usually not 0.
bool get_drained() {
  return g_queue.step == nullptr || (load_shared(g_queue.step->drained) & kDrainedMarkByte) != 0;
}

void set_drained(bool drained) {
  if (g_queue.step == nullptr) return;
  std::atomic_ref<uint32_t> word(g_queue.step->drained);
  if (drained) {
    word.fetch_or(kDrainedMark);
    return;
  }
  uint32_t current = word.load();
  // Drops the mark and adds one clear in a single exchange: 0x301 becomes 0x400. The count rises
  // even if the mark was not set, which is what makes a tick's older copy of the word out of date.
  while (!word.compare_exchange_weak(current, (current & ~kDrainedMarkByte) + kDrainedClear)) {
  }
}

void set_override_mode(bool on) { store_step_word(&StepMemory::override_mode, on ? 1u : 0u); }

uint32_t get_override_value() { return load_step_word(&StepMemory::override_value); }

void set_override_value(uint32_t value) { store_step_word(&StepMemory::override_value, value); }

uint32_t get_z_override() { return load_step_word(&StepMemory::z_override_value); }

void set_z_override(uint32_t value) { store_step_word(&StepMemory::z_override_value, value); }

// The ramp class indexes the array unchecked and must be 0..3.
void set_class_min_delay(int ramp_class, uint32_t interval) {
  if (g_queue.step != nullptr) {
    store_shared(g_queue.step->class_min_delay_100ns[ramp_class],
                 static_cast<int32_t>(kClassMinDelayFactor * interval));
  }
}

void set_class_start_delay(int ramp_class, uint32_t interval) {
  if (g_queue.step != nullptr) {
    store_shared(g_queue.step->class_start_delay_100ns[ramp_class], static_cast<int32_t>(kIntervalUnit_100ns * interval));
  }
}

// Only the low 16 bits are kept, so a port from 0x8000 up is stored as a negative number with the
// same bits. Port 0 ends the list and hides the slots after it.
void set_input_port(int slot, uint32_t port) {
  if (g_queue.step != nullptr) store_shared(g_queue.step->input_ports[slot], static_cast<int16_t>(port));
}

uint8_t get_input_value(int slot) {
  return g_queue.step != nullptr ? load_shared(g_queue.step->input_values[slot]) : 0;
}

// Both blocks get the same port table, so a slot number means the same port in each;
// set_output_value likewise writes its value to both.
void set_output_port(int slot, uint32_t port) {
  if (g_queue.step != nullptr) store_shared(g_queue.step->output_ports[slot], static_cast<int16_t>(port));
  if (g_queue.toggle != nullptr) store_shared(g_queue.toggle->output_ports[slot], static_cast<int16_t>(port));
}

void set_output_value(int slot, uint8_t value) {
  if (g_queue.step != nullptr) store_shared(g_queue.step->output_values[slot], value);
  if (g_queue.toggle != nullptr) store_shared(g_queue.toggle->output_shadow[slot], value);
}

// The meaning of value depends on kind: a bit mask for the charge pump (0) and the PWM output (1),
// a duty of 0..255 for kind 2, which ignores port. Other kinds change nothing.
void set_toggle_output(int kind, uint32_t port, uint32_t value, bool invert) {
  ToggleMemory* toggle = g_queue.toggle;
  if (toggle == nullptr) return;
  switch (kind) {
    case 0:
      store_shared(toggle->charge_pump_port, static_cast<int16_t>(port));
      store_shared(toggle->charge_pump_mask, static_cast<uint8_t>(value));
      break;
    case 1:
      store_shared(toggle->pwm_port, static_cast<int16_t>(port));
      store_shared(toggle->pwm_mask, static_cast<uint8_t>(value));
      store_shared(toggle->pwm_inverted, invert ? 1u : 0u);
      break;
    case 2:
      // Scales 0..255 to 0..50 slots, rounding down: 128 gives 25, and values below 6 give 0.
      // Clamping first keeps the product from overflowing.
      store_shared(toggle->pwm_duty_slots, std::min<uint32_t>(value, 255) * 50 / 255);
      break;
    default:
      break;
  }
}

// Reports a change once and takes it as seen. An output that went on and off again between two
// calls is not reported, and *on is written only when the result is true.
bool take_output_state_change(int n, bool* on) {
  StepMemory* memory = g_queue.step;
  if (memory == nullptr) return false;
  const uint8_t state = load_shared(memory->output_states[n]);
  if (state == g_queue.synced_output_states[n]) return false;
  g_queue.synced_output_states[n] = state;
  *on = state != 0;
  return true;
}

namespace {

// A count of the step callback's with the lag of its last: true once for
// each run of new ones since *reported.
bool take_new_lags(uint32_t StepMemory::*counter, uint32_t StepMemory::*last_lag, uint32_t* reported,
                   uint32_t* count, uint32_t* last_late_100ns) {
  StepMemory* memory = g_queue.step;
  if (memory == nullptr) return false;
  // The counter is read before the lag, so if another event comes in between, the lag may already
  // be the newer one. The count handed out is the running total, not the number of new events.
  const uint32_t now = load_shared(memory->*counter);
  if (now == *reported) return false;
  *reported = now;
  *count = now;
  *last_late_100ns = load_shared(memory->*last_lag);
  return true;
}

}  // namespace

bool take_schedule_slips(uint32_t* slips, uint32_t* last_late_100ns) {
  return take_new_lags(&StepMemory::schedule_slips, &StepMemory::last_slip_100ns, &g_queue.reported_slips, slips,
                       last_late_100ns);
}

bool take_schedule_stalls(uint32_t* stalls, uint32_t* last_late_100ns) {
  return take_new_lags(&StepMemory::schedule_stalls, &StepMemory::last_stall_100ns, &g_queue.reported_stalls,
                       stalls, last_late_100ns);
}

void set_input_state(int n, bool active) {
  if (g_queue.step != nullptr) store_shared(g_queue.step->input_states[n], static_cast<uint8_t>(active ? 1 : 0));
}

void rt_apply_step_settings() {
  if (g_queue.step != nullptr) apply_step_settings(*g_queue.step);
}

// Fails if the cycle thread flushed the ring or set kStepRingHeld since the tick read the index.
// On false the read index is left as the cycle thread set it, and the tick must not treat its
// entry as taken.
bool step_ring_commit_read(StepMemory& memory, uint32_t read_at_tick_start, uint32_t new_read) {
  return std::atomic_ref<uint32_t>(memory.read_index)
      .compare_exchange_strong(read_at_tick_start, new_read, std::memory_order_acq_rel);
}

// Stops at 0 rather than going negative, and tries again when the producer or a flush changes the
// count at the same moment.
void step_ring_count_step_output(StepMemory& memory) {
  std::atomic_ref<int32_t> queued(memory.queued_steps);
  int32_t current = queued.load();
  while (current > 0 && !queued.compare_exchange_weak(current, current - 1)) {
  }
}

// The tick must read the drained word before it finds the ring empty. If it read 0x300 and
// set_drained(false) has since made it 0x400, the exchange fails and the newly announced motion
// stays unmarked.
void step_ring_mark_drained(StepMemory& memory, uint32_t drained_at_tick_start) {
  if ((drained_at_tick_start & kDrainedMarkByte) != 0) return;
  std::atomic_ref<uint32_t>(memory.drained)
      .compare_exchange_strong(drained_at_tick_start, drained_at_tick_start | kDrainedMark, std::memory_order_acq_rel);
}

}  // namespace tvlink
