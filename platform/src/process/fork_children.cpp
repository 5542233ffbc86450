// The descriptors a child of fork closes first: a short list under a lock
// that the fork holds from its preparation on, so that the child finds it
// whole and free.
#include "process/fork_children.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace platform::process {
namespace {

constexpr int kNoDescriptor = -1;

std::mutex g_mutex;
std::array<int, 16> g_descriptors = [] {
  std::array<int, 16> none{};
  none.fill(kNoDescriptor);
  return none;
}();

void LockForFork() { g_mutex.lock(); }
void UnlockAfterFork() { g_mutex.unlock(); }
void CloseInChild() {
  for (int& fd : g_descriptors) {
    if (fd != kNoDescriptor) close(fd);
    fd = kNoDescriptor;
  }
  g_mutex.unlock();
}

void RegisterForkHandlers() {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(&LockForFork, &UnlockAfterFork, &CloseInChild); });
}

}  // namespace

// A list that is full leaves the descriptor to the child: sixteen claims
// and ports are more than a process holds.
void CloseInForkChildren(int fd) {
  RegisterForkHandlers();
  const std::lock_guard lock(g_mutex);
  const auto free = std::find(g_descriptors.begin(), g_descriptors.end(), kNoDescriptor);
  if (free != g_descriptors.end()) *free = fd;
}

void ForgetInForkChildren(int fd) {
  const std::lock_guard lock(g_mutex);
  std::replace(g_descriptors.begin(), g_descriptors.end(), fd, kNoDescriptor);
}

}  // namespace platform::process
