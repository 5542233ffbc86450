// How long a program of the suite waits for a lock that another process
// holds (a hive's, services.lock, the list of pending file operations):
// never without end. A wait that runs out gives the lock up with a word on
// standard error that names the lock and, where the system tells, its
// holder; the call that waited then fails (the registry's LockTimedOut, the
// Windows error kErrorTimeout), and the program says which lock it could
// not have (LastLockGivenUp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The longest one wait lasts; tests set a shorter one (a zero or negative
// limit restores it).
inline constexpr std::chrono::milliseconds kDefaultLockWaitLimit{10000};
std::chrono::milliseconds LockWaitLimit();
void SetLockWaitLimit(std::chrono::milliseconds limit);

// A lock this process gave up on: the lock file, who held it (the
// holders as LockHolders names them; empty where the system does not
// tell) and how long the wait was.
struct LockGivenUp {
  std::string path;
  std::vector<std::string> holders;
  std::chrono::seconds waited{0};
  // "<lock file>: held by pid 1234 (velinst) for 10 s; given up" ("held by
  // another process" where the holder is not known).
  std::string Text() const;
};
// The last lock this process gave up on; nullopt while none was.
std::optional<LockGivenUp> LastLockGivenUp();
// Forgets it (a program that has said it).
void ForgetLockGivenUp();

// The processes that hold an flock on the file of that device and inode,
// as the system lists them (/proc/locks, the waiters left out); "pid 1234
// (velinst)" each.
std::vector<std::string> LockHolders(dev_t device, ino_t inode);
// The holders' process ids in a text of the form of /proc/locks.
std::vector<pid_t> FlockHoldersInListing(std::string_view listing, dev_t device, ino_t inode);

}  // namespace platform
