// RunChild: posix_spawn with the test's Windows root, output into a file.
#include "support/child_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace torvik_test {

ChildResult RunChild(const std::filesystem::path& windowsRoot, const char* program,
                     const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
  const std::string outputPath = (windowsRoot / "output.txt").string();
  std::vector<std::string> environment = {"TORVIK_WINDOWS_ROOT=" + windowsRoot.string()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("TORVIK_WINDOWS_ROOT=")) environment.emplace_back(*variable);
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::filesystem::path folder = workingFolder;
  if (folder.empty() && std::filesystem::is_directory(windowsRoot / "c")) folder = windowsRoot / "c";
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  ChildResult result;
  if (posix_spawn(&child, program, &actions, nullptr, argvPointers.data(), environmentPointers.data()) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(outputPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  result.output = bytes.str();
  return result;
}

}  // namespace torvik_test
