// Starting programs with posix_spawn and waiting for them through process
// descriptors, with the program and the folders named by Windows paths.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "base/ascii_case.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

// Turns a request in Windows terms into a posix_spawn of a host file and returns the child's
// process id, which ResumeProcess and ProcessHandle::Open then take. The program and the folder
// are resolved before anything is spawned, so a wrong name fails with no child made. Failures set
// the last error and come back as zero, null, false, an empty string or a failed wait.
extern char** environ;

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info{};
  // A directory can pass the X_OK test too, so the test for a regular file is needed beside it.
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info{};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasPath(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

// The name as written, then, for "x.exe", "x".
std::vector<std::string> NameForms(std::string_view name) {
  std::vector<std::string> forms{std::string(name)};
  // Longer than four characters, so that a bare ".exe" does not yield an empty name.
  if (name.size() > 4 && base::EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".exe")) {
    forms.emplace_back(name.substr(0, name.size() - 4));
  }
  return forms;
}

std::string FindOnHostPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // An empty entry in PATH means the current directory: "/a::/b" is searched as "/a", "." and
    // "/b".
    const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// The first executable match wins, from ProgramDir's folder through the three Windows directories
// to the host's PATH. A file that may not be run is passed over and the search goes on.
std::string FindBareName(const std::string& name) {
  if (const auto beside = FindFileNoCase(ProgramDir() + name); beside && IsExecutableFile(*beside)) return *beside;
  for (const std::string& folder : {CurrentWindowsDirectory(), SystemDirectory(), WindowsDirectory()}) {
    const std::string host = HostPathOf(folder + (folder.ends_with('\\') ? "" : "\\") + name);
    if (IsExecutableFile(host)) return host;
  }
  return FindOnHostPath(name);
}

// Nice values run from -20, the most favoured, to 19. For 0 StartProcess makes no setpriority
// call, so a normal child keeps the value it inherits.
int NiceOf(PriorityClass priority) {
  switch (priority) {
    case PriorityClass::kIdle: return 19;
    case PriorityClass::kHigh: return -10;
    case PriorityClass::kRealtime: return -20;
    case PriorityClass::kNormal: break;
  }
  return 0;
}

// The host folder the child starts in; empty to stay where this process is.
bool ChildFolder(const std::string& windows_folder, std::string& host_folder) {
  if (windows_folder.empty()) {
    const std::string current = HostPathOf(CurrentWindowsDirectory());
    // A current directory missing on the host is no error, unlike a missing folder the caller
    // named: the child then stays in this process's own.
    host_folder = IsDirectory(current) ? current : std::string();
    return true;
  }
  host_folder = HostPathOf(windows_folder);
  if (IsDirectory(host_folder)) return true;
  SetLastError(kErrorDirectory);
  return false;
}

}  // namespace

std::string FindProgram(std::string_view program) {
  if (program.size() >= 2 && program.front() == '"' && program.back() == '"') {
    program = program.substr(1, program.size() - 2);
  }
  // A file that is there but may not be run is refused as Windows refuses it.
  bool not_runnable = false;
  // An embedded null would cut the name short at c_str() and could match another file.
  if (!program.empty() && program.find('\0') == std::string_view::npos) {
    for (const std::string& form : NameForms(program)) {
      const std::string found = HasPath(form) ? HostPathOf(form) : FindBareName(form);
      if (IsExecutableFile(found)) return found;
      struct stat status{};
      // Only a form with a path can set this, since FindBareName returns an executable file or
      // nothing.
      not_runnable = not_runnable || (!found.empty() && stat(found.c_str(), &status) == 0 && S_ISREG(status.st_mode));
    }
  }
  SetLastError(not_runnable ? kErrorAccessDenied : kErrorFileNotFound);
  return {};
}

uint32_t StartProcess(const ProcessStartInfo& info) {
  const std::string host_program = FindProgram(info.program);
  if (host_program.empty()) return 0;
  std::string folder;
  if (!ChildFolder(info.working_directory, folder)) return 0;

  std::vector<std::string> words = SplitWindowsCommandLine(info.command_line);
  // The program still needs an argv[0], so its name as the caller gave it stands in for an empty
  // command line.
  if (words.empty()) words.push_back(info.program);
  // Suspended, a shell stops itself before it replaces itself by the
  // program: the process exists, the program has not run a single step.
  std::string spawned = host_program;
  if (info.suspended) {
    // Set before the insertion moves it: the shell takes the word after its script as $0 and the
    // rest as "$@", so "prog a b" runs the file found with a and b. The exec keeps the process id,
    // so the id returned stays the program's.
    words[0] = host_program;
    words.insert(words.begin(), {"sh", "-c", "kill -STOP $$ && exec \"$0\" \"$@\""});
    spawned = "/bin/sh";
  }
  std::vector<char*> argv;
  // These point into the strings of words, which must not change until the spawn is done.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // A negative descriptor leaves the child the stream it inherits.
  if (info.standard_input >= 0) posix_spawn_file_actions_adddup2(&actions, info.standard_input, 0);
  if (info.standard_output >= 0) posix_spawn_file_actions_adddup2(&actions, info.standard_output, 1);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The child starts with no signal blocked and broken pipes fatal again,
  // whatever the starting thread held back at that moment.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  const int result = posix_spawn(&child, spawned.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    // posix_spawn returns its error number, so the result is passed on and not errno.
    SetLastErrorFromErrno(result);
    return 0;
  }
  if (const int nice = NiceOf(info.priority); nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(child), nice);
  if (info.suspended) {
    // Left waitable (WNOWAIT), so that a later wait still sees the child.
    siginfo_t stopped{};
    // Waits until the shell has stopped, as a SIGCONT sent earlier would be lost and the child
    // would then stop for good. WEXITED ends the wait also when the shell dies first.
    while (waitid(P_PID, static_cast<id_t>(child), &stopped, WSTOPPED | WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
  return static_cast<uint32_t>(child);
}

bool ResumeProcess(uint32_t process_id) {
  // Id 0 is refused because kill would signal the caller's whole process group.
  if (process_id == 0 || kill(static_cast<pid_t>(process_id), SIGCONT) != 0) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return true;
}

std::unique_ptr<ProcessHandle> ProcessHandle::Open(uint32_t process_id) {
  // The descriptor stays with this one process, even if its id is used again after it ended.
  const long descriptor = process_id == 0 ? -1 : syscall(SYS_pidfd_open, static_cast<pid_t>(process_id), 0u);
  if (descriptor < 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<ProcessHandle>(new ProcessHandle(static_cast<int>(descriptor), process_id));
}

ProcessHandle::~ProcessHandle() { close(descriptor_); }

WaitResult ProcessHandle::Wait(uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that a poll interrupted by a signal goes on with the time left and does not
  // start over.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd ended{descriptor_, POLLIN, 0};
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms != kInfiniteWait) {
      // Rounded up: with 0.4 ms left, rounding down would poll for 0 ms and time out early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    const int ready = poll(&ended, 1, wait_ms);
    if (ready > 0) break;
    if (ready == 0) return WaitResult::kTimedOut;
    if (errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return WaitResult::kFailed;
    }
  }
  // A child of this process is reaped here; for any other process there is
  // nothing to collect.
  siginfo_t info{};
  // WNOHANG keeps this from blocking, and si_pid stays 0 when nothing was collected. A later Wait
  // finds the child already reaped and leaves exit_code_ as it is.
  if (waitid(P_PIDFD, static_cast<id_t>(descriptor_), &info, WEXITED | WNOHANG) == 0 && info.si_pid != 0) {
    // A child ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    exit_code_ = info.si_code == CLD_EXITED ? static_cast<uint32_t>(info.si_status)
                                            : 128u + static_cast<uint32_t>(info.si_status);
  }
  return WaitResult::kSignaled;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace platform
