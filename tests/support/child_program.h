// A built program run as a child process on a Windows root of the test's own,
// for tests of a program's command line and exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvik_test {

struct ChildResult {
  int status = -1;     // the exit status, -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, 0 when it exited
  std::string output;  // standard output and standard error
};

// Runs the program with TORVIK_WINDOWS_ROOT set to the root (the rest of the
// environment kept); its output goes through a file in the root's folder.
// The child starts in the host folder given, else in the root's drive C
// (as a user at C:\ would start it) when that exists.
ChildResult RunChild(const std::filesystem::path& windowsRoot, const char* program,
                     const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder = {});

// A child started as RunChild starts it, for programs that run at the same
// time: each writes its output to a file of its own name in the root's
// folder. One still running when the object goes is killed.
class StartedChild {
 public:
  StartedChild(const std::filesystem::path& windowsRoot, const char* program, const std::vector<std::string>& arguments,
               const std::string& outputName, const std::filesystem::path& workingFolder = {});
  ~StartedChild();
  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;

  // The result once the child has ended; nullopt, the child killed, when it
  // did not end within the limit.
  std::optional<ChildResult> waitFor(std::chrono::milliseconds limit);
  // Sends the signal to a child still running and waits for its end (its
  // result's signal says whether the signal ended it); the result of a
  // child that had ended before.
  ChildResult endWith(int signal);
  // The child's process id while it runs; 0 once it was waited for.
  pid_t pid() const { return pid_; }

 private:
  ChildResult finish(int status);

  std::string outputPath_;
  pid_t pid_ = 0;  // 0: not started, or waited for already
};

}  // namespace torvik_test
