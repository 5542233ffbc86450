// Tests of the interrupt functions: their argument checks, the interrupt
// resource record, and the end at the missing InterruptMgr.
#include "driver/interrupt_mgr.h"
#include "driver_fixture.h"
#include "library/interrupt_functions.h"

namespace vemrel::test {
namespace {

// Exercises the interrupt functions in two states: with no InterruptMgr, where valid calls end at
// its accessor code, and with one created by the test, where they reach the simulated kernel. In
// both, arguments are checked before the manager is needed. A separate test without the driver
// checks how flags shape the resource record.
class InterruptTest : public DriverFixture {
 protected:
  InterruptTest() { putKernelFile(); }
  ~InterruptTest() override { BV_closeDriver(); }
};

TEST_F(InterruptTest, ChecksComeFirstThenTheMissingManager) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // Starts nonzero so that the final check can tell that a failed create has cleared it.
  uint32_t handle = 5;
  uint32_t state = 0;
  InterruptResourceRecord record{};
  // The calls run in row order while the table is built; the loop below only compares. Interrupt
  // 255 passes the check and 256 does not.
  const struct {
    const char* what;
    uint32_t result;
    uint32_t expected;
  } cases[] = {
      {"create no handle pointer", BV_createInterrupt(nullptr, 5, 1, 0), 0x10061000},
      {"create irq 256", BV_createInterrupt(&handle, 256, 1, 0), 0x10062000},
      {"create no object", BV_createInterrupt(&handle, 5, 0, 0), 0x10063000},
      {"create", BV_createInterrupt(&handle, 255, 1, 0), 0x10160020},
      {"device no record", BV_createDeviceInterrupt(&handle, nullptr, 1, 0), 0x10062000},
      {"device", BV_createDeviceInterrupt(&handle, &record, 1, 0), 0x10160020},
      {"remove null", BV_removeInterrupt(0), 0x10061000},
      {"remove", BV_removeInterrupt(7), 0x10160020},
      {"simulate", BV_simulateInterrupt(7), 0x10160020},
      {"disable null", BV_disableInterrupt(0), 0x10061000},
      {"enable", BV_enableInterrupt(7), 0x10160020},
      {"state no target", BV_getInterruptState(7, nullptr), 0x10062000},
      {"state", BV_getInterruptState(7, &state), 0x10160020},
  };
  for (const auto& test : cases) EXPECT_EQ(test.result, test.expected) << test.what;
  EXPECT_EQ(handle, 0u);
}

TEST_F(InterruptTest, AManagerOfTheirOwnLetsTheRequestsReachTheKernel) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  {
    // While this object lives, the accessor finds it and requests go out. Its destruction at the
    // end of the block brings back the missing-manager code, which the last line of the test
    // checks.
    InterruptMgr manager(&driver());
    uint32_t handle = 5;
    uint32_t state = 0;
    clearRequestLog();
    EXPECT_EQ(BV_createInterrupt(&handle, 9, 1, 0), 0x100a0000u);  // the kernel has no interrupts
    EXPECT_EQ(BV_removeInterrupt(7), 0x100a0000u);
    EXPECT_EQ(BV_simulateInterrupt(7), 0x100a0000u);
    EXPECT_EQ(BV_disableInterrupt(7), 0x100a0000u);
    EXPECT_EQ(BV_enableInterrupt(7), 0x100a0000u);
    EXPECT_EQ(BV_getInterruptState(7, &state), 0x100a0000u);
    const SimRequestLog log = requestLog();
    ASSERT_EQ(log.count, 6u);
    // Request numbers in call order. Disable and enable share 304, so the number alone does not
    // tell them apart.
    const uint32_t expected[] = {313, 306, 311, 304, 304, 314};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(log.numbers[i], expected[i]) << i;
  }
  EXPECT_EQ(BV_removeInterrupt(7), 0x10160020u);
}

TEST(InterruptRecordTest, TheRecordFollowsTheFlags) {
  // Flag 0x40000 selects bus 5 and mode 0 instead of 1 and 1. It or 0x80000 widens the affinity to
  // all processors, unless 0x4000 holds it at 1. Those three bits are not passed on, and 0x400000
  // is added: 0x8503 becomes 0x408502, losing bit 0 as well.
  const struct {
    uint32_t flags;
    uint32_t bus;
    uint16_t mode;
    uint32_t affinity;
    uint32_t passed;
  } cases[] = {
      {0, 1, 1, 1, 0x400000},
      {0x40000, 5, 0, 0xFFFFFFFF, 0x400000},
      {0x44000, 5, 0, 1, 0x400000},
      {0x80000, 1, 1, 0xFFFFFFFF, 0x400000},
      {0x8502 | 0x1, 1, 1, 1, 0x408502},
  };
  for (const auto& test : cases) {
    const InterruptRequest made = buildInterruptRecord(11, test.flags);
    const InterruptResourceItem& item = made.record.items[kInterruptItem];
    EXPECT_EQ(made.record.busType, test.bus) << test.flags;
    EXPECT_EQ(made.record.itemCount, 1u);
    EXPECT_EQ(item.type, 2u);
    EXPECT_EQ(item.share, 3u);
    EXPECT_EQ(item.mode, test.mode) << test.flags;
    // The interrupt number given, 11, serves as both level and vector.
    EXPECT_EQ(item.level, 11u);
    EXPECT_EQ(item.vector, 11u);
    EXPECT_EQ(item.affinity, test.affinity) << test.flags;
    EXPECT_EQ(made.flags, test.passed) << test.flags;
  }
}

}  // namespace
}  // namespace vemrel::test
