// The planning fixture.
#include "planning_fixture.h"

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"
#include "planning/contour_inputs.h"
#include "planning/move_planner.h"
#include "planning/path_speed.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "steps/backlash.h"
#include "steps/step_queue.h"

namespace tvlink_test {

// Gives each planning test a known start and lets it shape ramps and read or drain the queued
// steps. Planner, follower and parameters live outside the fixture, so SetUp resets them and
// attaches a fresh ring, and TearDown puts the defaults back. Tests set ramps, plan moves into the
// ring, then look at copies of its entries or take them out.
void PlanningTest::SetUp() {
  tvlink::restore_builtin_parameters();
  tvlink::set_param(tvlink::Param::RES12, 1);
  tvlink::set_param(tvlink::Param::PW, 0);
  tvlink::controller_state() = tvlink::ControllerState{};
  tvlink::clear_signal_tables();
  tvlink::reset_parameter_defaults();
  tvlink::set_planner_speed_row(0);
  tvlink::contour_inputs() = tvlink::ContourInputs{};
  tvlink::reset_backlash();
  tvlink::reset_move_planner();
  tvlink::reset_path_speed();
  tvlink::ramp_follower() = tvlink::RampFollower{};
  tvlink::set_current_ramp_class(0);
  step_ = std::make_unique<tvlink::StepMemory>();
  toggle_ = std::make_unique<tvlink::ToggleMemory>();
  tvlink::init_step_memory(*step_);
  tvlink::init_toggle_memory(*toggle_);
  tvlink::attach_step_blocks(step_.get(), toggle_.get());
  tvlink::apply_parameters();
  // A move starts from rest only with the ring marked drained and no step queued; both hold from
  // here.
  tvlink::set_drained(true);
}

void PlanningTest::TearDown() {
  // Comes first because the fixture frees both blocks once the test is over.
  tvlink::detach_step_blocks();
  for (int axis = 0; axis < tvlink::kAxisCount; ++axis) tvlink::set_axis_position(axis, 0);
  tvlink::restore_builtin_parameters();
  tvlink::reset_parameter_defaults();
  tvlink::apply_parameters();
  tvlink::controller_state() = tvlink::ControllerState{};
}

void PlanningTest::SetRamp(int axis, int32_t top, int32_t start, int32_t ramp_ms) {
  tvlink::set_param(tvlink::axis_param(tvlink::Param::MG1, axis), top);
  tvlink::set_param(tvlink::axis_param(tvlink::Param::SG1, axis), start);
  tvlink::set_param(tvlink::axis_param(tvlink::Param::RZ1, axis), ramp_ms);
  tvlink::axis_ramp(axis).speed = top;
  tvlink::axis_ramp(axis).rampstart = start;
  // The speed rows are marked as well, since a row's intervals depend on the top speeds of the
  // axes.
  tvlink::mark_axis_ramp(axis);
  tvlink::mark_all_speed_rows();
}

void PlanningTest::SetAllRamps(int32_t top, int32_t start, int32_t ramp_ms) {
  for (int axis = 0; axis < tvlink::kAxisCount; ++axis) SetRamp(axis, top, start, ramp_ms);
}

std::vector<TakenEntry> PlanningTest::Queued() const { return queued_entries(*step_); }

std::vector<uint32_t> PlanningTest::QueuedStepIntervals() const {
  std::vector<uint32_t> intervals;
  for (const TakenEntry& entry : Queued()) {
    // Special entries keep their kind in the interval field, so values up to kLastSpecialKind are
    // not step times.
    if (entry.interval > tvlink::kLastSpecialKind) intervals.push_back(entry.interval);
  }
  return intervals;
}

std::string PlanningTest::QueuedText() const { return queued_text(*step_); }

void PlanningTest::Consume(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    TakenEntry entry;
    // Fails on an empty ring or one held by a wait; the assertion leaves Consume, but the calling
    // test runs on.
    ASSERT_TRUE(take_entry(*step_, &entry));
  }
}

}  // namespace tvlink_test
