// A program that loads libvemrel.so with dlopen, as the programs that bind
// it at run time do (a host of plug-ins, the Java binding's virtual
// machine), on a real parallel port simulated at the system-call boundary
// (platform/tests/simulated_ppdev.h: this program's own ioctl, which the
// library binds through the program's exported symbols). A thread of the
// program's own, started before the load, never calls the library: it
// allocates and frees blocks too large for the allocator's per-thread
// cache, so that it is inside malloc, holding its arena's lock, much of the
// time. Two routines re-write an output every period, as in
// fatal_end_caller.cpp. Once they write it prints "ready <id of that
// thread>"; the test sends the signal to that thread, and the port must
// read the declared off state once the process died of it. Told another
// thread, it names that one instead:
//   fatal_end_dlopen_caller <period in microseconds> [<thread>]
//   allocating  the thread of the program's own inside malloc (the default)
//   routine     the library's thread that re-writes the output
//   timer       the kernel's timer thread, which runs the kernel-mode routine
//   main        the program's main thread, which called the library
//   unloaded    the main thread, once the program closed the driver (its
//               close writes the off state) and unloaded the library
// Exits 90 and more, with the reason on standard error, when it cannot set
// the machine up.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/tests/simulated_ppdev.h"
#include "rtlib/tests/library/loaded_library.h"
#include "vemrel/vemrel.h"

namespace {

using probe::fail;
using probe::kDataPort;
constexpr std::uint8_t kOutputOn = 0x10;
constexpr std::uint32_t kKernelMode = 12;
constexpr std::uint32_t kExactTimer = 0x100;

probe::Vemrel g_vemrel{};

std::atomic<std::uint32_t> g_kernel_writes{0};
std::atomic<std::uint32_t> g_thread_writes{0};
std::uint32_t g_period_100ns = 500;
std::atomic<pid_t> g_allocating_thread{0};
std::atomic<pid_t> g_routine_thread{0};
std::atomic<pid_t> g_timer_thread{0};
void* volatile g_kept = nullptr;

std::uint32_t rewriteOutput(void*, void*) {
  g_timer_thread = gettid();
  g_vemrel.outpb(kDataPort, kOutputOn);
  g_kernel_writes.fetch_add(1);
  return 0;
}

std::atomic<bool> g_stop_routine{false};
std::atomic<bool> g_routine_ended{false};

std::uint32_t rewriteOutputOnThread(void*) {
  g_routine_thread = gettid();
  while (!g_stop_routine) {
    g_vemrel.outpb(kDataPort, kOutputOn);
    g_thread_writes.fetch_add(1);
    g_vemrel.microDelay(g_period_100ns);
  }
  g_routine_ended = true;
  return 0;
}

// Sizes above the per-thread cache's largest (1 KiB) and below the
// allocator's mapping threshold: each call takes the arena's lock.
void allocateForEver() {
  g_allocating_thread = gettid();
  void* blocks[8] = {};
  for (std::size_t round = 0;; ++round) {
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
      blocks[i] = std::malloc(2048 + ((round + i) % 29) * 1024);
      g_kept = blocks[i];
    }
    for (void* block : blocks) std::free(block);
  }
}

}  // namespace

// The library, loaded by dlopen, has its thread-local storage in blocks the
// loader allocates per thread. A detached thread's last destructors read
// its block; the loader frees the block once the kernel has said the thread
// is gone, which the thread sanitizer does not see, so it takes the free
// for a race with those reads.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() { return "race:_dl_deallocate_tls\n"; }

int main(int argc, char** argv) {
  if (argc < 2 || std::getenv("TORVIK_PARPORT") == nullptr) {
    std::fprintf(stderr, "usage: TORVIK_PARPORT=<device file> fatal_end_dlopen_caller <period us>\n");
    return 2;
  }
  g_period_100ns = static_cast<std::uint32_t>(std::atoi(argv[1])) * 10;
  const std::string target = argc > 2 ? argv[2] : "allocating";
  platform::test::UseSimulatedPpdev(std::getenv("TORVIK_PARPORT"));
  std::thread(allocateForEver).detach();
  while (g_allocating_thread.load() == 0) std::this_thread::yield();

  // Bound lazily: the fatal end may not call the dynamic linker.
  void* library = nullptr;
  if (const int status = probe::load(VEMREL_LIBRARY, RTLD_LAZY, g_vemrel, &library); status != 0) return status;
  const probe::Vemrel& v = g_vemrel;
  if (const int status = probe::openWithOffState(v); status != 0) return status;
  std::uint32_t callback = 0;
  std::uint32_t timer = 0;
  if (const std::uint32_t status =
          v.createCallBack(&callback, reinterpret_cast<void*>(&rewriteOutput), nullptr, kKernelMode, 0);
      status != 0) {
    return fail("BV_createCallBack", status);
  }
  if (const std::uint32_t status = v.createTimer(&timer, g_period_100ns, callback, kExactTimer); status != 0) {
    return fail("BV_createTimer", status);
  }
  std::uint32_t thread = 0;
  if (const std::uint32_t status = v.createThread(reinterpret_cast<void*>(&rewriteOutputOnThread), nullptr, &thread);
      status != 0) {
    return fail("BV_createThread", status);
  }
  while (g_kernel_writes.load() < 3 || g_thread_writes.load() < 3) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  pid_t signalled = g_allocating_thread;
  if (target == "routine") signalled = g_routine_thread;
  if (target == "timer") signalled = g_timer_thread;
  if (target == "main") signalled = gettid();
  if (target == "unloaded") {
    g_stop_routine = true;
    while (!g_routine_ended) std::this_thread::yield();
    if (const std::uint32_t status = v.closeDriver(); status != 0) return fail("BV_closeDriver", status);
    if (dlclose(library) != 0) return fail("dlclose", 0);
    signalled = gettid();
  }
  std::printf("ready %d\n", static_cast<int>(signalled));
  std::fflush(stdout);
  for (;;) pause();
}
