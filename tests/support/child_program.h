// A built program run as a child process on a Windows root of the test's own,
// for tests of a program's command line and exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace torvik_test {

struct ChildResult {
  int status = -1;     // the exit status, -1 when it did not exit normally
  std::string output;  // standard output and standard error
};

// Runs the program with TORVIK_WINDOWS_ROOT set to the root (the rest of the
// environment kept); its output goes through a file in the root's folder.
// The child starts in the host folder given, else in the root's drive C
// (as a user at C:\ would start it) when that exists.
ChildResult RunChild(const std::filesystem::path& windowsRoot, const char* program,
                     const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder = {});

}  // namespace torvik_test
