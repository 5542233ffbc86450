// The virtual real-time module of the tests.
#include "virtual_rt_module.h"

#include <memory>
#include <utility>

#include "base/time_base.h"
#include "controller/controller.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

// A block as new, value-initialised as make_unique makes one, in the spare's
// storage where there is a spare.
template <typename Block>
std::unique_ptr<Block> Fresh(std::unique_ptr<Block> spare) {
  if (spare == nullptr) return std::make_unique<Block>();
  // Rebuilding in place keeps the block's address while clearing whatever the earlier run left in
  // it.
  std::destroy_at(spare.get());
  std::construct_at(spare.get());
  return spare;
}

}  // namespace

// A std::thread destroyed while still joinable ends the process, so a cycle thread that was not
// stopped is joined here.
VirtualRtModule::~VirtualRtModule() {
  stop_thread_ = true;
  if (cycle_thread_.joinable()) cycle_thread_.join();
}

void VirtualRtModule::set_time_ms(int32_t ms) { time_ms_ = ms % tvlink::kMsPerDay; }

void VirtualRtModule::advance_ms(int32_t ms) {
  machine_ms_.fetch_add(static_cast<uint32_t>(ms));
  int32_t now = time_ms_.load();
  // A failed exchange reloads now, so an advance made by another thread meanwhile is added to, not
  // overwritten. 86399995 plus 20 gives 15.
  while (!time_ms_.compare_exchange_weak(now, (now + ms) % tvlink::kMsPerDay)) {
  }
}

int32_t VirtualRtModule::time_ms() const { return time_ms_.load(); }

void VirtualRtModule::fail_next_start(int32_t driver_error, const char* log_line, bool held_lock) {
  fail_error_ = driver_error;
  fail_line_ = log_line;
  fail_held_lock_ = held_lock;
}

tvlink::RtStartResult VirtualRtModule::start(const tvlink::RtStartSettings&) {
  ++starts_;
  if (fail_error_ != 0) {
    tvlink::RtStartResult failed{fail_error_, fail_line_, nullptr, nullptr};
    failed.refused_for_held_lock = fail_held_lock_;
    // The failure is used up here, so the next start succeeds; a failed start still counts in
    // starts_ but makes no blocks.
    fail_error_ = 0;
    return failed;
  }
  step_ = Fresh(std::move(spare_step_));
  toggle_ = Fresh(std::move(spare_toggle_));
  tvlink::init_step_memory(*step_);
  tvlink::init_toggle_memory(*toggle_);
  // The hook sees initialised blocks before any cycle can run on them.
  if (on_start_) on_start_(*step_);
  if (use_cycle_thread_) {
    // An earlier stop leaves the flag set, and the new thread would end at once.
    stop_thread_ = false;
    cycle_thread_ = std::thread([this] { run_cycles(); });
  }
  return {0, nullptr, step_.get(), toggle_.get()};
}

bool VirtualRtModule::write_port(uint32_t port, uint8_t value) {
  // Writes are noted only between a successful start and the stop, yet true is returned either
  // way.
  if (step_ != nullptr) written_ports_[port] = value;
  return true;
}

void VirtualRtModule::stop() {
  ++stops_;
  stop_thread_ = true;
  // The cycle thread must have ended before the blocks move away from under it.
  if (cycle_thread_.joinable()) cycle_thread_.join();
  // A stopped run's blocks stay readable until the next stop, which frees them or, with reuse,
  // makes them spares: the third start gets the first run's storage.
  std::unique_ptr<tvlink::StepMemory> step_before = std::exchange(step_at_stop_, std::move(step_));
  std::unique_ptr<tvlink::ToggleMemory> toggle_before = std::exchange(toggle_at_stop_, std::move(toggle_));
  if (reuse_blocks_) {
    spare_step_ = std::move(step_before);
    spare_toggle_ = std::move(toggle_before);
  }
}

tvlink::TimeOfDay VirtualRtModule::time_of_day() {
  const int32_t ms = time_ms_.load();
  return {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000 / 10};
}

void VirtualRtModule::run_cycles() {
  while (!stop_thread_.load()) {
    // Each cycle is one virtual millisecond, however long it really takes.
    advance_ms(1);
    const bool rearm = tvlink::run_cycle_callback();
    callbacks_fired_.fetch_add(1);
    if (!rearm) return;
    std::this_thread::yield();
  }
}

}  // namespace tvlink_test
