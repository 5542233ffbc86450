// The timer thread's path, the step output's heart, takes no lock and
// allocates nothing: every mutex, read-write lock, spin lock and semaphore
// wait of the process, and every allocation, is counted when it comes on a
// thread marked as the real-time path (simkernel/real_time_path.h) while
// the real-time module steps on the real timer thread, with its cycle
// refilling the ring and a thread of normal priority polling, creating and
// removing beside it as a host does. A lock taken there would let a
// preempted thread of normal priority hold the step output up (a priority
// inversion); an allocation takes the allocator's lock. A program of its
// own: it stands in for the C library's lock calls and the global
// allocation functions of the whole process.
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "base/controller_params.h"
#include "controller/driver_rt_module.h"
#include "driver_environment.h"
#include "platform/parallel_port.h"
#include "platform/tests/scripted_parallel_port.h"
#include "simkernel/real_time_path.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"
#include "vemrel/vemrel.h"

namespace {

// What the real-time path took, and where it took the first.
constexpr int kFrames = 24;
struct Taken {
  std::atomic<uint64_t> count{0};
  std::array<void*, kFrames> first_frames{};
  std::atomic<int> first_depth{0};
};
Taken g_locks;
Taken g_allocations;

void Count(Taken& taken) {
  if (!vemrel::onRealTimePath()) return;
  if (taken.count.fetch_add(1) == 0) taken.first_depth = backtrace(taken.first_frames.data(), kFrames);
}

// The C library's own function behind a counting one: the next definition
// of the name, found at its first call (the loader's look-up takes no lock
// of these).
template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Each counts a call on the real-time path and passes it on.
#define COUNTED_LOCK_CALL(name, parameters, arguments)                                  \
  extern "C" int name parameters {                                                     \
    Count(g_locks);                                                                    \
    static const auto next = Next<int(*) parameters>(#name);                           \
    return next arguments;                                                             \
  }
COUNTED_LOCK_CALL(pthread_mutex_lock, (pthread_mutex_t * mutex), (mutex))
COUNTED_LOCK_CALL(pthread_mutex_trylock, (pthread_mutex_t * mutex), (mutex))
COUNTED_LOCK_CALL(pthread_mutex_timedlock, (pthread_mutex_t * mutex, const timespec* until), (mutex, until))
COUNTED_LOCK_CALL(pthread_mutex_clocklock, (pthread_mutex_t * mutex, clockid_t clock, const timespec* until),
                  (mutex, clock, until))
COUNTED_LOCK_CALL(pthread_rwlock_rdlock, (pthread_rwlock_t * lock), (lock))
COUNTED_LOCK_CALL(pthread_rwlock_wrlock, (pthread_rwlock_t * lock), (lock))
COUNTED_LOCK_CALL(pthread_rwlock_tryrdlock, (pthread_rwlock_t * lock), (lock))
COUNTED_LOCK_CALL(pthread_rwlock_trywrlock, (pthread_rwlock_t * lock), (lock))
COUNTED_LOCK_CALL(pthread_spin_lock, (pthread_spinlock_t * lock), (lock))
COUNTED_LOCK_CALL(sem_wait, (sem_t * semaphore), (semaphore))
COUNTED_LOCK_CALL(sem_timedwait, (sem_t * semaphore, const timespec* until), (semaphore, until))
#undef COUNTED_LOCK_CALL

// The replacements pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  Count(g_allocations);
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  Count(g_allocations);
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

// The cycle, on the driver's callback thread: puts steps of X into the ring
// while there are some to command.
bool CommandSteps() {
  while (g_commanded < g_to_command && tvlink::step_queue_fill() < 2000) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, kInterval, 0);
    ++g_commanded;
  }
  return true;
}

// Where the real-time path took the first of these (the test program's
// symbols; addr2line names the rest).
std::string FirstAt(Taken& taken) {
  const int depth = taken.first_depth.load();
  if (depth == 0) return "";
  char** names = backtrace_symbols(taken.first_frames.data(), depth);
  std::ostringstream text;
  for (int i = 0; i < depth; ++i) text << "\n  " << (names != nullptr ? names[i] : "?");
  std::free(static_cast<void*>(names));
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The routine of the host's callbacks, which are removed before they run.
uint32_t Idle(void*, void*) { return 0; }

// The simulated port space with a count in front: the step port's writes
// made on the real-time path (so that the count of locks above is that of
// the thread that steps).
class MarkedStepWrites final : public vemrel::PortBackend {
 public:
  explicit MarkedStepWrites(vemrel::PortBackend& behind) : behind_(behind) {}
  uint32_t read(uint16_t port, unsigned size) override { return behind_.read(port, size); }
  void write(uint16_t port, uint32_t value, unsigned size) override {
    if (port == kStepPort && vemrel::onRealTimePath()) marked.fetch_add(1, std::memory_order_relaxed);
    behind_.write(port, value, size);
  }
  std::atomic<int32_t> marked{0};

 private:
  vemrel::PortBackend& behind_;
};

// The port behind the driver for one run: the simulated machine (behind
// the count of marked writes), or a real port (scripted here) in front of
// it.
class PortUnderTest {
 public:
  explicit PortUnderTest(bool real) : real_(real) {
    if (!real_) {
      vemrel::SimKernel::instance().setPortBackend(&marked_);
      return;
    }
    platform::ScriptedParallelPort::Reset();
    platform::SetParallelPortOpener(&platform::ScriptedParallelPort::Open);
    setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
  }
  ~PortUnderTest() {
    vemrel::SimKernel::instance().setPortBackend(nullptr);
    if (!real_) return;
    unsetenv("TORVIK_PARPORT");
    platform::SetParallelPortOpener(nullptr);
  }
  // The step port's writes on the real-time path; on a real port, those the
  // ring asked for.
  int32_t StepWritesOnThePath(int32_t commanded) const { return real_ ? 2 * commanded : marked_.marked.load(); }
  PortUnderTest(const PortUnderTest&) = delete;
  PortUnderTest& operator=(const PortUnderTest&) = delete;
  // Steps of X the machine took; on a real port (whose registers see the
  // other outputs too) those the ring gave out.
  int32_t Steps(int32_t machine_start, int32_t commanded) const {
    if (real_) return tvlink::steps_queued() ? 0 : commanded;
    return vemrel::SimKernel::instance().portSpace().machineState().position[0] - machine_start;
  }

 private:
  bool real_;
  MarkedStepWrites marked_{vemrel::SimKernel::instance().portSpace()};
};

// The step output at 8,000 steps/s on the real timer thread, its cycle
// triggered by a timer of that thread, while a thread of normal priority
// asks after the cycle's call state (as the host's poll does), makes and
// removes callbacks and timers, writes and reads the ports and the
// machine's state: every step commanded reaches the port, and the timer
// thread takes no lock and allocates nothing meanwhile, on the simulated
// machine and on a real port.
TEST(RealTimePathTest, TheTimerThreadStepsWithoutALockOrAnAllocation) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's own interceptors stand for the lock calls";
  for (const bool real_port : {false, true}) {
    SCOPED_TRACE(real_port ? "a real port" : "the simulated machine");
    DriverEnvironment environment;
    const PortUnderTest port(real_port);
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::SPORT, kStepPort);
    tvlink::DriverRtModule module(CommandSteps);
    // From the timer thread's first moment on.
    g_locks.count = 0;
    g_allocations.count = 0;
    const tvlink::RtStartResult result = module.start({});
    ASSERT_EQ(result.driver_error, 0);
    ASSERT_EQ(vemrel::SimKernel::instance().realPortInUse(), real_port);
    tvlink::attach_step_blocks(result.step, result.toggle);
    vemrel::SimKernel& kernel = vemrel::SimKernel::instance();

    std::atomic<bool> host_stop{false};
    std::atomic<uint64_t> host_rounds{0};
    std::thread host([&] {
      uint32_t own = 0;
      while (!host_stop) {
        BvCallState state{};
        EXPECT_EQ(BV_getCallState(module.cycle_callback_handle(), &state), 0u);
        uint32_t callback = 0;
        uint32_t timer = 0;
        if (BV_createCallBack(&callback, reinterpret_cast<void*>(&Idle), &own, 0x80, 0) == 0) {
          BV_createTimer(&timer, 100000, callback, 2);
          BV_removeTimer(timer);
          BV_removeCallBack(callback);
        }
        BV_outpb(0x37A, 0);
        BV_inpb(0x379);
        (void)kernel.portSpace().machineState();
        ++host_rounds;
      }
    });
    const int32_t x_start = kernel.portSpace().machineState().position[0];
    g_commanded = 0;
    g_to_command = kSteps;
    const bool all_out = Eventually([&] {
      return g_commanded == kSteps && !tvlink::steps_queued() && port.Steps(x_start, g_commanded) >= kSteps;
    });
    const uint64_t locks = g_locks.count;
    const uint64_t allocations = g_allocations.count;
    host_stop = true;
    host.join();
    tvlink::detach_step_blocks();
    module.stop();

    EXPECT_TRUE(all_out) << port.Steps(x_start, g_commanded) << " of " << kSteps;
    EXPECT_EQ(port.Steps(x_start, g_commanded), kSteps);
    // Each step's two writes (its line on, then off) came from the marked thread.
    EXPECT_GE(port.StepWritesOnThePath(g_commanded), 2 * kSteps);
    EXPECT_GT(host_rounds.load(), 0u);
    EXPECT_EQ(locks, 0u) << "the first taken on the timer thread at:" << FirstAt(g_locks);
    EXPECT_EQ(allocations, 0u) << "the first made on the timer thread at:" << FirstAt(g_allocations);
  }
}

}  // namespace
}  // namespace tvlink_test
