/* Test controls of the simulated kernel driver inside libvemrel.so, reached
   through BV_getDriverConfig and BV_setDriverConfig with the manager name
   "SimKernelSvc" (the driver's "svc" configuration route) while the device is
   open. Requests of this route are neither logged nor made to fail, nor are
   the hold of the library's cleaner thread (404) and its release (407). */
#pragma once

#include <stdint.h>

#define SIM_KERNEL_SVC "SimKernelSvc"

enum SimKernelControl {
  /* uint32_t: the kernel version that the open request answers (0x8119 at start). */
  kSimVersion = 1,
  /* SimPortValue: set: the value that reads of the port give from now on
     (a parallel port's data or control latch takes it; the bits that the
     simulated machine's switches drive keep reading as the switches); get:
     the value a read of the port named in pData gives, size bytes wide. */
  kSimPortInput = 2,
  /* SimPortWriteLog: get: the port writes since the last set; set: empties the log. */
  kSimPortWrites = 3,
  /* SimForcedFailure: set: makes a request fail; request 0 clears every forced failure. */
  kSimForceFailure = 4,
  /* SimRequestLog: get: the request numbers received since the last set; set: empties the log. */
  kSimRequestLog = 5,
  /* uint32_t: 1 grants the I/O ranges that later requests enable (direct
     port access), 0 refuses them (at start: direct access needs per-thread
     rights that this kernel does not hand out). */
  kSimGrantIoRange = 6,
  /* SimMachineConfig: the simulated machine behind the parallel port; set
     also puts every axis at its start and zeroes the counters. */
  kSimMachineConfig = 7,
  /* SimMachineState: get: the axes' positions, counters and switches; set:
     puts the axes at the positions given and zeroes the counters. */
  kSimMachineState = 8,
};

struct SimPortValue {
  uint16_t port;
  uint16_t size; /* bytes: 1, 2 or 4 */
  uint32_t value;
};

enum { kSimLogEntries = 64 };

/* count: entries since the log was emptied; entries holds the last of them
   (at most kSimLogEntries), oldest first. */
struct SimPortWriteLog {
  uint32_t count;
  struct SimPortValue entries[kSimLogEntries];
};

struct SimRequestLog {
  uint32_t count;
  uint32_t numbers[kSimLogEntries];
};

/* The request answers status; with a system error the device request itself
   fails with that Windows error. times 0: every time until cleared. passes:
   requests of that number that still succeed before the first failure. */
struct SimForcedFailure {
  uint32_t request;
  uint32_t status;
  uint32_t system_error;
  uint32_t times;
  uint32_t passes;
};

enum { kSimMachineAxes = 4 }; /* X, Y, Z, 4th axis */

/* One bit of one port. port 0: no pin. level: the bit's value while the
   line is active (a step pulse's edge into it, a pressed switch, the plus
   direction). */
struct SimMachinePin {
  uint16_t port;
  uint8_t bit;
  uint8_t level;
};

/* Positions in steps. The reference switch is pressed at and beyond its
   position on the side reference_side names (+1 above, else below), the
   minus limit at and below its position, the plus limit at and above; the
   axis cannot leave travel_min..travel_max (steps against a stop are lost). */
struct SimMachineAxis {
  int32_t start;
  int32_t travel_min;
  int32_t travel_max;
  int32_t reference;
  int32_t reference_side;
  int32_t minus_limit;
  int32_t plus_limit;
  struct SimMachinePin step;
  struct SimMachinePin direction;
  struct SimMachinePin reference_switch;
  struct SimMachinePin minus_limit_switch;
  struct SimMachinePin plus_limit_switch;
};

/* enabled 0: the port space has no machine behind it. A step is counted when
   the step line changes to its level. phase_pattern not 0: X, Y and Z follow
   the controller's phase patterns instead (sim_machine.h); the step pins'
   ports name the data registers, the direction pins are unused. */
struct SimMachineConfig {
  uint32_t enabled;
  struct SimMachineAxis axes[kSimMachineAxes];
  uint32_t phase_pattern;
};

/* switches: per axis a (bit 3a reference, 3a + 1 minus limit, 3a + 2 plus
   limit) whether the switch is pressed. */
struct SimMachineState {
  int32_t position[kSimMachineAxes];
  uint32_t steps[kSimMachineAxes];
  uint32_t lost_steps[kSimMachineAxes];
  uint32_t switches;
};
