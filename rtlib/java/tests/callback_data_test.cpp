// Tests of the Java binding's callback records without a virtual machine:
// a removal during a run keeps the record until the run ends, a trigger
// after the removal finds nothing to call, and the driver's last close
// frees the records its callbacks left.
#include "rtlib/java/src/callback_data.h"

#include <gtest/gtest.h>

#include "rtlib/tests/core/driver_fixture.h"

namespace vemrel::jni {
namespace {

TEST(CallBackDataTest, ARemovalDuringARunKeepsTheRecordUntilTheRunEnds) {
  auto* data = new CallBackData;
  listCallBackData(data);
  CallBackData* running = useCallBackData(data);  // the trampoline's run
  ASSERT_EQ(running, data);

  unlistCallBackData(nullptr, data);  // removeCallBack meanwhile
  EXPECT_EQ(useCallBackData(data), nullptr);  // a later trigger calls nothing
  EXPECT_EQ(running->uses, 1);  // still there for the run (a sanitizer sees a freed one)
  endUse(nullptr, running);  // the run ends and frees it
}

TEST(CallBackDataTest, TwoRemovalsAtOnceEndTheListingsUseOnce) {
  auto* data = new CallBackData;
  listCallBackData(data);
  // Both removals looked the record up before either unlisted it.
  CallBackData* first = useCallBackData(data);
  CallBackData* second = useCallBackData(data);
  ASSERT_EQ(first, data);
  ASSERT_EQ(second, data);
  unlistCallBackData(nullptr, first);
  endUse(nullptr, first);
  unlistCallBackData(nullptr, second);  // not listed any more: the record stays
  EXPECT_EQ(data->uses, 1);  // the second removal's look-up (a sanitizer sees a freed one)
  endUse(nullptr, second);  // frees it
}

TEST(CallBackDataTest, ArgumentsThatAreNoRecordAreNotUsed) {
  int other = 0;
  EXPECT_EQ(useCallBackData(&other), nullptr);
  EXPECT_EQ(useCallBackData(nullptr), nullptr);
  EXPECT_EQ(callBackTrampoline(&other, nullptr), 0u);  // nothing called
  EXPECT_EQ(callBackTrampoline(nullptr, nullptr), 0x10060000u);
}

class CallBackDataCloseTest : public test::DriverFixture {
 protected:
  CallBackDataCloseTest() { putKernelFile(); }
};

// The last close removes every callback, so the records still listed go
// with it; a run under way keeps its record until it ends.
TEST_F(CallBackDataCloseTest, TheLastCloseFreesTheRecordsItsCallbacksLeft) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  auto* left = new CallBackData;
  listCallBackData(left);
  auto* running = new CallBackData;
  listCallBackData(running);
  ASSERT_EQ(useCallBackData(running), running);  // a run under way
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_EQ(BV_closeDriver(), 0u);  // not the last close: the records stay
  ASSERT_EQ(useCallBackData(left), left);
  endUse(nullptr, left);

  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(useCallBackData(left), nullptr);  // unlisted and freed (a sanitizer sees a leak otherwise)
  EXPECT_EQ(useCallBackData(running), nullptr);
  EXPECT_EQ(running->uses, 1);  // the run's use keeps it
  endUse(nullptr, running);
}

}  // namespace
}  // namespace vemrel::jni
