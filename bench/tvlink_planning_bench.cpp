// Move planning of the software axis controller: step entries per second that
// plan_move produces through the ramp follower, the time to build a ramp
// table, and the step rate the output makes of a commanded one (the planning
// unit of 1/596000 s against the output's 16 x 100 ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "files/parameter_load.h"
#include "planning/contour_inputs.h"
#include "planning/move_planner.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "steps/shared_field.h"
#include "steps/step_queue.h"

namespace {

constexpr double kOutputUnitSeconds = 16 * 100e-9;

// A controller set-up with its own step ring; nothing outputs the steps, the
// benchmark empties the ring whenever the planner finds it full.
class PlanningBench {
 public:
  explicit PlanningBench(int32_t row_steps_per_s) {
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::PW, 0);
    tvlink::set_param(tvlink::Param::RES12, 1);
    tvlink::controller_state() = tvlink::ControllerState{};
    tvlink::reset_parameter_defaults();
    tvlink::init_step_memory(*step_);
    tvlink::init_toggle_memory(*toggle_);
    tvlink::attach_step_blocks(step_.get(), toggle_.get());
    tvlink::apply_parameters();
    for (int axis = 0; axis < tvlink::kAxisCount; ++axis) {
      tvlink::set_param(tvlink::axis_param(tvlink::Param::MG1, axis), 24000);
      tvlink::set_param(tvlink::axis_param(tvlink::Param::SG1, axis), 500);
      tvlink::set_param(tvlink::axis_param(tvlink::Param::RZ1, axis), 200);
    }
    tvlink::reset_axis_ramps_from_parameters();
    tvlink::speed_row(0).speed = row_steps_per_s;
    tvlink::mark_all_speed_rows();
    tvlink::set_planner_speed_row(0);
  }
  ~PlanningBench() { tvlink::detach_step_blocks(); }

  // What the step callback would have output by now.
  void drain() {
    tvlink::store_release(step_->read_index, tvlink::load_shared(step_->write_index));
    tvlink::store_shared(step_->queued_steps, 0);
  }
  // Plans the whole move, emptying the ring whenever it is full.
  void plan(tvlink::MoveDeltas deltas) {
    tvlink::plan_move(deltas, true);
    while (deltas != tvlink::MoveDeltas{}) {
      drain();
      tvlink::plan_move(deltas, false);
    }
  }

 private:
  std::unique_ptr<tvlink::StepMemory> step_ = std::make_unique<tvlink::StepMemory>();
  std::unique_ptr<tvlink::ToggleMemory> toggle_ = std::make_unique<tvlink::ToggleMemory>();
};

void BM_PlanLongMoves(benchmark::State& state) {
  PlanningBench bench(12000);
  constexpr int32_t kLeadSteps = 200000;
  int64_t entries = 0;
  for (auto _ : state) {
    bench.plan({kLeadSteps, 73000, 1200, 0});
    tvlink::ramp_to_stop();
    bench.drain();
    entries += kLeadSteps;
  }
  state.SetItemsProcessed(entries);
}
BENCHMARK(BM_PlanLongMoves)->Unit(benchmark::kMillisecond);

// A contour of short moves in the job mode, each through the path-speed
// adaptation (vector correction and curvature).
void BM_PlanContourInJobMode(benchmark::State& state) {
  PlanningBench bench(12000);
  tvlink::controller_state().controller_mode = 2;
  tvlink::set_param(tvlink::Param::DY, 1 | 2);
  constexpr int32_t kMoves = 1000;
  const std::array<tvlink::MoveDeltas, 4> sides = {
      tvlink::MoveDeltas{60, 25, 0, 0}, {-20, 61, 0, 0}, {-58, -30, 0, 0}, {24, -55, 0, 0}};
  int64_t entries = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kMoves; ++i) {
      tvlink::contour_inputs().xy_change_radians = 0.2 + 0.3 * (i % 4);
      const tvlink::MoveDeltas& side = sides[i % sides.size()];
      bench.plan(side);
      entries += std::max(std::abs(side[0]), std::abs(side[1]));
    }
    tvlink::ramp_to_stop();
    bench.drain();
  }
  state.SetItemsProcessed(entries);
}
BENCHMARK(BM_PlanContourInJobMode)->Unit(benchmark::kMillisecond);

// Ramp shape 0..3 at 24000 steps/s top speed and 200 ms ramp time.
void BM_BuildRampTable(benchmark::State& state) {
  PlanningBench bench(12000);
  tvlink::set_param(tvlink::Param::RP, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    tvlink::mark_axis_ramp(0);
    tvlink::build_ramp_table(0, 0);
    benchmark::DoNotOptimize(tvlink::axis_ramp(0).ramp);
  }
  state.counters["entries"] = tvlink::axis_ramp(0).ramp;
}
BENCHMARK(BM_BuildRampTable)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The speed row's commanded rate against the rate the step output makes of
// its interval: planned in 1/596000 s, output in units of 1.6 us.
void BM_ResultingSpeed(benchmark::State& state) {
  PlanningBench bench(static_cast<int32_t>(state.range(0)));
  uint32_t target = 0;
  for (auto _ : state) {
    tvlink::mark_all_speed_rows();
    target = tvlink::build_ramp_table(0, 0);
    benchmark::DoNotOptimize(target);
  }
  const double interval = target;
  const double resulting = 1.0 / (interval * kOutputUnitSeconds);
  const double ratio = resulting / static_cast<double>(state.range(0));
  // Within a few percent where the units fit: an interval far from the
  // commanded rate (or none) is not the row's, and no figure.
  if (target == 0 || ratio < 0.5 || ratio > 2) {
    state.SkipWithError("the speed row gave no interval of its rate");
    return;
  }
  state.counters["commanded_steps_per_s"] = static_cast<double>(state.range(0));
  state.counters["interval"] = interval;
  state.counters["resulting_steps_per_s"] = resulting;
  state.counters["resulting_per_commanded"] = ratio;
}
BENCHMARK(BM_ResultingSpeed)->Arg(100)->Arg(1000)->Arg(6000)->Arg(12000)->Arg(24000);

}  // namespace
