// While a FailingWrites lives, every write that would make a file larger
// than a few bytes fails (EFBIG), for a privileged process too: the way the
// tests make a store's write fail, its old file staying as it was.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace torvik_test {

class FailingWrites {
 public:
  FailingWrites() {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FailingWrites() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace torvik_test
