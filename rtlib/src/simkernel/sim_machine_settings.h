// The simulated machine's set-up in the registry, below the driver's key:
// "Drivers\<driver>\SimMachine", DWORD values, each optional (the default
// machine of sim_machine.h fills the rest). "Enabled" 0 takes the machine
// off the ports; "PhasePattern" not 0 makes X, Y and Z follow the
// controller's phase patterns instead of step and direction. Per axis, the letter X, Y, Z or U before the name:
// positions in steps "Start", "TravelMin", "TravelMax", "Reference",
// "MinusLimit", "PlusLimit"; "ReferenceSide" 1 when the reference switch is
// pressed above its position (else below); and the pins "StepPin",
// "DirectionPin", "ReferencePin", "MinusLimitPin", "PlusLimitPin", each
// port << 16 | level << 8 | bit (0x03790003: port 379h, bit 3, pressed
// reads 0; 0: no pin).
#pragma once

#include "vemrel/sim_kernel_controls.h"

namespace vemrel {

SimMachineConfig readSimMachineSettings(const char* driver_name);

}  // namespace vemrel
