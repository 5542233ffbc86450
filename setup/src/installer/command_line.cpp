// Programs started by a Windows command line, and waited for.
#include <velinst/command_line.h>

#include <vector>

#include "platform/named_objects.h"
#include "platform/process.h"

namespace velinst {

// Starts programs from a Windows command line and can wait for their end. The first word names the
// program, while the whole line is passed on unsplit. Process id 0 means that nothing was started,
// which is also the answer to a line without words.
std::uint32_t startCommandLine(const std::string& commandLine, const std::string& workingDirectory) {
  const std::vector<std::string> words = platform::SplitWindowsCommandLine(commandLine);
  if (words.empty()) return 0;
  platform::ProcessStartInfo info;
  info.program = words.front();
  info.command_line = commandLine;
  info.working_directory = workingDirectory;
  return platform::StartProcess(info);
}

bool waitForEnd(std::uint32_t processId) {
  const auto process = platform::ProcessHandle::Open(processId);
  return process != nullptr && process->Wait(platform::kInfiniteWait) == platform::WaitResult::kSignaled;
}

bool runAndWait(const std::string& commandLine, const std::string& workingDirectory) {
  const std::uint32_t id = startCommandLine(commandLine, workingDirectory);
  if (id == 0) return false;
  // The outcome of the wait is dropped: true says that the program was started, not that it
  // succeeded.
  waitForEnd(id);
  return true;
}

}  // namespace velinst
