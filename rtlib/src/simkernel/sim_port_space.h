// SimPortSpace: the simulated machine's 64 KiB I/O port space, with
// parallel-port models at 0x378, 0x278 and 0x3BC (a data latch, an injected
// status and a control latch each) and a time-stamped log of every write.
// A port without a model reads as its injected input, all bits set while
// nobody injected one, as an empty bus does, except for the bits that the
// simulated machine's switches drive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "simkernel/port_backend.h"
#include "simkernel/sim_machine.h"
#include "vemrel/sim_kernel_controls.h"

namespace vemrel {

inline constexpr std::uint16_t kParallelPortBases[] = {0x378, 0x278, 0x3BC};

struct PortWrite {
  std::int64_t time;  // machine time (100-ns units) of the write
  std::uint16_t port;
  std::uint16_t size;
  std::uint32_t value;
};

class SimPortSpace final : public PortBackend {
 public:
  // Writes the log keeps; older ones make room (the count goes on).
  static constexpr std::size_t kLogLimit = 1u << 20;

  SimPortSpace();

  // A data or control register of one of the parallel-port models: an
  // output the program may declare.
  static bool isOutputRegister(std::uint16_t port);

  std::uint32_t read(std::uint16_t port, unsigned size) override;
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override;

  // What reads of the ports give from now on (a latch takes the value).
  void inject(std::uint16_t port, std::uint32_t value, unsigned size);
  // The writes since the log was last cleared (the newest kLogLimit of
  // them), oldest first. Copied a part at a time, so that a write waits
  // for one part at most.
  std::vector<PortWrite> writes() const;
  // The last kSimLogEntries of them for the test control.
  SimPortWriteLog recentWrites() const;
  void clearWrites();
  // Power-on state: latches 0, no injected input, an empty log, the
  // machine's axes at their starts.
  void reset();

  // The machine behind the ports (sim_machine.h).
  void configureMachine(const SimMachineConfig& config);
  SimMachineConfig machineConfig() const;
  SimMachineState machineState() const;
  void placeMachine(const std::int32_t (&positions)[kSimMachineAxes]);

 private:
  // The latch of a parallel port's data or control register, or null.
  std::uint8_t* latchOf(std::uint16_t port);
  // With the lock held: the machine configured and told the latches.
  void configureMachineLocked(const SimMachineConfig& config);

  // Taken park-free (platform::ParkFreeLock): a routine's direct access takes
  // it without an export's frame, and a device's close takes it too.
  mutable std::mutex mutex_;
  std::array<std::uint8_t, 0x10000> input_{};
  std::uint8_t latches_[std::size(kParallelPortBases)][2] = {};  // data, control
  // The write log, a ring of kLogLimit entries allocated once: a write, also
  // one of a step on the timer thread, stores one entry and never allocates
  // or moves the log. Write n (counted from the last clear, from 0) is at
  // n % kLogLimit; the log holds writes max(0, write_count_ - kLogLimit) up
  // to write_count_ - 1. Writers and readers take mutex_.
  std::unique_ptr<PortWrite[]> log_;
  std::uint64_t write_count_ = 0;
  SimMachine machine_;
};

}  // namespace vemrel
