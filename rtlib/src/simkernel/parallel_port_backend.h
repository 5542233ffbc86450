// ParallelPortBackend: a real parallel port (platform/parallel_port.h) at
// one base address, its data, status and control registers, in front of
// the simulated port space, which keeps every other port.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/parallel_port.h"
#include "simkernel/port_backend.h"

namespace vemrel {

class ParallelPortBackend final : public PortBackend {
 public:
  ParallelPortBackend(std::unique_ptr<platform::ParallelPort> port, std::uint16_t base, PortBackend& others)
      : port_(std::move(port)), base_(base), others_(others) {}

  std::uint32_t read(std::uint16_t port, unsigned size) override;
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override;

 private:
  // The register a port address is, or -1 for a port of the simulated space.
  int registerOf(std::uint16_t port) const;
  bool touchesPort(std::uint16_t port, unsigned size) const;

  std::mutex mutex_;  // one register access at a time, as on the bus
  std::unique_ptr<platform::ParallelPort> port_;
  const std::uint16_t base_;
  PortBackend& others_;
};

}  // namespace vemrel
