// The driver library on virtual time for the real-time module's tests.
#include "driver_rt_fixture.h"

#include <chrono>
#include <thread>

#include "library/bvcust_driver.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

namespace tvlink_test {
namespace {

vemrel::SimKernel& kernel() { return vemrel::SimKernel::instance(); }

}  // namespace

int64_t VirtualMachineClock::PerformanceCounter() {
  return static_cast<int64_t>(start_100ns_ + kernel().timers().engine().now());
}

VirtualTimeDriver::VirtualTimeDriver(uint64_t start_100ns) : VirtualTimeDriver(RealTime{}) {
  clock_ = VirtualMachineClock(start_100ns, platform::GetClock());
  EXPECT_TRUE(kernel().timers().useVirtualTime(true));
  platform::SetClock(&clock_);
}

VirtualTimeDriver::VirtualTimeDriver(RealTime) {}

VirtualTimeDriver::~VirtualTimeDriver() {
  // The driver object goes while its timers still run on virtual time.
  vemrel::BvcustDriver::destroyInstance();
  kernel().timers().useVirtualTime(false);
  platform::SetClock(nullptr);
}

void VirtualTimeDriver::Advance(uint64_t units, uint32_t user_callback, uint64_t step) {
  for (uint64_t done = 0; done < units; done += step) {
    kernel().timers().engine().advance(std::min(step, units - done));
    if (user_callback == 0) continue;
    // The callback's thread runs its call in real time; generous for a busy machine.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    BvCallState state{};
    while (BV_getCallState(user_callback, &state) == 0 && state.state != 0 &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
    }
  }
}

uint32_t VirtualTimeDriver::MachineTime() { return static_cast<uint32_t>(platform::GetClock().PerformanceCounter()); }

std::vector<vemrel::PortWrite> VirtualTimeDriver::PortWrites() { return kernel().portSpace().writes(); }

void VirtualTimeDriver::ForceFailure(uint32_t request, uint32_t passes) {
  kernel().forceFailure({request, 0x10061000u, 0, 1, passes});
}

uint32_t VirtualTimeDriver::OpenDevices() { return kernel().openDeviceCount(); }

}  // namespace tvlink_test
