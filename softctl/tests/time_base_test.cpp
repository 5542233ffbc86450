// The time base: milliseconds since midnight and comparisons across midnight.
#include <gtest/gtest.h>

#include "base/rt_module.h"
#include "base/time_base.h"
#include "virtual_rt_module.h"

namespace tvlink_test {
namespace {

// Each test gets its own fixture object, so its virtual clock is independent; TearDown detaches
// the module before that object is destroyed, leaving no dangling pointer behind.
class TvlinkTimeBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { tvlink::set_rt_module(&module_); }
  void TearDown() override { tvlink::set_rt_module(nullptr); }
  VirtualRtModule module_;
};

TEST_F(TvlinkTimeBaseTest, TimeOfDayInMilliseconds) {
  EXPECT_EQ(tvlink::time_of_day_ms({13, 45, 30, 25}), 49530250);
  // The base counts in hundredths: 259 ms past the second become 25 hundredths, so the last 9 ms
  // drop out and 49530250 is read.
  module_.set_time_ms(49530259);
  tvlink::time_base_refresh();
  EXPECT_EQ(tvlink::time_base_ms(), 49530250);
  tvlink::time_base_clear();
  EXPECT_EQ(tvlink::time_base_ms(), 0);
}

TEST_F(TvlinkTimeBaseTest, ElapsedTimeCountsAcrossMidnight) {
  const struct {
    int32_t since_ms;
    int32_t now_ms;
    int32_t elapsed_ms;
  } cases[] = {
      {86399990, 0, 10}, {86399990, 86399990, 0}, {100, 350, 250}, {0, 86399990, 86399990}, {500, 490, 86399990},
  };
  for (const auto& c : cases) {
    module_.set_time_ms(c.now_ms);
    tvlink::time_base_refresh();
    EXPECT_EQ(tvlink::time_base_elapsed_ms(c.since_ms), c.elapsed_ms) << c.since_ms << " -> " << c.now_ms;
  }
}

TEST_F(TvlinkTimeBaseTest, WaitEndsAcrossMidnight) {
  module_.set_time_ms(tvlink::kMsPerDay - 5);
  tvlink::time_base_refresh();
  tvlink::time_base_wait_ms(20);
  // The wait starts from a reading of 86399990, so 20 ms have elapsed once the clock reads 10.
  EXPECT_GE(module_.time_ms(), 10);
  EXPECT_LT(module_.time_ms(), 30);
}

TEST(TvlinkSystemTimeOfDayTest, FieldsAreInRange) {
  const tvlink::TimeOfDay now = tvlink::system_time_of_day();
  EXPECT_GE(now.hours, 0);
  EXPECT_LT(now.hours, 24);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LT(now.hundredths, 100);
}

}  // namespace
}  // namespace tvlink_test
