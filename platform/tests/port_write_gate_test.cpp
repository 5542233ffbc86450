// Tests of the port-write gate: a session's routines write while it is open
// and never after its end, the program's own threads and the closer write
// all the same, a session's end waits for the accesses under way, and once
// the gate is shut for good (a fatal end) no write passes any more.
#include "platform/port_write_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "child_process.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Kind = PortAccessPass::Kind;

bool WritePasses() { return static_cast<bool>(PortAccessPass(Kind::kWrite)); }

// The answer of a thread of its own, bound to the session open as it
// starts, or to none.
class Writer {
 public:
  explicit Writer(bool bound) {
    thread_ = std::thread([this, bound] {
      std::optional<PortSessionBinding> binding;
      if (bound) binding.emplace();
      ready_ = true;
      for (;;) {
        std::unique_lock lock(mutex_);
        asked_.wait(lock, [this] { return question_ != 0 || done_; });
        if (done_) return;
        answer_ = WritePasses() ? 1 : 2;
        question_ = 0;
        answered_.notify_all();
      }
    });
    while (!ready_) std::this_thread::sleep_for(1ms);
  }
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    asked_.notify_all();
    thread_.join();
  }
  bool Passes() {
    std::unique_lock lock(mutex_);
    question_ = 1;
    answer_ = 0;
    asked_.notify_all();
    answered_.wait(lock, [this] { return answer_ != 0; });
    return answer_ == 1;
  }

 private:
  std::mutex mutex_;
  std::condition_variable asked_;
  std::condition_variable answered_;
  int question_ = 0;
  int answer_ = 0;
  bool done_ = false;
  std::atomic<bool> ready_{false};
  std::thread thread_;
};

// A session's routine writes while its session is open and never again
// after its end, also not once the next session opened; the next session's
// routines and the program's own threads write; the closer writes after
// the end whatever its binding.
TEST(PortWriteGateTest, ASessionsRoutinesWriteOnlyWhileItIsOpen) {
  const uint32_t first = OpenPortSession();
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(PortSessionOpen());
  Writer first_routine(true);
  Writer program(false);
  EXPECT_TRUE(first_routine.Passes());
  EXPECT_TRUE(program.Passes());
  EXPECT_TRUE(EndPortSession(first));
  EXPECT_FALSE(PortSessionOpen());
  EXPECT_FALSE(first_routine.Passes());
  EXPECT_TRUE(program.Passes());
  {
    const PortSessionBinding routine;  // bound while none is open: never passes
    EXPECT_FALSE(WritePasses());
    const PortSessionCloser closer;
    EXPECT_TRUE(WritePasses());
  }
  EXPECT_TRUE(WritePasses());
  const uint32_t second = OpenPortSession();
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(OpenPortSession(), 0u);  // one at a time
  Writer second_routine(true);
  EXPECT_TRUE(second_routine.Passes());
  EXPECT_FALSE(first_routine.Passes());
  EXPECT_TRUE(program.Passes());
  EXPECT_TRUE(static_cast<bool>(PortAccessPass(Kind::kRead)));
  // The end of a session long over ends none.
  EXPECT_TRUE(EndPortSession(first));
  EXPECT_TRUE(second_routine.Passes());
  EXPECT_TRUE(EndPortSession(second));
  EXPECT_FALSE(second_routine.Passes());
}

// A session's end returns once the accesses under way have ended: a write
// that passed before it lands before whatever the closer writes next.
TEST(PortWriteGateTest, ASessionsEndWaitsForTheAccessesUnderWay) {
  const uint32_t session = OpenPortSession();
  // Round n: the holder takes its pass once begun == n and holds it until
  // released == n.
  std::atomic<int> begun{0};
  std::atomic<int> holding{0};
  std::atomic<int> released{0};
  std::atomic<int> left{0};
  std::thread holder([&] {
    int round = 0;
    for (const Kind kind : {Kind::kWrite, Kind::kRead}) {
      ++round;
      while (begun < round) std::this_thread::sleep_for(1ms);
      const PortAccessPass pass(kind);
      holding = round;
      while (released < round) std::this_thread::sleep_for(1ms);
      left = round;
    }
  });
  for (int round = 1; round <= 2; ++round) {
    begun = round;
    while (holding < round) std::this_thread::sleep_for(1ms);
    std::thread releaser([&released, round] {
      std::this_thread::sleep_for(100ms);
      released = round;
    });
    EXPECT_TRUE(EndPortSession(session));
    EXPECT_EQ(left, round);
    releaser.join();
  }
  holder.join();
}

// One that never ends is given up after a second: the closer learns it.
TEST(PortWriteGateTest, ASessionsEndGivesUpOnAnAccessThatNeverEnds) {
  const uint32_t session = OpenPortSession();
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    const PortAccessPass pass(Kind::kRead);
    holding = true;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (!holding) std::this_thread::sleep_for(1ms);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(EndPortSession(session));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
  release = true;
  holder.join();
  EXPECT_TRUE(EndPortSession(0));
}

// A child of fork has its forking thread alone: it waits for none of the
// accesses its parent's other threads had under way as it was made.
TEST(PortWriteGateTest, AChildOfForkWaitsForNoneOfItsParentsAccesses) {
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    const PortAccessPass pass(Kind::kWrite);
    holding = true;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (!holding) std::this_thread::sleep_for(1ms);
  const int result = RunInChild([] {
    const auto begin = std::chrono::steady_clock::now();
    const bool none_under_way = EndPortSession(0);
    return none_under_way && std::chrono::steady_clock::now() - begin < 500ms ? 0 : 1;
  });
  release = true;
  holder.join();
  EXPECT_EQ(result, 0);
}

// Shut for good no write passes, the closer's neither, and no session
// opens; reads go on. In a child: it is for the rest of the process.
TEST(PortWriteGateTest, ShutForGoodNoWritePassesAnyMore) {
  const int result = RunInChild([] {
    const uint32_t session = OpenPortSession();
    std::optional<PortSessionBinding> routine(std::in_place);
    if (!WritePasses()) return 1;
    routine.reset();
    ShutPortsForGood();
    if (WritePasses()) return 2;
    routine.emplace();
    if (WritePasses()) return 3;
    routine.reset();
    {
      const PortSessionCloser closer;
      if (WritePasses()) return 4;
    }
    if (!PortAccessPass(Kind::kRead)) return 5;
    if (PortSessionOpen()) return 6;
    EndPortSession(session);
    if (OpenPortSession() != 0 || WritePasses()) return 7;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace platform
