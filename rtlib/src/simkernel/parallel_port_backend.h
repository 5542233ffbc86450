// ParallelPortBackend: a real parallel port (platform/parallel_port.h) at
// one base address, its data, status and control registers, in front of
// the simulated port space, which keeps every other port. A write that
// fails is reported (standard error, and to the kernel), never dropped
// silently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/parallel_port.h"
#include "simkernel/port_backend.h"

namespace vemrel {

class ParallelPortBackend final : public PortBackend {
 public:
  // Called after each write to the port that failed, on the writing thread.
  using FailedWrite = std::function<void()>;

  ParallelPortBackend(std::unique_ptr<platform::ParallelPort> port, std::uint16_t base, PortBackend& others,
                      std::string device, FailedWrite failed_write);

  // Of the program's declared off state, the bytes of this port's data and
  // control registers, for the port to write should the process die of a
  // signal before the close writes them.
  void setOffStateAtFatalEnd(const std::vector<PortByte>& off_state);
  // Those bytes written now, without the lock of the register accesses: the
  // close's way to the port when an access under way does not end (it may
  // hold that lock). 0 when written, else the system's error number.
  int writeOffStateWithoutWaiting();
  // The port's data or control register: an output the program may declare.
  bool isOutputRegister(std::uint16_t port) const;

  std::uint32_t read(std::uint16_t port, unsigned size) override;
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override;

 private:
  // The register a port address is, or -1 for a port of the simulated space.
  int registerOf(std::uint16_t port) const;
  bool touchesPort(std::uint16_t port, unsigned size) const;
  // With the lock held, after a register write with its result (0 done, else
  // the system's error number): the first failure of a run goes to standard
  // error; every failure is passed on.
  void written(int error);

  std::mutex mutex_;  // one register access at a time, as on the bus; taken park-free
  std::unique_ptr<platform::ParallelPort> port_;
  const std::uint16_t base_;
  PortBackend& others_;
  const std::string device_;
  const FailedWrite failed_write_;
  bool failing_ = false;
};

}  // namespace vemrel
