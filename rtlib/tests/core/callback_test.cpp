// Tests of callbacks and the library's threads: user-mode callbacks run on
// threads of their own at their real-time priority and coalesce triggers
// that come while they are busy; kernel-mode callbacks get their argument
// in the kernel view and post window messages through the ring; closing
// the driver ends every library thread, and the cleaner deletes the objects
// of ended threads.
#include <bvc/error_report.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "driver/thread_mgr.h"
#include "driver_fixture.h"
#include "platform/named_objects.h"
#include "platform/system_thread.h"
#include "platform/thread_local_values.h"
#include "platform/window_messages.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_callbacks.h"

namespace vemrel::test {
namespace {

struct Calls {
  std::atomic<uint32_t> count{0};
  std::atomic<uint32_t> thread_id{0};
  std::atomic<uintptr_t> argument{0};
  std::atomic<uintptr_t> context{0};
  std::atomic<int> windows_priority{0};
  std::atomic<uint32_t> real_time_priority{99};
  std::atomic<bool> in_kernel{false};
  std::atomic<bool> hold{false};  // the routine waits while set
  std::atomic<bool> holding{false};
};

uint32_t recordCall(void* argument, void* context) {
  auto& calls = *static_cast<Calls*>(argument);
  calls.thread_id = platform::CurrentThreadId();
  calls.context = context != nullptr ? static_cast<SimCallContext*>(context)->context : 0;
  calls.windows_priority = platform::CurrentThreadPriority();
  uint32_t prio = 99;
  if (BV_getThreadPrio(&prio) == 0) calls.real_time_priority = prio;
  calls.holding = calls.hold.load();
  while (calls.hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++calls.count;
  return 0x77;
}

// recordCall as a routine of the argument alone (a plain thread, or a call
// with 0x8000).
uint32_t recordArgumentCall(void* argument) { return recordCall(argument, nullptr); }

uint32_t throwingCall(void* argument, void*) {
  ++static_cast<Calls*>(argument)->count;
  throw std::runtime_error("routine failed");
}

// A kernel-mode routine: its argument is the kernel address of a counter in
// a shared block; it posts the counter's value as a window message.
uint32_t kernelCall(void* argument, void*) {
  auto* counter = static_cast<uint32_t*>(argument);
  ++*counter;
  BV_postMessage(9, 0x402, *counter, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
  return 0;
}

bool waitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::size_t processThreads() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

class CallBackTest : public DriverFixture {
 protected:
  CallBackTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
    platform::SetWindowMessageSink(&sink_);
  }
  ~CallBackTest() override {
    BV_closeDriver();
    platform::SetWindowMessageSink(nullptr);
  }
  static uint32_t userCallBack(Calls& calls, uint32_t prio = 31, uint32_t flags = 0x80, void* routine = nullptr) {
    uint32_t handle = 0;
    EXPECT_EQ(BV_createCallBack(&handle, routine != nullptr ? routine : reinterpret_cast<void*>(&recordCall), &calls,
                                flags, prio),
              0u);
    EXPECT_NE(handle, 0u);
    return handle;
  }

  platform::RecordingMessageSink sink_;
};

TEST_F(CallBackTest, ASignalledUserCallBackRunsOnItsOwnThreadWithTheContext) {
  Calls calls;
  const uint32_t handle = userCallBack(calls);
  int context = 0;
  EXPECT_EQ(BV_signalObject(handle, &context, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.count == 1; }));
  EXPECT_NE(calls.thread_id, platform::CurrentThreadId());
  EXPECT_EQ(calls.context, reinterpret_cast<uintptr_t>(&context));
  EXPECT_EQ(ThreadMgr::_getInstance().findCallBackThread(handle)->threadId(), calls.thread_id);
}

TEST_F(CallBackTest, ExecRunsAUserRoutineInTheCaller) {
  Calls calls;
  const uint32_t handle = userCallBack(calls, 31, 0x80, reinterpret_cast<void*>(&recordArgumentCall));
  EXPECT_EQ(BV_execCallBack(handle, nullptr, 0x8000), 0x77u);
  EXPECT_EQ(calls.thread_id, platform::CurrentThreadId());
}

TEST_F(CallBackTest, PrioritiesOfCallBackThreads) {
  struct Case {
    uint32_t prio;
    uint32_t real_time;
    int windows;
  };
  const Case cases[] = {{0, 15, platform::kThreadPriorityTimeCritical},
                        {14, 14, kThreadPriorityAboveNormal},
                        {31, 31, platform::kThreadPriorityTimeCritical}};
  for (const Case& test : cases) {
    Calls calls;
    EXPECT_EQ(BV_signalObject(userCallBack(calls, test.prio), nullptr, 0), 0u);
    ASSERT_TRUE(waitFor([&] { return calls.count == 1; }));
    EXPECT_EQ(calls.real_time_priority, test.real_time) << test.prio;
    EXPECT_EQ(calls.windows_priority, test.windows) << test.prio;
  }
  EXPECT_EQ(BV_setThreadPrio(32), 0x10061000u);
  EXPECT_EQ(BV_getThreadPrio(nullptr), 0x10061000u);
}

// The host may refuse the real-time policy; the thread then runs as before.
TEST_F(CallBackTest, RealTimeSchedulingOnRequestNeverStopsACallBack) {
  EXPECT_EQ(BV_closeDriver(), 0u);
  setDriverValue("RealTimeScheduling", platform::RegValueData::Dword(1));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  Calls calls;
  EXPECT_EQ(BV_signalObject(userCallBack(calls, 31), nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.count == 1; }));
  EXPECT_EQ(calls.real_time_priority, 31u);
  EXPECT_EQ(calls.windows_priority, platform::kThreadPriorityTimeCritical);
  EXPECT_EQ(BV_closeDriver(), 0u);
  platform::SetRealTimeScheduling(false);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
}

// A kernel-mode routine that notes the scheduling policy of the thread it
// runs on (the timer thread of kernel-mode routines).
uint32_t notePolicy(void* argument, void*) {
  static_cast<std::atomic<int>*>(argument)->store(sched_getscheduler(0));
  return 0;
}

// Each session's timers run on a thread of the scheduling its own open asked
// for, not of the first session's in the process (a thread takes its policy
// as it starts: a session asking for real-time scheduling after one that did
// not stepped on a thread without it, and one that did not ask after one
// that did stayed under the FIFO policy).
TEST_F(CallBackTest, EachSessionsTimerThreadHasTheSchedulingItsOpenAskedFor) {
  if (!platform::RealTimeSchedulingRefusal().empty()) GTEST_SKIP() << platform::RealTimeSchedulingRefusal();
  const char* environment = std::getenv("TORVIK_REALTIME");
  const std::string saved = environment != nullptr ? environment : "";
  unsetenv("TORVIK_REALTIME");
  for (const bool real_time : {false, true, false}) {
    SCOPED_TRACE(real_time ? "asked for" : "not asked for");
    EXPECT_EQ(BV_closeDriver(), 0u);
    setDriverValue("RealTimeScheduling", platform::RegValueData::Dword(real_time ? 1 : 0));
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    std::atomic<int> policy{-1};
    uint32_t callback = 0;
    ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&notePolicy), &policy, 12, 0), 0u);
    uint32_t timer = 0;
    ASSERT_EQ(BV_createTimer(&timer, 1000, callback, 2), 0u);
    ASSERT_TRUE(waitFor([&] { return policy.load() != -1; }));
    EXPECT_EQ(policy.load(), real_time ? SCHED_FIFO : SCHED_OTHER);
    EXPECT_EQ(BV_removeTimer(timer), 0u);
    EXPECT_EQ(BV_removeCallBack(callback), 0u);
  }
  EXPECT_EQ(BV_closeDriver(), 0u);
  setDriverValue("RealTimeScheduling", platform::RegValueData::Dword(0));
  platform::SetRealTimeScheduling(false);
  if (!saved.empty()) setenv("TORVIK_REALTIME", saved.c_str(), 1);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
}

TEST_F(CallBackTest, ABusyUserCallBackCoalescesItsTriggers) {
  Calls calls;
  calls.hold = true;
  const uint32_t handle = userCallBack(calls);
  EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.holding.load(); }));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0u);
  calls.hold = false;
  ASSERT_TRUE(waitFor([&] { return calls.count == 2; }));
  BvCallState state{};
  ASSERT_TRUE(waitFor([&] { return BV_getCallState(handle, &state) == 0 && state.performed == 2; }));
  EXPECT_EQ(state.requested, 6u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(calls.count, 2u);
}

TEST_F(CallBackTest, AThrowingRoutineKeepsItsThreadServing) {
  Calls calls;
  const uint32_t handle = userCallBack(calls, 31, 0x80, reinterpret_cast<void*>(&throwingCall));
  EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.count == 1; }));
  EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0u);
  BvCallState state{};
  ASSERT_TRUE(waitFor([&] { return BV_getCallState(handle, &state) == 0 && state.performed == 2; }));
  EXPECT_EQ(state.error, kCallBackRoutineFailed);
  EXPECT_EQ(calls.count, 2u);
}

TEST_F(CallBackTest, ARemovedCallBackEndsItsThread) {
  Calls calls;
  const uint32_t handle = userCallBack(calls);
  EXPECT_EQ(BV_removeCallBack(handle), 0u);
  EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));  // ended and deleted
  EXPECT_EQ(BV_removeCallBack(handle), 0x10110000u);
  EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0x10110000u);
}

// Removed while its routine runs, a user-mode callback keeps its call state
// (the call under way) but takes no trigger, no timer; once the routine has
// returned it is gone and its thread ends.
TEST_F(CallBackTest, ACallBackRemovedWhileItsRoutineRunsGoesWhenTheRoutineReturns) {
  Calls calls;
  calls.hold = true;
  const uint32_t handle = userCallBack(calls);
  EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.holding.load(); }));
  EXPECT_EQ(BV_removeCallBack(handle), 0u);
  BvCallState state{};
  EXPECT_EQ(BV_getCallState(handle, &state), 0u);
  EXPECT_EQ(state.state, 1u);
  EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0x10110000u);
  uint32_t timer = 0;
  EXPECT_EQ(BV_createTimer(&timer, 10000, handle, 2), 0x10063000u);
  EXPECT_EQ(BV_removeCallBack(handle), 0x10110000u);
  calls.hold = false;
  EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));
  EXPECT_EQ(BV_getCallState(handle, &state), 0x10110000u);
  EXPECT_EQ(calls.count, 1u);
}

TEST_F(CallBackTest, ArgumentsAreChecked) {
  uint32_t handle = 5;
  Calls calls;
  EXPECT_EQ(BV_createCallBack(nullptr, reinterpret_cast<void*>(&recordCall), &calls, 0, 0), 0x10061000u);
  EXPECT_EQ(BV_createCallBack(&handle, nullptr, &calls, 0, 0), 0x10062000u);
  EXPECT_EQ(handle, 0u);
  handle = 5;
  EXPECT_EQ(BV_createCallBack(&handle, reinterpret_cast<void*>(&recordCall), &calls, 0, 32), 0x10065000u);
  EXPECT_EQ(handle, 0u);
  BvCallState state{};
  for (auto* function : {BV_execCallBack, BV_signalObject}) EXPECT_EQ(function(0, nullptr, 0), 0x10061000u);
  EXPECT_EQ(BV_removeCallBack(0), 0x10061000u);
  EXPECT_EQ(BV_getCallState(0, &state), 0x10061000u);
  EXPECT_EQ(BV_getCallState(1, nullptr), 0x10062000u);
}

TEST_F(CallBackTest, CreateCallBackExTracesOnceUnderItsOwnName) {
  Calls calls;
  setVerboseTrace(true);  // the open cleared it
  const uint32_t before = postedTrace().count;
  uint32_t handle = 0;
  EXPECT_EQ(BV_createCallBackEx(&handle, reinterpret_cast<void*>(&recordCall), &calls, 0x80, 31), 0u);
  EXPECT_EQ(postedTrace().count, before + 1);
  EXPECT_EQ(postedTrace().last_line.rfind("BV_createCallBackEx(", 0), 0u) << postedTrace().last_line;
}

// The step callbacks' road: a kernel-mode routine whose argument lies in a
// shared block works on the block's kernel view and posts through the ring.
TEST_F(CallBackTest, AKernelCallBackGetsTheKernelAddressAndPostsInOrder) {
  char* user = nullptr;
  char* kernel = nullptr;
  ASSERT_EQ(BV_createSharedMem(reinterpret_cast<void**>(&user), reinterpret_cast<void**>(&kernel), "Steps", 256, 0), 0u);
  uint32_t handle = 0;
  ASSERT_EQ(BV_createCallBack(&handle, reinterpret_cast<void*>(&kernelCall), user + 100, 12, 0), 0u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(BV_signalObject(handle, nullptr, 0), 0u);
  ASSERT_TRUE(sink_.WaitForCount(20, 10000));
  const auto messages = sink_.Messages();
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(messages[i],
              (platform::WindowMessage{9, 0x402, i + 1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kernel + 100))}));
  }
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(user + 100), 20u);

  uint32_t plain = 0;
  ASSERT_EQ(BV_createCallBack(&plain, reinterpret_cast<void*>(&kernelCall), reinterpret_cast<void*>(5), 0x10000C, 0),
            0u);  // an argument below the application range is passed as it is
  EXPECT_EQ(BV_removeCallBack(plain), 0u);
}

TEST_F(CallBackTest, ClosingWithLiveCallBacksLeavesNoLibraryThread) {
  EXPECT_EQ(BV_closeDriver(), 0u);
  const std::size_t before = processThreads();
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  Calls calls[3];
  for (Calls& each : calls) EXPECT_EQ(BV_signalObject(userCallBack(each), nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls[2].count == 1; }));
  EXPECT_GT(processThreads(), before);
  EXPECT_EQ(BV_closeDriver(), 0u);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (processThreads() > before && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_LE(processThreads(), before);
  EXPECT_EQ(ThreadMgr::_getInstance().threadCount(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
}

// A slow kernel-mode routine on a timer: the first call is held for a
// while, then writes to its shared block through the kernel view.
struct SlowRoutine {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
};
SlowRoutine g_slow;

uint32_t slowKernelCall(void* argument, void*) {
  if (g_slow.entered.exchange(true)) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ++*static_cast<uint32_t*>(argument);
  g_slow.finished = true;
  return 0;
}

// Closing with a live timer whose routine runs: the close waits for the
// routine before it unmaps the block the routine writes to.
TEST_F(CallBackTest, ClosingWaitsForTheKernelRoutineATimerIsRunning) {
  g_slow.entered = false;
  g_slow.finished = false;
  char* user = nullptr;
  char* kernel = nullptr;
  ASSERT_EQ(BV_createSharedMem(reinterpret_cast<void**>(&user), reinterpret_cast<void**>(&kernel), "Slow", 64, 0), 0u);
  uint32_t callback = 0;
  ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&slowKernelCall), user, 12, 0), 0u);
  uint32_t timer = 0;
  ASSERT_EQ(BV_createTimer(&timer, 1000, callback, 0x100), 0u);
  ASSERT_TRUE(waitFor([] { return g_slow.entered.load(); }));
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_TRUE(g_slow.finished.load());
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
}

uint32_t removingCall(void* argument) {
  auto& calls = *static_cast<Calls*>(argument);
  calls.thread_id = platform::CurrentThreadId();
  BV_removeThread();
  ++calls.count;  // never reached
  return 0;
}

TEST_F(CallBackTest, RemoveThreadEndsTheCallingLibraryThreadAtOnce) {
  Calls calls;
  EXPECT_EQ(BV_createThread(reinterpret_cast<void*>(&removingCall), &calls, nullptr), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.thread_id != 0; }));
  EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));
  EXPECT_EQ(calls.count, 0u);
  EXPECT_EQ(BV_removeThread(), 0x10110000u);  // not a thread of the library
  EXPECT_EQ(BVC::lastErrorReport().text, "ThreadMgr::findThread");
}

// A routine blocked in a call of the library when the driver closes: its
// thread is terminated through the call's frame.
uint32_t blockedCall(void* argument, void*) {
  auto& calls = *static_cast<Calls*>(argument);
  uint32_t event = 0;
  BV_createEvent(&event, nullptr, 0);
  calls.holding = true;
  BV_waitForEvent(event, 0, 0);
  return 0;
}

TEST_F(CallBackTest, ClosingTerminatesARoutineThatDoesNotReturn) {
  Calls calls;
  EXPECT_EQ(BV_signalObject(userCallBack(calls, 31, 0x80, reinterpret_cast<void*>(&blockedCall)), nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.holding.load(); }));
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(ThreadMgr::_getInstance().threadCount(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
}

// A routine that closes the driver itself: the close does not wait for,
// nor stop, the thread it runs on; the routine gets its answer and its
// thread ends once the routine returns.
std::atomic<uint32_t> g_close_inside{0xFFFFFFFF};
uint32_t closingCall(void* argument, void*) {
  g_close_inside = BV_closeDriver();
  ++static_cast<Calls*>(argument)->count;
  return 0;
}

TEST_F(CallBackTest, ARoutineMayCloseTheDriverItself) {
  Calls calls;
  g_close_inside = 0xFFFFFFFF;
  EXPECT_EQ(BV_signalObject(userCallBack(calls, 31, 0x80, reinterpret_cast<void*>(&closingCall)), nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.count == 1; }));
  EXPECT_EQ(g_close_inside.load(), 0u);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));
}

// Ports that take a while to answer: a read holds the kernel's lock that
// long, as the kernel's requests do.
class SlowPorts final : public PortBackend {
 public:
  std::uint32_t read(std::uint16_t, unsigned) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
    return 0xFF;
  }
  void write(std::uint16_t, std::uint32_t, unsigned) override {}
};

std::atomic<bool> g_reading{false};
uint32_t readingCall(void*, void*) {
  g_reading = true;
  for (;;) BV_inpb(0x379);
}

// A routine that spends its time inside calls of the library, which hold
// the kernel's lock: stopped as it leaves a call, never inside one, so the
// close, which takes that lock, comes back.
TEST_F(CallBackTest, ARoutineInsideACallOfTheLibraryIsStoppedAsItLeavesIt) {
  SlowPorts ports;
  SimKernel::instance().setPortBackend(&ports);
  Calls calls;
  g_reading = false;
  EXPECT_EQ(BV_signalObject(userCallBack(calls, 31, 0x80, reinterpret_cast<void*>(&readingCall)), nullptr, 0), 0u);
  ASSERT_TRUE(waitFor([] { return g_reading.load(); }));
  std::atomic<bool> closed{false};
  std::atomic<uint32_t> result{0};
  std::thread closer([&] {
    result = BV_closeDriver();
    closed = true;
  });
  EXPECT_TRUE(waitFor([&] { return closed.load(); }));
  if (!closed) closer.detach();  // stuck for good: the test has failed
  if (closed) closer.join();
  EXPECT_EQ(result.load(), 0x10221000u);
  SimKernel::instance().setPortBackend(nullptr);
  if (closed) {
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
  }
}

// A plain thread may end before its creator has left BV_createThread: the
// cleaner deletes its object only once the creator is done with it (the
// sanitizers see a creator that reads a deleted object).
uint32_t endAtOnce(void*) { return 0; }

TEST_F(CallBackTest, APlainThreadThatEndsAtOnceOutlivesNoneOfItsCreatorsWork) {
  for (int i = 0; i < 200; ++i) {
    uint32_t handle = 0;
    ASSERT_EQ(BV_createThread(reinterpret_cast<void*>(&endAtOnce), nullptr, i % 2 == 0 ? &handle : nullptr), 0u);
    if (handle != 0) {
      EXPECT_TRUE(platform::CloseThreadHandle(handle));
    }
  }
  EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));
}

TEST_F(CallBackTest, TheCleanerDeletesEndedPlainThreads) {
  Calls calls;
  uint32_t handle = 0;
  EXPECT_EQ(BV_createThread(reinterpret_cast<void*>(&recordArgumentCall), &calls, &handle), 0u);
  ASSERT_TRUE(waitFor([&] { return calls.count == 1; }));
  EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));
  // The caller's handle outlives the thread and its object until closed.
  const std::shared_ptr<platform::SystemThread> thread = platform::ThreadFromHandle(handle);
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->Id(), calls.thread_id);
  EXPECT_TRUE(thread->Wait(platform::kInfiniteWait));
  EXPECT_EQ(thread->ExitCode(), 0x77u);
  EXPECT_TRUE(platform::CloseThreadHandle(handle));
  EXPECT_EQ(BV_createThread(nullptr, nullptr, nullptr), 0x10061000u);
}

struct SeenLocals {
  uint32_t index = 0;
  std::atomic<uintptr_t> value{1};
};

uint32_t readThreadLocal(void* argument) {
  auto& seen = *static_cast<SeenLocals*>(argument);
  seen.value = reinterpret_cast<uintptr_t>(platform::TlsGetValue(seen.index));
  return 0;
}

TEST_F(CallBackTest, OnlyThreadsOfCreateThreadExTakeOverTheCreatorsThreadLocals) {
  using CreateThread = BvErrorCode (*)(void*, void*, uint32_t*);
  int creators_value = 7;
  struct Case {
    CreateThread create;
    uintptr_t expected;
  };
  const Case cases[] = {
      {&BV_createThread, 0},
      {&BV_createThreadEx, reinterpret_cast<uintptr_t>(&creators_value)},
  };
  for (const Case& test : cases) {
    SeenLocals seen;
    seen.index = platform::TlsAlloc();
    ASSERT_LT(seen.index, platform::kThreadLocalIndexes);
    ASSERT_TRUE(platform::TlsSetValue(seen.index, &creators_value));
    EXPECT_EQ(test.create(reinterpret_cast<void*>(&readThreadLocal), &seen, nullptr), 0u);
    EXPECT_TRUE(waitFor([&] { return seen.value != 1; }));
    EXPECT_EQ(seen.value, test.expected);
    EXPECT_TRUE(waitFor([] { return ThreadMgr::_getInstance().threadCount() == 0; }));
    platform::TlsFree(seen.index);
  }
}

}  // namespace
}  // namespace vemrel::test

namespace vemrel::test {
namespace {

// Kernel-mode routines and the close of their device, on the kernel's
// callbacks alone: the routine runs on the triggering thread, and the close
// removes the device's callbacks and then waits for the routines under way.
constexpr DeviceHandle kClosingDevice = 0x104;

struct CloseRace {
  std::atomic<bool> closed{false};
  std::atomic<int> runs{0};
  std::atomic<int> after_close{0};
  std::atomic<bool> hold{false};  // the routine waits while set
  std::atomic<bool> entered{false};
};

uint32_t closeRaceCall(void* argument, void*) {
  auto& race = *static_cast<CloseRace*>(argument);
  race.entered = true;
  if (race.closed) ++race.after_close;
  while (race.hold) std::this_thread::yield();
  ++race.runs;
  return 0;
}

KernelHandle createKernelCallBack(SimCallbacks& callbacks, CloseRace& race) {
  KernelRequest request;
  request.words[1] = reinterpret_cast<std::uintptr_t>(&closeRaceCall);
  request.words[2] = reinterpret_cast<std::uintptr_t>(&race);
  request.words[3] = 4;  // kernel mode
  EXPECT_EQ(callbacks.serve(kClosingDevice, 416, request), 0u);
  return static_cast<KernelHandle>(request.words[1]);
}

ErrorCode triggerCallBack(SimCallbacks& callbacks, KernelHandle handle) {
  KernelRequest request;
  request.words[1] = handle;
  return callbacks.serve(kClosingDevice, 421, request);
}

// A trigger racing the close: its routine either counts as under way when
// the close's wait looks (which then waits for its end) or never runs, so
// nothing of the closed device runs once the close's wait has returned
// (the close then unmaps the memory and gives back the ports the routine
// uses). The close comes a little later each round, so that it sweeps the
// trigger; both outcomes must have come up.
TEST(KernelRoutineCloseTest, ARoutineRacingTheCloseEndsBeforeTheWaitReturnsOrNeverRuns) {
  constexpr int kRounds = 20000;
  SimCallbacks callbacks;
  CloseRace race;
  std::atomic<KernelHandle> handle{0};
  std::atomic<int> round{-1};
  std::atomic<int> triggered{-1};
  std::thread trigger([&] {
    for (int n = 0; n < kRounds; ++n) {
      while (round.load() != n) {
      }
      triggerCallBack(callbacks, handle);
      triggered.store(n);
    }
  });
  for (int n = 0; n < kRounds; ++n) {
    race.closed = false;
    handle = createKernelCallBack(callbacks, race);
    round.store(n);
    for (std::atomic<int> spin{0}; spin.fetch_add(1, std::memory_order_relaxed) < n % 400;) {
    }
    callbacks.deviceClosed(kClosingDevice);
    EXPECT_TRUE(callbacks.waitForKernelRoutines(std::chrono::seconds(10)));
    race.closed = true;
    while (triggered.load() != n) {
    }
  }
  trigger.join();
  const int refused = kRounds - race.runs;
  EXPECT_EQ(race.after_close, 0);
  EXPECT_GT(race.runs, 0);
  EXPECT_GT(refused, 0);
}

uint32_t throwingKernelCall(void*, void*) { throw std::runtime_error("routine failed"); }

// A kernel-mode routine that throws is requested but not performed, and no
// longer counts as under way: the close does not wait for it.
TEST(KernelRoutineCloseTest, ARoutineThatThrowsIsRequestedButNotPerformed) {
  SimCallbacks callbacks;
  KernelRequest create;
  create.words[1] = reinterpret_cast<std::uintptr_t>(&throwingKernelCall);
  create.words[3] = 4;  // kernel mode
  ASSERT_EQ(callbacks.serve(kClosingDevice, 416, create), 0u);
  const auto handle = static_cast<KernelHandle>(create.words[1]);
  EXPECT_THROW(triggerCallBack(callbacks, handle), std::runtime_error);
  SimCallState state{};
  KernelRequest ask;
  ask.words[1] = handle;
  ask.words[2] = reinterpret_cast<std::uintptr_t>(&state);
  ASSERT_EQ(callbacks.serve(kClosingDevice, 420, ask), 0u);
  EXPECT_EQ(state.requested, 1u);
  EXPECT_EQ(state.performed, 0u);
  callbacks.deviceClosed(kClosingDevice);
  EXPECT_TRUE(callbacks.waitForKernelRoutines(std::chrono::milliseconds(0)));
}

// The close's wait ends as the last routine under way ends, not at its
// limit (a minute here, twice the test's own patience).
TEST(KernelRoutineCloseTest, TheClosesWaitEndsAsTheLastRoutineEnds) {
  SimCallbacks callbacks;
  CloseRace race;
  race.hold = true;
  const KernelHandle handle = createKernelCallBack(callbacks, race);
  std::thread trigger([&] { EXPECT_EQ(triggerCallBack(callbacks, handle), 0u); });
  ASSERT_TRUE(waitFor([&] { return race.entered.load(); }));
  std::atomic<bool> closing{false};
  std::atomic<bool> waited{false};
  std::thread closer([&] {
    callbacks.deviceClosed(kClosingDevice);
    closing = true;
    EXPECT_TRUE(callbacks.waitForKernelRoutines(std::chrono::seconds(60)));
    waited = true;
  });
  // The closer is in its wait before the routine ends.
  ASSERT_TRUE(waitFor([&] { return closing.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  race.hold = false;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!waited && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(waited.load());
  closer.join();
  trigger.join();
  EXPECT_EQ(race.runs, 1);
}

}  // namespace
}  // namespace vemrel::test
