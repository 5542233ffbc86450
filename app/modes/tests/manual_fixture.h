// Fixture of the manual-mode tests: the mode fixture with the manual panel's
// timer on every tick, the mode started online or offline, the machine
// placed, and the lines the controller received from a mark on.
#pragma once

#include <cstdint>
#include <string>

#include "modes/manual/manual_window.h"
#include "modes/tests/mode_fixture.h"

class ManualTest : public ModeTest {
 public:
  // One tick and the panel's timer.
  void Tick();
  void RunTicks(int32_t ms);
  // Ticks until the manual sub-step is subStep; false when limit_ms passed first.
  bool RunUntilSubStep(int32_t subStep, int32_t limit_ms = 10000);
  // The machine (and what the program knows of it) at X, Y, Z and the 4th axis.
  void Place(int32_t x, int32_t y, int32_t z, int32_t u = 0);
  // Connected (referenced, homed) and the mode at rest, its set-up sent.
  void StartOnline();
  // The mode at rest without a controller.
  void StartOffline();
  // Ends the mode from idle and ticks until it is gone.
  void End();

  // The lines the controller received since the last Mark, each ended by "|".
  void Mark() { mark_ = sim_->Lines().size(); }
  std::string Sent() const;

  TRecordingManualWindow& Panel() { return RecordingManualWindow(); }

 private:
  std::size_t mark_ = 0;
};
