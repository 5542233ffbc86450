// The start and stop sequences of the real-time module on the driver library.
#include "controller/driver_rt_module.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/controller_display.h"
#include "platform/windows_errors.h"
#include "steps/step_callback.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"
#include "steps/toggle_callback.h"
#include "vemrel/vemrel.h"

namespace tvlink {
namespace {

// Callback flags: 4 runs the routine in kernel mode; 8 and 0x80 are the driver's.
constexpr uint32_t kKernelCallBackFlags = 12;
constexpr uint32_t kUserCallBackFlags = 0x80;
constexpr uint32_t kCycleCallBackPriority = 31;
// Timer flags: 0x100 keeps the delay exact, 2 fires once per start.
constexpr uint32_t kExactTimerFlags = 0x100;
constexpr uint32_t kOneShotTimerFlags = 2;
constexpr uint32_t kStepTimerDelay_100ns = 1000;
constexpr uint32_t kToggleTimerDelay_100ns = 10000;
constexpr uint32_t kCycleTimerDelay_100ns = 1000;  // the driver makes it 9765
constexpr uint32_t kTimerResolution_100ns = 100;
constexpr uint32_t kFineResolutionFlags = 0x20000;
constexpr uint32_t kFirstTickDelay_100ns = 10000;
// The driver's answer to a declared off byte whose port holds no output.
constexpr BvErrorCode kRefusedOffStatePort = 0x10062000;

// Waits until no call of the callback is due or running: its timer is gone,
// but a tick that fired just before may still be under way. False when one
// still is after the wait.
bool wait_until_callback_idle(uint32_t callback, bool kernel_mode, std::chrono::milliseconds wait) {
  const auto limit = std::chrono::steady_clock::now() + wait;
  BvCallState state{};
  for (;;) {
    if (BV_getCallState(callback, &state) != 0) return true;  // gone already
    if (state.state == 0 && (!kernel_mode || state.requested == state.performed)) return true;
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void remove_timer(uint32_t& timer) {
  if (timer == 0) return;
  if (BV_removeTimer(timer) != 0) log_line("Error - RTModul RemoveTimer");
  timer = 0;
}

void free_block(void*& user_address) {
  if (user_address == nullptr) return;
  if (BV_freeSharedMem(user_address) != 0) log_line("Error - RTModul FreeSharedMem");
  user_address = nullptr;
}

void* routine(uint32_t (*callback)(void*, void*)) { return reinterpret_cast<void*>(callback); }

// An answer of the driver that carries the system's time-out (in its low
// bits): it gave up a lock another process held (platform/lock_waits.h).
bool gave_up_held_lock(BvErrorCode status) { return (status & 0xFFFu) == platform::kErrorTimeout; }

// A named shared block; both addresses stay null when it cannot be made.
BvErrorCode create_block(void*& user_address, void*& kernel_address, const char* name, std::size_t size) {
  const BvErrorCode status =
      BV_createSharedMem(&user_address, &kernel_address, name, static_cast<int32_t>(size), 0);
  if (status != 0) {
    user_address = nullptr;
    kernel_address = nullptr;
  }
  return status;
}

}  // namespace

// A callback whose call does not end is removed all the same, and the log
// says which one.
void DriverRtModule::remove_callback(uint32_t& callback, bool kernel_mode, const char* name) {
  if (callback == 0) return;
  if (!wait_until_callback_idle(callback, kernel_mode, callback_end_wait_)) {
    log_line("Error - RTModul " + std::string(name) + " callback still running after " +
             std::to_string(callback_end_wait_.count()) + " ms, removed");
  }
  if (BV_removeCallBack(callback) != 0) log_line("Error - RTModul RemoveCallBack");
  callback = 0;
}

RtStartResult DriverRtModule::fail(uint32_t driver_error, const char* log_line) {
  release();
  RtStartResult failed{static_cast<int32_t>(driver_error), log_line, nullptr, nullptr};
  failed.refused_for_held_lock = gave_up_held_lock(driver_error);
  return failed;
}

RtStartResult DriverRtModule::start(const RtStartSettings& settings) {
  if (const BvErrorCode status = BV_openDriver(nullptr); status != 0) return fail(status, "Error - RTModul OpenDriver");
  driver_open_ = true;
  // The machine is this controller's alone: a second program of the same
  // Windows system would step it through the same blocks.
  BvMachineClaim claim{};
  if (const BvErrorCode status = BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim); status != 0) {
    claim_refusal_ = std::string("Error - RTModul machine in use by ") + claim.holder;
    RtStartResult refused = fail(status, claim_refusal_.c_str());
    refused.failure_for_host = true;
    return refused;
  }
  uint32_t real_port = 0;
  real_port_ = BV_getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &real_port) == 0 && real_port != 0;
  // A failed step undoes the earlier ones and ends the start with its line.
  RtStartResult failure;
  auto ok = [&](BvErrorCode status, const char* log_line) {
    if (status != 0) failure = fail(status, log_line);
    return status == 0;
  };
  uint32_t frequency = 0;  // not used: the machine time counts 100-ns units
  if (!ok(BV_calibrateMachineTime(&frequency, 0), "Error - RTModul CalibrateMachineTime")) return failure;
  if (!ok(create_block(step_user_, step_kernel_, kStepMemoryName, sizeof(StepMemory)),
          "Error - RTModul CreateSharedMem")) {
    return failure;
  }
  auto* step = static_cast<StepMemory*>(step_user_);
  init_step_memory(*step);
  const auto step_routine = settings.phase_pattern_output ? phase_pattern_callback : step_direction_callback;
  if (!ok(BV_createCallBack(&step_callback_, routine(step_routine), step_kernel_, kKernelCallBackFlags, 0),
          "Error - RTModul CreateCallBack") ||
      !ok(BV_setTimerResolution(kTimerResolution_100ns, settings.fine_timer_resolution ? kFineResolutionFlags : 0),
          "Error - RTModul SetTimerResolution")) {
    return failure;
  }
  uint32_t resolution = 0;
  BV_getTimerResolution(&resolution, 0);
  step->last_delay_100ns = kFirstTickDelay_100ns;
  step->next_tick_target_100ns = machine_time_100ns() + kFirstTickDelay_100ns;

  if (!ok(create_block(toggle_user_, toggle_kernel_, kToggleMemoryName, sizeof(ToggleMemory)),
          "Error - RTModul CreateSharedMem")) {
    return failure;
  }
  auto* toggle = static_cast<ToggleMemory*>(toggle_user_);
  init_toggle_memory(*toggle);
  if (!settings.phase_pattern_output &&
      (!ok(BV_createCallBack(&toggle_callback_, routine(toggle_callback), toggle_kernel_, kKernelCallBackFlags, 0),
           "Error - RTModul CreateCallBack") ||
       !ok(BV_createTimer(&toggle_timer_, kToggleTimerDelay_100ns, toggle_callback_, kExactTimerFlags),
           "Error - RTModul CreateTimer"))) {
    return failure;
  }
  if (!ok(BV_createTimer(&step_timer_, kStepTimerDelay_100ns, step_callback_, kExactTimerFlags),
          "Error - RTModul CreateTimer") ||
      !ok(BV_createCallBack(&cycle_callback_, routine(run_cycle), this, kUserCallBackFlags, kCycleCallBackPriority),
          "Error - RTModul CreateCallBack") ||
      !ok(BV_createTimer(&cycle_timer_, kCycleTimerDelay_100ns, cycle_callback_, kOneShotTimerFlags),
          "Error - RTModul CreateTimer")) {
    return failure;
  }
  RtStartResult started{0, nullptr, step, toggle};
  // The driver's note on the routines of a real port (vemrel.h).
  BvCallState state{};
  if (BV_getCallState(step_callback_, &state) == 0 && state.error == BV_ROUTINE_NOT_REAL_TIME) {
    started.warning_log_line = "Warning - RTModul step timing without real-time priority";
  }
  return started;
}

// Nothing to declare to a driver that is not open (not started, or closed
// under the module). The driver refuses a declaration that names a port
// without an output register of its parallel ports (a parameter file may
// put an output anywhere): the outputs of the machine's ports are declared
// without it, so that they still go off, and the port is named in the log.
bool DriverRtModule::declare_outputs_off(const OutputOffByte* bytes, int count) {
  if (!driver_open_) return true;
  BvOffState state{};
  for (int i = 0; i < count && state.count < BV_OFF_STATE_PORTS; ++i) {
    state.bytes[state.count++] = {static_cast<uint16_t>(bytes[i].port), bytes[i].value, 0};
  }
  const BvErrorCode status = BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state);
  if (status != kRefusedOffStatePort) return status == 0;
  // Grown a byte at a time: each declaration taken holds every byte taken before.
  BvOffState accepted{};
  for (uint32_t i = 0; i < state.count; ++i) {
    accepted.bytes[accepted.count++] = state.bytes[i];
    if (BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &accepted) == 0) continue;
    --accepted.count;
    char line[80];
    std::snprintf(line, sizeof line, "Error - RTModul no output at port %Xh, its off state not declared",
                  static_cast<unsigned>(state.bytes[i].port));
    log_line(line);
  }
  return false;
}

// BV_outpb gives the status of a write through the kernel, the byte itself
// when it reached the port directly.
bool DriverRtModule::write_port(uint32_t port, uint8_t value) {
  const uint32_t status = BV_outpb(port, value);
  return status == 0 || status == value;
}

void DriverRtModule::stop() { release(); }

void DriverRtModule::release() {
  for (const uint32_t timer : {toggle_timer_, step_timer_, cycle_timer_}) {
    if (timer != 0) BV_stopTimer(timer);
  }
  remove_timer(toggle_timer_);
  remove_callback(toggle_callback_, true, "toggle");
  remove_timer(step_timer_);
  remove_timer(cycle_timer_);
  remove_callback(step_callback_, true, "step");
  remove_callback(cycle_callback_, false, "cycle");
  free_block(step_user_);
  free_block(toggle_user_);
  step_kernel_ = nullptr;
  toggle_kernel_ = nullptr;
  if (driver_open_ && BV_closeDriver() != 0) log_line("Error - RTModul CloseDriver");
  driver_open_ = false;
}

uint32_t DriverRtModule::output_fault() {
  for (const uint32_t callback : {step_callback_, toggle_callback_}) {
    BvCallState state{};
    if (callback != 0 && BV_getCallState(callback, &state) == 0 && state.error == BV_ROUTINE_PORT_WRITE_FAILED) {
      return state.error;
    }
  }
  return 0;
}

// The cycle's callback exists until the module removes it, unless the
// driver's close removed it first (it does so before it frees the blocks).
uint32_t DriverRtModule::driver_lost() {
  if (!driver_open_ || cycle_callback_ == 0) return 0;
  BvCallState state{};
  const BvErrorCode status = BV_getCallState(cycle_callback_, &state);
  if (status != 0) forget();
  return status;
}

void DriverRtModule::forget() {
  for (uint32_t* handle :
       {&step_callback_, &step_timer_, &toggle_callback_, &toggle_timer_, &cycle_callback_, &cycle_timer_}) {
    *handle = 0;
  }
  for (void** address : {&step_user_, &step_kernel_, &toggle_user_, &toggle_kernel_}) *address = nullptr;
  driver_open_ = false;
}

bool DriverRtModule::hold_driver() {
  constexpr auto kTryEvery = std::chrono::seconds(1);
  const auto now = std::chrono::steady_clock::now();
  if (driver_held_) return true;
  if (last_hold_try_ != std::chrono::steady_clock::time_point{} && now - last_hold_try_ < kTryEvery) return false;
  last_hold_try_ = now;
  driver_held_ = BV_openDriver(nullptr) == 0;
  return driver_held_;
}

void DriverRtModule::release_driver() {
  if (!driver_held_) return;
  driver_held_ = false;
  if (BV_closeDriver() != 0) log_line("Error - RTModul CloseDriver");
}

TimeOfDay DriverRtModule::time_of_day() { return system_time_of_day(); }

uint32_t DriverRtModule::machine_ms() { return static_cast<uint32_t>(machine_clock_100ns() / 10000); }

void DriverRtModule::pause_host_wait() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// User mode, on the driver library's callback thread: the timer fires once
// per start, so two cycles never overlap.
uint32_t DriverRtModule::run_cycle(void* module, void* context) {
  const uint32_t timer = timer_of_callback(context);
  BV_stopTimer(timer);
  if (static_cast<DriverRtModule*>(module)->cycle_()) BV_startTimer(timer, 0, kCycleTimerDelay_100ns);
  return 0;
}

DriverRtModule& driver_rt_module() {
  static DriverRtModule module;
  return module;
}

}  // namespace tvlink
