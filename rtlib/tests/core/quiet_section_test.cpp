// Tests of the quiet section: one per process, taken by one of many
// threads at once, and no timer fires while it is held.
#include <atomic>
#include <thread>
#include <vector>

#include "base/kernel_mode.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

// Puts the timers on virtual time, so that expiries come from the tests' calls of advance and the
// counts do not depend on the machine's speed.
class QuietSectionTest : public DriverFixture {
 protected:
  QuietSectionTest() {
    putKernelFile();
    EXPECT_TRUE(timers().useVirtualTime(true));
  }
  ~QuietSectionTest() override {
    // Gives the section back even when a test stopped halfway, as it is one per process and would
    // block the next test. A refusal because nobody holds it does no harm here.
    BV_releaseQuietSection(0);
    BV_closeDriver();
    timers().useVirtualTime(false);
  }
  static SimTimers& timers() { return SimKernel::instance().timers(); }
};

TEST_F(QuietSectionTest, OneSectionAtATime) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_releaseQuietSection(0), 0x100a0000u);
  EXPECT_EQ(BV_enterQuietSection(0), 0u);
  // The same thread is refused a second entry, so entries do not nest and a single release is
  // enough.
  EXPECT_EQ(BV_enterQuietSection(0), 0x10190000u);
  EXPECT_EQ(BV_releaseQuietSection(0), 0u);
  EXPECT_EQ(BV_releaseQuietSection(0), 0x100a0000u);
  EXPECT_EQ(BV_enterQuietSection(0), 0u);
  EXPECT_EQ(BV_releaseQuietSection(0), 0u);
}

TEST_F(QuietSectionTest, OfThreadsEnteringAtOnceExactlyOneWins) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<int> won{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      ++ready;
      // Holds every thread until the last has started, so that the eight entries really compete
      // instead of running one after another.
      while (ready.load() < kThreads) {
      }
      const uint32_t result = BV_enterQuietSection(0);
      if (result == 0) ++won;
      // Any other result would be counted nowhere, so the sums 1 and 7 also rule out unexpected
      // codes.
      if (result == 0x10190000u) ++refused;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(won.load(), 1);
  EXPECT_EQ(refused.load(), kThreads - 1);
  // The test's thread releases what a worker entered: the section is not tied to the thread that
  // took it.
  EXPECT_EQ(BV_releaseQuietSection(0), 0u);
}

TEST_F(QuietSectionTest, NoTimerFiresInsideTheSection) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  SimTimerEngine& engine = timers().engine();
  int fired = 0;
  const auto id = engine.add([&] { ++fired; });
  // First expiry after 1000, then one every 1000, so advancing by 3000 fires three times.
  ASSERT_TRUE(engine.start(id, 1000, 1000));
  engine.advance(3000);
  EXPECT_EQ(fired, 3);
  ASSERT_EQ(BV_enterQuietSection(0), 0u);
  engine.advance(10'000);
  EXPECT_EQ(fired, 3);
  ASSERT_EQ(BV_releaseQuietSection(0), 0u);
  engine.advance(0);  // the one late expiry, its skipped periods counted
  EXPECT_EQ(fired, 4);
  // Ten periods passed in the section: one is delivered late and the other nine are counted as
  // overruns.
  EXPECT_EQ(engine.overruns(id), 9u);
  engine.advance(1000);
  EXPECT_EQ(fired, 5);
  engine.remove(id);
}

// A kernel routine may hold the section too: the timers after it wait.
TEST_F(QuietSectionTest, AKernelRoutineEntersTheSection) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  SimTimerEngine& engine = timers().engine();
  int fired = 0;
  // Starts nonzero, so the 0 checked below can only come from a successful entry.
  uint32_t entered = 1;
  const auto id = engine.add([&] {
    const KernelModeScope kernel;
    // The second expiry, at 2000, takes the section, so those due at 3000, 4000 and 5000 do not
    // fire.
    if (++fired == 2) entered = BV_enterQuietSection(0);
  });
  ASSERT_TRUE(engine.start(id, 1000, 1000));
  engine.advance(5000);
  EXPECT_EQ(entered, 0u);
  EXPECT_EQ(fired, 2);
  ASSERT_EQ(BV_releaseQuietSection(0), 0u);
  engine.advance(1000);
  EXPECT_EQ(fired, 4);  // the late expiry and the next
  // The callback refers to local variables of the test, so it is removed before they go.
  engine.remove(id);
}

TEST_F(QuietSectionTest, TheDevicesCloseEndsTheKernelsQuietMode) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_EQ(BV_enterQuietSection(0), 0u);
  // The section is left held on purpose: the close has to end it, or the timer below would not
  // fire.
  ASSERT_EQ(BV_closeDriver(), 0u);
  SimTimerEngine& engine = timers().engine();
  int fired = 0;
  const auto id = engine.add([&] { ++fired; });
  ASSERT_TRUE(engine.start(id, 1000, 0));
  engine.advance(1000);
  EXPECT_EQ(fired, 1);
  engine.remove(id);
}

}  // namespace
}  // namespace vemrel::test
