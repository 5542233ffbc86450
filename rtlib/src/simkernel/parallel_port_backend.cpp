// The real parallel port in front of the simulated port space.
#include "simkernel/parallel_port_backend.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/system_thread.h"

namespace vemrel {
namespace {

// Splits port accesses between a real parallel port's registers and the simulated space behind it.
// An access that misses the registers goes straight to the other backend without the lock. One
// that reaches them is done byte by byte under mutex_, with registerOf choosing the register for
// each byte. The results of data and control writes pass through written, which keeps the failure
// state under that same lock.
constexpr int kData = 0;
constexpr int kStatus = 1;
constexpr int kControl = 2;

}  // namespace

// The port is owned, but others is held by reference and must outlive this backend.
ParallelPortBackend::ParallelPortBackend(std::unique_ptr<platform::ParallelPort> port, std::uint16_t base,
                                         PortBackend& others, std::string device, FailedWrite failed_write)
    : port_(std::move(port)), base_(base), others_(others), device_(std::move(device)),
      failed_write_(std::move(failed_write)) {}

void ParallelPortBackend::setOffStateAtFatalEnd(const std::vector<PortByte>& off_state) {
  // A register the off state does not name stays empty rather than 0; of two bytes for one
  // register the later wins.
  std::optional<std::uint8_t> data;
  std::optional<std::uint8_t> control;
  for (const PortByte& byte : off_state) {
    if (registerOf(byte.port) == kData) data = byte.value;
    if (registerOf(byte.port) == kControl) control = byte.value;
  }
  const platform::ParkFreeLock lock(mutex_);
  port_->SetBytesAtFatalEnd(data, control);
}

int ParallelPortBackend::writeOffStateWithoutWaiting() { return port_->WriteBytesAtFatalEndNow(); }

bool ParallelPortBackend::isOutputRegister(std::uint16_t port) const {
  const int reached = registerOf(port);
  return reached == kData || reached == kControl;
}

int ParallelPortBackend::registerOf(std::uint16_t port) const {
  // The cast wraps modulo 65536, so one comparison covers both sides: with base 0x378, 0x37A gives
  // 2, while 0x377 gives 0xFFFF and so -1.
  const auto offset = static_cast<std::uint16_t>(port - base_);
  return offset <= kControl ? offset : -1;
}

bool ParallelPortBackend::touchesPort(std::uint16_t port, unsigned size) const {
  for (unsigned i = 0; i < size; ++i) {
    if (registerOf(static_cast<std::uint16_t>(port + i)) >= 0) return true;
  }
  return false;
}

// A wide access that reaches the port is taken a byte at a time.
std::uint32_t ParallelPortBackend::read(std::uint16_t port, unsigned size) {
  if (!touchesPort(port, size)) return others_.read(port, size);
  const platform::ParkFreeLock lock(mutex_);
  std::uint32_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    std::uint8_t byte = 0;
    switch (registerOf(address)) {
      case kData: byte = port_->ReadData(); break;
      case kStatus: byte = port_->ReadStatus(); break;
      case kControl: byte = port_->ReadControl(); break;
      default: byte = static_cast<std::uint8_t>(others_.read(address, 1)); break;
    }
    // The lowest address fills the lowest bits: data 0x12 and status 0x34 read as a word give
    // 0x3412.
    value |= std::uint32_t{byte} << (8 * i);
  }
  return value;
}

void ParallelPortBackend::written(int error) {
  if (error == 0) {
    // One flag serves both registers: a success on either ends the run, and the next failure is
    // printed again.
    failing_ = false;
    return;
  }
  if (!failing_) std::fprintf(stderr, "vemrel: parallel port %s: write failed: %s\n", device_.c_str(), std::strerror(error));
  failing_ = true;
  // Runs with mutex_ held, so the callee must not access this port's registers.
  if (failed_write_) failed_write_();
}

// The status register is read-only; a write to it goes nowhere.
void ParallelPortBackend::write(std::uint16_t port, std::uint32_t value, unsigned size) {
  if (!touchesPort(port, size)) {
    others_.write(port, value, size);
    return;
  }
  const platform::ParkFreeLock lock(mutex_);
  for (unsigned i = 0; i < size; ++i) {
    const auto address = static_cast<std::uint16_t>(port + i);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    switch (registerOf(address)) {
      case kData: written(port_->WriteData(byte)); break;
      case kStatus: break;
      case kControl: written(port_->WriteControl(byte)); break;
      default: others_.write(address, byte, 1); break;
    }
  }
}

}  // namespace vemrel
