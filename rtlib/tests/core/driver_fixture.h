// A process's driver library in a Windows system of the test's own: the
// driver object made as the library entry makes it, the simulated kernel
// with its controls cleared, scripted message boxes, and the kernel file in
// the drivers folder so that the first open installs and starts the driver.
#pragma once

#include <bvc/system_info.h>
#include <gtest/gtest.h>

#include <string>

#include "base/api_frame.h"
#include "driver/kernel_file.h"
#include "library/bvcust_driver.h"
#include "platform/tests/object_namespace_for_test.h"
#include "platform/message_box.h"
#include "platform/service_manager.h"
#include "platform/windows_version.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/sim_kernel_controls.h"
#include "vemrel/vemrel.h"
#include "platform/tests/windows_system_for_test.h"

namespace vemrel::test {

inline constexpr const char* kDriverKey = "SOFTWARE\\Brenvo\\Drivers\\Vemrel";
inline constexpr const char* kServiceName = "Brenvo-Vemrel";

class DriverFixture : public ::testing::Test {
 protected:
  DriverFixture() {
    platform::SetMessageBoxService(&boxes_);
    SimKernel::instance().resetControls();
    setVerboseTrace(true);
  }
  ~DriverFixture() override {
    BvcustDriver::destroyInstance();
    SimKernel::instance().resetControls();
    platform::SetWindowsVersion(std::nullopt);
    platform::SetMessageBoxService(nullptr);
  }

  // The driver object, as the library's process attach makes it.
  BvcustDriver& driver() { return BvcustDriver::instance(); }

  static std::string kernelFile() { return kernelFileName("", BVC::moduleFileName()).text(); }
  void putKernelFile() { system_.put("WINDOWS/SYSTEM32/DRIVERS/" + kernelFile(), "MZ"); }
  void setDriverValue(const char* name, const platform::RegValueData& data) {
    ASSERT_EQ(system_.registry().SetValue(platform::RegHive::LocalMachine, kDriverKey, name, data),
              platform::RegResult::Ok);
  }

  // The service's state, kServiceStopped also when it does not exist.
  uint32_t serviceState() {
    const auto manager = platform::ServiceControlManager::Open(platform::kScManagerConnect);
    const auto service = manager->OpenService(kServiceName, platform::kServiceQueryStatus);
    platform::ServiceStatus status;
    return service != nullptr && service->QueryStatus(status) ? status.current_state : platform::kServiceStopped;
  }
  bool serviceExists() {
    return platform::ServiceControlManager::Open(platform::kScManagerConnect)
               ->OpenService(kServiceName, platform::kServiceQueryStatus) != nullptr;
  }

  // The requests the kernel received since the log was last emptied (the device must be open).
  SimRequestLog requestLog() {
    SimRequestLog log{};
    EXPECT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimRequestLog, &log), 0u);
    return log;
  }
  void clearRequestLog() { EXPECT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimRequestLog, nullptr), 0u); }
  static void forceFailure(uint32_t request, uint32_t status, uint32_t system_error = 0, uint32_t times = 0) {
    SimKernel::instance().forceFailure({request, status, system_error, times});
  }
  void setKernelVersion(uint32_t version) {
    EXPECT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimVersion, &version), 0u);
  }

  platform::ObjectNamespaceForTest object_namespace_;
  platform::WindowsSystemForTest system_;
  platform::ScriptedMessageBoxes boxes_;
};

}  // namespace vemrel::test
