// The controller fixture with the step output driven by the test: entries
// are taken and carried out by the step callback's own code (step_output.h),
// which keeps the motion state, and a simulated machine can turn switch
// inputs on and off by position.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller_fixture.h"

namespace tvlink_test {

class ModeTest : public ControllerTest {
 protected:
  struct Exchange {
    const char* line;
    const char* reply;
  };

  // Opens the controller and switches to the mode; mode 2 first marks the
  // machine referenced.
  void OpenInMode(int32_t mode);
  // Sends each line alone and compares its replies, byte-exact.
  void ExpectTranscript(std::initializer_list<Exchange> exchanges);
  // Takes up to max_entries entries from the ring, as ticks of the step
  // callback would. Returns the entries taken.
  int32_t Output(int32_t max_entries);
  // Cycles, each followed by output of per_cycle entries and the machine
  // hook, until done returns true or max_cycles have run. Returns the
  // replies sent meanwhile.
  std::string RunUntil(const std::function<bool()>& done, int32_t per_cycle = 200, int32_t max_cycles = 20000);
  // Text of the queued entries (step_output.h).
  std::string Queued() const;

  // Called after every output: sets inputs from the axis positions.
  std::function<void()> machine_;
  // Special entries taken by Output, by kind.
  std::vector<int32_t> specials_taken_ = std::vector<int32_t>(11, 0);
};

}  // namespace tvlink_test
