// Runs a piece of a test in a forked child process, standing for a second
// program of the suite: its exit status is the piece's result.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace platform {

// The child leaves with _exit, so nothing of the parent's test runs twice.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform
