// SimPortSpace: the simulated machine's 64 KiB I/O port space, with
// parallel-port models at 0x378, 0x278 and 0x3BC (a data latch, an injected
// status and a control latch each) and a time-stamped log of every write.
// A port without a model reads as its injected input, all bits set while
// nobody injected one, as an empty bus does, except for the bits that the
// simulated machine's switches drive.
//
// A write comes from the timer thread (a step) as from any other thread,
// and takes no lock: the latches and the machine stand in one of sixteen
// versions of their state, of which one is current. A write copies the
// current version into a free one, changes the copy and makes it current
// by compare-and-swap (a write that lost the swap to another does its
// change again on the winner's version); a reader pins the current version
// while it reads. A write never waits for another thread: one preempted in
// the middle of its write holds only its own copy.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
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

  std::uint32_t read(std::uint16_t port, unsigned size) override;
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override;

  // What reads of the ports give from now on (a latch takes the value).
  void inject(std::uint16_t port, std::uint32_t value, unsigned size);
  // The writes since the log was last cleared (the newest kLogLimit of
  // them), oldest first: those made before the call, without a gap. A
  // write never waits for a reader.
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
  // What the writes change: the latches of the parallel ports' data and
  // control registers, and the machine behind them.
  struct Lines {
    std::uint8_t latches[std::size(kParallelPortBases)][2] = {};  // data, control
    SimMachine machine;
    // The latch of a parallel port's data or control register, or null.
    std::uint8_t* latchOf(std::uint16_t port);
    const std::uint8_t* latchOf(std::uint16_t port) const { return const_cast<Lines*>(this)->latchOf(port); }
    // The machine configured and told the latches.
    void configure(const SimMachineConfig& config);
  };
  // A version of the lines. owned: current, or taken by a write that fills
  // it; readers: threads reading it (a write takes only a version that is
  // neither owned nor read).
  struct Version {
    Lines lines;
    std::atomic<bool> owned{false};
    std::atomic<std::uint32_t> readers{0};
  };
  static constexpr std::size_t kVersions = 16;
  // One entry of the write log: done holds n + 1 once write n is complete
  // in it (0 while a write fills it), so that a reader knows whether the
  // fields it read are write n's.
  struct LoggedWrite {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::int64_t> time{0};
    std::atomic<std::uint32_t> port_and_size{0};
    std::atomic<std::uint32_t> value{0};
  };

  // Any thread, the timer thread included: no lock, no allocation. change
  // runs on a copy of the current lines, once more whenever another write
  // made its copy current first.
  template <class Change>
  void change(Change&& change);
  // The current version's stamp, the version pinned for reading until unpin.
  std::uint64_t pinCurrent() const;
  static std::size_t versionOf(std::uint64_t stamp) { return static_cast<std::size_t>(stamp % kVersions); }
  void unpin(std::size_t version) const { versions_[version].readers.fetch_sub(1, std::memory_order_release); }
  // Write n of the log, when it is still there: false when a newer write
  // took its entry.
  bool loggedWrite(std::uint64_t n, PortWrite& write) const;

  // The injected input of every port, as a read gives it.
  std::array<std::atomic<std::uint8_t>, 0x10000> input_{};
  mutable std::array<Version, kVersions> versions_;
  // The current version's stamp: its number, and above it a count of the
  // versions made current. A write's compare-and-swap against the stamp it
  // copied from fails after any other write, also one that made the same
  // version current again meanwhile (else its copy, older than that
  // version's lines, would undo the other writes: lost steps).
  std::atomic<std::uint64_t> current_{0};
  // The write log, a ring of kLogLimit entries allocated once: a write, also
  // one of a step on the timer thread, takes the next number and fills one
  // entry, and never allocates or moves the log. Write n (counted for the
  // life of the port space, from 0) is at n % kLogLimit; the log holds
  // writes max(cleared_at_, write_count_ - kLogLimit) up to write_count_ - 1.
  std::unique_ptr<LoggedWrite[]> log_;
  std::atomic<std::uint64_t> write_count_{0};
  std::atomic<std::uint64_t> cleared_at_{0};
};

}  // namespace vemrel
