// One instance of a program per user: a second instance learns that the first
// runs and can ask it to come to the front.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/windows_root.h"

namespace platform {

enum class InstanceLockRefusal : unsigned char {
  kNone,
  kNotALockFile,  // something else lies at the lock's place
  kCannotBeMade,  // nothing lies there, and no lock file can be made
};

// The first guard of a program name holds an flock on "<name>.lock" in folder
// for as long as it lives (the system drops it when the process ends, however
// it ends) and listens on the Unix socket "<name>.sock" beside it. The default
// folder is that of the registry, because a second instance hands its file
// over through the registry, so both must see the same one.
class SingleInstanceGuard {
 public:
  // programName is compared without regard to ASCII letter case.
  // bringToFront runs in the first instance, on the guard's own thread, once
  // for each request of a second instance; a GUI program posts it on to its
  // GUI thread. It should return quickly: the second instance waits for it.
  explicit SingleInstanceGuard(std::string_view programName,
                               std::function<void()> bringToFront = {},
                               std::string folder = WindowsRootDir());
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // True unless another process holds the lock of this program, or the
  // lock cannot be had (Refused).
  bool IsFirstInstance() const { return first_ && refusal_.empty(); }
  // True when something other than a lock file lies at the lock's place (a
  // link, dangling or not, a folder, a FIFO, a device, a file that will not
  // open), or when no lock can be made there (a read-only root, a folder
  // the user may not write): whether another instance runs cannot be told,
  // so the start ends, saying why (RefusalText). What lies there is never
  // followed, replaced nor removed.
  bool Refused() const { return !refusal_.empty(); }
  const std::string& RefusalText() const { return refusal_; }
  InstanceLockRefusal RefusalKind() const { return refusal_kind_; }
  const std::string& LockPath() const { return lock_path_; }

  // In a second instance: asks the first to come to the front and returns
  // true once its handler has run; false in the first instance, or when the
  // first did not answer within timeout (it may still be starting: the
  // request is retried until then).
  bool RequestBringToFront(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

 private:
  void Listen();
  void Serve();
  void AnswerRequest(int connection);

  std::string folder_;
  std::string lock_path_;
  std::string socket_path_;
  std::function<void()> bring_to_front_;
  bool first_ = true;
  std::string refusal_;
  InstanceLockRefusal refusal_kind_ = InstanceLockRefusal::kNone;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int stop_fd_ = -1;  // eventfd that ends the listening thread
  std::thread listener_;
};

}  // namespace platform
