// RunChild and StartedChild: posix_spawn with the test's Windows root, output into a file.
#include "support/child_program.h"

#include <fcntl.h>
#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

// Starts a program with its output sent to a file, then collects its exit status and that output.
// The constructor spawns the child; waitFor and endWith reap it and pass the wait status to
// finish, which reads the file. pid_ carries the state between them: nonzero means a child that
// still has to be reaped, and the destructor kills and reaps such a child.
extern char** environ;

namespace torvik_test {

StartedChild::StartedChild(const std::filesystem::path& windowsRoot, const char* program,
                           const std::vector<std::string>& arguments, const std::string& outputName,
                           const std::filesystem::path& workingFolder)
    : outputPath_((windowsRoot / outputName).string()) {
  std::vector<std::string> environment = {"TORVIK_WINDOWS_ROOT=" + windowsRoot.string()};
  // An inherited root is left out, so the child finds only the one put first in the list.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("TORVIK_WINDOWS_ROOT=")) environment.emplace_back(*variable);
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  // Pointers are taken only once the vector is complete, because a later insertion could move the
  // strings and leave them dangling.
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of descriptor 1: standard error then shares its file offset, and the
  // two streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::filesystem::path folder = workingFolder;
  if (folder.empty() && std::filesystem::is_directory(windowsRoot / "c")) folder = windowsRoot / "c";
  // Actions run in the order they were added, so a relative output path is opened before the child
  // changes folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The signals a user sends end it as they would, whatever the test ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (posix_spawn(&pid_, program, &actions, &attributes, argvPointers.data(), environmentPointers.data()) != 0) {
    // After a failed spawn the content of pid_ is unspecified; 0 keeps the other methods from
    // signalling or waiting for a stray process.
    pid_ = 0;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

StartedChild::~StartedChild() {
  if (pid_ == 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

ChildResult StartedChild::finish(int status) {
  // The child has been reaped and its id may be reused, so the destructor must not signal it.
  pid_ = 0;
  ChildResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::ifstream in(outputPath_, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  result.output = bytes.str();
  return result;
}

std::optional<ChildResult> StartedChild::waitFor(std::chrono::milliseconds limit) {
  // A wait status of -1 counts as neither exited nor signalled, so the result has status -1 and
  // signal 0.
  if (pid_ == 0) return finish(-1);
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // Polled before the deadline is checked, so even a limit of zero collects a child that has
    // already ended.
    if (waitpid(pid_, &status, WNOHANG) == pid_) return finish(status);
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
  return std::nullopt;
}

ChildResult StartedChild::endWith(int signal) {
  if (pid_ == 0) return finish(-1);
  int status = 0;
  // A child that has already ended is reaped here without a signal, and its own status is
  // reported.
  if (waitpid(pid_, &status, WNOHANG) == pid_) return finish(status);
  kill(pid_, signal);
  // A signal handled by the test can interrupt the wait, which is then repeated so that status is
  // filled in.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  return finish(status);
}

ChildResult RunChild(const std::filesystem::path& windowsRoot, const char* program,
                     const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
  StartedChild child(windowsRoot, program, arguments, "output.txt", workingFolder);
  return *child.waitFor(std::chrono::hours(24));
}

}  // namespace torvik_test
