// A program linked with libvemrel.so that forks while its driver is open,
// as a program that forks a worker does, run by the library's tests in a
// Windows system of their own. A child of fork holds none of the driver:
// in the child every export of the ordinal table is refused (0x10260000,
// or the failure of one that answers a value), the close and the block's
// release among them, and the child's end, by exit or by a signal, closes
// nothing. After each child the program still holds its machine (a second
// program, this one with "second <pid>", is refused and told the holder)
// and its named block (the second program finds the block's bytes), and
// its own close comes back 0. Prints what differs and "<n> failures".
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rtlib/tests/library/probe_checks.h"
#include "vemrel/bv_ordinals.h"
#include "vemrel/vemrel.h"

namespace {

using probe::expect;

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

constexpr std::uint32_t kNotAttached = 0x10260000;
constexpr std::uint32_t kBlockMark = 0x5A17C0DE;
constexpr const char* kBlockName = "ForkCallerBlock";

// Every export with arguments of zeros, beside the calls that would undo
// the parent's driver; the child's exit status is the count of those that
// were not refused.
using AnyExport = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                     std::uintptr_t, std::uintptr_t, std::uintptr_t);

int callEverything(void* block) {
  int answered = 0;
  void* library = dlopen(nullptr, RTLD_NOW);
  for (const vemrel::BvExport& entry : vemrel::kBvExports) {
    const std::string name = entry.name;
    if (name == "BV_throwException") continue;  // does not return
    const auto function = reinterpret_cast<AnyExport>(vemrel::bvProcByOrdinal(library, entry.ordinal));
    if (function == nullptr) {
      std::fprintf(stderr, "%s not found\n", entry.name);
      ++answered;
      continue;
    }
    // Three reach nothing of the driver in user mode: a delay in the
    // caller's thread, a window message of the caller's own, and a tracer
    // node without a pointer for it, true by the tracer's convention.
    if (name == "BV_microDelay" || name == "BV_postMessage" || name == "_createTracerNode") continue;
    const auto result = static_cast<std::uint32_t>(function(0, 0, 0, 0, 0, 0, 0));
    // Refused, or its arguments refused before the driver was asked; what
    // answers a value: the port reads 0, the tracer's truth values their
    // failure.
    bool refused = result == kNotAttached || (result & 0xFFFF0000) == 0x10060000;
    if (name.starts_with("BV_inp") || (name.starts_with("_") && name != "_removeTracerNode")) refused = result == 0;
    if (name == "_removeTracerNode") refused = result != 0;
    if (!refused) {
      std::fprintf(stderr, "in the child %s answered %s\n", entry.name, hex(result).c_str());
      ++answered;
    }
  }
  const struct {
    const char* call;
    std::uint32_t result;
  } undoing[] = {
      {"BV_outpb", BV_outpb(0x378, 0xFF)},
      {"BV_freeSharedMem", BV_freeSharedMem(block)},
      {"BV_setDriverConfig", BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, block)},
      {"BV_closeDriver", BV_closeDriver()},
      {"BV_openDriver", BV_openDriver(nullptr)},
  };
  for (const auto& call : undoing) {
    if (call.result == kNotAttached) continue;
    std::fprintf(stderr, "in the child %s answered %s\n", call.call, hex(call.result).c_str());
    ++answered;
  }
  return answered;
}

// The second program: refused the machine, which it is told the parent
// holds, and finds the parent's block.
int second(const std::string& holder_pid) {
  expect(BV_openDriver(nullptr) == 0, "second: BV_openDriver");
  BvMachineClaim claim{};
  const std::uint32_t claimed = BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim);
  expect(claimed == 0x10190000, "second: the claim answered " + hex(claimed));
  const std::string expected = "pid " + holder_pid + " (rtlib_fork_caller)";
  expect(expected == claim.holder, std::string("second: the holder is \"") + claim.holder + "\"");
  void* block = nullptr;
  expect(BV_createSharedMem(&block, nullptr, kBlockName, 64, 0) == 0, "second: BV_createSharedMem");
  expect(block != nullptr && *static_cast<std::uint32_t*>(block) == kBlockMark, "second: not the parent's block");
  expect(BV_closeDriver() == 0, "second: BV_closeDriver");
  return probe::g_failures == 0 ? 0 : 1;
}

// Runs the second program and says whether it found the parent's machine
// and block held.
bool heldForAnother(const char* program, const std::string& after) {
  std::fflush(stdout);
  std::fflush(stderr);
  const std::string pid = std::to_string(getpid());
  const pid_t child = fork();
  if (child == 0) {
    execl(program, program, "second", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const bool held = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  expect(held, "after " + after + " the machine or the block was no longer the program's");
  return held;
}

}  // namespace

// A child of fork has only the thread that forked: the leak check at its
// end cannot scan the threads the driver started in the parent (it says
// "False leaks are possible"), and counts the entries of their
// thread-local destructors, which only their thread-local storage holds.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:__cxa_thread_atexit_impl\n"; }

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "second") return second(argv[2]);
  expect(BV_openDriver(nullptr) == 0, "BV_openDriver");
  BvMachineClaim claim{};
  expect(BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim) == 0, "the claim");
  void* block = nullptr;
  expect(BV_createSharedMem(&block, nullptr, kBlockName, 64, 0) == 0, "BV_createSharedMem");
  if (block == nullptr) return 1;
  *static_cast<std::uint32_t*>(block) = kBlockMark;
  BvOffState off{};
  off.count = 1;
  off.bytes[0] = {0x378, 0x00, 0};
  expect(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &off) == 0, "the off state");
  heldForAnother(argv[0], "the start");

  const struct {
    const char* end;
    void (*child)(void* block);
  } children[] = {
      {"a child that called everything and exited", [](void* b) { std::exit(callEverything(b)); }},
      {"a child that returned from its work", [](void*) { std::exit(0); }},
      {"a child that died of a signal", [](void*) { kill(getpid(), SIGTERM); }},
      {"a child that crashed", [](void*) { std::abort(); }},
  };
  for (const auto& child : children) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
      child.child(block);
      pause();
      _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) expect(WEXITSTATUS(status) == 0, std::string(child.end) + ": " +
                                                                std::to_string(WEXITSTATUS(status)) + " not refused");
    heldForAnother(argv[0], child.end);
    expect(BV_outpb(0x378, 0x80) == 0, std::string("the program's port write after ") + child.end);
  }
  expect(BV_closeDriver() == 0, "BV_closeDriver");
  return probe::failures();
}
