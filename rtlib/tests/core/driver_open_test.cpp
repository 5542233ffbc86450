// Tests of opening and closing the driver: install-on-demand through the
// service manager, the reference count, the kernel's version, failed opens,
// the prompt of check mode, the resets and the operating systems.
#include <bvc/error_report.h>
#include <bvc/sync_objects.h>

#include <thread>

#include "driver/driver_imp.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

using platform::RegValueData;

// Puts the kernel file in place so that a first open can install the service, but makes no driver
// object, which lets a test set registry values or the Windows version beforehand.
class DriverOpenTest : public DriverFixture {
 protected:
  DriverOpenTest() { putKernelFile(); }
};

TEST_F(DriverOpenTest, TheFirstOpenInstallsAndStartsTheDriverService) {
  // Making the driver object alone must not install anything; that is left to the open.
  driver();
  EXPECT_FALSE(serviceExists());
  ASSERT_EQ(BV_openDriver("CUST-1"), 0u) << BVC::lastErrorReport().text;
  EXPECT_EQ(serviceState(), platform::kServiceRunning);
  platform::ServiceConfig config;
  ASSERT_TRUE(platform::ServiceControlManager::Open(platform::kScManagerConnect)
                  ->OpenService(kServiceName, platform::kServiceQueryConfig)
                  ->QueryConfig(config));
  EXPECT_EQ(config.type, platform::kServiceKernelDriver);
  EXPECT_EQ(config.start_type, platform::kServiceSystemStart);
  EXPECT_EQ(config.binary_path, "C:\\WINDOWS\\SYSTEM32\\drivers\\" + kernelFile());
  EXPECT_EQ(config.display_name, kServiceName);
  // No check mode is set, so the installation goes ahead without asking.
  EXPECT_TRUE(boxes_.Shown().empty());
  uint32_t version = 0;
  EXPECT_EQ(BV_getDriverVersion(&version), 0u);
  EXPECT_EQ(version, kLibraryVersion);
  EXPECT_TRUE(SimKernel::instance().active());
}

TEST_F(DriverOpenTest, OpensAreCountedAndTheThirdCloseFails) {
  uint32_t version = 0;
  // Before any open the version is refused, and the same code returns once the last close has run.
  EXPECT_EQ(BV_getDriverVersion(&version), 0x100b1000u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // The second open raises the count and shares the device: the count runs 2, 1, 0 over the two
  // closes while the kernel sees one device, one device, then none.
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(driver().openCount(), 2u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(BV_getDriverVersion(&version), 0u);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 1u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(BV_getDriverVersion(&version), 0x100b1000u);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
  EXPECT_FALSE(SimKernel::instance().active());
  // The count is already 0, so this close is refused and does not wrap below zero.
  EXPECT_EQ(BV_closeDriver(), 0x100b0000u);
  EXPECT_EQ(BVC::lastErrorReport().text, "Driver not opened");
  // The managers stay until the driver object goes.
  EXPECT_NE(driver().findManager("TimerPlusMgr"), nullptr);
}

TEST_F(DriverOpenTest, TheKernelVersionMustShareTheMajorAndReachTheMinor) {
  struct Case {
    uint32_t kernel;
    uint32_t result;
  };
  // The top digit is the major and the other three are the minor, with 0x8110 the lowest version
  // accepted. 0x810F misses by one, 0x8200 passes as a higher minor, and 0x9119 and 0x7119 fail on
  // the major however high their minor.
  const Case cases[] = {{0x810F, 0x100f0000}, {0x8110, 0}, {0x811A, 0}, {0x8200, 0}, {0x9119, 0x100f0000},
                        {0x7119, 0x100f0000}};
  for (const Case& test : cases) {
    // The version is set through a request to the kernel, which needs an open device. It outlasts
    // the close, so the next open is the one that meets it.
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    setKernelVersion(test.kernel);
    ASSERT_EQ(BV_closeDriver(), 0u);
    EXPECT_EQ(BV_openDriver(nullptr), test.result) << std::hex << test.kernel;
    if (test.result == 0) {
      ASSERT_EQ(BV_closeDriver(), 0u);
    } else {
      EXPECT_EQ(BVC::lastErrorReport().text, "Bad kernel version");
    }
    // A refused version is found after the device was opened, so the open has to close it again
    // and leave the count alone.
    EXPECT_EQ(driver().openCount(), 0u) << std::hex << test.kernel;
    EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u) << std::hex << test.kernel;
    // Restores the version, or the accepted open at the start of the next round would be refused.
    SimKernel::instance().resetControls();
  }
}

TEST_F(DriverOpenTest, AFailedOpenLeavesTheDriverClosedAndTheCountUnchanged) {
  struct Case {
    const char* what;
    uint32_t request;
    uint32_t status;
    uint32_t system_error;
    uint32_t result;
  };
  // A status from the kernel is passed on unchanged, while a system error is added to a code of
  // the library's own: 31 is 0x1F, giving 0x1012001F.
  const Case cases[] = {
      {"open request refused", kRequestOpen, 0x10190000, 0, 0x10190000},
      {"open request fails", kRequestOpen, 0, 31, 0x1012001F},
      {"activation refused", kRequestActivate, 0x10210000, 0, 0x10210000},
  };
  // The service already runs, so the forced failures strike the open itself and not the
  // installation.
  ASSERT_EQ(BV_startKernel(), 0u);
  for (const Case& test : cases) {
    // Forced once only, so the second open in this round succeeds and shows that the failed one
    // left nothing behind.
    forceFailure(test.request, test.status, test.system_error, 1);
    EXPECT_EQ(BV_openDriver(nullptr), test.result) << test.what;
    EXPECT_EQ(driver().openCount(), 0u) << test.what;
    EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u) << test.what;
    EXPECT_FALSE(SimKernel::instance().active()) << test.what;
    ASSERT_EQ(BV_openDriver(nullptr), 0u) << test.what;
    ASSERT_EQ(BV_closeDriver(), 0u);
  }
}

TEST_F(DriverOpenTest, AFailedDeactivationStillClosesTheDevice) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // Closing deactivates the kernel with the same request that activates it, so this failure hits
  // the close. Its status is returned, but the device and the count are released all the same.
  forceFailure(kRequestActivate, 0x10210000, 0, 1);
  EXPECT_EQ(BV_closeDriver(), 0x10210000u);
  EXPECT_EQ(driver().openCount(), 0u);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
  // The failed close did count, so there is nothing left to close.
  EXPECT_EQ(BV_closeDriver(), 0x100b0000u);
}

TEST_F(DriverOpenTest, CheckModeAsksBeforeInstallingUnlessThePromptIsHidden) {
  struct Case {
    const char* what;
    const char* mode_value;  // CheckMode or ProofMode
    bool hide_prompt;
    platform::MbResult answer;
    bool asked;
    uint32_t result;
  };
  const Case cases[] = {
      {"no check mode", nullptr, false, platform::MbResult::No, false, 0},
      {"check mode, no", "CheckMode", false, platform::MbResult::No, true, 0x100d2000},
      {"proof mode, yes", "ProofMode", false, platform::MbResult::Yes, true, 0},
      {"check mode, hidden prompt", "CheckMode", true, platform::MbResult::No, false, 0},
  };
  for (const Case& test : cases) {
    // The object goes before the registry is changed, so each round's open makes a new one with
    // that round's values in place.
    BvcustDriver::destroyInstance();
    for (const char* value : {"CheckMode", "ProofMode", "HidePrompt"}) {
      system_.registry().DeleteValue(platform::RegHive::LocalMachine, kDriverKey, value);
    }
    if (test.mode_value != nullptr) setDriverValue(test.mode_value, RegValueData::Dword(1));
    if (test.hide_prompt) setDriverValue("HidePrompt", RegValueData::Dword(1));
    boxes_.Clear();
    // The rounds that expect no prompt queue No as well, so an unwanted prompt would be answered
    // with a refusal.
    boxes_.QueueAnswer(test.answer);
    EXPECT_EQ(BV_openDriver(nullptr), test.result) << test.what;
    ASSERT_EQ(boxes_.Shown().size(), test.asked ? 1u : 0u) << test.what;
    if (test.asked) {
      EXPECT_EQ(boxes_.Shown()[0].caption, kServiceName);
      EXPECT_EQ(boxes_.Shown()[0].buttons, platform::MbButtons::YesNo);
      // Position 0 means that the text begins with this sentence; what follows it is not checked.
      EXPECT_EQ(boxes_.Shown()[0].text.rfind("A required kernel driver is currently not started!", 0), 0u);
    }
    EXPECT_EQ(serviceExists(), test.result == 0) << test.what;
    if (test.result == 0) {
      ASSERT_EQ(BV_closeDriver(), 0u);
      // Closing leaves the service installed, so it is removed here for the next round to need an
      // installation again.
      ASSERT_EQ(BV_stopKernel(), 0u);
    }
  }
}

TEST_F(DriverOpenTest, WithoutInstallOnDemandAMissingDeviceFailsQuietly) {
  // With check mode on, any attempt to install would show a prompt, which makes the empty list of
  // boxes below meaningful.
  setDriverValue("CheckMode", RegValueData::Dword(1));
  try {
    // Called on the object because the exported open takes no flags. Failure arrives here as an
    // exception and not as a returned code.
    driver().open(nullptr, Driver::kNoInstall);
    FAIL() << "opened";
  } catch (const BVC::XError& error) {
    EXPECT_EQ(error.code(), 0x100d1002u);
  }
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(serviceExists());
  EXPECT_EQ(driver().openCount(), 0u);
}

TEST_F(DriverOpenTest, InstallFailuresAreTheOpensResult) {
  // No kernel file anywhere: the service cannot be made.
  std::filesystem::remove(system_.host("WINDOWS/SYSTEM32/DRIVERS/" + kernelFile()));
  EXPECT_EQ(BV_openDriver(nullptr), 0x10100000u);
  EXPECT_FALSE(serviceExists());
  // A disabled service is started twice, then its refusal is the result.
  putKernelFile();
  // Starting and stopping shows that the file now suffices for an installation, and leaves no
  // service behind to clash with the one created below.
  ASSERT_EQ(BV_startKernel(), 0u);
  ASSERT_EQ(BV_stopKernel(), 0u);
  platform::ServiceConfig config;
  config.binary_path = "C:\\WINDOWS\\SYSTEM32\\DRIVERS\\" + kernelFile();
  // Everything else about this service is right, so the start type is the one reason to fail.
  // Windows reports a disabled service as error 1058, or 0x422, which forms the low digits of the
  // result.
  config.start_type = platform::kServiceDisabled;
  ASSERT_NE(platform::ServiceControlManager::Open(platform::kScManagerAllAccess)
                ->Create(kServiceName, platform::kServiceAllAccess, config),
            nullptr);
  EXPECT_EQ(BV_openDriver(nullptr), 0x10142422u);
  EXPECT_EQ(driver().openCount(), 0u);
}

TEST_F(DriverOpenTest, DynamicLoadInstallsOnOpenAndRemovesOnTheLastClose) {
  // Set before the first open makes the driver object. With it the last close removes the service,
  // which otherwise stays until BV_stopKernel.
  setDriverValue("DynamicLoad", RegValueData::Dword(1));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(serviceState(), platform::kServiceRunning);
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_FALSE(serviceExists());
}

TEST_F(DriverOpenTest, TheOpenMutexIsReleasedForTheNextOpener) {
  BVC::Mutex other_handle("NuvixOpenEvent_Vemrel");  // keeps the mutex alive between opens
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  bool obtained = false;
  // A second thread has to ask, because a thread that already owns a Windows mutex gets it again
  // at once and would hide a missing release. The driver is still open meanwhile, so the mutex
  // guards the opening and not the time in use.
  std::thread other([&] {
    obtained = other_handle.request(10000000);  // 1 s
    if (obtained) other_handle.release();
  });
  // After the join the plain bool can be read without a race.
  other.join();
  EXPECT_TRUE(obtained);
}

TEST_F(DriverOpenTest, AnOpenOfAnotherProcessHoldingTheMutexBlocksAfterThreeSeconds) {
  BVC::Mutex held("NuvixOpenEvent_Vemrel");
  std::atomic<bool> release{false};
  std::atomic<bool> holding{false};
  // Mutex ownership belongs to a thread, so this one both takes and releases it, standing in for
  // the other process. The atomics tell the test when it is held and tell the holder when to let
  // go.
  std::thread holder([&] {
    holding = held.request(0);
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    held.release();
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The code is the same as for a close without an open, so the text below is what tells the two
  // apart.
  EXPECT_EQ(BV_openDriver(nullptr), 0x100b0000u);
  EXPECT_EQ(BVC::lastErrorReport().text, "Driver 'Vemrel' blocked by other application");
  // Has to come before the join, since the holder loops until it sees this.
  release = true;
  holder.join();
  EXPECT_EQ(driver().openCount(), 0u);
}

TEST_F(DriverOpenTest, TheResetsReachTheKernelWithOrWithoutAnOpenDevice) {
  ASSERT_EQ(BV_startKernel(), 0u);
  // No device is open, so the reset needs one of its own for the request and must give it back, as
  // the count of 0 below confirms.
  EXPECT_EQ(BV_resetProcess(1234), 0u);
  EXPECT_EQ(BV_resetKernel(7), 0u);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // Needs the open device, and drops the requests of the open so that the log holds those of the
  // two resets alone.
  clearRequestLog();
  forceFailure(kRequestResetProcess, 0x10110000, 0, 1);
  EXPECT_EQ(BV_resetProcess(1234), 0x10110000u);
  EXPECT_EQ(BV_resetKernel(7), 0u);
  EXPECT_FALSE(SimKernel::instance().active());  // until the next open
  const SimRequestLog log = requestLog();
  // The process reset sends one request, and is logged although it was forced to fail. The kernel
  // reset sends two, the deactivation first and then the reset.
  ASSERT_EQ(log.count, 3u);
  EXPECT_EQ(log.numbers[0], kRequestResetProcess);
  EXPECT_EQ(log.numbers[1], kRequestActivate);
  EXPECT_EQ(log.numbers[2], kRequestResetKernel);
  // The count is already 1, yet this open activates the kernel again, so activation does not
  // depend on being the first open.
  EXPECT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_TRUE(SimKernel::instance().active());
}

TEST_F(DriverOpenTest, OnlyTheSupportedWindowsVersionsMakeTheDriverObject) {
  struct Case {
    platform::WindowsVersion version;
    uint32_t result;
  };
  // NT 4.0 up to 6.0 is accepted. 6.1 and the 9x family are refused.
  const Case cases[] = {
      {{platform::WindowsFamily::kNt, 4, 0}, 0},          {{platform::WindowsFamily::kNt, 5, 0}, 0},
      {{platform::WindowsFamily::kNt, 5, 2}, 0},          {{platform::WindowsFamily::kNt, 6, 0}, 0},
      {{platform::WindowsFamily::kNt, 6, 1}, 0x10070000}, {{platform::WindowsFamily::k9x, 4, 10}, 0x10070000},
  };
  for (const Case& test : cases) {
    // The version is checked when the driver object is made, so an object left from the previous
    // round would hide the new one.
    BvcustDriver::destroyInstance();
    platform::SetWindowsVersion(test.version);
    EXPECT_EQ(BV_openDriver(nullptr), test.result) << test.version.major << "." << test.version.minor;
    uint32_t version = 0;
    // A refused version leaves no object, so this call tries to make it again and fails with the
    // same code; on an accepted one the driver is open and answers.
    EXPECT_EQ(BV_getDriverVersion(&version), test.result) << test.version.major << "." << test.version.minor;
    if (test.result != 0) {
      EXPECT_EQ(BVC::lastErrorReport().text, "Unknown operating system");
      EXPECT_FALSE(BvcustDriver::exists());
    } else {
      ASSERT_EQ(BV_closeDriver(), 0u);
    }
  }
}

}  // namespace
}  // namespace vemrel::test
