// Fuzz target: bytes from the host through tv_comm_putc into the master
// commands and the interpreter of the mode the first byte selects, on the
// virtual real-time module without threads. Between cycles the step output
// takes entries with the step callback's own code and the input ports read
// bytes of the input; a full ring is drained the same way. After the input
// the cycles go on until every line is taken and every step is out (at most
// 100), not for a fixed count: an idle cycle parses nothing.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "controller/controller.h"
#include "files/library_files.h"
#include "link/host_link.h"
#include "softctl/tests/step_output.h"
#include "steps/shared_field.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"
#include "softctl/tests/virtual_rt_module.h"

namespace {

constexpr std::string_view kModes = "0124";
constexpr std::size_t kBytesPerCycle = 32;
constexpr int kEntriesPerCycle = 64;
constexpr int kCyclesAfterInput = 100;
// Waits of the host ("$W", the start-up) pass a virtual second per poll, so
// that a dwell of a day ends within the time-out.
constexpr int32_t kHostWaitStepMs = 1000;

tvlink_test::VirtualRtModule& module() {
  static tvlink_test::VirtualRtModule instance;
  return instance;
}

std::filesystem::path& library_folder() {
  static std::filesystem::path folder;
  return folder;
}

void remove_library_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(library_folder(), ignored);
}

// What the step callback does while the cycle waits for room: it takes one.
// A wait for an input holds the full ring until the input changes, which no
// cycle reads meanwhile: the input takes the state the wait asks for.
void take_one_entry() {
  tvlink::StepMemory& memory = *tvlink::step_memory();
  tvlink_test::TakenEntry entry;
  if (tvlink_test::take_entry(memory, &entry) || !tvlink::get_waiting()) return;
  const uint32_t slot = (tvlink::load_acquire(memory.read_index) + 1) & tvlink::kStepRingMask;
  tvlink::set_input_state(memory.params[slot], memory.intervals[slot] == tvlink::kSpecialWaitInput);
}

void run_cycle(uint8_t port_byte) {
  tvlink::StepMemory& memory = *tvlink::step_memory();
  for (uint8_t& value : memory.input_values) tvlink::store_shared(value, port_byte);
  module().advance_ms(1);
  tvlink::run_cycle_callback();
  tvlink_test::TakenEntry entry;
  for (int i = 0; i < kEntriesPerCycle && tvlink_test::take_entry(memory, &entry); ++i) {
  }
  while (tv_comm_avail() != 0) tv_comm_getc();
}

// Nothing left for a cycle to do: every line taken, every step put out.
bool idle() { return !tvlink::command_ring_avail() && !tvlink::priority_ring_avail() && !tvlink::steps_queued(); }

// Sends the bytes as the host would. The dumps and the recording file of
// "@=", "@!", "@." and "@A" go to the current folder, the fuzzing run's own:
// those command letters become "@X".
class Host {
 public:
  void send(uint8_t byte) {
    if (!in_master_line_ && byte == '@') {
      in_master_line_ = true;
      command_letter_next_ = true;
    } else if (in_master_line_) {
      if (command_letter_next_ && std::string_view("=!.A").find(static_cast<char>(byte)) != std::string_view::npos) {
        byte = 'X';
      }
      command_letter_next_ = false;
      in_master_line_ = byte != '\r';
    }
    tv_comm_putc(static_cast<char>(byte));
  }
  void send(std::string_view text) {
    for (char c : text) send(static_cast<uint8_t>(c));
  }

 private:
  bool in_master_line_ = false;
  bool command_letter_next_ = false;
};

// The windows' contents are not kept: a list that grows by what each input
// logged leaves more allocated after some inputs than before, and libFuzzer
// runs each such input a second time to look for a leak.
class DiscardingDisplay final : public tvlink::ControllerDisplay {
 public:
  void open_log_window() override {}
  void close_log_window() override {}
  void show_log_window() override {}
  void minimise_log_window() override {}
  void open_status_window() override {}
  void close_status_window() override {}
  void set_status_height(int32_t) override {}
  void show_signal_boxes(bool) override {}
  void show_fourth_axis(bool) override {}
  void append_log_line(std::string_view) override {}
  void set_status_label(tvlink::StatusLabel, std::string_view) override {}
  void set_signal_boxes(uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tvlink-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  library_folder() = pattern;
  std::atexit(remove_library_folder);
  tvlink::set_library_folder(pattern);
  module().set_host_wait_step_ms(kHostWaitStepMs);
  module().reuse_blocks(true);
  tvlink::set_rt_module(&module());
  static DiscardingDisplay display;
  tvlink::set_controller_display(&display);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Every input starts from the built-in set-up: no file a "#W" wrote.
  for (const auto& entry : std::filesystem::directory_iterator(library_folder())) {
    std::filesystem::remove_all(entry.path());
  }
  tvlink::restore_builtin_parameters();
  tvlink::controller_state() = tvlink::ControllerState{};
  tv_comm_open();
  tvlink::set_step_ring_wait_duty(take_one_entry);

  Host host;
  // A CR first ends a master line an earlier input left unfinished.
  host.send("\r@@\r@M");
  // The mode's own digit selects it; any other byte picks one by its value.
  const bool digit = kModes.find(static_cast<char>(data[0])) != std::string_view::npos;
  host.send(digit ? data[0] : static_cast<uint8_t>(kModes[data[0] % kModes.size()]));
  host.send("\r");
  run_cycle(0);
  std::size_t cycles = 0;
  for (std::size_t pos = 1; pos < size; pos += kBytesPerCycle) {
    for (std::size_t i = pos; i < std::min(size, pos + kBytesPerCycle); ++i) host.send(data[i]);
    run_cycle(data[cycles++ % size]);
  }
  for (int i = 0; i < kCyclesAfterInput && !idle(); ++i) run_cycle(data[cycles++ % size]);
  tv_comm_close();
  return 0;
}
