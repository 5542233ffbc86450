// The step output's timer thread never waits for the controller's cycle: the
// locks the timer thread takes and those the cycle's thread takes (and a
// thread of normal priority asking after the cycle's call state, as the
// host's poll does) are told apart by address while the real-time module
// steps on the real timer thread, and none is taken by both. A lock the
// cycle held would hold the step up whenever the cycle's thread is
// preempted or sleeps in a system call with it (the step output trailed its
// bare timer loop several times over with real-time scheduling so). Nor
// does the timer thread allocate meanwhile (the allocator's locks are the
// whole process's). A program of its own: it stands in for the C library's
// lock calls and the global allocation functions.
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/controller_params.h"
#include "controller/driver_rt_module.h"
#include "driver_environment.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"
#include "vemrel/vemrel.h"

namespace {

// The locks each thread took while the record ran: a slot per thread, each
// written by its own thread only (its count published with release), read
// once the record has ended.
constexpr int kSlots = 64;
constexpr int kLocksPerSlot = 128;
constexpr int kFrames = 16;
struct Slot {
  std::atomic<int> count{0};
  std::array<const void*, kLocksPerSlot> locks{};
  std::array<bool, kLocksPerSlot> shared{};  // only ever read-locked
  std::array<std::array<void*, kFrames>, kLocksPerSlot> first_frames{};
  std::array<int, kLocksPerSlot> first_depth{};
  std::atomic<uint64_t> allocations{0};
  std::array<void*, kFrames> first_allocation{};
  int first_allocation_depth = 0;
};
std::array<Slot, kSlots> g_slots;
std::atomic<int> g_slots_used{0};
std::atomic<bool> g_recording{false};
thread_local int t_slot = -1;
thread_local bool t_in_record = false;  // the record's own calls are not counted

int OwnSlot() {
  if (t_slot < 0) t_slot = g_slots_used.fetch_add(1);
  return t_slot < kSlots ? t_slot : -1;
}

void Record(const void* lock, bool shared) {
  if (!g_recording.load(std::memory_order_acquire) || t_in_record) return;
  t_in_record = true;
  if (const int index = OwnSlot(); index >= 0) {
    Slot& slot = g_slots[index];
    const int count = slot.count.load(std::memory_order_relaxed);
    const auto end = slot.locks.begin() + count;
    const auto known = std::find(slot.locks.begin(), end, lock);
    if (known != end) {
      slot.shared[known - slot.locks.begin()] &= shared;
    } else if (count < kLocksPerSlot) {
      slot.locks[count] = lock;
      slot.shared[count] = shared;
      slot.first_depth[count] = backtrace(slot.first_frames[count].data(), kFrames);
      slot.count.store(count + 1, std::memory_order_release);
    }
  }
  t_in_record = false;
}

void RecordAllocation() {
  if (!g_recording.load(std::memory_order_acquire) || t_in_record) return;
  t_in_record = true;
  if (const int index = OwnSlot(); index >= 0) {
    Slot& slot = g_slots[index];
    if (slot.allocations.fetch_add(1) == 0) slot.first_allocation_depth = backtrace(slot.first_allocation.data(), kFrames);
  }
  t_in_record = false;
}

// A lock's address, whatever its type (a spin lock is volatile).
template <class Lock>
const void* AddressOf(Lock* lock) {
  return const_cast<const void*>(static_cast<const volatile void*>(lock));
}

// The C library's own function behind a recording one: the next definition
// of the name, found at its first call.
template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Each records the lock for its thread and passes the call on.
#define RECORDED_LOCK_CALL(name, shared, parameters, arguments)                         \
  extern "C" int name parameters {                                                     \
    Record(AddressOf(lock), shared);                                                   \
    static const auto next = Next<int(*) parameters>(#name);                           \
    return next arguments;                                                             \
  }
RECORDED_LOCK_CALL(pthread_mutex_lock, false, (pthread_mutex_t * lock), (lock))
RECORDED_LOCK_CALL(pthread_mutex_trylock, false, (pthread_mutex_t * lock), (lock))
RECORDED_LOCK_CALL(pthread_mutex_timedlock, false, (pthread_mutex_t * lock, const timespec* until), (lock, until))
RECORDED_LOCK_CALL(pthread_mutex_clocklock, false, (pthread_mutex_t * lock, clockid_t clock, const timespec* until),
                   (lock, clock, until))
RECORDED_LOCK_CALL(pthread_rwlock_rdlock, true, (pthread_rwlock_t * lock), (lock))
RECORDED_LOCK_CALL(pthread_rwlock_tryrdlock, true, (pthread_rwlock_t * lock), (lock))
RECORDED_LOCK_CALL(pthread_rwlock_wrlock, false, (pthread_rwlock_t * lock), (lock))
RECORDED_LOCK_CALL(pthread_rwlock_trywrlock, false, (pthread_rwlock_t * lock), (lock))
RECORDED_LOCK_CALL(pthread_spin_lock, false, (pthread_spinlock_t * lock), (lock))
RECORDED_LOCK_CALL(sem_wait, false, (sem_t * lock), (lock))
RECORDED_LOCK_CALL(sem_timedwait, false, (sem_t * lock, const timespec* until), (lock, until))
#undef RECORDED_LOCK_CALL

// The replacements pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  RecordAllocation();
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  RecordAllocation();
  const auto align = static_cast<std::size_t>(alignment);
  if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace tvlink_test {
namespace {

constexpr uint16_t kStepPort = 0x378;
constexpr uint32_t kInterval = 78;  // 16-unit planning intervals: 125 us, 8,000 steps/s
constexpr int32_t kSteps = 6000;    // about three quarters of a second of steps

std::atomic<int32_t> g_to_command{0};
std::atomic<int32_t> g_commanded{0};
std::atomic<int> g_cycle_slot{-1};
tvlink::DriverRtModule* g_module = nullptr;

// The cycle, on the driver's callback thread: what the controller's cycle
// asks of the driver (the step and toggle routines' faults, the driver's
// loss, the machine time; its timer's stop and start follow in the module),
// and steps of X into the ring while there are some to command.
bool CommandSteps() {
  g_cycle_slot = OwnSlot();
  (void)g_module->output_fault();
  (void)g_module->driver_lost();
  (void)g_module->machine_ms();
  while (g_commanded < g_to_command && tvlink::step_queue_fill() < 2000) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, kInterval, 0);
    ++g_commanded;
  }
  return true;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The simulated port space with the step port's writer noted: the thread
// that steps.
class StepWriterMark final : public vemrel::PortBackend {
 public:
  explicit StepWriterMark(vemrel::PortBackend& behind) : behind_(behind) {}
  uint32_t read(uint16_t port, unsigned size) override { return behind_.read(port, size); }
  void write(uint16_t port, uint32_t value, unsigned size) override {
    if (port == kStepPort) slot = OwnSlot();
    behind_.write(port, value, size);
  }
  std::atomic<int> slot{-1};

 private:
  vemrel::PortBackend& behind_;
};

std::string Frames(void* const* frames, int depth) {
  char** names = backtrace_symbols(frames, depth);
  std::ostringstream text;
  for (int i = 0; i < depth; ++i) text << "\n    " << (names != nullptr ? names[i] : "?");
  std::free(static_cast<void*>(names));
  return text.str();
}

// The locks of one thread's slot that another's took too (both only reading
// a read-write lock excepted), each with where the first thread took it first.
std::string SharedLocks(int slot, int other) {
  const Slot& mine = g_slots[slot];
  const Slot& theirs = g_slots[other];
  std::ostringstream text;
  for (int i = 0; i < mine.count.load(std::memory_order_acquire); ++i) {
    for (int j = 0; j < theirs.count.load(std::memory_order_acquire); ++j) {
      if (mine.locks[i] != theirs.locks[j] || (mine.shared[i] && theirs.shared[j])) continue;
      text << "\n  " << mine.locks[i] << " first taken at:" << Frames(mine.first_frames[i].data(), mine.first_depth[i]);
    }
  }
  return text.str();
}

template <class Condition>
bool Eventually(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The step output at 8,000 steps/s on the real timer thread, its cycle on
// the driver's callback thread triggered by its own timer, and beside them a
// thread of normal priority that asks after the cycle's call state as the
// host's poll does: from the first step and the first cycle on until every step has
// reached the machine, the timer thread takes no lock that the cycle's or
// the asking thread takes, and allocates nothing.
TEST(TimerThreadLocksTest, TheTimerThreadSharesNoLockWithTheCycle) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's own interceptors stand for the lock calls";
  DriverEnvironment environment;
  tvlink::restore_builtin_parameters();
  tvlink::set_param(tvlink::Param::SPORT, kStepPort);
  vemrel::SimKernel& kernel = vemrel::SimKernel::instance();
  StepWriterMark mark(kernel.portSpace());
  kernel.setPortBackend(&mark);
  tvlink::DriverRtModule module(CommandSteps);
  g_module = &module;
  const tvlink::RtStartResult result = module.start({});
  ASSERT_EQ(result.driver_error, 0);
  tvlink::attach_step_blocks(result.step, result.toggle);
  const int32_t x_start = kernel.portSpace().machineState().position[0];

  // The first step and cycle: both threads are known.
  g_to_command = 100;
  ASSERT_TRUE(Eventually([&] { return mark.slot >= 0 && g_cycle_slot >= 0 && !tvlink::steps_queued(); }));
  std::atomic<bool> asking{true};
  std::atomic<int> asker_slot{-1};
  std::atomic<uint64_t> asked{0};
  std::thread asker([&] {
    asker_slot = OwnSlot();
    while (asking) {
      BvCallState state{};
      EXPECT_EQ(BV_getCallState(module.cycle_callback_handle(), &state), 0u);
      ++asked;
    }
  });
  ASSERT_TRUE(Eventually([&] { return asker_slot >= 0; }));
  g_recording = true;
  g_to_command = 100 + kSteps;
  const bool all_out = Eventually([&] {
    return g_commanded == 100 + kSteps && !tvlink::steps_queued() &&
           kernel.portSpace().machineState().position[0] - x_start >= 100 + kSteps;
  });
  g_recording = false;
  asking = false;
  asker.join();
  tvlink::detach_step_blocks();
  module.stop();
  kernel.setPortBackend(nullptr);
  g_module = nullptr;

  EXPECT_TRUE(all_out);
  EXPECT_EQ(kernel.portSpace().machineState().position[0] - x_start, 100 + kSteps);
  EXPECT_GT(asked.load(), 0u);
  const int timer = mark.slot;
  ASSERT_GE(timer, 0);
  ASSERT_LT(timer, kSlots);
  ASSERT_NE(timer, g_cycle_slot.load());
  // Not vacuous: each thread's locks were recorded.
  EXPECT_GT(g_slots[timer].count.load(), 0);
  EXPECT_GT(g_slots[g_cycle_slot].count.load(), 0);
  EXPECT_GT(g_slots[asker_slot].count.load(), 0);
  EXPECT_EQ(SharedLocks(timer, g_cycle_slot), "") << "the timer thread and the cycle's thread";
  EXPECT_EQ(SharedLocks(timer, asker_slot), "") << "the timer thread and the asking thread";
  const Slot& timer_slot = g_slots[timer];
  EXPECT_EQ(timer_slot.allocations.load(), 0u)
      << "the first on the timer thread at:" << Frames(timer_slot.first_allocation.data(), timer_slot.first_allocation_depth);
}

}  // namespace
}  // namespace tvlink_test
