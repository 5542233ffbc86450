// The real-time module on the driver library (libvemrel.so): the start and
// stop sequences on its BV_ functions, with the step, toggle and cycle
// callbacks and their timers. A failed start step undoes exactly what the
// earlier steps created and closes the driver again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/rt_module.h"
#include "controller/controller.h"

namespace tvlink {

// The body of the cycle callback; it re-arms the cycle timer while it returns true.
using CycleRoutine = bool (*)();

class DriverRtModule final : public RtModule {
 public:
  // Tests may run a routine of their own in the cycle callback.
  explicit DriverRtModule(CycleRoutine cycle = run_cycle_callback) : cycle_(cycle) {}

  RtStartResult start(const RtStartSettings& settings) override;
  bool declare_outputs_off(const OutputOffByte* bytes, int count) override;
  bool write_port(uint32_t port, uint8_t value) override;
  void stop() override;
  TimeOfDay time_of_day() override;
  uint32_t machine_ms() override;
  void pause_host_wait() override;
  uint32_t output_fault() override;
  uint32_t driver_lost() override;
  bool steps_drive_motors() override { return real_port_; }
  // At most once a second: each try of a driver whose lock is still held
  // costs an open that fails at once (the lock given up is tried without a
  // wait), and the host may send many lines.
  bool hold_driver() override;
  void release_driver() override;

  // How long the stop waits for a callback's call under way before it
  // removes the callback anyway (2 s; tests shorten it).
  void set_callback_end_wait(std::chrono::milliseconds wait) { callback_end_wait_ = wait; }

  // The cycle callback's handle while started, else 0: tests wait on its call state.
  uint32_t cycle_callback_handle() const { return cycle_callback_; }

 private:
  static uint32_t run_cycle(void* module, void* context);
  // Removes, frees and closes whatever exists, in the stop's order; a failed
  // call writes its log line and the rest goes on.
  void release();
  RtStartResult fail(uint32_t driver_error, const char* log_line);
  void remove_callback(uint32_t& callback, bool kernel_mode, const char* name);
  // Forgets every handle and address without a driver call: the driver's
  // close took them.
  void forget();

  CycleRoutine cycle_;
  std::string claim_refusal_;  // the log line of a start refused the machine
  std::chrono::milliseconds callback_end_wait_{2000};
  bool driver_open_ = false;
  bool driver_held_ = false;  // open for a start to follow (hold_driver)
  std::chrono::steady_clock::time_point last_hold_try_{};
  bool real_port_ = false;
  void* step_user_ = nullptr;
  void* step_kernel_ = nullptr;
  void* toggle_user_ = nullptr;
  void* toggle_kernel_ = nullptr;
  uint32_t step_callback_ = 0;
  uint32_t step_timer_ = 0;
  uint32_t toggle_callback_ = 0;
  uint32_t toggle_timer_ = 0;
  uint32_t cycle_callback_ = 0;
  uint32_t cycle_timer_ = 0;
};

// The module of libtvlink.so, which links the driver library.
DriverRtModule& driver_rt_module();

}  // namespace tvlink
