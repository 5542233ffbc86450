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
// Or it meets a processor fault inside an export, injected into a call of
// the system the library makes beneath it (this program's own shm_open and
// munmap, which fault once when armed), and then closes the driver and
// exits: the export answers the fault, and the close and exit() come back
// with the outputs off:
//   claim-fault  inside the machine's claim, under the kernel's lock
//   open-fault   inside BV_openDriver, as the kernel claims the port (this
//                program's ioctl) under its lock and the open's holds: an
//                open on another thread after it opens
//   close-fault  inside BV_closeDriver, as its deactivation gives back a
//                shared block's view, before the device writes the off state
//   first-off-byte-fault, second-off-byte-fault
//                inside BV_closeDriver, in the device's own write of the off
//                state (this program's ioctl of its data byte, then of its
//                control byte): the close gives the port back, a repeated
//                close finds the driver closed, and it opens, switches and
//                closes again
// Exits 90 and more, with the reason on standard error, when it cannot set
// the machine up, and 1 when what follows a fault does not hold.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/tests/simulated_ppdev.h"
#include "tests/support/abandoned_frames.h"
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

// The injected fault: armed for one call on one thread.
std::atomic<bool> g_claim_fault{false};
std::atomic<bool> g_open_fault{false};
std::atomic<const void*> g_unmap_fault_at{nullptr};
std::atomic<pid_t> g_fault_thread{0};
// What the port said as the fault came.
std::atomic<bool> g_on_at_fault{false};
std::atomic<bool> g_off_at_fault{false};

bool portReadsOff() {
  const platform::test::PpdevRegisters port = platform::test::ReadSimulatedPpdev(std::getenv("TORVIK_PARPORT"));
  return port.data == 0x00 && port.control == 0x0B;
}

__attribute__((noinline, no_sanitize("address", "thread", "undefined"))) void faultHere() {
  g_on_at_fault = platform::test::ReadSimulatedPpdev(std::getenv("TORVIK_PARPORT")).data == kOutputOn;
  g_off_at_fault = portReadsOff();
  *static_cast<volatile int*>(nullptr) = 1;
}

bool takeFault(std::atomic<bool>& armed) {
  bool expected = true;
  return gettid() == g_fault_thread.load() && armed.compare_exchange_strong(expected, false);
}

constexpr std::uint32_t kAccessViolationAnswer = 0xD0080005;

// The close stops the thread that rewrites the output where it stands.
constexpr std::uint32_t kRoutineStoppedAnswer = 0x10221000;

int expect(bool holds, const char* what) {
  if (!holds) std::fprintf(stderr, "does not hold: %s\n", what);
  return holds ? 0 : 1;
}

int faultInsideAnExport(const std::string& end) {
  g_fault_thread = static_cast<pid_t>(gettid());
  int failures = 0;
  if (end == "claim-fault") {
    g_claim_fault = true;
    BvMachineClaim claim{};
    std::uint32_t claimed = 0;
    {
      // The fault skips the claim's frames: what they held is not freed.
      const torvik_test::FaultAbandonsFrames abandoned;
      claimed = BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim);
    }
    std::fprintf(stderr, "the claim answered 0x%08x\n", claimed);
    failures += expect(!g_claim_fault.load() && claimed == kAccessViolationAnswer, "the claim met the fault");
    const std::uint32_t closed = BV_closeDriver();
    std::fprintf(stderr, "the close answered 0x%08x\n", closed);
    failures += expect(closed == 0 || closed == kRoutineStoppedAnswer, "the close after it closes");
  } else {
    // The fault skips the close's frames: what they held (the deactivation's
    // failure in flight, and the block whose view the close was giving back)
    // is not freed.
    const torvik_test::FaultAbandonsFrames abandoned;
    void* block = nullptr;
    if (const std::uint32_t status = BV_createSharedMem(&block, nullptr, "FaultProbeBlock", 4096, 0); status != 0) {
      return fail("BV_createSharedMem", status);
    }
    g_unmap_fault_at = block;
    const std::uint32_t closed = BV_closeDriver();
    std::fprintf(stderr, "the close answered 0x%08x\n", closed);
    failures +=
        expect(g_unmap_fault_at.load() == nullptr && closed == kAccessViolationAnswer, "the close met the fault");
    failures += expect(g_on_at_fault.load(), "the output was on as the fault came");
  }
  failures += expect(portReadsOff(), "the port reads the off state");
  std::fflush(stderr);
  // The process's end closes what the faulted close left open.
  std::exit(failures);
}

std::uint32_t declareOffState() {
  BvOffState off{};
  off.count = 2;
  off.bytes[0] = {static_cast<std::uint16_t>(kDataPort), 0x00, 0};
  off.bytes[1] = {static_cast<std::uint16_t>(kControlPort), 0x0B, 0};
  return BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &off);
}

bool portClaimed() { return platform::test::ReadSimulatedPpdev(std::getenv("TORVIK_PARPORT")).claimed; }

// Armed for the close's write of one register (its ppdev request).
unsigned long g_off_byte_request = 0;
std::atomic<bool> g_off_byte_fault{false};

void faultAtTheClosesOffByte(int, unsigned long request, const void*) {
  if (request == g_off_byte_request && takeFault(g_off_byte_fault)) faultHere();
}

// The outputs are on, written by the routines all along, and the close's
// own write of the off state faults at one of its bytes: the close answers
// the fault, with the off state on the port and the port given back.
int faultInTheClosesOffByte(unsigned long request) {
  g_fault_thread = static_cast<pid_t>(gettid());
  g_off_byte_request = request;
  g_off_byte_fault = true;
  platform::test::SetSimulatedPpdevHook(&faultAtTheClosesOffByte);
  std::uint32_t closed = 0;
  {
    // The fault skips the close's frames: what they held is not freed.
    const torvik_test::FaultAbandonsFrames abandoned;
    closed = BV_closeDriver();
  }
  std::fprintf(stderr, "the close answered 0x%08x\n", closed);
  int failures =
      expect(!g_off_byte_fault.load() && closed == kAccessViolationAnswer, "the close met the fault");
  failures += expect(!g_off_at_fault.load(), "the port did not read the off state as the fault came");
  failures += expect(portReadsOff(), "the port reads the off state");
  failures += expect(!portClaimed(), "the close gave the port back");
  const std::uint32_t closed_again = BV_closeDriver();
  std::fprintf(stderr, "the repeated close answered 0x%08x\n", closed_again);
  failures += expect(closed_again != 0 && portReadsOff(), "a repeated close finds the driver closed");
  // The driver opens again on the port the close gave back.
  failures += expect(BV_openDriver(nullptr) == 0, "the driver opens again");
  failures += expect(declareOffState() == 0, "the off state is declared again");
  BV_outpb(kDataPort, kOutputOn);
  failures += expect(!portReadsOff(), "the output is switched on again");
  failures += expect(BV_closeDriver() == 0, "its close closes");
  failures += expect(portReadsOff() && !portClaimed(), "its close puts the outputs off and gives the port back");
  std::fflush(stderr);
  std::exit(failures);
}

void faultAtThePortsClaim(int, unsigned long request, const void*) {
  if (request == PPCLAIM && takeFault(g_open_fault)) faultHere();
}

int faultInsideTheOpen() {
  g_fault_thread = static_cast<pid_t>(gettid());
  g_open_fault = true;
  platform::test::SetSimulatedPpdevHook(&faultAtThePortsClaim);
  std::uint32_t opened = 0;
  {
    // The fault skips the open's frames: what they held is not freed.
    const torvik_test::FaultAbandonsFrames abandoned;
    opened = BV_openDriver(nullptr);
  }
  std::fprintf(stderr, "the open answered 0x%08x\n", opened);
  int failures = expect(!g_open_fault.load() && opened == kAccessViolationAnswer, "the open met the fault");
  // Another thread waits on none of the faulted open's holds.
  std::uint32_t opened_again = 0;
  std::thread([&] { opened_again = BV_openDriver(nullptr); }).join();
  std::fprintf(stderr, "the open on another thread answered 0x%08x\n", opened_again);
  failures += expect(opened_again == 0, "the open on another thread opens");
  failures += expect(BV_closeDriver() == 0, "its close closes");
  std::fflush(stderr);
  std::exit(failures);
}

}  // namespace

// The calls of the system the injected faults come in; every other call
// goes on to the system.
extern "C" int shm_open(const char* name, int flags, mode_t mode) {
  if (std::strstr(name, ".claim.") != nullptr && takeFault(g_claim_fault)) faultHere();
  static const auto next = reinterpret_cast<int (*)(const char*, int, mode_t)>(dlsym(RTLD_NEXT, "shm_open"));
  return next(name, flags, mode);
}

// The system's munmap, found as main begins: the loader and the libraries'
// constructors unmap before, straight through the system call.
std::atomic<int (*)(void*, std::size_t)> g_next_munmap{nullptr};

extern "C" int munmap(void* address, std::size_t length) noexcept {
  const auto* at = static_cast<const char*>(g_unmap_fault_at.load());
  const auto* start = static_cast<const char*>(address);
  if (at != nullptr && at >= start && at < start + length && gettid() == g_fault_thread.load()) {
    g_unmap_fault_at = nullptr;
    faultHere();
  }
  if (const auto next = g_next_munmap.load()) return next(address, length);
  return static_cast<int>(syscall(SYS_munmap, address, length));
}

int main(int argc, char** argv) {
  if (argc < 3 || std::getenv("TORVIK_PARPORT") == nullptr) {
    std::fprintf(stderr, "usage: TORVIK_PARPORT=<device file> fatal_end_caller <end> <period us>\n");
    return 2;
  }
  g_next_munmap = reinterpret_cast<int (*)(void*, std::size_t)>(dlsym(RTLD_NEXT, "munmap"));
  const std::string end = argv[1];
  g_period_100ns = static_cast<std::uint32_t>(std::atoi(argv[2])) * 10;
  platform::test::UseSimulatedPpdev(std::getenv("TORVIK_PARPORT"));

  if (end == "open-fault") return faultInsideTheOpen();
  if (const std::uint32_t status = BV_openDriver(nullptr); status != 0) return fail("BV_openDriver", status);
  std::uint32_t real_port = 0;
  BV_getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &real_port);
  if (real_port != 1) return fail("the real port", real_port);
  if (const std::uint32_t status = declareOffState(); status != 0) return fail("the off state", status);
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
  if (end == "claim-fault" || end == "close-fault") return faultInsideAnExport(end);
  if (end == "first-off-byte-fault") return faultInTheClosesOffByte(PPWDATA);
  if (end == "second-off-byte-fault") return faultInTheClosesOffByte(PPWCONTROL);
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
