// Starting a program the way the shell's execute operation does
// (ShellExecuteEx without a verb), then waiting for it without limit and
// reading its exit code. A file under the Windows root that the host can run
// (an ELF program, or a script starting with "#!") stands for the program;
// it inherits the environment, so it sees the same Windows root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Runs program with its parameters split by the Windows rules, in
// working_folder (empty: the host's current folder). A program path without
// a drive or a leading separator is taken in working_folder. The exit code,
// 128 + the signal's number for a program ended by a signal; nullopt (last
// error set) when it could not be started.
std::optional<uint32_t> RunProgramAndWait(std::string_view program, std::string_view parameters,
                                          std::string_view working_folder);

}  // namespace platform
