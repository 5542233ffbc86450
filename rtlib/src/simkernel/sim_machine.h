// SimMachine: the machine behind the simulated parallel port. It turns the
// step and direction lines written to the port into axis positions and
// answers the reference and limit switches those positions press on the
// port's input bits. The default pins are the controller's step/direction
// byte on the data register (axis a: direction bit 2a, step bit 2a + 1, a
// step on each rising edge, direction set for plus) and, on the status
// register, the reference switches of X, Y, Z and the 4th axis on bits 3, 4,
// 5 and 6 (pins 15, 13, 12, 10; a pressed switch pulls its pin low) and all
// limit switches on bit 7 (pin 11, which the port inverts: pressed reads 1).
// The controller's parameter file lines that match them:
//   I235=379h,3,1  I236=379h,4,1  I237=379h,5,1  I238=379h,6,1
//   I239..I246=379h,7,0 (minus and plus limits)      SPORT=888
// In phase-pattern mode X, Y and Z follow the patterns instead: each byte
// written to an axis's step port holds a pattern in bits 0-5 and the axis in
// bits 6-7 (X 0, Y 1, Z 2), latched when bit 0 of that port + 2 (the control
// register's strobe) turns on. The pattern one ahead in the controller's
// sequence of eight is a step plus, one behind a step minus; any other, or
// one not in the sequence, is a lost step. An axis starts at the sequence's
// first pattern, as the controller's phases do. The 4th axis has no phases.
// Not thread-safe: the port space calls it under its own lock.
#pragma once

#include <cstdint>

#include "vemrel/sim_kernel_controls.h"

namespace vemrel {

class SimMachine {
 public:
  static SimMachineConfig defaultConfig();

  SimMachine() { configure(defaultConfig()); }

  // Takes the configuration, puts every axis at its start, zeroes the counters.
  void configure(const SimMachineConfig& config);
  const SimMachineConfig& config() const { return config_; }

  // A byte the controller wrote to an output port.
  void outputWritten(std::uint16_t port, std::uint8_t value);
  // The byte an output port holds, taken as the lines' state without a step
  // (the latches when the machine is configured).
  void outputLatched(std::uint16_t port, std::uint8_t value);
  // The bits of an input port that the switches drive: set bits of mask are
  // the machine's, their values in value.
  struct Inputs {
    std::uint8_t mask = 0;
    std::uint8_t value = 0;
  };
  Inputs inputsOf(std::uint16_t port) const;

  SimMachineState state() const;
  // Puts the axes at these positions (the output lines stay as they are)
  // and zeroes the counters.
  void place(const std::int32_t (&positions)[kSimMachineAxes]);

 private:
  struct Axis {
    std::int32_t position = 0;
    std::uint32_t steps = 0;
    std::uint32_t lost_steps = 0;
    bool step_active = false;  // the lines' states after the last write
    bool direction_plus = false;
    int phase = 0;  // where in the pattern sequence the last latched pattern stands
    std::uint8_t pattern_byte = 0;  // the step port's byte
    bool strobe_on = false;
  };

  void takeLines(std::uint16_t port, std::uint8_t value, bool count_steps);
  void takePhaseLines(std::uint16_t port, std::uint8_t value, bool count_steps);
  void phaseStep(Axis& axis, const SimMachineAxis& setup);
  void step(Axis& axis, const SimMachineAxis& setup, bool plus);
  std::uint32_t pressedSwitches() const;

  SimMachineConfig config_{};
  Axis axes_[kSimMachineAxes];
};

}  // namespace vemrel
