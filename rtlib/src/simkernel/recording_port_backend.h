// RecordingPortBackend: a port backend for tests that records every access
// in order and answers reads from the values a test set (all bits set
// otherwise).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/system_thread.h"
#include "simkernel/port_backend.h"

namespace vemrel {

struct PortAccess {
  bool write;
  std::uint16_t port;
  unsigned size;
  std::uint32_t value;
  bool operator==(const PortAccess&) const = default;
};

class RecordingPortBackend final : public PortBackend {
 public:
  std::uint32_t read(std::uint16_t port, unsigned size) override {
    const platform::ParkFreeLock lock(mutex_);
    const auto answer = answers_.find(port);
    const std::uint32_t value = answer != answers_.end() ? answer->second & portMask(size) : portMask(size);
    accesses_.push_back({false, port, size, value});
    return value;
  }
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override {
    const platform::ParkFreeLock lock(mutex_);
    accesses_.push_back({true, port, size, value});
  }
  void answer(std::uint16_t port, std::uint32_t value) {
    const platform::ParkFreeLock lock(mutex_);
    answers_[port] = value;
  }
  std::vector<PortAccess> accesses() const {
    const platform::ParkFreeLock lock(mutex_);
    return accesses_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint16_t, std::uint32_t> answers_;
  std::vector<PortAccess> accesses_;
};

}  // namespace vemrel
