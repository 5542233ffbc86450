// The service primitives on the service manager of a test's own Windows
// system: results with their step numbers and Windows errors, and when a
// reboot is asked for.
#include <velinst/installer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer_for_test.h"
#include "platform/service_manager.h"
#include "platform/windows_path.h"
#include "platform/windows_version.h"

namespace {

using velinst::packServiceTypes;
using velinst_test::InstallerTest;

// The fixture creates a file at this path before each test, so a start that fails for want of a
// binary has to name another path, as the nodrv case does.
constexpr const char* kBinary = "C:\\WINDOWS\\system32\\drivers\\bvdrv.sys";
// createService takes type, start and error control packed in one value. This one and
// kDisabledDriver differ in the start type alone, so a different outcome comes from that.
const std::uint32_t kDemandDriver =
    packServiceTypes(platform::kServiceKernelDriver, platform::kServiceDemandStart, platform::kServiceErrorNormal);
const std::uint32_t kDisabledDriver =
    packServiceTypes(platform::kServiceKernelDriver, platform::kServiceDisabled, platform::kServiceErrorNormal);

class ServicesTest : public InstallerTest {
 protected:
  ServicesTest() {
    // The Windows path is mapped to the host's file system, and its folders must exist first
    // because ofstream creates none.
    const std::filesystem::path binary = platform::HostPathOf(kBinary);
    std::filesystem::create_directories(binary.parent_path());
    std::ofstream(binary) << "driver";
  }
  // Clears the overrides that single tests set. As a destructor it also runs after a failed
  // ASSERT, so a limited user or Windows 2000 does not carry over into the next test.
  ~ServicesTest() override {
    platform::SetServiceAdministrator(std::nullopt);
    platform::SetWindowsVersion(std::nullopt);
  }

  // The state of the service, 0 when it does not exist.
  static std::uint32_t state(const char* name) {
    auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
    auto service = manager->OpenService(name, platform::kServiceQueryStatus);
    platform::ServiceStatus status;
    // A service that cannot be opened or queried also gives 0, which is no real state since
    // Windows numbers them from 1 (stopped).
    return service != nullptr && service->QueryStatus(status) ? status.current_state : 0;
  }

  static std::string startingAfterReboot(velinst::ErrorCode code) {
    // The line takes 40 characters and the terminator, so 64 bytes hold it with any 32-bit code.
    char line[64];
    std::snprintf(line, sizeof line, "    (Starting after reboot!) [%08x]\n", code);
    return line;
  }
};

TEST_F(ServicesTest, CreatesAndStartsANewService) {
  EXPECT_TRUE(imp().isAdministrator());
  EXPECT_EQ(installer_->createService("bvdrv", "Torvik driver", kBinary, kDemandDriver, false, {}), 0u);
  EXPECT_EQ(state("bvdrv"), platform::kServiceRunning);
  EXPECT_FALSE(imp().rebootNeeded());

  platform::ServiceConfig config;
  auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  ASSERT_TRUE(manager->OpenService("bvdrv", platform::kServiceQueryConfig)->QueryConfig(config));
  EXPECT_EQ(config.display_name, "Torvik driver");
  EXPECT_EQ(config.start_type, platform::kServiceDemandStart);
}

TEST_F(ServicesTest, AnExistingServiceIsStartedAndAsksForAReboot) {
  ASSERT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0u);
  EXPECT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0u);  // 1073, then 1056
  EXPECT_TRUE(imp().rebootNeeded());
}

// The low 12 bits hold the Windows error and the four bits above them the step: 0x10143424 is step
// 3 with 0x424 = 1060.
TEST_F(ServicesTest, FailuresCarryTheirStepAndWindowsError) {
  // A binary that does not exist: the start (step 5) fails with error 2.
  EXPECT_EQ(installer_->createService("nodrv", "", "C:\\none.sys", kDemandDriver, false, {}), 0x10145002u);
  // A service name Windows refuses: creation (step 2) fails with 123.
  EXPECT_EQ(installer_->createService("a\\b", "", kBinary, kDemandDriver, false, {}), 0x1014207Bu);
  // Starting a service that does not exist: opening it (step 3) fails with 1060.
  EXPECT_EQ(installer_->startService("missing"), 0x10143424u);
  // A plain failure writes no line; the log line belongs to results put off until the reboot.
  EXPECT_EQ(log(), "");
}

TEST_F(ServicesTest, ADisabledServiceStartsAfterTheReboot) {
  // Step 4 with 0x422 = 1058, service disabled. The upper half is 0x1024 instead of 0x1014 when
  // the start is left to the reboot.
  EXPECT_EQ(installer_->createService("bvdrv", "", kBinary, kDisabledDriver, false, {}), 0x10244422u);
  EXPECT_EQ(log(), startingAfterReboot(0x10244422));
  EXPECT_TRUE(imp().rebootNeeded());
  EXPECT_EQ(state("bvdrv"), platform::kServiceStopped);
}

TEST_F(ServicesTest, AServiceMarkedForDeletionIsCreatedAfterTheReboot) {
  ASSERT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0u);
  auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  // Windows only marks a running service for deletion, so its name stays taken and the next create
  // meets error 1072 (0x430), here at step 1.
  ASSERT_TRUE(manager->OpenService("bvdrv", platform::kServiceAllAccess)->Delete());  // still running
  EXPECT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0x10241430u);
  EXPECT_EQ(log(), startingAfterReboot(0x10241430));
  EXPECT_TRUE(imp().rebootNeeded());
}

TEST_F(ServicesTest, OnWindows2000AServiceStartsOnlyWithTheNextStart) {
  platform::SetWindowsVersion(platform::WindowsVersion{platform::WindowsFamily::kNt, 5, 0, 2195, ""});
  // The result is 0 although nothing was started; only the state and the reboot flag tell this
  // from a real start.
  EXPECT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0u);
  EXPECT_EQ(state("bvdrv"), platform::kServiceStopped);
  EXPECT_TRUE(imp().rebootNeeded());
}

TEST_F(ServicesTest, StoppingAndDeleting) {
  ASSERT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0u);
  EXPECT_EQ(installer_->deleteService("missing", false), 0x10152424u);
  // Checked before the stop below, which raises the flag.
  EXPECT_FALSE(imp().rebootNeeded());

  EXPECT_EQ(installer_->stopService("bvdrv"), 0u);
  EXPECT_EQ(state("bvdrv"), platform::kServiceStopped);
  EXPECT_TRUE(imp().rebootNeeded());
  // Not running: the stop's error stays the result although the service goes.
  EXPECT_EQ(installer_->deleteService("bvdrv", false), 0x10153426u);
  EXPECT_EQ(state("bvdrv"), 0u);

  // Creating it again with result 0 shows that the name is free and not just marked for deletion.
  // The service now runs, so the delete that follows can stop it and returns 0.
  ASSERT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), 0u);
  EXPECT_EQ(installer_->deleteService("bvdrv", false), 0u);
  EXPECT_EQ(state("bvdrv"), 0u);
}

TEST_F(ServicesTest, ALimitedUserIsDeniedAccess) {
  platform::SetServiceAdministrator(false);
  EXPECT_FALSE(imp().isAdministrator());
  EXPECT_EQ(installer_->createService("bvdrv", "", kBinary, kDemandDriver, false, {}), velinst::BVERROR_ACCESS_DENIED);
  // No bvdrv was created in this test, yet the result is the denial and not error 1060 for a
  // missing service.
  EXPECT_EQ(installer_->deleteService("bvdrv", false), velinst::BVERROR_ACCESS_DENIED);
}

}  // namespace
