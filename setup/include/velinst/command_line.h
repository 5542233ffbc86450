// Other programs started by a Windows command line: the program is its
// first word and the whole line gives the argument vector, both by the
// Windows rules, so a quoted program path keeps its blanks and every
// argument stays apart from the program.
#pragma once

#include <cstdint>
#include <string>

namespace velinst {

// Starts a command line; the process id, 0 when it did not start (the
// thread's last error tells why).
std::uint32_t startCommandLine(const std::string& commandLine, const std::string& workingDirectory = {});
// Waits without limit for the process to end; false when it cannot be waited for.
bool waitForEnd(std::uint32_t processId);
// Starts a command line and waits for its end without limit; false when it did not start.
bool runAndWait(const std::string& commandLine, const std::string& workingDirectory = {});

}  // namespace velinst
