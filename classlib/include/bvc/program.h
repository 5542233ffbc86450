// Program: another executable started with a command line, optionally with
// its standard input and output redirected to pipes this process holds, and
// waited for by its process id. Times are in 100-ns units.
#pragma once

#include <bvc/error_code.h>
#include <bvc/file_name.h>
#include <bvc/file_pipe.h>

#include <cstdint>
#include <memory>

namespace platform {
class ProcessHandle;
}

namespace BVC {

// Failures of start and wait (the system's error number is ORed in).
inline constexpr ErrorCode kProgramStartFailed = 0x10218000;
inline constexpr ErrorCode kProgramWaitFailed = 0x1021E000;

class Program {
 public:
  // Start flags.
  static constexpr std::uint32_t kSuspended = 0x1;  // the program runs from resume on
  static constexpr std::uint32_t kIdlePriority = 0x2;
  static constexpr std::uint32_t kHighPriority = 0x4;
  static constexpr std::uint32_t kRealtimePriority = 0x8;
  static constexpr std::uint32_t kWaitForInputIdle = 0x10;  // programs here have no input queue: no wait
  static constexpr std::uint32_t kKeepHandles = 0x20;
  static constexpr std::uint32_t kSeparateDosMachine = 0x40;  // no 16-bit programs here: no effect
  static constexpr std::uint32_t kHidden = 0x80;              // programs here show no window: no effect
  static constexpr std::uint32_t kRedirectInput = 0x100;
  static constexpr std::uint32_t kRedirectOutput = 0x200;

  explicit Program(const String& command);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts the command with the arguments (command line: command, a blank,
  // the arguments) in the directory (empty: the current one). False, with
  // the last error kProgramStartFailed and the system's error, when the
  // program cannot be started; false without a code when a pipe cannot be
  // made. A redirected pipe replaces the one of an earlier start.
  bool start(const String& arguments, std::uint32_t flags, const String& directory);
  // Lets a program started with kSuspended run (ResumeThread on its first
  // thread); false when it is gone.
  bool resume();
  // Waits until the program has ended (timeout 0: for ever), then pauses
  // 100 ms and deletes both pipes; true when it ended (or was gone), false
  // with the last error kProgramWaitFailed when the time ran out.
  bool wait(std::uint32_t timeout);

  const FileName& command() const { return command_; }
  std::uint32_t processId() const { return process_id_; }
  std::uint32_t threadId() const { return thread_id_; }
  ErrorCode lastError() const { return last_error_; }
  // The pipes of a redirected start, null without: the caller writes the
  // program's standard input into one and reads its standard output from
  // the other. They go with the next wait.
  FilePipe* inputPipe() const { return input_pipe_.get(); }
  FilePipe* outputPipe() const { return output_pipe_.get(); }

 private:
  FileName command_;
  std::unique_ptr<platform::ProcessHandle> process_;  // held with kKeepHandles
  std::uint32_t process_id_ = 0;
  std::uint32_t thread_id_ = 0;
  ErrorCode last_error_ = 0;
  std::unique_ptr<FilePipe> input_pipe_;
  std::unique_ptr<FilePipe> output_pipe_;
};

}  // namespace BVC
