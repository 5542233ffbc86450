// The port-write gate: one word says which writers pass (a session, none,
// or nobody any more), one counter holds the accesses under way. A writer
// counts itself before it reads the word and a shutter changes the word
// before it reads the counter (both sequentially consistent), so either
// the writer sees the new word or the shutter waits for its access.
#include "platform/port_write_gate.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/load_registrations.h"
#include "process/handler_thread_slots.h"

namespace platform {
namespace {

constexpr uint32_t kNoSession = 0;
constexpr uint32_t kShutForGood = 0xFFFFFFFF;
// The session of a thread bound while none was open: it never opens.
constexpr uint32_t kNeverOpen = 0xFFFFFFFE;

std::atomic<uint32_t> g_open_session{kNoSession};
std::atomic<uint32_t> g_last_session{kNoSession};
std::atomic<int> g_under_way{0};

thread_local uint32_t t_session = kNoSession;
thread_local int t_closing = 0;

// The accesses the calling thread has under way, in its handler slot, where
// the fatal end's handler reads them without thread-local storage.
std::atomic<int>& OwnAccesses() { return process::OwnHandlerSlot().port_accesses; }

// A child of fork has its forking thread alone: the accesses the others had
// under way are none of its.
__attribute__((constructor(kLoadRegistrationPriority))) void RegisterForkHandler() {
  pthread_atfork(nullptr, nullptr, [] { g_under_way.store(OwnAccesses().load(std::memory_order_relaxed)); });
}

bool WritePasses(uint32_t open) {
  if (open == kShutForGood) return false;
  if (t_closing > 0 || t_session == kNoSession) return true;
  return t_session == open;
}

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Until no access is under way but the caller's own, at most limit_ns.
bool WaitForAccessesUnderWay(std::int64_t limit_ns, bool may_sleep, int own) {
  const std::int64_t until = MonotonicNanoseconds() + limit_ns;
  while (g_under_way.load() > own) {
    if (MonotonicNanoseconds() >= until) return false;
    if (may_sleep) std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return true;
}

}  // namespace

PortAccessPass::PortAccessPass(Kind kind) : zone_(false) {
  std::atomic<int>& own = OwnAccesses();
  g_under_way.fetch_add(1);
  // A fatal signal on this thread from here on finds its own access counted.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  own.store(own.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  open_ = kind == Kind::kRead || WritePasses(g_open_session.load());
}

PortAccessPass::~PortAccessPass() {
  std::atomic<int>& own = OwnAccesses();
  own.store(own.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_under_way.fetch_sub(1);
}

uint32_t OpenPortSession() {
  uint32_t session = g_last_session.fetch_add(1) + 1;
  if (session == kNeverOpen || session == kShutForGood || session == kNoSession) session = 1;
  uint32_t none = kNoSession;
  return g_open_session.compare_exchange_strong(none, session) ? session : kNoSession;
}

bool EndPortSession(uint32_t session) {
  if (session != kNoSession) g_open_session.compare_exchange_strong(session, kNoSession);
  return WaitForAccessesUnderWay(1'000'000'000, true, OwnAccesses().load(std::memory_order_relaxed));
}

bool PortSessionOpen() {
  const uint32_t open = g_open_session.load();
  return open != kNoSession && open != kShutForGood;
}

bool PortsShutForGood() { return g_open_session.load() == kShutForGood; }

PortSessionBinding::PortSessionBinding() : outer_(t_session) {
  const uint32_t open = g_open_session.load();
  t_session = open != kNoSession && open != kShutForGood ? open : kNeverOpen;
}

PortSessionBinding::~PortSessionBinding() { t_session = outer_; }

PortSessionCloser::PortSessionCloser() { ++t_closing; }
PortSessionCloser::~PortSessionCloser() { --t_closing; }

// In a signal's handler, on any thread: no thread-local storage, no lock
// (fatal_end.cpp lists what the handler calls).
void ShutPortsForGood() {
  g_open_session.store(kShutForGood);
  const process::HandlerThreadSlot* own = process::FindHandlerSlot();
  WaitForAccessesUnderWay(200'000'000, false, own != nullptr ? own->port_accesses.load(std::memory_order_relaxed) : 0);
}

}  // namespace platform
