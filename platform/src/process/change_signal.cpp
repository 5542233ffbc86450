// The change signal on a futex.
#include "platform/change_signal.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace platform {
namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex is the count's own word");

uint32_t* WordOf(std::atomic<uint32_t>& count) { return reinterpret_cast<uint32_t*>(&count); }

// The C library declares syscall() and pthread_setcanceltype() unable to
// throw, so a caller's clean-ups would be left out around them and a
// cancellation acting inside them could not unwind those; called through
// pointers the compiler cannot see through, they may throw as the
// library's own blocking calls may.
long (*volatile g_futex_call)(long, ...) = &syscall;
int (*volatile g_set_cancel_type)(int, int*) = &pthread_setcanceltype;

// The waiter's count goes back however the wait ends, a cancellation's
// unwind included.
class Waiting {
 public:
  explicit Waiting(std::atomic<uint32_t>& waiters) : waiters_(waiters) { waiters_.fetch_add(1, std::memory_order_seq_cst); }
  ~Waiting() { waiters_.fetch_sub(1, std::memory_order_seq_cst); }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  std::atomic<uint32_t>& waiters_;
};

}  // namespace

bool ChangeSignal::WaitPast(uint32_t seen, Deadline deadline) {
  pthread_testcancel();
  const Waiting waiting(waiters_);
  // After the waiter is counted: a Notify that did not see it has moved
  // the count already, and the futex refuses to sleep on a moved word.
  if (count_.load(std::memory_order_seq_cst) != seen) return true;
  timespec until{};
  if (deadline) {
    // steady_clock is CLOCK_MONOTONIC, the bitset wait's clock.
    const auto since_epoch = deadline->time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    if (seconds.count() < 0) return false;
    until.tv_sec = static_cast<time_t>(seconds.count());
    until.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
  }
  // The system call is where a termination may end the thread, as it may
  // inside the C library's own blocking calls.
  int type = PTHREAD_CANCEL_DEFERRED;
  g_set_cancel_type(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
  const long result = g_futex_call(SYS_futex, WordOf(count_), FUTEX_WAIT_BITSET_PRIVATE, seen,
                              deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
  const int error = errno;
  g_set_cancel_type(type, nullptr);
  return result == 0 || error != ETIMEDOUT;
}

void ChangeSignal::Notify() {
  count_.fetch_add(1, std::memory_order_seq_cst);
  if (waiters_.load(std::memory_order_seq_cst) != 0) syscall(SYS_futex, WordOf(count_), FUTEX_WAKE_PRIVATE, INT_MAX);
}

}  // namespace platform
