// The simulated port space and its parallel-port models.
#include "simkernel/sim_port_space.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/system_thread.h"

namespace vemrel {
namespace {

// Offset 1, the status register, has no latch: with a base of 0x378, 0x378 and 0x37A are latched,
// while 0x379 reads as injected input mixed with the machine's switches.
constexpr std::uint16_t kDataOffset = 0;
constexpr std::uint16_t kControlOffset = 2;
// Log entries a reader copies per taking of the lock (64 KiB).
constexpr std::uint64_t kCopyPart = 4096;

// Number of the oldest write the ring still holds. With a count of kLogLimit + 1, write 0 has been
// overwritten by write kLogLimit, so the answer is 1.
std::uint64_t oldestLogged(std::uint64_t count) {
  return count > SimPortSpace::kLogLimit ? count - SimPortSpace::kLogLimit : 0;
}

}  // namespace

// Every page of the ring is touched here, not by the first writes.
SimPortSpace::SimPortSpace() : log_(std::make_unique<PortWrite[]>(kLogLimit)) { reset(); }

bool SimPortSpace::isOutputRegister(std::uint16_t port) {
  for (const std::uint16_t base : kParallelPortBases) {
    // The 16-bit cast wraps a port below the base to a large offset: 0x278 against base 0x378
    // gives 0xFF00, which matches neither register.
    const auto offset = static_cast<std::uint16_t>(port - base);
    if (offset == kDataOffset || offset == kControlOffset) return true;
  }
  return false;
}

// The pointer leads into latches_, so callers use it only while they hold mutex_.
std::uint8_t* SimPortSpace::latchOf(std::uint16_t port) {
  for (std::size_t i = 0; i < std::size(kParallelPortBases); ++i) {
    const auto offset = static_cast<std::uint16_t>(port - kParallelPortBases[i]);
    if (offset == kDataOffset) return &latches_[i][0];
    if (offset == kControlOffset) return &latches_[i][1];
  }
  return nullptr;
}

// Builds the value byte by byte, lowest address in the lowest bits: two bytes at 0x378 give the
// data latch in bits 0 to 7 and the status in bits 8 to 15. Size must not exceed 4, the width of
// the value, and an address past 0xFFFF wraps to 0.
std::uint32_t SimPortSpace::read(std::uint16_t port, unsigned size) {
  const platform::ParkFreeLock lock(mutex_);
  std::uint32_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    std::uint8_t byte = input_[address];
    if (const std::uint8_t* latch = latchOf(address)) {
      byte = *latch;
    } else {
      // Driven bits replace injected ones: input 0xFF with mask 0x30 and value 0x10 reads as 0xDF.
      const SimMachine::Inputs driven = machine_.inputsOf(address);
      byte = static_cast<std::uint8_t>((byte & ~driven.mask) | driven.value);
    }
    value |= std::uint32_t{byte} << (8 * i);
  }
  return value;
}

void SimPortSpace::write(std::uint16_t port, std::uint32_t value, unsigned size) {
  // Read before the lock, so a wait for a reader does not shift the time stamp. The order of the
  // log is the order in which writes got the lock.
  const std::int64_t now = platform::GetClock().PerformanceCounter();
  const platform::ParkFreeLock lock(mutex_);
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    if (std::uint8_t* latch = latchOf(address)) *latch = byte;
    // The machine is told of each byte, latched or not, while the log below gets one entry for the
    // whole access.
    machine_.outputWritten(address, byte);
  }
  log_[write_count_ % kLogLimit] = {now, port, static_cast<std::uint16_t>(size), value};
  ++write_count_;
}

// Neither logged nor passed to the machine: a latch changed here reaches the machine only when
// configureMachineLocked next hands the latches over.
void SimPortSpace::inject(std::uint16_t port, std::uint32_t value, unsigned size) {
  const platform::ParkFreeLock lock(mutex_);
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    input_[address] = byte;
    if (std::uint8_t* latch = latchOf(address)) *latch = byte;
  }
}

std::vector<PortWrite> SimPortSpace::writes() const {
  const platform::ThreadParkZone own_code(false);
  std::unique_lock lock(mutex_);
  const std::uint64_t end = write_count_;
  std::uint64_t next = oldestLogged(end);
  lock.unlock();
  std::vector<PortWrite> copy;
  // Up to kLogLimit entries are allocated here with the lock released, so no write waits for the
  // allocation.
  copy.reserve(end - next);
  lock.lock();
  // Writes that come meanwhile are not taken; a clear ends the copy.
  while (next < end && write_count_ >= end) {
    // Entries overwritten between two parts are skipped, so the copy can have a gap. If next
    // passes end, the inner loop copies nothing and the outer one stops.
    next = std::max(next, oldestLogged(write_count_));  // overwritten meanwhile
    for (const std::uint64_t part_end = std::min(end, next + kCopyPart); next < part_end; ++next) {
      copy.push_back(log_[next % kLogLimit]);
    }
    // Lets a waiting write in between two parts.
    lock.unlock();
    lock.lock();
  }
  return copy;
}

SimPortWriteLog SimPortSpace::recentWrites() const {
  const platform::ParkFreeLock lock(mutex_);
  SimPortWriteLog recent{};
  // The total since the last clear, cut to 32 bits, not the number of entries filled in; unused
  // entries stay zero.
  recent.count = static_cast<std::uint32_t>(write_count_);
  const std::uint64_t first = std::max(oldestLogged(write_count_), write_count_ > kSimLogEntries ? write_count_ - kSimLogEntries : 0);
  for (std::uint64_t n = first; n < write_count_; ++n) {
    const PortWrite& write = log_[n % kLogLimit];
    recent.entries[n - first] = {write.port, write.size, write.value};
  }
  return recent;
}

void SimPortSpace::clearWrites() {
  const platform::ParkFreeLock lock(mutex_);
  // The old entries stay in the ring, but readers go by the count and no longer reach them. A copy
  // under way in writes() sees the count drop below its end and stops.
  write_count_ = 0;
}

void SimPortSpace::reset() {
  const platform::ParkFreeLock lock(mutex_);
  input_.fill(0xFF);
  for (auto& latch : latches_) latch[0] = latch[1] = 0;
  write_count_ = 0;
  // Comes after the latches are cleared, because it passes their values on to the machine. The
  // mutex is not recursive, hence the variant that expects the lock to be held.
  configureMachineLocked(machine_.config());
}

void SimPortSpace::configureMachine(const SimMachineConfig& config) {
  const platform::ParkFreeLock lock(mutex_);
  configureMachineLocked(config);
}

void SimPortSpace::configureMachineLocked(const SimMachineConfig& config) {
  machine_.configure(config);
  for (std::size_t i = 0; i < std::size(kParallelPortBases); ++i) {
    // Told after configure(), so that the newly configured machine knows the levels the ports
    // already hold.
    machine_.outputLatched(static_cast<std::uint16_t>(kParallelPortBases[i] + kDataOffset), latches_[i][0]);
    machine_.outputLatched(static_cast<std::uint16_t>(kParallelPortBases[i] + kControlOffset), latches_[i][1]);
  }
}

SimMachineConfig SimPortSpace::machineConfig() const {
  const platform::ParkFreeLock lock(mutex_);
  return machine_.config();
}

SimMachineState SimPortSpace::machineState() const {
  const platform::ParkFreeLock lock(mutex_);
  return machine_.state();
}

void SimPortSpace::placeMachine(const std::int32_t (&positions)[kSimMachineAxes]) {
  const platform::ParkFreeLock lock(mutex_);
  machine_.place(positions);
}

}  // namespace vemrel
