// The simulated machine: step decoding, travel and switches.
#include "simkernel/sim_machine.h"

#include <cstdint>
#include <iterator>

namespace vemrel {
namespace {

constexpr std::uint16_t kDataPort = 0x378;
constexpr std::uint16_t kStatusPort = 0x379;
constexpr std::uint8_t kReferenceBits[kSimMachineAxes] = {3, 4, 5, 6};
constexpr std::uint8_t kLimitBit = 7;
constexpr std::uint16_t kControlOffset = 2;
constexpr int kPhaseAxes = 3;
constexpr int kPhaseAxisShift = 6;
constexpr std::uint8_t kPatternBits = 0x3F;
// The controller's phase patterns, in the order a step plus takes them.
constexpr std::uint8_t kPhasePatterns[] = {0x27, 0x2D, 0x1C, 0x0D, 0x03, 0x09, 0x38, 0x29};
constexpr int kPhaseCount = static_cast<int>(std::size(kPhasePatterns));

// -1: not one of the patterns.
int phaseOf(std::uint8_t pattern) {
  for (int index = 0; index < kPhaseCount; ++index) {
    if (kPhasePatterns[index] == pattern) return index;
  }
  return -1;
}

// The counters saturate.
void countUp(std::uint32_t& counter) { counter += counter != UINT32_MAX ? 1 : 0; }

bool lineActive(const SimMachinePin& pin, std::uint8_t value) {
  return ((value >> (pin.bit & 7u)) & 1u) == (pin.level & 1u);
}

bool onPort(const SimMachinePin& pin, std::uint16_t port) { return pin.port != 0 && pin.port == port; }

}  // namespace

SimMachineConfig SimMachine::defaultConfig() {
  // The machine of the default run (softctl/machine): X, Y and Z work over
  // 300, 200 and 80 mm from their reference switches at 200 steps a
  // millimetre; each plus limit switch sits 5 mm past that and the end stop
  // 5 mm further. The 4th axis runs almost without end.
  constexpr std::int32_t kPlusLimit[kSimMachineAxes] = {61000, 41000, 17000, 1000000};
  constexpr std::int32_t kTravelMax[kSimMachineAxes] = {62000, 42000, 18000, 1000500};
  SimMachineConfig config{};
  config.enabled = 1;
  for (int a = 0; a < kSimMachineAxes; ++a) {
    SimMachineAxis& axis = config.axes[a];
    axis.start = 2000;
    axis.travel_min = -1500;
    axis.travel_max = kTravelMax[a];
    axis.reference = 0;
    axis.reference_side = -1;
    axis.minus_limit = -1000;
    axis.plus_limit = kPlusLimit[a];
    axis.step = {kDataPort, static_cast<std::uint8_t>(2 * a + 1), 1};
    axis.direction = {kDataPort, static_cast<std::uint8_t>(2 * a), 1};
    axis.reference_switch = {kStatusPort, kReferenceBits[a], 0};
    axis.minus_limit_switch = {kStatusPort, kLimitBit, 1};
    axis.plus_limit_switch = {kStatusPort, kLimitBit, 1};
  }
  return config;
}

void SimMachine::configure(const SimMachineConfig& config) {
  config_ = config;
  for (int a = 0; a < kSimMachineAxes; ++a) {
    axes_[a] = {};
    axes_[a].position = config_.axes[a].start;
    // Power-on latches hold 0.
    axes_[a].step_active = lineActive(config_.axes[a].step, 0);
    axes_[a].direction_plus = lineActive(config_.axes[a].direction, 0);
  }
}

void SimMachine::outputWritten(std::uint16_t port, std::uint8_t value) { takeLines(port, value, true); }

void SimMachine::outputLatched(std::uint16_t port, std::uint8_t value) { takeLines(port, value, false); }

// Directions first: a byte that changes the direction and steps at once
// steps the new way, as the controller's step/direction byte means it.
void SimMachine::takeLines(std::uint16_t port, std::uint8_t value, bool count_steps) {
  if (config_.enabled == 0) return;
  if (config_.phase_pattern != 0) {
    takePhaseLines(port, value, count_steps);
    return;
  }
  for (int a = 0; a < kSimMachineAxes; ++a) {
    if (onPort(config_.axes[a].direction, port)) axes_[a].direction_plus = lineActive(config_.axes[a].direction, value);
  }
  for (int a = 0; a < kSimMachineAxes; ++a) {
    const SimMachineAxis& setup = config_.axes[a];
    if (!onPort(setup.step, port)) continue;
    const bool active = lineActive(setup.step, value);
    if (active && !axes_[a].step_active && count_steps) step(axes_[a], setup, axes_[a].direction_plus);
    axes_[a].step_active = active;
  }
}

// A pattern counts when the strobe turns on; several axes may share a port,
// the axis bits of the byte say whose pattern it is.
void SimMachine::takePhaseLines(std::uint16_t port, std::uint8_t value, bool count_steps) {
  for (int a = 0; a < kPhaseAxes; ++a) {
    const SimMachineAxis& setup = config_.axes[a];
    Axis& axis = axes_[a];
    if (setup.step.port == 0) continue;
    if (port == setup.step.port) {
      axis.pattern_byte = value;
    } else if (port == setup.step.port + kControlOffset) {
      const bool strobe = (value & 1u) != 0;
      if (strobe && !axis.strobe_on && count_steps && (axis.pattern_byte >> kPhaseAxisShift) == a) phaseStep(axis, setup);
      axis.strobe_on = strobe;
    }
  }
}

// After a lost step the axis takes the latched pattern's phase when it has
// one, so that the controller's next step counts again.
void SimMachine::phaseStep(Axis& axis, const SimMachineAxis& setup) {
  const int phase = phaseOf(axis.pattern_byte & kPatternBits);
  const int ahead = phase < 0 ? 0 : (phase - axis.phase + kPhaseCount) % kPhaseCount;
  if (phase >= 0) axis.phase = phase;
  if (ahead == 1 || ahead == kPhaseCount - 1) {
    step(axis, setup, ahead == 1);
  } else {
    countUp(axis.steps);
    countUp(axis.lost_steps);
  }
}

// The travel keeps the position inside 32 bits.
void SimMachine::step(Axis& axis, const SimMachineAxis& setup, bool plus) {
  countUp(axis.steps);
  const bool blocked = plus ? axis.position >= setup.travel_max : axis.position <= setup.travel_min;
  if (blocked) {
    countUp(axis.lost_steps);
  } else {
    axis.position += plus ? 1 : -1;
  }
}

std::uint32_t SimMachine::pressedSwitches() const {
  std::uint32_t pressed = 0;
  for (int a = 0; a < kSimMachineAxes; ++a) {
    const SimMachineAxis& setup = config_.axes[a];
    const std::int32_t position = axes_[a].position;
    const bool reference = setup.reference_side > 0 ? position >= setup.reference : position <= setup.reference;
    if (reference) pressed |= 1u << (3 * a);
    if (position <= setup.minus_limit) pressed |= 2u << (3 * a);
    if (position >= setup.plus_limit) pressed |= 4u << (3 * a);
  }
  return pressed;
}

// Several switches on one pin are wired so that any pressed one makes the
// pin active.
SimMachine::Inputs SimMachine::inputsOf(std::uint16_t port) const {
  Inputs inputs;
  if (config_.enabled == 0) return inputs;
  const std::uint32_t pressed = pressedSwitches();
  std::uint8_t active = 0;
  std::uint8_t active_high = 0;
  for (int a = 0; a < kSimMachineAxes; ++a) {
    const SimMachineAxis& setup = config_.axes[a];
    const SimMachinePin* pins[] = {&setup.reference_switch, &setup.minus_limit_switch, &setup.plus_limit_switch};
    for (int s = 0; s < 3; ++s) {
      if (!onPort(*pins[s], port)) continue;
      const auto bit = static_cast<std::uint8_t>(1u << (pins[s]->bit & 7u));
      inputs.mask |= bit;
      if ((pins[s]->level & 1u) != 0) active_high |= bit;
      if (((pressed >> (3 * a + s)) & 1u) != 0) active |= bit;
    }
  }
  inputs.value = static_cast<std::uint8_t>(~(active ^ active_high) & inputs.mask);
  return inputs;
}

SimMachineState SimMachine::state() const {
  SimMachineState state{};
  for (int a = 0; a < kSimMachineAxes; ++a) {
    state.position[a] = axes_[a].position;
    state.steps[a] = axes_[a].steps;
    state.lost_steps[a] = axes_[a].lost_steps;
  }
  state.switches = pressedSwitches();
  return state;
}

void SimMachine::place(const std::int32_t (&positions)[kSimMachineAxes]) {
  for (int a = 0; a < kSimMachineAxes; ++a) {
    axes_[a].position = positions[a];
    axes_[a].steps = 0;
    axes_[a].lost_steps = 0;
  }
}

}  // namespace vemrel
