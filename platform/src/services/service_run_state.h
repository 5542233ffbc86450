// The run states of the services, shared by every process of the suite:
// "services-state.txt" in the Windows root, one line "<state> <name>" per
// service that is not stopped, under an flock on "services.lock".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::services {

class RunStateFile {
 public:
  // Takes the lock (exclusive to change states) and reads the file; a file
  // that cannot be read counts as listing no service.
  explicit RunStateFile(bool exclusive);
  ~RunStateFile();
  RunStateFile(const RunStateFile&) = delete;
  RunStateFile& operator=(const RunStateFile&) = delete;

  // False when the lock could not be taken (the Windows root cannot be made,
  // or another process held it for the whole wait: TimedOut).
  bool Locked() const { return lock_fd_ >= 0; }
  bool TimedOut() const { return timed_out_; }
  // kServiceStopped for a service the file does not list. Names compare
  // without regard to ASCII letter case.
  uint32_t StateOf(std::string_view name) const;
  void Set(std::string_view name, uint32_t state);
  // Writes the file atomically; 0 or the errno value.
  int Save() const;

 private:
  int lock_fd_ = -1;
  bool timed_out_ = false;
  std::vector<std::pair<uint32_t, std::string>> entries_;
};

}  // namespace platform::services
