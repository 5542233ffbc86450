// Logical signals: definitions, port slots, states, debouncing and edges.
#include <gtest/gtest.h>

#include <vector>

#include "base/controller_params.h"
#include "base/time_base.h"
#include "controller_fixture.h"
#include "io/signal_table.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

using TvlinkSignalTableTest = ControllerTest;

TEST_F(TvlinkSignalTableTest, InvertedInputIsActiveWhileItsBitReadsZero) {
  Open();
  AssignInput(10, 2, true);
  Cycle();
  EXPECT_EQ(tvlink::step_memory()->input_values[0], 0x04);
  EXPECT_FALSE(tvlink::input_active(10));
  SetInput(10, true);
  Cycle();
  EXPECT_EQ(tvlink::step_memory()->input_values[0], 0x00);
  EXPECT_TRUE(tvlink::input_active(10));
}

TEST_F(TvlinkSignalTableTest, SixteenPortsAtMost) {
  Open();
  tvlink::clear_signal_tables();
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(tvlink::define_input(i, 0x100 + i, 0, false), 0) << i;
  EXPECT_EQ(tvlink::define_input(16, 0x200, 0, false), 1);
  EXPECT_FALSE(tvlink::input_configured(16));
  EXPECT_EQ(tvlink::define_input(17, 0x105, 3, true), 0);
  tvlink::SignalDefinition definition;
  ASSERT_TRUE(tvlink::get_input_definition(17, &definition));
  EXPECT_EQ(definition.port, 0x105u);
  EXPECT_EQ(definition.bit, 3);
  EXPECT_TRUE(definition.inverted);
  EXPECT_EQ(tvlink::define_input(17, 0, 0, false), 0);
  EXPECT_FALSE(tvlink::get_input_definition(17, &definition));
}

TEST_F(TvlinkSignalTableTest, OutputsWithAndWithoutPortBit) {
  Open();
  tvlink::output_set(5);
  EXPECT_TRUE(tvlink::output_is_on(5));
  ASSERT_EQ(tvlink::define_output(7, 0x378, 2, false), 0);
  ASSERT_EQ(tvlink::define_output(8, 0x378, 3, true), 0);
  Cycle();
  EXPECT_EQ(tvlink::step_memory()->output_values[0], 0x08);  // 8 is off, inverted
  tvlink::output_set(7);
  tvlink::output_set(8);
  Cycle();
  EXPECT_EQ(tvlink::step_memory()->output_values[0], 0x04);
  EXPECT_EQ(tvlink::toggle_memory()->output_shadow[0], 0x04);
  EXPECT_EQ(tvlink::step_memory()->output_ports[0], 0x378);
}

// The module learns the off state of every output port, with each output
// at its inactive level (an inverted one high), whether it is on or not,
// and anew whenever a definition changes; it is what the controller's own
// switch-off writes.
TEST_F(TvlinkSignalTableTest, TheOutputsOffStateIsDeclaredPerPort) {
  Open();
  ASSERT_EQ(tvlink::define_output(7, 0x378, 2, false), 0);
  ASSERT_EQ(tvlink::define_output(8, 0x378, 7, true), 0);
  ASSERT_EQ(tvlink::define_output(219, 0x37A, 0, false), 0);  // the charge pump
  ASSERT_EQ(tvlink::define_output(9, 0x37A, 3, true), 0);
  tvlink::output_set(7);
  tvlink::output_set(9);
  Cycle();
  using Off = std::vector<tvlink::OutputOffByte>;
  EXPECT_EQ(module_.declared_off_state(), (Off{{0x378, 0x80}, {0x37A, 0x08}}));
  ASSERT_EQ(tvlink::define_output(10, 0x278, 1, true), 0);
  EXPECT_EQ(module_.declared_off_state(), (Off{{0x378, 0x80}, {0x37A, 0x08}, {0x278, 0x02}}));
  ASSERT_EQ(tvlink::define_output(8, 0, 0, false), 0);  // no longer an output of 378h
  tvlink::all_outputs_off();
  tvlink::write_outputs();
  EXPECT_EQ(module_.declared_off_state()[0].value, tvlink::step_memory()->output_values[0]);
  EXPECT_EQ(module_.declared_off_state()[1].value, tvlink::step_memory()->output_values[1]);
  EXPECT_EQ(module_.declared_off_state()[2].value, tvlink::step_memory()->output_values[2]);
}

// An output moved to another pin, or taken off its port, while it is on:
// its old pin goes to its off level (an inverted one high) and stays there,
// in what the port gets and in the declared off state; a pin another output
// still uses keeps that output's level, and so does one whose move was
// refused.
TEST_F(TvlinkSignalTableTest, AnOutputMovedOrRemovedWhileOnLeavesItsOldPinOff) {
  Open();
  ASSERT_EQ(tvlink::define_output(7, 0x378, 2, false), 0);
  ASSERT_EQ(tvlink::define_output(8, 0x378, 3, true), 0);
  ASSERT_EQ(tvlink::define_output(9, 0x378, 5, false), 0);
  ASSERT_EQ(tvlink::define_output(10, 0x378, 5, false), 0);  // shares 9's pin
  for (const int32_t n : {7, 8, 9, 10}) tvlink::output_set(n);
  Cycle();
  ASSERT_EQ(tvlink::step_memory()->output_values[0], 0x24);
  ASSERT_EQ(tvlink::define_output(7, 0x278, 1, false), 0);  // moved, still on
  ASSERT_EQ(tvlink::define_output(8, 0, 0, false), 0);      // no output any more
  ASSERT_EQ(tvlink::define_output(10, 0x278, 4, false), 0);  // 9 still drives 378h bit 5
  Cycle();
  EXPECT_EQ(tvlink::step_memory()->output_values[0], 0x28);
  EXPECT_EQ(tvlink::step_memory()->output_values[1], 0x12);
  using Off = std::vector<tvlink::OutputOffByte>;
  EXPECT_EQ(module_.declared_off_state(), (Off{{0x378, 0x08}, {0x278, 0x00}}));
  // A move refused (every port slot holds another port) leaves the pin on.
  for (int32_t n = 20; n < 34; ++n) ASSERT_EQ(tvlink::define_output(n, 0x100 + n, 0, false), 0);
  ASSERT_EQ(tvlink::define_output(9, 0x300, 0, false), 1);
  Cycle();
  EXPECT_EQ(tvlink::step_memory()->output_values[0], 0x28);
  tvlink::all_outputs_off();
  tvlink::write_outputs();
  EXPECT_EQ(tvlink::step_memory()->output_values[0], 0x08);
  EXPECT_EQ(tvlink::step_memory()->output_values[1], 0x00);
}

TEST_F(TvlinkSignalTableTest, SignalOutputsFollowTheBitsOfTheValue) {
  Open();
  tvlink::set_signal_outputs(0x7E);
  tvlink::set_signal_outputs(0x81);
  EXPECT_TRUE(tvlink::output_is_on(242));
  EXPECT_TRUE(tvlink::output_is_on(249));
  for (int32_t n = 243; n <= 248; ++n) EXPECT_FALSE(tvlink::output_is_on(n)) << n;
}

TEST_F(TvlinkSignalTableTest, OutputEntriesOfTheStepOutputReachTheSignals) {
  Open();
  AssignInput(30, 0);
  SetInput(30, true);
  tvlink::step_memory()->output_states[12] = 1;
  Cycle();
  EXPECT_TRUE(tvlink::output_is_on(12));
  EXPECT_EQ(tvlink::step_memory()->input_states[30], 1);
  tvlink::step_memory()->output_states[12] = 0;
  Cycle();
  EXPECT_FALSE(tvlink::output_is_on(12));
}

// A port byte counts as stable once it stayed the same for PZEIT
// milliseconds of the machine time: a bit that toggles every millisecond is
// never taken.
TEST_F(TvlinkSignalTableTest, DebounceTakesOnlyStableBytes) {
  tvlink::set_param(tvlink::Param::PZEIT, 2);
  Open();
  AssignInput(40, 0);
  for (int i = 0; i < 30; ++i) {
    SetInput(40, i % 2 == 0);
    Cycle(1);
    EXPECT_FALSE(tvlink::input_active(40)) << i;
  }
  SetInput(40, true);
  Cycle(10);
  EXPECT_FALSE(tvlink::input_active(40));
  Cycle(10);
  EXPECT_TRUE(tvlink::input_active(40));
}

// A change is taken once the machine time has advanced PZEIT milliseconds
// past it, not before.
TEST_F(TvlinkSignalTableTest, DebounceWaitsPzeitMilliseconds) {
  tvlink::set_param(tvlink::Param::PZEIT, 30);
  Open();
  AssignInput(40, 0);
  Cycle(10);
  SetInput(40, true);
  Cycle(10);  // the change is seen
  int32_t waited_ms = 0;
  while (!tvlink::input_active(40) && waited_ms < 100) {
    Cycle(10);
    waited_ms += 10;
  }
  EXPECT_EQ(waited_ms, 30);
}

TEST_F(TvlinkSignalTableTest, DebounceTakesAChangeRightAfterMidnight) {
  tvlink::set_param(tvlink::Param::PZEIT, 2);
  Open();
  AssignInput(40, 0);
  module_.set_time_ms(tvlink::kMsPerDay - 11);
  SetInput(40, true);
  Cycle(10);  // 23:59:59.99: the change is seen
  EXPECT_FALSE(tvlink::input_active(40));
  Cycle(10);  // 00:00:00.00
  EXPECT_TRUE(tvlink::input_active(40));
}

TEST_F(TvlinkSignalTableTest, WithoutDebounceEveryChangeIsTakenAtOnce) {
  Open();
  AssignInput(40, 0);
  for (int i = 0; i < 6; ++i) {
    SetInput(40, i % 2 == 0);
    Cycle();
    EXPECT_EQ(tvlink::input_active(40), i % 2 == 0) << i;
  }
}

TEST_F(TvlinkSignalTableTest, EdgesAreReportedOncePerChange) {
  Open();
  AssignInput(50, 0);
  EXPECT_FALSE(tvlink::input_rising(99));  // no port bit: never an edge
  SetInput(50, true);
  Cycle();
  EXPECT_TRUE(tvlink::input_rising(50));
  EXPECT_FALSE(tvlink::input_rising(50));
  EXPECT_FALSE(tvlink::input_falling(50));
  SetInput(50, false);
  Cycle();
  EXPECT_TRUE(tvlink::input_falling(50));
  EXPECT_FALSE(tvlink::input_falling(50));
}

}  // namespace
}  // namespace tvlink_test
