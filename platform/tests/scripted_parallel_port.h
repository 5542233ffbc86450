// A parallel port for tests in place of the host's ppdev devices
// (SetParallelPortOpener(&ScriptedParallelPort::Open)): its registers keep
// what was written, the status reads as the test set it, and the test can
// make every write fail, as on a port whose device went away.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/parallel_port.h"

namespace platform {

class ScriptedParallelPort final : public ParallelPort {
 public:
  struct State {
    std::atomic<uint8_t> data{0};
    std::atomic<uint8_t> status{0x7F};
    std::atomic<uint8_t> control{0};
    std::atomic<int> write_error{0};  // the error number of every write; 0: writes succeed
    std::atomic<int> writes{0};
    std::atomic<int> failed_writes{0};
    // The bytes set for a fatal end; -1: none.
    std::atomic<int> fatal_data{-1};
    std::atomic<int> fatal_control{-1};
    std::atomic<int> fatal_bytes_written{0};  // the times they were written now
    std::string opened;  // the device of the last open
  };
  // One port at a time; Reset before each test.
  static State& state() {
    static State shared;
    return shared;
  }
  static void Reset() {
    State& s = state();
    s.data = 0;
    s.status = 0x7F;
    s.control = 0;
    s.write_error = 0;
    s.writes = 0;
    s.failed_writes = 0;
    s.fatal_data = -1;
    s.fatal_control = -1;
    s.fatal_bytes_written = 0;
    s.opened.clear();
  }
  static std::unique_ptr<ParallelPort> Open(const std::string& device_path, std::string&) {
    state().opened = device_path;
    return std::make_unique<ScriptedParallelPort>();
  }

  uint8_t ReadData() override { return state().data; }
  uint8_t ReadStatus() override { return state().status; }
  uint8_t ReadControl() override { return state().control; }
  int WriteData(uint8_t value) override { return write(state().data, value); }
  int WriteControl(uint8_t value) override { return write(state().control, value); }
  void SetBytesAtFatalEnd(std::optional<uint8_t> data, std::optional<uint8_t> control) override {
    state().fatal_data = data ? *data : -1;
    state().fatal_control = control ? *control : -1;
  }
  int WriteBytesAtFatalEndNow() override {
    State& s = state();
    ++s.fatal_bytes_written;
    if (const int data = s.fatal_data.load(); data >= 0) s.data = static_cast<uint8_t>(data);
    if (const int control = s.fatal_control.load(); control >= 0) s.control = static_cast<uint8_t>(control);
    return 0;
  }

 private:
  static int write(std::atomic<uint8_t>& latch, uint8_t value) {
    State& s = state();
    ++s.writes;
    if (const int error = s.write_error.load(); error != 0) {
      ++s.failed_writes;
      return error;
    }
    latch = value;
    return 0;
  }
};

}  // namespace platform
