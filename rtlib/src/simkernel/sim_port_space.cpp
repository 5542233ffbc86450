// The simulated port space and its parallel-port models.
#include "simkernel/sim_port_space.h"

#include <algorithm>

#include "platform/clock.h"

namespace vemrel {
namespace {

constexpr std::uint16_t kDataOffset = 0;
constexpr std::uint16_t kControlOffset = 2;

}  // namespace

std::uint8_t* SimPortSpace::latchOf(std::uint16_t port) {
  for (std::size_t i = 0; i < std::size(kParallelPortBases); ++i) {
    const auto offset = static_cast<std::uint16_t>(port - kParallelPortBases[i]);
    if (offset == kDataOffset) return &latches_[i][0];
    if (offset == kControlOffset) return &latches_[i][1];
  }
  return nullptr;
}

std::uint32_t SimPortSpace::read(std::uint16_t port, unsigned size) {
  const std::lock_guard lock(mutex_);
  std::uint32_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    std::uint8_t byte = input_[address];
    if (const std::uint8_t* latch = latchOf(address)) {
      byte = *latch;
    } else {
      const SimMachine::Inputs driven = machine_.inputsOf(address);
      byte = static_cast<std::uint8_t>((byte & ~driven.mask) | driven.value);
    }
    value |= std::uint32_t{byte} << (8 * i);
  }
  return value;
}

void SimPortSpace::write(std::uint16_t port, std::uint32_t value, unsigned size) {
  const std::int64_t now = platform::GetClock().PerformanceCounter();
  const std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    if (std::uint8_t* latch = latchOf(address)) *latch = byte;
    machine_.outputWritten(address, byte);
  }
  if (log_.size() == kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
  log_.push_back({now, port, static_cast<std::uint16_t>(size), value});
  ++write_count_;
}

void SimPortSpace::inject(std::uint16_t port, std::uint32_t value, unsigned size) {
  const std::lock_guard lock(mutex_);
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    input_[address] = byte;
    if (std::uint8_t* latch = latchOf(address)) *latch = byte;
  }
}

std::vector<PortWrite> SimPortSpace::writes() const {
  const std::lock_guard lock(mutex_);
  return log_;
}

SimPortWriteLog SimPortSpace::recentWrites() const {
  const std::lock_guard lock(mutex_);
  SimPortWriteLog recent{};
  recent.count = static_cast<std::uint32_t>(write_count_);
  const std::size_t first = log_.size() > kSimLogEntries ? log_.size() - kSimLogEntries : 0;
  for (std::size_t i = first; i < log_.size(); ++i) {
    recent.entries[i - first] = {log_[i].port, log_[i].size, log_[i].value};
  }
  return recent;
}

void SimPortSpace::clearWrites() {
  const std::lock_guard lock(mutex_);
  log_.clear();
  write_count_ = 0;
}

void SimPortSpace::reset() {
  const std::lock_guard lock(mutex_);
  input_.fill(0xFF);
  for (auto& latch : latches_) latch[0] = latch[1] = 0;
  log_.clear();
  write_count_ = 0;
  configureMachineLocked(machine_.config());
}

void SimPortSpace::configureMachine(const SimMachineConfig& config) {
  const std::lock_guard lock(mutex_);
  configureMachineLocked(config);
}

void SimPortSpace::configureMachineLocked(const SimMachineConfig& config) {
  machine_.configure(config);
  for (std::size_t i = 0; i < std::size(kParallelPortBases); ++i) {
    machine_.outputLatched(static_cast<std::uint16_t>(kParallelPortBases[i] + kDataOffset), latches_[i][0]);
    machine_.outputLatched(static_cast<std::uint16_t>(kParallelPortBases[i] + kControlOffset), latches_[i][1]);
  }
}

SimMachineConfig SimPortSpace::machineConfig() const {
  const std::lock_guard lock(mutex_);
  return machine_.config();
}

SimMachineState SimPortSpace::machineState() const {
  const std::lock_guard lock(mutex_);
  return machine_.state();
}

void SimPortSpace::placeMachine(const std::int32_t (&positions)[kSimMachineAxes]) {
  const std::lock_guard lock(mutex_);
  machine_.place(positions);
}

}  // namespace vemrel
