// The real step callback on the driver library in virtual time: a step whose
// delay is longer than the 32-bit machine time can re-arm is shortened, never
// wrapped into a tick at once.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/controller_params.h"
#include "controller/driver_rt_module.h"
#include "driver_rt_fixture.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

bool KeepsTheRingAsItIs() { return true; }

class StepDelayTest : public DriverTest {
 protected:
  StepDelayTest() {
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::SPORT, kStepPort);
  }
  ~StepDelayTest() override {
    tvlink::detach_step_blocks();
    module_.stop();
  }
  int StepPulses() const {
    int pulses = 0;
    for (const vemrel::PortWrite& write : PortWrites()) pulses += write.port == kStepPort && (write.value & 0x02) == 0;
    return pulses;
  }

  tvlink::DriverRtModule module_{KeepsTheRingAsItIs};
};

TEST_F(StepDelayTest, ALongStepDelayWaitsInsteadOfWrappingIntoTheNextTick) {
  struct Case {
    uint32_t interval;   // in 16-unit steps
    uint32_t override_value;  // 0: no override
  };
  const Case cases[] = {
      {0x0A000000, 0},       // 2.7e9 units
      {0x00100000, 1},       // override 1/128: 2.1e9 units
      {0xFFFFFFFF, 0},       // beyond 32 bits
  };
  for (const Case& c : cases) {
    const tvlink::RtStartResult started = module_.start({});
    ASSERT_EQ(started.driver_error, 0);
    tvlink::attach_step_blocks(started.step, started.toggle);
    if (c.override_value != 0) {
      started.step->override_mode = 1;
      started.step->override_value = c.override_value;
    }
    const int before = StepPulses();
    for (const uint32_t interval : {c.interval, uint32_t{62}}) {
      tvlink::step_queue_count_queued_step();
      ASSERT_TRUE(tvlink::step_queue_put(0x03, interval, 0));
    }
    Advance(100'000);  // 10 ms
    EXPECT_EQ(StepPulses() - before, 1) << c.interval;
    const auto ahead = static_cast<int32_t>(started.step->next_tick_target_100ns - MachineTime());
    EXPECT_GT(ahead, 100'000'000) << c.interval;  // still more than 10 s to wait
    tvlink::detach_step_blocks();
    module_.stop();
  }
}

}  // namespace
}  // namespace tvlink_test
