// Programs started by Windows path with posix_spawn and waited for.
#include "platform/shell_execute.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/process.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

extern char** environ;

namespace platform {
namespace {

uint32_t StartError(int error_number) {
  switch (error_number) {
    case ENOEXEC: return kErrorBadExeFormat;
    case ENOENT: return kErrorFileNotFound;
    default: return WindowsErrorFromErrno(error_number);
  }
}

std::string ProgramPath(std::string_view program, std::string_view working_folder) {
  const bool relative = !(program.size() >= 2 && program[1] == ':') && !program.starts_with('\\');
  if (!relative || working_folder.empty()) return std::string(program);
  std::string path(working_folder);
  if (!path.ends_with('\\')) path += '\\';
  return path + std::string(program);
}

}  // namespace


std::optional<uint32_t> RunProgramAndWait(std::string_view program, std::string_view parameters,
                                          std::string_view working_folder) {
  const std::string host_program = HostPathOf(ProgramPath(program, working_folder));
  if (host_program.empty()) return std::nullopt;
  // The parameters split as the words after a program name.
  std::vector<std::string> arguments = SplitWindowsCommandLine("x " + std::string(parameters));
  arguments.erase(arguments.begin());
  arguments.insert(arguments.begin(), host_program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string host_folder;
  if (!working_folder.empty()) {
    host_folder = HostPathOf(working_folder);
    if (host_folder.empty()) {
      posix_spawn_file_actions_destroy(&actions);
      return std::nullopt;
    }
    posix_spawn_file_actions_addchdir_np(&actions, host_folder.c_str());
  }
  pid_t child = 0;
  const int error = posix_spawn(&child, host_program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    SetLastError(StartError(error));
    return std::nullopt;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return std::nullopt;
    }
  }
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return static_cast<uint32_t>(WEXITSTATUS(status));
}

}  // namespace platform
