// Tests of the I/O-port functions on their request, direct and kernel-mode
// paths, with the recording port backend, and of the simulated port space's
// parallel-port models and write log.
#include "base/kernel_mode.h"
#include "driver/io_port_mgr.h"
#include "driver_fixture.h"
#include "simkernel/recording_port_backend.h"

namespace vemrel::test {
namespace {

constexpr uint32_t kNullValue = 0x10062000;

// Each test starts with an open driver, no direct port range, a recording backend and an empty
// request log, so the log and ports_ hold only what the test itself does.
class IoPortTest : public DriverFixture {
 protected:
  // The kernel file is put in place before the open. The log is cleared last, so the requests made
  // while opening are not counted.
  IoPortTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
    setDirectPortRange(false, 0, 0);
    SimKernel::instance().setPortBackend(&ports_);
    clearRequestLog();
  }
  // The simulated kernel outlives the fixture and holds a plain pointer to ports_, so the backend
  // is taken out here, before that member is destroyed.
  ~IoPortTest() override {
    setDirectPortRange(false, 0, 0);
    SimKernel::instance().setPortBackend(nullptr);
    BV_closeDriver();
  }
  // Opens ports base to base + count - 1 to direct access: grantRange(0x378, 3) covers 0x378 to
  // 0x37A. The simulated kernel has to be told to grant first. A failed ASSERT leaves only this
  // helper, and the calling test runs on.
  void grantRange(uint32_t base, uint32_t count) {
    uint32_t grant = 1;
    ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimGrantIoRange, &grant), 0u);
    ASSERT_EQ(BV_enableIoRange(base, count, 0), 0u);
    ASSERT_TRUE(directPortAccessOn());
    clearRequestLog();
  }
  uint32_t requestCount() { return requestLog().count; }

  RecordingPortBackend ports_;
};

TEST_F(IoPortTest, WithoutGrantEveryFunctionAsksTheKernel) {
  // One answer serves three widths: a byte read gets 0x78, a word 0xFF78 and a double word the
  // whole value.
  ports_.answer(0x379, 0xFFFFFF78);
  EXPECT_EQ(BV_inpb(0x379), 0x78u);
  EXPECT_EQ(BV_inpw(0x379), 0xFF78u);
  EXPECT_EQ(BV_inpd(0x379), 0xFFFFFF78u);
  // Values wider than the access lose their upper bits: 0x1A5 goes out as 0xA5, and 0x12345 as the
  // word 0x2345.
  EXPECT_EQ(BV_outpb(0x378, 0x1A5), 0u);
  EXPECT_EQ(BV_outpw(0x378, 0x12345), 0u);
  EXPECT_EQ(BV_outpd(0x378, 0x12345678), 0u);
  uint32_t value = 0;
  EXPECT_EQ(BV_readIoPort(0x379, &value, 0), 0u);
  EXPECT_EQ(value, 0x78u);
  EXPECT_EQ(BV_writeIoPort(0x37A, 0x1234, 0x30000), 0u);  // a word through the kernel
  const std::vector<PortAccess> expected = {
      {false, 0x379, 1, 0x78},   {false, 0x379, 2, 0xFF78}, {false, 0x379, 4, 0xFFFFFF78}, {true, 0x378, 1, 0xA5},
      {true, 0x378, 2, 0x2345},  {true, 0x378, 4, 0x12345678}, {false, 0x379, 1, 0x78},    {true, 0x37A, 2, 0x1234}};
  EXPECT_EQ(ports_.accesses(), expected);
  const SimRequestLog log = requestLog();
  ASSERT_EQ(log.count, 8u);
  // Calls 0 to 2 and 6 are the reads, sent as request 274; the others are writes, sent as 275.
  for (uint32_t i = 0; i < log.count; ++i) EXPECT_EQ(log.numbers[i], i < 3 || i == 6 ? 274u : 275u) << i;
}

TEST_F(IoPortTest, TheDefaultKernelRefusesDirectAccess) {
  // The call returns 0 even when the kernel refuses, so directPortAccessOn() has to tell whether
  // the range was granted.
  EXPECT_EQ(BV_enableIoRange(0x378, 3, 0), 0u);
  EXPECT_FALSE(directPortAccessOn());
  grantRange(0x378, 3);
  uint32_t refuse = 0;
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimGrantIoRange, &refuse), 0u);
  EXPECT_EQ(BV_enableIoRange(0x378, 3, 0), 0u);
  EXPECT_FALSE(directPortAccessOn());  // a refusal after a grant clears it again
}

TEST_F(IoPortTest, GrantedPortsAreReachedDirectly) {
  grantRange(0x378, 3);
  ports_.answer(0x379, 0x78);
  EXPECT_EQ(BV_inpb(0x379), 0x78u);
  EXPECT_EQ(BV_outpb(0x378, 0x1A5), 0xA5u);  // the direct path returns the value written
  // With 0x30000 the direct path splits the word into two byte writes to the same port, low byte
  // first: 0x34, then 0x12. With 0x20000 it goes out as one word.
  EXPECT_EQ(BV_writeIoPort(0x37A, 0x1234, 0x30000), 0u);
  EXPECT_EQ(BV_writeIoPort(0x378, 0x1234, 0x20000), 0u);
  const std::vector<PortAccess> expected = {{false, 0x379, 1, 0x78},
                                            {true, 0x378, 1, 0xA5},
                                            {true, 0x37A, 1, 0x34},
                                            {true, 0x37A, 1, 0x12},
                                            {true, 0x378, 2, 0x1234}};
  EXPECT_EQ(ports_.accesses(), expected);
  EXPECT_EQ(requestCount(), 0u);
  // Flag 4 asks the kernel also with direct access on.
  uint32_t value = 0;
  EXPECT_EQ(BV_readIoPort(0x379, &value, 0x10004), 0u);
  EXPECT_EQ(requestCount(), 1u);
}

// A port outside the granted range, or an access reaching past its end,
// takes the request path instead of faulting in the caller's thread.
TEST_F(IoPortTest, PortsOutsideTheGrantedRangeGoThroughTheKernel) {
  grantRange(0x378, 3);
  ports_.answer(0x279, 0x5A);
  EXPECT_EQ(BV_inpb(0x279), 0x5Au);
  // The 0 is the status of the request; on the direct path the result would be 0x11, the value
  // written.
  EXPECT_EQ(BV_outpb(0x278, 0x11), 0u);
  EXPECT_EQ(BV_inpd(0x378), 0xFFFFFFFFu);  // 0x378-0x37B: one byte past the range
  // The word covers 0x37A and 0x37B, and the second lies outside the range, so the whole access
  // takes the request path.
  EXPECT_EQ(BV_outpw(0x37A, 0x2222), 0u);
  EXPECT_EQ(requestCount(), 4u);
}

TEST_F(IoPortTest, NullValuePointerIsRefusedOnBothPaths) {
  EXPECT_EQ(BV_readIoPort(0x379, nullptr, 0), kNullValue);
  grantRange(0x378, 3);
  EXPECT_EQ(BV_readIoPort(0x379, nullptr, 0), kNullValue);
  // Checked once for both calls: neither path touched a port.
  EXPECT_TRUE(ports_.accesses().empty());
}

TEST_F(IoPortTest, FailedReadGivesZeroAndFailedWriteItsStatus) {
  forceFailure(274, 0x10120000);
  forceFailure(275, 0x10120000);
  // BV_inpb returns a value and no status, so a failed read looks the same as a port that reads 0.
  EXPECT_EQ(BV_inpb(0x379), 0u);
  uint32_t value = 7;
  EXPECT_EQ(BV_readIoPort(0x379, &value, 0), 0x10120000u);
  EXPECT_EQ(BV_outpb(0x378, 1), 0x10120000u);
}

TEST_F(IoPortTest, KernelModeReachesThePortsAtOnce) {
  {
    const KernelModeScope kernel_mode;
    ports_.answer(0x379, 0x40);
    EXPECT_EQ(BV_inpb(0x379), 0x40u);
    // In kernel mode a write returns 0, not the value written as it does with a granted range.
    EXPECT_EQ(BV_outpb(0x378, 0x3C), 0u);
  }
  const std::vector<PortAccess> expected = {{false, 0x379, 1, 0x40}, {true, 0x378, 1, 0x3C}};
  EXPECT_EQ(ports_.accesses(), expected);
  EXPECT_EQ(requestCount(), 0u);
}

TEST_F(IoPortTest, BusDataAndResourcesOfAMachineWithoutThem) {
  uint8_t data[64] = {};
  EXPECT_EQ(BV_getBusData(data, 0, 1, 0), 0x14010000u);
  EXPECT_EQ(BV_setBusData(data, 0, 1, 0), 0x14010000u);
  // The compiler may evaluate the two calls in either order; both send request 276, so log entries
  // 2 and 3 are the same either way.
  EXPECT_EQ(BV_getResourceInfo("lpt1", data), BV_getResourceInfoEx("lpt1", data));
  const SimRequestLog log = requestLog();
  ASSERT_EQ(log.count, 4u);
  EXPECT_EQ(log.numbers[2], 276u);
  EXPECT_EQ(log.numbers[3], 276u);
}

TEST_F(IoPortTest, ParallelPortModelsLatchAndLogTheirWrites) {
  // Without the recording backend the simulated port space serves the ports, and its latches and
  // log are what this test reads.
  SimKernel::instance().setPortBackend(nullptr);
  SimPortSpace& space = SimKernel::instance().portSpace();
  for (const uint16_t base : kParallelPortBases) {
    EXPECT_EQ(BV_outpb(base, 0x5A), 0u);
    EXPECT_EQ(BV_outpb(base + 2, 0x0B), 0u);
    EXPECT_EQ(BV_inpb(base), 0x5Au) << base;      // data latch
    EXPECT_EQ(BV_inpb(base + 2), 0x0Bu) << base;  // control latch
    // Status, nothing injected: the first port has the machine's switches
    // on it, released (pin 11 reads inverted).
    EXPECT_EQ(BV_inpb(base + 1), base == 0x378 ? 0x7Fu : 0xFFu) << base;
    SimPortValue status{static_cast<uint16_t>(base + 1), 1, 0x78};
    ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimPortInput, &status), 0u);
    EXPECT_EQ(BV_inpb(base + 1), 0x78u) << base;
    EXPECT_EQ(BV_outpb(base + 1, 0x00), 0u);  // the status register takes no write
    EXPECT_EQ(BV_inpb(base + 1), 0x78u) << base;
  }
  EXPECT_EQ(BV_inpb(0x300), 0xFFu);  // nothing on the bus there
  EXPECT_EQ(BV_outpb(0x300, 0x12), 0u);
  EXPECT_EQ(BV_inpb(0x300), 0xFFu);

  const std::vector<PortWrite> writes = space.writes();
  // Three writes for each of three bases, plus the one to 0x300, make 10. Writes to the status
  // register and to the empty port are logged too, though they change nothing there.
  ASSERT_EQ(writes.size(), 10u);
  EXPECT_EQ(writes[0].port, 0x378);
  EXPECT_EQ(writes[0].value, 0x5Au);
  // Equal times are allowed, since two writes can fall within one tick of the clock.
  for (size_t i = 1; i < writes.size(); ++i) EXPECT_LE(writes[i - 1].time, writes[i].time);
  EXPECT_GT(writes[0].time, 0);
  SimPortWriteLog recent{};
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimPortWrites, &recent), 0u);
  EXPECT_EQ(recent.count, 10u);
  EXPECT_EQ(recent.entries[9].port, 0x300);
}

}  // namespace
}  // namespace vemrel::test
