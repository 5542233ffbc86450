// The simulated port space's write log: a ring of the newest writes that a
// write, also a step's on the timer thread, fills without allocating or
// moving memory. A program of its own, since it counts the allocations of
// the whole process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "simkernel/sim_port_space.h"

namespace {

thread_local bool t_counting = false;
std::atomic<std::size_t> g_allocations{0};

}  // namespace

// The replacements pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (t_counting) ++g_allocations;
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace vemrel {
namespace {

constexpr std::uint16_t kPort = 0x300;  // no model there: only the log sees the writes

// Counts the entries that do not follow their predecessor by one.
std::size_t breaks(const std::vector<PortWrite>& writes) {
  std::size_t count = 0;
  for (std::size_t i = 1; i < writes.size(); ++i) count += writes[i].value != writes[i - 1].value + 1 ? 1 : 0;
  return count;
}

TEST(PortLogTest, WritesPastTheLimitKeepTheNewestAndNeverAllocate) {
  SimPortSpace space;
  constexpr std::uint32_t kExtra = 1000;
  constexpr auto kTotal = static_cast<std::uint32_t>(SimPortSpace::kLogLimit) + kExtra;
  t_counting = true;
  for (std::uint32_t n = 0; n < kTotal; ++n) space.write(kPort, n, 4);
  t_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);

  const std::vector<PortWrite> writes = space.writes();
  ASSERT_EQ(writes.size(), SimPortSpace::kLogLimit);
  EXPECT_EQ(writes.front().value, kExtra);
  EXPECT_EQ(writes.back().value, kTotal - 1);
  EXPECT_EQ(breaks(writes), 0u);
  const SimPortWriteLog recent = space.recentWrites();
  EXPECT_EQ(recent.count, kTotal);
  EXPECT_EQ(recent.entries[kSimLogEntries - 1].value, kTotal - 1);
  EXPECT_EQ(recent.entries[0].value, kTotal - kSimLogEntries);

  space.clearWrites();
  EXPECT_TRUE(space.writes().empty());
  space.write(kPort, 7, 1);
  ASSERT_EQ(space.writes().size(), 1u);
  EXPECT_EQ(space.recentWrites().entries[0].value, 7u);
}

// A reader copies a part at a time while the writes go on: it gets an
// unbroken run of them from the first, up to where it began.
TEST(PortLogTest, AReadDuringWritesIsAnUnbrokenRun) {
  SimPortSpace space;
  constexpr std::uint32_t kWrites = 400000;  // within the ring: nothing is overwritten
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint32_t n = 0; n < kWrites; ++n) space.write(kPort, n, 4);
    done = true;
  });
  while (space.recentWrites().count < 1000) std::this_thread::yield();
  for (int read = 0; read < 5 || !done; ++read) {
    const std::vector<PortWrite> writes = space.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().value, 0u);
    EXPECT_EQ(breaks(writes), 0u);
  }
  writer.join();
  EXPECT_EQ(space.writes().size(), kWrites);
}

// Two threads write at once, the step thread the machine's X steps on the
// data register and another the control register, as the host does while a
// job runs: every step reaches the machine (a port space that changed its
// lines on a copy lost about one step in forty here).
TEST(PortLinesTest, NoStepIsLostWhileAnotherThreadWrites) {
  constexpr std::uint16_t kData = 0x378;
  constexpr std::uint16_t kControl = 0x37A;
  constexpr int kRounds = 20;
  constexpr int kStepsEachWay = 20000;  // within X's travel from its start
  SimPortSpace space;
  const SimMachineState before = space.machineState();
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (std::uint32_t n = 0; !done.load(); ++n) space.write(kControl, n & 0x0F, 1);
  });
  for (int round = 0; round < kRounds; ++round) {
    for (const std::uint8_t direction : {std::uint8_t{0x01}, std::uint8_t{0x00}}) {
      for (int step = 0; step < kStepsEachWay; ++step) {
        space.write(kData, direction, 1);
        space.write(kData, direction | 0x02, 1);
      }
    }
  }
  done = true;
  host.join();
  const SimMachineState after = space.machineState();
  EXPECT_EQ(after.steps[0] - before.steps[0], 2u * kRounds * kStepsEachWay);
  EXPECT_EQ(after.position[0], before.position[0]);
  EXPECT_EQ(after.lost_steps[0], before.lost_steps[0]);
}

}  // namespace
}  // namespace vemrel
