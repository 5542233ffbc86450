// A real-time module for tests: plain memory for the shared blocks, a virtual
// wall clock, and optionally a thread that runs the cycle callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "base/rt_module.h"
#include "steps/step_memory.h"

namespace tvlink_test {

class VirtualRtModule final : public tvlink::RtModule {
 public:
  ~VirtualRtModule() override;

  // Virtual time of day, milliseconds since midnight; wraps at midnight.
  void set_time_ms(int32_t ms);
  void advance_ms(int32_t ms);
  int32_t time_ms() const;
  // The next start fails with this driver error and log line (on a lock
  // another process held, where held_lock says so).
  void fail_next_start(int32_t driver_error, const char* log_line, bool held_lock = false);
  // Whether hold_driver finds the driver (off at first), and how often it
  // was asked, held and released.
  void set_driver_opens(bool opens) { driver_opens_ = opens; }
  int32_t hold_tries() const { return hold_tries_; }
  int32_t holds() const { return holds_; }
  int32_t releases() const { return releases_; }
  bool hold_driver() override {
    ++hold_tries_;
    if (!driver_opens_) return false;
    ++holds_;
    return true;
  }
  void release_driver() override { ++releases_; }
  // Starts run a thread that calls the cycle callback until it stops
  // re-arming, one virtual millisecond per cycle.
  void use_cycle_thread(bool on) { use_cycle_thread_ = on; }
  // Runs inside every successful start, once the blocks exist: what the
  // parameter file and the first port reads would have put in place.
  void on_start(std::function<void(tvlink::StepMemory&)> hook) { on_start_ = std::move(hook); }
  // A start takes the blocks of the stop before the last, made new, not
  // blocks allocated anew: a start that allocates 180 KB faults in every page
  // of it, the most of what a fuzz target's input would cost. Off for the
  // tests, whose starts take fresh blocks, so that a pointer kept into an
  // earlier run's blocks stays a fault the address sanitizer shows.
  void reuse_blocks(bool on) { reuse_blocks_ = on; }

  int32_t starts() const { return starts_; }
  int32_t stops() const { return stops_; }
  bool blocks_alive() const { return step_ != nullptr; }
  // The blocks as the last stop found them: what the callbacks would have
  // written to the ports last. Null before the first stop.
  const tvlink::StepMemory* step_at_stop() const { return step_at_stop_.get(); }
  const tvlink::ToggleMemory* toggle_at_stop() const { return toggle_at_stop_.get(); }
  int32_t callbacks_fired() const { return callbacks_fired_.load(); }

  // The last byte written to each port from the host's side while the module
  // ran; writes while it is stopped reach no port and are not kept.
  const std::map<uint32_t, uint8_t>& written_ports() const { return written_ports_; }

  // The off state the controller declared last.
  const std::vector<tvlink::OutputOffByte>& declared_off_state() const { return declared_off_state_; }
  bool declare_outputs_off(const tvlink::OutputOffByte* bytes, int count) override {
    declared_off_state_.assign(bytes, bytes + count);
    return true;
  }

  tvlink::RtStartResult start(const tvlink::RtStartSettings& settings) override;
  bool write_port(uint32_t port, uint8_t value) override;
  void stop() override;
  tvlink::TimeOfDay time_of_day() override;
  // Counts the virtual milliseconds on, across midnight too.
  uint32_t machine_ms() override { return machine_ms_.load(); }
  // One virtual millisecond (or the step set) passes while the host waits.
  void pause_host_wait() override { advance_ms(host_wait_step_ms_); }
  void set_host_wait_step_ms(int32_t ms) { host_wait_step_ms_ = ms; }
  // A real machine's motors behind the steps (off: the simulated machine).
  bool steps_drive_motors() override { return drives_motors_; }
  void set_steps_drive_motors(bool on) { drives_motors_ = on; }

 private:
  void run_cycles();

  std::atomic<int32_t> time_ms_{12 * 3600000};
  std::atomic<uint32_t> machine_ms_{0};
  int32_t fail_error_ = 0;
  const char* fail_line_ = nullptr;
  bool fail_held_lock_ = false;
  bool driver_opens_ = false;
  int32_t hold_tries_ = 0;
  int32_t holds_ = 0;
  int32_t releases_ = 0;
  bool use_cycle_thread_ = false;
  int32_t host_wait_step_ms_ = 1;
  bool drives_motors_ = false;
  std::function<void(tvlink::StepMemory&)> on_start_;
  int32_t starts_ = 0;
  int32_t stops_ = 0;
  std::atomic<int32_t> callbacks_fired_{0};
  std::unique_ptr<tvlink::StepMemory> step_;
  std::unique_ptr<tvlink::ToggleMemory> toggle_;
  std::map<uint32_t, uint8_t> written_ports_;
  std::vector<tvlink::OutputOffByte> declared_off_state_;
  std::unique_ptr<tvlink::StepMemory> step_at_stop_;
  std::unique_ptr<tvlink::ToggleMemory> toggle_at_stop_;
  bool reuse_blocks_ = false;
  std::unique_ptr<tvlink::StepMemory> spare_step_;
  std::unique_ptr<tvlink::ToggleMemory> spare_toggle_;
  std::atomic<bool> stop_thread_{false};
  std::thread cycle_thread_;
};

}  // namespace tvlink_test
