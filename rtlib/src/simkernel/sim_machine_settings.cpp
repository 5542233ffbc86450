// Reading the simulated machine's set-up from the registry.
#include "simkernel/sim_machine_settings.h"

#include <string>

#include "base/registry_config.h"
#include "simkernel/sim_machine.h"

namespace vemrel {
namespace {

// Builds the machine's configuration by starting from the default machine and reading each
// registry value with the current setting as its fallback, so an absent value changes nothing.
// Pins and signed positions pass through 32-bit words on the way.
constexpr char kAxisLetters[kSimMachineAxes] = {'X', 'Y', 'Z', 'U'};

// The inverse of pinOf(), used to hand a default pin to the registry read: port 0x379, bit 7,
// level 1 gives 0x03790107.
std::uint32_t pinWord(const SimMachinePin& pin) {
  return std::uint32_t{pin.port} << 16 | std::uint32_t{pin.level} << 8 | pin.bit;
}

// Masks bit and level to their valid ranges, ignoring the other low bits: 0x0379010B gives port
// 0x379, bit 3, level 1.
SimMachinePin pinOf(std::uint32_t word) {
  return {static_cast<std::uint16_t>(word >> 16), static_cast<std::uint8_t>(word & 7u),
          static_cast<std::uint8_t>((word >> 8) & 1u)};
}

}  // namespace

SimMachineConfig readSimMachineSettings(const char* driver_name) {
  const std::string key = std::string(driver_name != nullptr ? driver_name : "") + "\\SimMachine";
  SimMachineConfig config = SimMachine::defaultConfig();
  config.enabled = readDriverConfig(key.c_str(), "Enabled", config.enabled);
  config.phase_pattern = readDriverConfig(key.c_str(), "PhasePattern", config.phase_pattern) != 0 ? 1 : 0;
  for (int a = 0; a < kSimMachineAxes; ++a) {
    SimMachineAxis& axis = config.axes[a];
    const auto read = [&](const char* name, std::uint32_t default_value) {
      return readDriverConfig(key.c_str(), (kAxisLetters[a] + std::string(name)).c_str(), default_value);
    };
    // Negative positions travel as their two's complement: -1500 goes in as 0xFFFFFA24 and comes
    // back as -1500.
    const auto position = [&](const char* name, std::int32_t& value) {
      value = static_cast<std::int32_t>(read(name, static_cast<std::uint32_t>(value)));
    };
    const auto pin = [&](const char* name, SimMachinePin& value) { value = pinOf(read(name, pinWord(value))); };
    position("Start", axis.start);
    position("TravelMin", axis.travel_min);
    position("TravelMax", axis.travel_max);
    position("Reference", axis.reference);
    position("MinusLimit", axis.minus_limit);
    position("PlusLimit", axis.plus_limit);
    // The registry holds 0 or 1, the configuration -1 or 1. The default is mapped to 0 or 1 first;
    // passed as it is, -1 would read as not 0 and turn into 1.
    axis.reference_side = read("ReferenceSide", axis.reference_side > 0 ? 1 : 0) != 0 ? 1 : -1;
    pin("StepPin", axis.step);
    pin("DirectionPin", axis.direction);
    pin("ReferencePin", axis.reference_switch);
    pin("MinusLimitPin", axis.minus_limit_switch);
    pin("PlusLimitPin", axis.plus_limit_switch);
  }
  return config;
}

}  // namespace vemrel
