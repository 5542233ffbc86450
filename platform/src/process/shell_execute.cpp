// Programs started by Windows path with posix_spawn and waited for.
#include "platform/shell_execute.h"



#include "platform/process.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

// A drive prefix or a leading backslash keeps the program as given, even "C:tool.exe"; otherwise
// "tool.exe" in "C:\Apps" becomes "C:\Apps\tool.exe".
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
  ProcessStartInfo start;
  start.program = ProgramPath(program, working_folder);
  // The quotes hold a path with spaces together as the first argument; the parameters go in
  // unchanged, so the caller quotes them where needed.
  start.command_line = "\"" + start.program + "\" " + std::string(parameters);
  start.working_directory = working_folder;
  const uint32_t process_id = StartProcess(start);
  if (process_id == 0) return std::nullopt;
  const std::unique_ptr<ProcessHandle> process = ProcessHandle::Open(process_id);
  // An empty result here, unlike the one above, comes after the start succeeded: the program may
  // have run or still be running.
  if (process == nullptr || process->Wait(kInfiniteWait) != WaitResult::kSignaled) return std::nullopt;
  return process->ExitCode();
}

}  // namespace platform
