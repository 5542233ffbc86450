// Other programs as Windows starts and waits for them (CreateProcess,
// OpenProcess, WaitForSingleObject): a Windows command line is split into
// the argument vector by the Windows rules, the program and the working
// directory are Windows paths mapped onto the host, and the child is started
// with posix_spawn. Failures set the thread's last error (windows_errors.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/named_objects.h"

namespace platform {

// The words of a command line as the Windows C run time splits it: blanks
// and tabs separate; a double quote switches quoting on and off; 2n
// backslashes before a quote give n backslashes and a quote that switches,
// 2n+1 give n backslashes and a literal quote; other backslashes are
// literal; two quotes inside quotes give one literal quote. The first word,
// the program, ends at the first blank outside quotes, backslashes taken as
// they are.
std::vector<std::string> SplitWindowsCommandLine(std::string_view command_line);

// The host file a program name stands for: a name with a path (a '\', '/'
// or a drive) is a Windows path; a bare name is looked for beside the
// running program, in the current Windows directory, the system and the
// Windows directory, and then along the host's PATH. Host programs carry no
// ".exe", so a name ending in it is also tried without. Empty (last error
// kErrorFileNotFound) when none is an executable file.
std::string FindProgram(std::string_view program);

// CreateProcess's priority classes; the child's nice value follows them as
// far as the system allows (raising needs a privilege and is otherwise left
// out).
enum class PriorityClass : uint8_t { kNormal, kIdle, kHigh, kRealtime };

struct ProcessStartInfo {
  std::string program;       // as FindProgram takes it
  std::string command_line;  // its words are the argument vector (the program's own name first)
  // Windows path; empty: the current Windows directory (when it exists on the host).
  std::string working_directory;
  // Descriptors that become the child's standard input and output; -1: this
  // process's own. Every other descriptor of this process that is marked
  // close-on-exec stays out of the child.
  int standard_input = -1;
  int standard_output = -1;
  PriorityClass priority = PriorityClass::kNormal;
  // CREATE_SUSPENDED: the process is made but the program does not run
  // until ResumeProcess (its argv[0] is then the host program's path).
  bool suspended = false;
};

// CreateProcess: the new process's id, 0 on failure. The child inherits the
// environment. A suspended start returns once the process stands still.
uint32_t StartProcess(const ProcessStartInfo& info);

// ResumeThread on the first thread of a process started suspended: its
// program starts. False (kErrorInvalidParameter) when no such process exists.
bool ResumeProcess(uint32_t process_id);

// A process opened for waiting (a process descriptor): it stays reachable
// until the handle closes, even after it ended.
class ProcessHandle {
 public:
  // OpenProcess with synchronise access: nullptr (kErrorInvalidParameter)
  // when no process of that id exists.
  static std::unique_ptr<ProcessHandle> Open(uint32_t process_id);
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  // kSignaled once the process has ended (a child of this process is then
  // reaped), kTimedOut after timeout_ms (kInfiniteWait: no limit), kFailed.
  WaitResult Wait(uint32_t timeout_ms);
  uint32_t Id() const { return id_; }
  // GetExitCodeProcess once Wait has seen the end of a child of this
  // process: its exit code, 128 + the signal's number for one ended by a
  // signal; nullopt before, or for a process that is not this one's child.
  std::optional<uint32_t> ExitCode() const { return exit_code_; }

 private:
  ProcessHandle(int descriptor, uint32_t id) : descriptor_(descriptor), id_(id) {}
  int descriptor_;
  uint32_t id_;
  std::optional<uint32_t> exit_code_;
};

// GetCurrentProcessId.
uint32_t CurrentProcessId();

}  // namespace platform
