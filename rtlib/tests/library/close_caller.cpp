// A program linked with libvemrel.so whose user-mode callback, started by a
// one-shot timer, never returns; the driver's close must come back all the
// same, within a few seconds, and say what became of the routine. The
// routine (the argument names it):
//   spin     spins in a function with a string in its frame: it is stopped
//            where it stands (0x10221000);
//   malloc   allocates and frees in a loop, run with one allocator arena
//            (MALLOC_ARENA_MAX=1): stopped outside the allocator, so the
//            program's own allocations go on (0x10221000);
//   exports  calls the library in a loop, which takes the simulated
//            kernel's locks: stopped only as it leaves a call (0x10221000);
//   blocked  blocks every signal and spins, counting in a shared block of
//            the driver's: it cannot be stopped and runs on, abandoned
//            (0x10222000), its block still mapped;
//   direct   writes and reads the parallel port on the direct path (the
//            range granted through the kernel's test control), which takes
//            the port's lock without an export's frame: stopped only
//            outside it, so the close's own write of the declared off state
//            never waits on it (0x10221000);
//   blocked-writer  blocks every signal and writes the port's outputs on on
//            the direct path: it cannot be stopped by a signal, but each
//            write passes the port's gate, an edge of the library's code
//            where the stop it was asked for takes it (0x10221000);
//   abandoned-writer  blocks every signal and spins until the close has
//            abandoned it (0x10222000), then writes the port's outputs on,
//            again and again, on the direct path.
// After the close of the last three, not one write of the routine reaches
// the port: the port keeps the declared off state, also once the next
// session opened, whose own writes go through.
// The program lives on, allocates, opens the driver again and ends
// normally. With "claim" it claims the machine of its Windows system instead
// and, told a holder's pid (claim <pid>), expects to be refused and told
// that holder; told "hold", it keeps the claim until it is killed.
// Prints what differs and "<n> failures".
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vemrel/sim_kernel_controls.h"
#include "vemrel/vemrel.h"

namespace {

int g_failures = 0;

void expect(const char* what, std::uint32_t actual, std::uint32_t expected) {
  if (actual == expected) return;
  std::fprintf(stderr, "%s: 0x%08x, expected 0x%08x\n", what, actual, expected);
  ++g_failures;
}

std::atomic<bool> g_spinning{false};
std::atomic<bool> g_stop{false};  // never set while the driver closes
std::atomic<std::uint64_t> g_spins{0};

// May throw as far as the compiler knows, so that the frame below has a
// clean-up for its string.
[[gnu::noipa]] void say(const std::string& text) { std::puts(text.c_str()); }

[[gnu::noipa]] void spinWithAName() {
  const std::string name(80, 's');
  g_spinning = true;
  while (!g_stop) g_spins.fetch_add(name.size(), std::memory_order_relaxed);
  say(name);
}

std::uint32_t spinningRoutine(void*, void*) {
  spinWithAName();
  return 0;
}

// Blocks above the allocator's per-thread caches, so that each one takes
// the arena's lock.
constexpr std::size_t kBlockBytes = 64 * 1024;

std::uint32_t allocatingRoutine(void*, void*) {
  g_spinning = true;
  while (!g_stop) {
    void* block = std::malloc(kBlockBytes);
    asm volatile("" : : "r"(block) : "memory");  // kept: the compiler may not drop the pair
    std::free(block);
    g_spins.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

std::uint32_t exportsRoutine(void*, void*) {
  g_spinning = true;
  while (!g_stop) {
    BV_inpb(0x379);
    g_spins.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

// Counts in a shared block of the driver's: a block a routine the close
// abandoned may still use stays mapped.
std::uint32_t blockedRoutine(void* block, void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  g_spinning = true;
  auto* counter = static_cast<std::atomic<std::uint64_t>*>(block);
  while (!g_stop) {
    g_spins.fetch_add(1, std::memory_order_relaxed);
    counter->fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

constexpr std::uint32_t kDataPort = 0x378;
constexpr std::uint32_t kOutputsOn = 0x10;

std::uint32_t directRoutine(void*, void*) {
  g_spinning = true;
  for (std::uint32_t n = 0; !g_stop; ++n) {
    BV_outpb(kDataPort, kOutputsOn | (n & 1));
    BV_inpb(kDataPort + 1);
    g_spins.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

std::uint32_t blockedWriterRoutine(void*, void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  g_spinning = true;
  while (!g_stop) {
    BV_outpb(kDataPort, kOutputsOn);
    g_spins.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

std::atomic<bool> g_write{false};  // set once the close has abandoned the routine

std::uint32_t abandonedWriterRoutine(void*, void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  g_spinning = true;
  while (!g_write) g_spins.fetch_add(1, std::memory_order_relaxed);
  while (!g_stop) BV_outpb(kDataPort, kOutputsOn);
  return 0;
}

// The port's direct range, through the kernel's test control, and the off
// state of its data register.
void grantPortAndDeclareItsOffState() {
  std::uint32_t grant = 1;
  expect("the range's grant", BV_setDriverConfig(SIM_KERNEL_SVC, kSimGrantIoRange, &grant), 0);
  expect("BV_enableIoRange", BV_enableIoRange(kDataPort, 3, 0), 0);
  BvOffState off{};
  off.count = 1;
  off.bytes[0] = {static_cast<std::uint16_t>(kDataPort), 0x00, 0};
  expect("the off state", BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &off), 0);
}

// The data register, read on the direct path, also while no driver is open.
std::uint32_t dataOnThePort() { return BV_inpb(kDataPort); }

// For 20 ms the port keeps value: the routine writes nothing to it.
void expectNothingOfTheRoutineReachesThePort(const char* when, std::uint32_t value) {
  for (int i = 0; i < 20; ++i) {
    expect(when, dataOnThePort(), value);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool waitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

}  // namespace

// Claims the machine: held, refused by the holder of the given pid, or free.
int claimMachine(const std::string& holder_pid) {
  expect("BV_openDriver", BV_openDriver(nullptr), 0);
  BvMachineClaim claim{};
  const std::uint32_t result = BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim);
  if (holder_pid.empty() || holder_pid == "hold") {
    expect("the claim", result, 0);
    if (holder_pid == "hold") {
      std::printf("claimed\n");
      std::fflush(stdout);
      for (;;) pause();
    }
  } else {
    expect("the claim", result, 0x10190000);
    const std::string expected = "pid " + holder_pid + " (rtlib_close_caller)";
    if (expected != claim.holder) {
      std::fprintf(stderr, "holder \"%s\", expected \"%s\"\n", claim.holder, expected.c_str());
      ++g_failures;
    }
  }
  expect("BV_closeDriver", BV_closeDriver(), 0);
  std::printf("%d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "spin";
  if (mode == "claim") return claimMachine(argc > 2 ? argv[2] : "");
  std::uint32_t (*routine)(void*, void*) = &spinningRoutine;
  std::uint32_t close_result = 0x10221000;  // stopped where it stood
  if (mode == "malloc") routine = &allocatingRoutine;
  if (mode == "exports") routine = &exportsRoutine;
  if (mode == "blocked") {
    routine = &blockedRoutine;
    close_result = 0x10222000;  // abandoned
  }
  const bool on_the_port = mode == "direct" || mode == "blocked-writer" || mode == "abandoned-writer";
  if (mode == "direct") routine = &directRoutine;
  if (mode == "blocked-writer") routine = &blockedWriterRoutine;
  if (mode == "abandoned-writer") {
    routine = &abandonedWriterRoutine;
    close_result = 0x10222000;
  }
  const bool runs_on = mode == "blocked" || mode == "abandoned-writer";
  constexpr std::uint32_t kUserMode = 0;
  constexpr std::uint32_t kOneShot = 2;
  expect("BV_openDriver", BV_openDriver(nullptr), 0);
  if (on_the_port) grantPortAndDeclareItsOffState();
  void* block = nullptr;
  expect("BV_createSharedMem", BV_createSharedMem(&block, nullptr, "CloseCallerBlock", 64, 0), 0);
  std::uint32_t callback = 0;
  std::uint32_t timer = 0;
  expect("BV_createCallBack", BV_createCallBack(&callback, reinterpret_cast<void*>(routine), block, kUserMode, 0), 0);
  expect("BV_createTimer", BV_createTimer(&timer, 10000, callback, kOneShot), 0);
  expect("the routine runs", waitFor(g_spinning) ? 1 : 0, 1);
  const auto closing = std::chrono::steady_clock::now();
  expect("BV_closeDriver", BV_closeDriver(), close_result);
  const auto took = std::chrono::steady_clock::now() - closing;
  expect("the close came back within 3 s", took < std::chrono::seconds(3) ? 1 : 0, 1);
  const std::uint64_t after = g_spins.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const bool ran_on = g_spins.load() != after;
  expect(runs_on ? "the routine runs on" : "the routine stopped", ran_on == runs_on ? 1 : 0, 1);
  if (on_the_port) expect("the off state after the close", dataOnThePort(), 0x00);
  g_write = true;
  if (on_the_port) expectNothingOfTheRoutineReachesThePort("after the close", 0x00);
  // The program's own allocations go on.
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 64; ++i) blocks.push_back(std::make_unique<char[]>(kBlockBytes));
  blocks.clear();
  expect("BV_openDriver again", BV_openDriver(nullptr), 0);
  if (on_the_port) {
    // The next session's own writes go through; the routine's never
    // overwrite them.
    expect("the next session's write", BV_outpb(kDataPort, 0x00), 0x00);
    expectNothingOfTheRoutineReachesThePort("in the next session", 0x00);
    expect("the next session's write", BV_outpb(kDataPort, 0x33), 0x33);
    expectNothingOfTheRoutineReachesThePort("in the next session", 0x33);
  }
  // The close went through every manager: the session's blocks are no
  // longer listed (freed, or kept mapped for an abandoned routine).
  void* found = nullptr;
  expect("the session's block", BV_getSharedMem(&found, "CloseCallerBlock"), 0x10062000);
  expect("BV_closeDriver again", BV_closeDriver(), 0);
  expect("a close too many", BV_closeDriver(), 0x100b0000);
  std::printf("%d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
