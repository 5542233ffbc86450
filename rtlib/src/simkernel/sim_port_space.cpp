// The simulated port space and its parallel-port models.
#include "simkernel/sim_port_space.h"

#include <algorithm>
#include <thread>

#include "platform/clock.h"

namespace vemrel {
namespace {

constexpr std::uint16_t kDataOffset = 0;
constexpr std::uint16_t kControlOffset = 2;

std::uint64_t oldestLogged(std::uint64_t count) {
  return count > SimPortSpace::kLogLimit ? count - SimPortSpace::kLogLimit : 0;
}

}  // namespace

std::uint8_t* SimPortSpace::Lines::latchOf(std::uint16_t port) {
  for (std::size_t i = 0; i < std::size(kParallelPortBases); ++i) {
    const auto offset = static_cast<std::uint16_t>(port - kParallelPortBases[i]);
    if (offset == kDataOffset) return &latches[i][0];
    if (offset == kControlOffset) return &latches[i][1];
  }
  return nullptr;
}

void SimPortSpace::Lines::configure(const SimMachineConfig& config) {
  machine.configure(config);
  for (std::size_t i = 0; i < std::size(kParallelPortBases); ++i) {
    machine.outputLatched(static_cast<std::uint16_t>(kParallelPortBases[i] + kDataOffset), latches[i][0]);
    machine.outputLatched(static_cast<std::uint16_t>(kParallelPortBases[i] + kControlOffset), latches[i][1]);
  }
}

// Every page of the ring is touched here, not by the first writes.
SimPortSpace::SimPortSpace() : log_(std::make_unique<LoggedWrite[]>(kLogLimit)) {
  versions_[0].owned.store(true, std::memory_order_relaxed);
  reset();
}

// The reader's side of the versions: pinned, then checked to be current
// still (a version pinned after it stopped being current may be refilled).
std::uint64_t SimPortSpace::pinCurrent() const {
  for (;;) {
    const std::uint64_t stamp = current_.load(std::memory_order_seq_cst);
    versions_[versionOf(stamp)].readers.fetch_add(1, std::memory_order_seq_cst);
    if (current_.load(std::memory_order_seq_cst) == stamp) return stamp;
    unpin(versionOf(stamp));
  }
}

// The real-time path for a step's write: a free version is taken by
// compare-and-swap, the current one copied into it (about 300 bytes) and
// changed, and the copy made current by compare-and-swap. Sixteen versions:
// only with fifteen threads in the port space at once could a write find
// none free; it yields then until one is.
template <class Change>
void SimPortSpace::change(Change&& change) {
  for (;;) {
    std::size_t mine = kVersions;
    while (mine == kVersions) {
      for (std::size_t version = 0; version < kVersions && mine == kVersions; ++version) {
        bool owned = false;
        if (!versions_[version].owned.compare_exchange_strong(owned, true, std::memory_order_seq_cst)) continue;
        if (versions_[version].readers.load(std::memory_order_seq_cst) == 0) {
          mine = version;
        } else {
          versions_[version].owned.store(false, std::memory_order_release);
        }
      }
      if (mine == kVersions) std::this_thread::yield();
    }
    std::uint64_t copied = pinCurrent();
    const std::size_t current = versionOf(copied);
    versions_[mine].lines = versions_[current].lines;
    unpin(current);
    change(versions_[mine].lines);
    const std::uint64_t next = (copied / kVersions + 1) * kVersions + mine;
    if (current_.compare_exchange_strong(copied, next, std::memory_order_seq_cst)) {
      versions_[current].owned.store(false, std::memory_order_release);
      return;
    }
    versions_[mine].owned.store(false, std::memory_order_release);
  }
}

std::uint32_t SimPortSpace::read(std::uint16_t port, unsigned size) {
  const std::size_t version = versionOf(pinCurrent());
  const Lines& lines = versions_[version].lines;
  std::uint32_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    std::uint8_t byte = input_[address].load(std::memory_order_relaxed);
    if (const std::uint8_t* latch = lines.latchOf(address)) {
      byte = *latch;
    } else {
      const SimMachine::Inputs driven = lines.machine.inputsOf(address);
      byte = static_cast<std::uint8_t>((byte & ~driven.mask) | driven.value);
    }
    value |= std::uint32_t{byte} << (8 * i);
  }
  unpin(version);
  return value;
}

void SimPortSpace::write(std::uint16_t port, std::uint32_t value, unsigned size) {
  const std::int64_t now = platform::GetClock().PerformanceCounter();
  change([&](Lines& lines) {
    for (unsigned i = 0; i < size; ++i) {
      const auto address = static_cast<std::uint16_t>(port + i);
      const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
      if (std::uint8_t* latch = lines.latchOf(address)) *latch = byte;
      lines.machine.outputWritten(address, byte);
    }
  });
  // The entry is marked unfinished before its fields change, so that a
  // reader of the write it held before sees that it lost it.
  const std::uint64_t n = write_count_.fetch_add(1, std::memory_order_acq_rel);
  LoggedWrite& entry = log_[n % kLogLimit];
  entry.done.store(0, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  entry.time.store(now, std::memory_order_relaxed);
  entry.port_and_size.store(std::uint32_t{port} | std::uint32_t{size} << 16, std::memory_order_relaxed);
  entry.value.store(value, std::memory_order_relaxed);
  entry.done.store(n + 1, std::memory_order_release);
}

bool SimPortSpace::loggedWrite(std::uint64_t n, PortWrite& write) const {
  const LoggedWrite& entry = log_[n % kLogLimit];
  for (;;) {
    const std::uint64_t done = entry.done.load(std::memory_order_acquire);
    if (done == n + 1) {
      const std::uint32_t port_and_size = entry.port_and_size.load(std::memory_order_relaxed);
      write = {entry.time.load(std::memory_order_relaxed), static_cast<std::uint16_t>(port_and_size),
               static_cast<std::uint16_t>(port_and_size >> 16), entry.value.load(std::memory_order_relaxed)};
      std::atomic_thread_fence(std::memory_order_acquire);
      return entry.done.load(std::memory_order_relaxed) == done;
    }
    if (done > n + 1 || write_count_.load(std::memory_order_acquire) > n + kLogLimit) return false;
    // Write n has its number but not yet its entry: its writer was
    // preempted in between. Only a reader waits for it.
    std::this_thread::yield();
  }
}

void SimPortSpace::inject(std::uint16_t port, std::uint32_t value, unsigned size) {
  for (unsigned i = 0; i < size; ++i) {
    input_[static_cast<std::uint16_t>(port + i)].store(static_cast<std::uint8_t>(value >> (8 * i)),
                                                       std::memory_order_relaxed);
  }
  change([&](Lines& lines) {
    for (unsigned i = 0; i < size; ++i) {
      if (std::uint8_t* latch = lines.latchOf(static_cast<std::uint16_t>(port + i))) {
        *latch = static_cast<std::uint8_t>(value >> (8 * i));
      }
    }
  });
}

std::vector<PortWrite> SimPortSpace::writes() const {
  const std::uint64_t cleared = cleared_at_.load(std::memory_order_acquire);
  const std::uint64_t end = write_count_.load(std::memory_order_acquire);
  std::vector<PortWrite> copy;
  copy.reserve(end - std::max(cleared, oldestLogged(end)));
  // Writes that come meanwhile are not taken; a clear ends the copy.
  for (std::uint64_t n = std::max(cleared, oldestLogged(end)); n < end; ++n) {
    if (cleared_at_.load(std::memory_order_acquire) != cleared) break;
    PortWrite write{};
    if (!loggedWrite(n, write)) {
      // Overwritten meanwhile: the run starts again after the newest lost.
      copy.clear();
      continue;
    }
    copy.push_back(write);
  }
  return copy;
}

SimPortWriteLog SimPortSpace::recentWrites() const {
  const std::uint64_t cleared = cleared_at_.load(std::memory_order_acquire);
  const std::uint64_t end = write_count_.load(std::memory_order_acquire);
  SimPortWriteLog recent{};
  recent.count = static_cast<std::uint32_t>(end - cleared);
  const std::uint64_t first = std::max({cleared, oldestLogged(end), end > kSimLogEntries ? end - kSimLogEntries : 0});
  std::size_t entry = 0;
  for (std::uint64_t n = first; n < end; ++n) {
    PortWrite write{};
    if (!loggedWrite(n, write)) continue;
    recent.entries[entry++] = {write.port, write.size, write.value};
  }
  return recent;
}

void SimPortSpace::clearWrites() { cleared_at_.store(write_count_.load(std::memory_order_acquire), std::memory_order_release); }

void SimPortSpace::reset() {
  for (std::atomic<std::uint8_t>& byte : input_) byte.store(0xFF, std::memory_order_relaxed);
  change([](Lines& lines) {
    for (auto& latch : lines.latches) latch[0] = latch[1] = 0;
    lines.configure(lines.machine.config());
  });
  clearWrites();
}

void SimPortSpace::configureMachine(const SimMachineConfig& config) {
  change([&](Lines& lines) { lines.configure(config); });
}

SimMachineConfig SimPortSpace::machineConfig() const {
  const std::size_t version = versionOf(pinCurrent());
  const SimMachineConfig config = versions_[version].lines.machine.config();
  unpin(version);
  return config;
}

SimMachineState SimPortSpace::machineState() const {
  const std::size_t version = versionOf(pinCurrent());
  const SimMachineState state = versions_[version].lines.machine.state();
  unpin(version);
  return state;
}

void SimPortSpace::placeMachine(const std::int32_t (&positions)[kSimMachineAxes]) {
  change([&](Lines& lines) { lines.machine.place(positions); });
}

}  // namespace vemrel
