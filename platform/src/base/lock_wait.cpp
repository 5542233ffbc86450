// Bounded waits for flocks, and who holds a lock as /proc/locks tells.
#include "base/lock_wait.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "base/posix_file.h"
#include "base/retried_call.h"
#include "platform/lock_waits.h"

namespace platform {
namespace {

// Takes an flock by trying without blocking until a deadline; on giving up it tells the lock's
// path and its holders, found by matching the file's device and inode against /proc/locks.
// LockWithinLimit drives this: a timeout goes through SayGivenUp, which prints the text and keeps
// it for LastLockGivenUp, and the file then joins a set that cuts later waits to a single try. One
// mutex guards the kept report and the set, while the limit is an atomic of its own.
std::atomic<std::int64_t> g_limit_ms{kDefaultLockWaitLimit.count()};

// What this process gave up, under its mutex. Made on first use and never
// destroyed, as every object of the platform's that would otherwise need a
// constructor or destructor at namespace scope: a library's load (the
// driver library's constructor, which reads the registry) comes before the
// initialisers of the library's namespace-scope objects, and its detach at
// the process's end after their destructors.
struct GivenUpLocks {
  std::mutex mutex;
  std::optional<LockGivenUp> last;
  std::set<std::pair<dev_t, ino_t>> files;
};
GivenUpLocks& GivenUp() {
  static auto* const made = new GivenUpLocks;
  return *made;
}

// The next word of text after its blanks, and the rest behind it.
std::string_view NextWord(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  // A line that runs out of words yields empty ones, which ReadNumber and NamesFile refuse, so a
  // short line is passed over.
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be digits: "12x" fails, though value may already hold 12 by then.
  return error == std::errc() && end == text.data() + text.size();
}

// "maj:min:inode", the device's numbers in hexadecimal.
bool NamesFile(std::string_view word, dev_t device, ino_t inode) {
  const std::size_t first = word.find(':');
  const std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned int major_number = 0;
  unsigned int minor_number = 0;
  unsigned long long inode_number = 0;
  return ReadNumber(word.substr(0, first), major_number, 16) &&
         ReadNumber(word.substr(first + 1, second - first - 1), minor_number, 16) &&
         ReadNumber(word.substr(second + 1), inode_number) && major_number == major(device) &&
         minor_number == minor(device) && inode_number == inode;
}

std::string HolderText(pid_t pid) {
  std::string name;
  // The result is ignored on purpose: a holder that has ended since the listing was read leaves
  // name empty and is told by its pid alone.
  posix_file::ReadWholeFile("/proc/" + std::to_string(pid) + "/comm", name, nullptr, true);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return "pid " + std::to_string(pid) + (name.empty() ? std::string() : " (" + name + ")");
}

void SayGivenUp(int fd, const std::string& path, std::chrono::milliseconds waited) {
  LockGivenUp given_up;
  given_up.path = path;
  struct stat info{};
  // The files in /proc are read and the text printed before the mutex is taken, so slow output
  // holds up no other thread's lock call.
  if (fstat(fd, &info) == 0) given_up.holders = LockHolders(info.st_dev, info.st_ino);
  // Rounds down: a wait of 1999 ms is told as 1 s.
  given_up.waited = std::chrono::duration_cast<std::chrono::seconds>(waited);
  std::fprintf(stderr, "%s\n", given_up.Text().c_str());
  GivenUpLocks& locks = GivenUp();
  std::lock_guard lock(locks.mutex);
  locks.last = std::move(given_up);
}

}  // namespace

std::chrono::milliseconds LockWaitLimit() { return std::chrono::milliseconds(g_limit_ms.load()); }

void SetLockWaitLimit(std::chrono::milliseconds limit) {
  // Zero or a negative limit brings back the default instead of turning the wait off.
  g_limit_ms.store(limit.count() > 0 ? limit.count() : kDefaultLockWaitLimit.count());
}

std::string LockGivenUp::Text() const {
  std::string by;
  for (const std::string& holder : holders) by += (by.empty() ? "" : ", ") + holder;
  return path + ": held by " + (by.empty() ? std::string("another process") : by) + " for " +
         std::to_string(waited.count()) + " s; given up";
}

std::optional<LockGivenUp> LastLockGivenUp() {
  GivenUpLocks& locks = GivenUp();
  std::lock_guard lock(locks.mutex);
  return locks.last;
}

void ForgetLockGivenUp() {
  GivenUpLocks& locks = GivenUp();
  std::lock_guard lock(locks.mutex);
  locks.last.reset();
}

std::vector<pid_t> FlockHoldersInListing(std::string_view listing, dev_t device, ino_t inode) {
  std::vector<pid_t> holders;
  while (!listing.empty()) {
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    std::string_view line = listing.substr(0, end);
    // The last line may lack its line break, so the step past it is capped at what is left.
    listing.remove_prefix(std::min(end + 1, listing.size()));
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line
    // has "->" after the number.
    NextWord(line);
    // In a waiter's line this word is "->", so only holders pass.
    if (NextWord(line) != "FLOCK") continue;
    NextWord(line);
    NextWord(line);
    pid_t pid = 0;
    // The operands run left to right, and each NextWord moves line on: the pid has to be read
    // before the file's numbers.
    if (!ReadNumber(NextWord(line), pid) || pid <= 0 || !NamesFile(NextWord(line), device, inode)) continue;
    // A process holding a shared lock through two opens of the file has two lines but is named
    // once.
    if (std::find(holders.begin(), holders.end(), pid) == holders.end()) holders.push_back(pid);
  }
  return holders;
}

std::vector<std::string> LockHolders(dev_t device, ino_t inode) {
  std::string listing;
  std::vector<std::string> holders;
  if (posix_file::ReadWholeFile("/proc/locks", listing, nullptr, true) != 0) return holders;
  for (const pid_t pid : FlockHoldersInListing(listing, device, inode)) holders.push_back(HolderText(pid));
  return holders;
}

int LockWithinLimit(int fd, int kind, const std::string& path) {
  struct stat info{};
  const bool known = fstat(fd, &info) == 0;
  const std::pair<dev_t, ino_t> file{info.st_dev, info.st_ino};
  GivenUpLocks& locks = GivenUp();
  bool given_up_before = false;
  if (known) {
    std::lock_guard lock(locks.mutex);
    given_up_before = locks.files.contains(file);
  }
  const auto start = std::chrono::steady_clock::now();
  // With no time allowed the loop still makes one try, since the deadline is checked after it.
  const auto deadline = start + (given_up_before ? std::chrono::milliseconds(0) : LockWaitLimit());
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const int error = LockWithoutWaiting(fd, kind);
    if (error == 0) {
      if (given_up_before) {
        std::lock_guard lock(locks.mutex);
        // Once taken, the file gets the full wait again the next time it is held.
        locks.files.erase(file);
      }
      return 0;
    }
    if (error != EWOULDBLOCK) return error;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // Sleeps double from 1 ms up to 50 ms, and the last is cut to the time left: with a limit of
    // 100 ms, 1 + 2 + 4 + 8 + 16 + 32 = 63, then about 37.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  // Only the first timeout is told; the single tries after it fail silently.
  if (!given_up_before) {
    SayGivenUp(fd, path, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    if (known) {
      // Locked only after SayGivenUp has returned, because that takes the same mutex, which is not
      // recursive.
      std::lock_guard lock(locks.mutex);
      locks.files.insert(file);
    }
  }
  return ETIMEDOUT;
}

}  // namespace platform
