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

// The machine time of the virtual-time engine, from a start of the test's choice.
class VirtualMachineClock final : public platform::Clock {
 public:
  explicit VirtualMachineClock(uint64_t start_100ns) : start_100ns_(start_100ns) {}
  uint32_t MonotonicMs() override { return static_cast<uint32_t>(PerformanceCounter() / 10000); }
  platform::LocalDateTime LocalNow() override { return {}; }
  int64_t PerformanceCounter() override;

 private:
  uint64_t start_100ns_;
};

class DriverTest : public ::testing::Test {
 protected:
  // The machine time starts at start_100ns (a 64-bit count).
  explicit DriverTest(uint64_t start_100ns = 0);
  // The timers on the real-time timer thread and the machine time the host's.
  struct RealTime {};
  explicit DriverTest(RealTime);
  ~DriverTest() override;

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
  VirtualMachineClock clock_{0};
};

}  // namespace tvlink_test
