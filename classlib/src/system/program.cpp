// Program on the platform's process start: the redirection pipes, the
// command line, and the wait by process id.
#include <bvc/program.h>

#include <chrono>
#include <thread>

#include "platform/process.h"
#include "platform/windows_errors.h"
#include "system/wait_time.h"

namespace BVC {
namespace {

platform::PriorityClass priorityOf(std::uint32_t flags) {
  if ((flags & Program::kRealtimePriority) != 0) return platform::PriorityClass::kRealtime;
  if ((flags & Program::kHighPriority) != 0) return platform::PriorityClass::kHigh;
  if ((flags & Program::kIdlePriority) != 0) return platform::PriorityClass::kIdle;
  return platform::PriorityClass::kNormal;
}

// A new pipe whose one end goes to the child; null when none can be made.
std::unique_ptr<FilePipe> newPipe() {
  auto pipe = std::make_unique<FilePipe>();
  return pipe->open() ? std::move(pipe) : nullptr;
}

}  // namespace

Program::Program(const String& command) : command_(command) {}

Program::~Program() = default;

bool Program::start(const String& arguments, std::uint32_t flags, const String& directory) {
  process_.reset();
  platform::ProcessStartInfo info;
  if ((flags & kRedirectOutput) != 0) {
    output_pipe_ = newPipe();
    if (output_pipe_ == nullptr) return false;
    info.standard_output = output_pipe_->writeHandle();
  }
  if ((flags & kRedirectInput) != 0) {
    input_pipe_ = newPipe();
    if (input_pipe_ == nullptr) return false;
    info.standard_input = input_pipe_->readHandle();
  }
  info.program = command_.text();
  info.command_line = std::string(command_.text()) + " " + arguments.text();
  info.working_directory = directory.text();
  info.priority = priorityOf(flags);

  info.suspended = (flags & kSuspended) != 0;
  const std::uint32_t started = platform::StartProcess(info);
  // Only the child keeps the ends it was given: the output reads its end
  // once the child has gone, and input written after the child has gone
  // fails instead of filling the pipe for nobody.
  if (output_pipe_ != nullptr) output_pipe_->closeWrite();
  if (input_pipe_ != nullptr) input_pipe_->closeRead();
  if (started == 0) {
    last_error_ = codeWithSystemError(kProgramStartFailed, platform::LastError());
    return false;
  }
  process_id_ = thread_id_ = started;  // a program's first thread carries its process's id here
  if ((flags & kKeepHandles) != 0) process_ = platform::ProcessHandle::Open(started);
  return true;
}

bool Program::resume() { return process_id_ != 0 && platform::ResumeProcess(process_id_); }

bool Program::wait(std::uint32_t timeout) {
  std::unique_ptr<platform::ProcessHandle> process = std::move(process_);
  if (process == nullptr) process = platform::ProcessHandle::Open(process_id_);
  if (process == nullptr) return true;  // gone already
  const platform::WaitResult result = process->Wait(detail::waitMilliseconds(timeout));
  const std::uint32_t error = platform::LastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  process.reset();
  input_pipe_.reset();
  output_pipe_.reset();
  if (result == platform::WaitResult::kSignaled) return true;
  last_error_ = codeWithSystemError(kProgramWaitFailed,
                                    result == platform::WaitResult::kTimedOut ? platform::kErrorTimeout : error);
  return false;
}

}  // namespace BVC
