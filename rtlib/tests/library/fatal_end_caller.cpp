// A program linked with libvemrel.so on a real parallel port simulated at
// the system-call boundary (the device file TORVIK_PARPORT names, answered by
// this program's own ioctl: platform/tests/simulated_ppdev.h), which dies
// while its routines switch an output on again and again. Whatever the end,
// the port must read the declared off state once the process is gone: the
// fatal end shuts the ports against every routine before it writes the off
// bytes. Two routines re-write the output every period: a kernel-mode one on
// a periodic timer of the kernel's timer thread (as the controller's toggle
// routine) and a thread of the library's that writes through the kernel's
// request and waits the period.
//   fatal_end_caller <end> <period in microseconds>
// Ends it meets by itself (a request from outside comes once it printed
// "ready"):
//   segv      an access violation on a thread of the program's own
//   abort     abort() on the main thread
//   overflow  a stack that runs over in a kernel-mode routine, on the
//             kernel's timer thread (a thread the platform starts)
//   wait      none: it waits for a signal from outside (SIGTERM, a
//             real-time one)
// Exits 90 and more, with the reason on standard error, when it cannot set
// the machine up.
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
#include "vemrel/vemrel.h"

namespace {

constexpr std::uint32_t kDataPort = 0x378;
constexpr std::uint32_t kControlPort = 0x37A;
constexpr std::uint8_t kOutputOn = 0x10;
constexpr std::uint32_t kKernelMode = 12;
constexpr std::uint32_t kExactTimer = 0x100;
constexpr std::uint32_t kOneShot = 2;

std::atomic<std::uint32_t> g_kernel_writes{0};
std::atomic<std::uint32_t> g_thread_writes{0};
std::uint32_t g_period_100ns = 500;

std::uint32_t rewriteOutput(void*, void*) {
  BV_outpb(kDataPort, kOutputOn);
  g_kernel_writes.fetch_add(1);
  return 0;
}

std::uint32_t rewriteOutputOnThread(void*) {
  for (;;) {
    BV_outpb(kDataPort, kOutputOn);
    g_thread_writes.fetch_add(1);
    BV_microDelay(g_period_100ns);
  }
  return 0;
}

[[gnu::noipa]] int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  // Deep enough for any stack: the recursion ends only in its overflow.
  return depth < (1 << 30) ? recurse(depth + 1) + frame[0] : frame[0];
}

std::uint32_t runOver(void*, void*) { return static_cast<std::uint32_t>(recurse(0)); }

int fail(const char* what, std::uint32_t code) {
  std::fprintf(stderr, "%s: 0x%08x\n", what, code);
  return 90;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::getenv("TORVIK_PARPORT") == nullptr) {
    std::fprintf(stderr, "usage: TORVIK_PARPORT=<device file> fatal_end_caller <end> <period us>\n");
    return 2;
  }
  const std::string end = argv[1];
  g_period_100ns = static_cast<std::uint32_t>(std::atoi(argv[2])) * 10;
  platform::test::UseSimulatedPpdev(std::getenv("TORVIK_PARPORT"));

  if (const std::uint32_t status = BV_openDriver(nullptr); status != 0) return fail("BV_openDriver", status);
  std::uint32_t real_port = 0;
  BV_getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &real_port);
  if (real_port != 1) return fail("the real port", real_port);
  BvOffState off{};
  off.count = 2;
  off.bytes[0] = {static_cast<std::uint16_t>(kDataPort), 0x00, 0};
  off.bytes[1] = {static_cast<std::uint16_t>(kControlPort), 0x0B, 0};
  if (const std::uint32_t status = BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &off); status != 0) {
    return fail("the off state", status);
  }
  std::uint32_t callback = 0;
  std::uint32_t timer = 0;
  if (const std::uint32_t status =
          BV_createCallBack(&callback, reinterpret_cast<void*>(&rewriteOutput), nullptr, kKernelMode, 0);
      status != 0) {
    return fail("BV_createCallBack", status);
  }
  if (const std::uint32_t status = BV_createTimer(&timer, g_period_100ns, callback, kExactTimer); status != 0) {
    return fail("BV_createTimer", status);
  }
  std::uint32_t thread = 0;
  if (const std::uint32_t status = BV_createThread(reinterpret_cast<void*>(&rewriteOutputOnThread), nullptr, &thread);
      status != 0) {
    return fail("BV_createThread", status);
  }
  while (g_kernel_writes.load() < 3 || g_thread_writes.load() < 3) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (end == "segv") {
    std::thread([] { *static_cast<volatile int*>(nullptr) = 1; }).join();
  } else if (end == "abort") {
    std::abort();
  } else if (end == "overflow") {
    std::uint32_t overflow = 0;
    std::uint32_t once = 0;
    BV_createCallBack(&overflow, reinterpret_cast<void*>(&runOver), nullptr, kKernelMode, 0);
    BV_createTimer(&once, g_period_100ns, overflow, kExactTimer | kOneShot);
  } else {
    std::puts("ready");
    std::fflush(stdout);
  }
  for (;;) pause();
}
