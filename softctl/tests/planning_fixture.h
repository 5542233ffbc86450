// A step ring of the test's own, with no controller running, for driving the
// move planners, the ramp follower and the braking rules directly from the
// test thread, and a text form of the queued entries for golden files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "step_output.h"
#include "steps/step_memory.h"

namespace tvlink_test {

class PlanningTest : public ::testing::Test {
 protected:
  // Built-in parameters applied, RES12 1 (the 4th axis's direction line as
  // appended), the follower at rest and an empty ring attached.
  void SetUp() override;
  void TearDown() override;

  // Ramp of one axis: top and start speed (steps/s with PW 0) and ramp time.
  static void SetRamp(int axis, int32_t top, int32_t start, int32_t ramp_ms);
  // Every axis the same ramp, speeds in steps per second (PW 0).
  static void SetAllRamps(int32_t top, int32_t start, int32_t ramp_ms);

  // Entries after the read index, oldest first; the ring is left as it is.
  std::vector<TakenEntry> Queued() const;
  std::vector<uint32_t> QueuedStepIntervals() const;
  // One line per queued entry: step entries "interval param class stepdir",
  // special entries their name and parameter.
  std::string QueuedText() const;
  // Outputs count entries with the step callback's own code.
  void Consume(int32_t count);

  std::unique_ptr<tvlink::StepMemory> step_;
  std::unique_ptr<tvlink::ToggleMemory> toggle_;
};

}  // namespace tvlink_test
