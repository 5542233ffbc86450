// The controller fixture of the tests.
#include "controller_fixture.h"

#include <algorithm>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "controller/controller.h"
#include "files/library_files.h"
#include "io/signal_table.h"
#include "step_output.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {

// Resets the library's shared state (folder, parameters, controller state, spindle override) and
// registers the virtual module and the display before each test; TearDown unregisters them. In
// between, a test opens the controller, sends lines and runs the cycles itself. port_bytes_ keeps
// the last byte of each input port, so SetInput can change one bit and leave the others.
void ControllerTest::SetUp() {
  temp_folder_ = std::make_unique<torvik_test::TempFolder>("tvlink-test");
  folder_ = temp_folder_->path().string() + "/";
  tvlink::set_library_folder(folder_);
  tvlink::restore_builtin_parameters();
  tvlink::set_param(tvlink::Param::PZEIT, 0);
  tvlink::controller_state() = tvlink::ControllerState{};
  tvlink::spindle_override() = 0;
  tvlink::set_rt_module(&module_);
  tvlink::set_controller_display(&display_);
}

void ControllerTest::TearDown() {
  // Closes first, while the module and display the controller works with are still registered.
  Close();
  tvlink::set_rt_module(nullptr);
  tvlink::set_controller_display(nullptr);
  tvlink::set_library_folder("");
  temp_folder_.reset();
}

void ControllerTest::Open() {
  tv_comm_open();
  open_ = true;
  TakeReplies();
}

void ControllerTest::Close() {
  // A test may have closed already; one that calls tv_comm_open itself must set open_ to be closed
  // here.
  if (!open_) return;
  tv_comm_close();
  open_ = false;
}

std::string ControllerTest::TakeReplies() {
  std::string replies;
  while (tv_comm_avail() != 0) replies.push_back(static_cast<char>(tv_comm_getc()));
  return replies;
}

std::string ControllerTest::Command(const std::string& line) {
  // Nothing is appended: the line must bring its own "\r".
  tv_comm_puts(line.c_str());
  Cycle();
  return TakeReplies();
}

void ControllerTest::Cycle(int32_t ms) {
  module_.advance_ms(ms);
  tvlink::controller_cycle();
}

std::vector<std::string> ControllerTest::LogLines() const {
  const auto lines = display_.log_lines();
  return {lines.begin(), lines.end()};
}

bool ControllerTest::Logged(const std::string& line) const {
  const auto lines = display_.log_lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void ControllerTest::AssignInput(int32_t n, int32_t bit, bool inverted) {
  ASSERT_EQ(tvlink::define_input(n, kTestInputPort, bit, inverted), 0);
  // An inverted input needs its bit high to be inactive, so a zero byte would not do.
  SetInput(n, false);
}

void ControllerTest::SetInput(int32_t n, bool active) {
  tvlink::SignalDefinition definition;
  ASSERT_TRUE(tvlink::get_input_definition(n, &definition));
  uint8_t& byte = port_bytes_[definition.port];
  const uint8_t mask = static_cast<uint8_t>(1u << definition.bit);
  // Bit 3 inverted and inactive: false != true, so 0x08 is set.
  if (active != definition.inverted) {
    byte |= mask;
  } else {
    byte &= static_cast<uint8_t>(~mask);
  }
  tvlink::StepMemory* memory = tvlink::step_memory();
  // The blocks are gone after a close, so inputs are set while the controller is open.
  ASSERT_NE(memory, nullptr);
  for (int slot = 0; slot < tvlink::kPortSlots; ++slot) {
    if (static_cast<uint32_t>(static_cast<uint16_t>(memory->input_ports[slot])) == definition.port) {
      set_port_input(*memory, slot, byte);
    }
  }
}

void ControllerTest::QueueSteps(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
    tvlink::step_queue_count_queued_step();
  }
}

}  // namespace tvlink_test
