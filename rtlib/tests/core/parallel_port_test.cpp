// Tests of the real parallel port behind the kernel's ports: chosen by the
// environment or the driver's registry value, it takes the three registers
// at its base while the simulated space keeps the rest; a port that cannot
// be used fails the driver's open with the reason, and the last close gives
// the port back.
#include <cstdlib>

#include "driver_fixture.h"
#include "platform/parallel_port.h"

namespace vemrel::test {
namespace {

// What the scripted port saw and answers; one port at a time.
struct ScriptedPortState {
  std::vector<std::string> accesses;
  std::string opened;
  bool released = false;
  uint8_t status = 0x5F;
};
ScriptedPortState g_port;

class ScriptedPort final : public platform::ParallelPort {
 public:
  ~ScriptedPort() override { g_port.released = true; }
  uint8_t ReadData() override { return note("read data", 0x11); }
  uint8_t ReadStatus() override { return note("read status", g_port.status); }
  uint8_t ReadControl() override { return note("read control", 0x0C); }
  void WriteData(uint8_t value) override { note("data " + std::to_string(value), 0); }
  void WriteControl(uint8_t value) override { note("control " + std::to_string(value), 0); }

 private:
  static uint8_t note(const std::string& access, uint8_t value) {
    g_port.accesses.push_back(access);
    return value;
  }
};

std::unique_ptr<platform::ParallelPort> openScripted(const std::string& path, std::string&) {
  g_port.opened = path;
  return std::make_unique<ScriptedPort>();
}

class ParallelPortTest : public DriverFixture {
 protected:
  ParallelPortTest() {
    putKernelFile();
    g_port = {};
    platform::SetParallelPortOpener(&openScripted);
  }
  ~ParallelPortTest() override {
    BV_closeDriver();
    unsetenv("TORVIK_PARPORT");
    platform::SetParallelPortOpener(nullptr);
  }
};

TEST_F(ParallelPortTest, TheRegistryValuePutsTheRealPortBeforeTheSimulatedSpace) {
  setDriverValue("ParallelPort", platform::RegValueData::String("/dev/parport-fake"));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(g_port.opened, "/dev/parport-fake");
  EXPECT_EQ(BV_outpb(0x378, 0x2A), 0u);
  EXPECT_EQ(BV_outpb(0x379, 0x00), 0u);  // read-only: goes nowhere
  EXPECT_EQ(BV_outpb(0x37A, 0x04), 0u);
  EXPECT_EQ(BV_inpb(0x379), 0x5Fu);
  EXPECT_EQ(BV_inpw(0x378), 0x5F11u);  // a word is taken a byte at a time
  EXPECT_EQ(BV_outpb(0x278, 0x33), 0u);  // another port: the simulated space
  EXPECT_EQ(BV_inpb(0x278), 0x33u);
  const std::vector<std::string> expected = {"data 42",     "control 4", "read status",
                                             "read data",   "read status"};
  EXPECT_EQ(g_port.accesses, expected);
  EXPECT_EQ(SimKernel::instance().portError(), "");
  EXPECT_FALSE(g_port.released);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_TRUE(g_port.released);
}

TEST_F(ParallelPortTest, TheEnvironmentWinsOverTheRegistry) {
  setDriverValue("ParallelPort", platform::RegValueData::String("/nonexistent/parport9"));
  setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(g_port.opened, "/dev/parport-fake");
}

// The user asked for the machine on a real port: without it the driver does
// not open (the controller reports its real-time error), and says why.
TEST_F(ParallelPortTest, AMissingPortFailsTheOpenWithItsReason) {
  platform::SetParallelPortOpener(nullptr);  // the host's ppdev devices
  setenv("TORVIK_PARPORT", "/nonexistent/parport9", 1);
  EXPECT_NE(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
  EXPECT_EQ(SimKernel::instance().portError(),
            "parallel port /nonexistent/parport9: cannot open: No such file or directory");
  unsetenv("TORVIK_PARPORT");
  EXPECT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(SimKernel::instance().portError(), "");
}

}  // namespace
}  // namespace vemrel::test
