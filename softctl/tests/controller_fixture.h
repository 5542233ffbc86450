// A controller opened through the exports on the virtual real-time module and
// the headless display, with its files in a folder of the test's own, driven
// cycle by cycle from the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/controller_display.h"
#include "support/temp_folder.h"
#include "virtual_rt_module.h"

namespace tvlink_test {

// Port of the inputs the fixture assigns.
inline constexpr uint32_t kTestInputPort = 0x379;

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // tv_comm_open; the start-up's replies are dropped.
  void Open();
  void Close();
  // Every reply byte waiting, taken through the exports.
  std::string TakeReplies();
  // Sends the line, runs one cycle and returns its replies.
  std::string Command(const std::string& line);
  // Advances the virtual clock by ms and runs one cycle.
  void Cycle(int32_t ms = 1);
  std::vector<std::string> LogLines() const;
  bool Logged(const std::string& line) const;

  // Assigns logical input n to a bit of the test port (input bytes are taken
  // at once: PZEIT is 0 unless the test sets it).
  void AssignInput(int32_t n, int32_t bit, bool inverted = false);
  // Makes an assigned input active or inactive on the port.
  void SetInput(int32_t n, bool active);
  // Appends step entries that count as queued steps.
  void QueueSteps(int32_t count);

  // The library's folder of this test (with a trailing '/'): empty at the
  // start, removed at the end.
  std::unique_ptr<torvik_test::TempFolder> temp_folder_;
  std::string folder_;
  VirtualRtModule module_;
  tvlink::HeadlessDisplay display_;
  std::map<uint32_t, uint8_t> port_bytes_;
  bool open_ = false;
};

}  // namespace tvlink_test
