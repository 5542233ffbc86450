// The driver library inside the test's process, as libtvlink.so reaches it,
// in its own Windows system (driver_environment.h), with its timers on
// virtual time unless a test asks for real time. The machine time (clock 11,
// the port log's stamps) follows the virtual time, which moves only in
// Advance(); a kernel-mode busy wait spends virtual time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver_environment.h"
#include "platform/clock.h"
#include "simkernel/sim_port_space.h"
#include "vemrel/sim_kernel_controls.h"

namespace tvlink_test {

// The data register of the first parallel port, where the step bits go.
inline constexpr uint16_t kStepPort = 0x378;

// The machine time of the virtual-time engine, from a start of the test's
// choice; the wall clock and the millisecond clock stay the host's, so that
// waits of the host's thread (the controller's start-up) end.
class VirtualMachineClock final : public platform::Clock {
 public:
  VirtualMachineClock(uint64_t start_100ns, platform::Clock& wall) : start_100ns_(start_100ns), wall_(&wall) {}
  uint32_t MonotonicMs() override { return wall_->MonotonicMs(); }
  platform::LocalDateTime LocalNow() override { return wall_->LocalNow(); }
  uint64_t SystemFileTime() override { return wall_->SystemFileTime(); }
  uint64_t LocalFileTime() override { return wall_->LocalFileTime(); }
  int64_t PerformanceCounter() override;

 private:
  uint64_t start_100ns_;
  platform::Clock* wall_;
};

// The driver library on virtual time for as long as the object lives; also
// for fixtures that derive from another test fixture.
class VirtualTimeDriver {
 public:
  // The machine time starts at start_100ns (a 64-bit count).
  explicit VirtualTimeDriver(uint64_t start_100ns = 0);
  // The timers on the real-time timer thread and the machine time the host's.
  struct RealTime {};
  explicit VirtualTimeDriver(RealTime);
  ~VirtualTimeDriver();
  VirtualTimeDriver(const VirtualTimeDriver&) = delete;
  VirtualTimeDriver& operator=(const VirtualTimeDriver&) = delete;

  // Moves virtual time on by units, in steps of step units; after each step
  // waits until the user-mode callback (0: none) has finished its call.
  static void Advance(uint64_t units, uint32_t user_callback = 0, uint64_t step = 1000);
  static uint32_t MachineTime();
  // The port writes since the start of the test, oldest first.
  static std::vector<vemrel::PortWrite> PortWrites();
  static void ForceFailure(uint32_t request, uint32_t passes);
  static uint32_t OpenDevices();

 private:
  DriverEnvironment environment_;
  VirtualMachineClock clock_{0, platform::GetClock()};
};

class DriverTest : public ::testing::Test, public VirtualTimeDriver {
 protected:
  explicit DriverTest(uint64_t start_100ns = 0) : VirtualTimeDriver(start_100ns) {}
  explicit DriverTest(RealTime real_time) : VirtualTimeDriver(real_time) {}
};

}  // namespace tvlink_test
