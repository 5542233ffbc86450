// Tests of the kernel driver's service control: the codes of each step over
// the service manager's Windows errors.
#include "driver/driver_setup.h"

#include <gtest/gtest.h>

#include "platform/service_manager.h"
#include "platform/tests/windows_system_for_test.h"

namespace vemrel {
namespace {

// Runs DriverSetup against a simulated Windows system that holds one driver file and compares the
// code each step returns. A table of steps works on one service, so a row depends on the state the
// earlier rows left behind. Two shorter tests cover a user without administrator rights and the
// order in which directories are searched.
class DriverSetupTest : public ::testing::Test {
 protected:
  DriverSetupTest() { system_.put("WINDOWS/SYSTEM32/DRIVERS/kernel.sys", "MZ"); }
  // The setting outlives the fixture, so without this reset a limited user would carry over into
  // later tests.
  ~DriverSetupTest() override { platform::SetServiceAdministrator(std::nullopt); }

  platform::WindowsSystemForTest system_;
};

TEST_F(DriverSetupTest, EachStepAnswersItsCode) {
  struct Step {
    const char* what;
    std::function<ErrorCode()> run;
    ErrorCode result;
  };
  const auto setup = [] { return DriverSetup("Brenvo-Test"); };
  // Low bits carry the Windows error: 0x2420 is 0x2000 plus 0x420, already running, and 0x2426
  // holds 0x426, not active. The first removal fails with the latter and leaves the service in
  // place for the start after it.
  const Step steps[] = {
      {"start a missing service", [&] { return setup().start(); }, 0x100d0000},
      {"remove a missing service", [&] { return setup().remove(false); }, 0x100d0000},
      {"install without its file", [&] { return setup().install("Test", "missing.sys", true); }, 0x10100000},
      {"install", [&] { return setup().install("Test", "kernel.sys", true); }, 0},
      {"install while running", [&] { return setup().install("Test", "kernel.sys", true); }, 0x10142420},
      {"install without start", [&] { return setup().install("Test", "kernel.sys", false); }, 0},
      {"stop", [&] { return setup().stop(); }, 0},
      {"stop again", [&] { return setup().stop(); }, 0x10152426},
      {"remove, stopping first", [&] { return setup().remove(true); }, 0x10152426},
      {"start", [&] { return setup().start(); }, 0},
      {"remove, stopping first", [&] { return setup().remove(true); }, 0},
      {"removed", [&] { return setup().stop(); }, 0x100d0000},
  };
  for (const Step& step : steps) EXPECT_EQ(step.run(), step.result) << step.what;
}

TEST_F(DriverSetupTest, ALimitedUserCannotCreateTheService) {
  platform::SetServiceAdministrator(false);
  EXPECT_EQ(DriverSetup("Brenvo-Test").install("Test", "kernel.sys", true), 0x10141005u);
}

TEST_F(DriverSetupTest, TheKernelFileIsLookedForAlongTheStandardDirectories) {
  EXPECT_STREQ(DriverSetup::findKernelFile("KERNEL.SYS").text(), "C:\\WINDOWS\\SYSTEM32\\drivers\\KERNEL.SYS");
  // The copy in drivers still exists, so this result shows that WINDOWS is searched first.
  system_.put("WINDOWS/kernel.sys", "MZ");
  EXPECT_STREQ(DriverSetup::findKernelFile("kernel.sys").text(), "C:\\WINDOWS\\kernel.sys");
  EXPECT_STREQ(DriverSetup::findKernelFile("none.sys").text(), "");
}

}  // namespace
}  // namespace vemrel
