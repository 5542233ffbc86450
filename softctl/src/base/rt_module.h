// The real-time module as the controller sees it: the one seam through which
// it gets its shared blocks, the step, toggle and cycle callbacks with their
// timers, port access (inside the callbacks, and from the host at the close)
// and the wall clock. libtvlink.so builds in the module on the driver library
// (controller/driver_rt_module.h); without it the built-in module reports the
// driver as missing, and tests install a virtual module that runs in virtual
// time. Starting and stopping it around the controller is
// controller/rt_start.h.
#pragma once

#include <cstdint>

#include "base/time_base.h"

namespace tvlink {

struct StepMemory;
struct ToggleMemory;

struct RtStartSettings {
  bool phase_pattern_output = false;   // parameter RES16 not 0
  bool fine_timer_resolution = false;  // parameter TMR 0
};

// The byte that puts every output of one port off.
struct OutputOffByte {
  uint32_t port = 0;
  uint8_t value = 0;
  bool operator==(const OutputOffByte&) const = default;
};

struct RtStartResult {
  int32_t driver_error = 0;  // 0: started
  const char* failed_step_log_line = nullptr;
  StepMemory* step = nullptr;
  ToggleMemory* toggle = nullptr;
  // Started, with something to say about the step output (for the log window).
  const char* warning_log_line = nullptr;
  // The failed step's line is the operator's to read in the main program too
  // (the machine held by another program, which it names).
  bool failure_for_host = false;
  // The start failed on a lock another process held for the whole wait
  // (the driver's answer carries the system's time-out, platform/lock_waits.h):
  // it may succeed once that lock is free.
  bool refused_for_held_lock = false;
};

class RtModule {
 public:
  virtual ~RtModule() = default;
  // Host thread. Claims the machine for this process (refused while another
  // program steps it, the holder named in the failed step's line), creates
  // both blocks and initialises them (init_step_memory,
  // init_toggle_memory), then creates the callbacks and timers; from then on
  // the cycle callback calls run_cycle_callback about every millisecond and
  // re-arms only while it returns true. A failed step undoes what the earlier
  // ones created and is reported in the result.
  virtual RtStartResult start(const RtStartSettings& settings) = 0;
  // Host thread, while started: the off state of the outputs, one byte per
  // output port (at most kPortSlots), replacing the one declared before.
  // The driver writes it as it closes for the last time, also when the
  // close does not come from the controller (the developer tray's "Close
  // Driver", the program's end without the link's close). False when the
  // driver refused it.
  virtual bool declare_outputs_off(const OutputOffByte* bytes, int count) {
    (void)bytes;
    (void)count;
    return true;
  }
  // Host thread, while started: writes the byte to the I/O port at once,
  // from user mode, for a byte that no callback will write any more. False
  // when the write failed (a real port whose device failed).
  virtual bool write_port(uint32_t port, uint8_t value) = 0;
  // Host thread. Stops and removes every timer and callback, logging failed
  // calls; returns when no callback runs any more; then frees both blocks.
  virtual void stop() = 0;
  // Wall clock of the time base; cycle thread, and host thread at start-up.
  virtual TimeOfDay time_of_day() = 0;
  // Milliseconds on the clock the steps are timed by (the machine time),
  // counting on and wrapping at 2^32: the clock of the input debounce, so
  // that a switch is taken after the same motion however the wall clock
  // runs. Cycle thread, and host thread at start-up.
  virtual uint32_t machine_ms() = 0;
  // Host thread, between two polls of a start-up wait.
  virtual void pause_host_wait() = 0;
  // Cycle thread, while started: the driver's error code when a write of the
  // step or toggle callback to a port failed (the output can no longer be
  // trusted); 0 while none did.
  virtual uint32_t output_fault() { return 0; }
  // Host thread, while started: 0 while the driver holds; else the driver's
  // answer once it was closed under the module (the developer tray's "Close
  // Driver", the driver's last close by another caller): its blocks,
  // callbacks and timers are gone. The module then lets go of them, so that
  // stop has nothing left to release.
  virtual uint32_t driver_lost() { return 0; }
  // While started: the steps reach a real machine's motors (a real parallel
  // port), which lose steps after a stall; false on a simulated machine.
  virtual bool steps_drive_motors() { return false; }
  // Host thread, while not started: opens the driver and holds it open until
  // release_driver, for a start to follow that finds it open (true); false,
  // with nothing said and nothing held, where it does not open. A start the
  // driver refused for a lock another process held is tried again so, once
  // the lock is free (controller.h, link_retry_held_start).
  virtual bool hold_driver() { return false; }
  virtual void release_driver() {}
};

RtModule& rt_module();
// Installs a module (not owned); nullptr restores the built-in one. Only while
// the link is closed.
void set_rt_module(RtModule* module);
// The built-in module (not owned): the driver library's where the library
// links it; nullptr, or nothing set, leaves the one that reports the driver
// as missing.
void set_builtin_rt_module(RtModule* module);

// The wall clock of the platform, with hundredths.
TimeOfDay system_time_of_day();

// Error code of the driver call that failed the last start, shown by error 18.
int32_t rt_driver_error();
void set_rt_driver_error(int32_t code);

}  // namespace tvlink
