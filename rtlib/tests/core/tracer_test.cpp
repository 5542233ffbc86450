// Tests of the tracer exports: without the trace viewer's reduced open they
// fail, after it they carry their words to the kernel and answer its status.
#include <bvc/error_report.h>

#include "driver_fixture.h"

namespace vemrel::test {
namespace {

class TracerTest : public DriverFixture {
 protected:
  TracerTest() { putKernelFile(); }
  ~TracerTest() override { BV_initTraceChannel(nullptr, nullptr, nullptr, nullptr, 0); }

  void openReduced() {
    void* pipe = nullptr;
    ASSERT_EQ(BV_initTraceChannel(&pipe, nullptr, nullptr, reinterpret_cast<void**>(1), 0), 0u);
    clearRequestLog();
  }
};

TEST_F(TracerTest, WithoutTheReducedOpenEveryCallReportsFailure) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);  // the full set has no tracer manager
  std::uint32_t count = 3;
  std::uint32_t node = 9;
  EXPECT_EQ(_initHook(), 0);
  EXPECT_EQ(BVC::lastErrorReport().code, 0x1016001Au);
  EXPECT_EQ(_exitHook(), 0);
  EXPECT_EQ(_addWatch(1), 0);
  EXPECT_EQ(_enumDeviceStacks(1, 2, 3, 4, 5, 6, &count), 0);
  EXPECT_EQ(_enumDriverLists(1, 2, 3, 4, 5, 6, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(_createTracerNode(&node, 1, 2), 0);
  EXPECT_EQ(node, 0u);
  EXPECT_EQ(_removeTracerNode(5), 1);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

TEST_F(TracerTest, CallsCarryTheirWordsAndAnswerTheStatus) {
  openReduced();
  EXPECT_EQ(_initHook(), 1);
  EXPECT_EQ(_addWatch(7), 1);
  EXPECT_EQ(_exitHook(), 1);

  std::uint32_t node = 0;
  EXPECT_EQ(_createTracerNode(&node, 1, 2), 1);
  EXPECT_NE(node, 0u);
  EXPECT_EQ(_removeTracerNode(node), 0);  // removed: false
  EXPECT_EQ(_removeTracerNode(node), 1);  // refused: true

  std::uint32_t count = 5;
  EXPECT_EQ(_enumDeviceStacks(1, 2, 3, 4, 5, 6, &count), 1);
  EXPECT_EQ(count, 0u);  // this kernel has no stacks to list
  // A refusal leaves the words as sent: the count takes reply word 1 anyway.
  forceFailure(563, 0x10990000, 0, 1);
  EXPECT_EQ(_enumDriverLists(7, 2, 3, 4, 5, 6, &count), 0);
  EXPECT_EQ(count, 7u);

  const SimRequestLog log = requestLog();
  const std::vector<std::uint32_t> sent(log.numbers, log.numbers + log.count);
  EXPECT_EQ(sent, (std::vector<std::uint32_t>{564, 566, 565, 560, 561, 561, 562, 563}));
}

TEST_F(TracerTest, NodeCallsWithoutANodeAskNothing) {
  openReduced();
  std::uint32_t node = 5;
  EXPECT_EQ(_createTracerNode(nullptr, 1, 2), 1);
  EXPECT_EQ(_createTracerNode(&node, 0, 2), 1);
  EXPECT_EQ(node, 0u);
  EXPECT_EQ(_removeTracerNode(0), 1);
  EXPECT_EQ(_enumDeviceStacks(1, 2, 3, 4, 5, 6, nullptr), 0);
  EXPECT_EQ(requestLog().count, 0u);
}

}  // namespace
}  // namespace vemrel::test
