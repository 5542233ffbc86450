// Tests of the real parallel port behind the kernel's ports: chosen by the
// environment or the driver's registry value, it takes the three registers
// at its base while the simulated space keeps the rest; a port that cannot
// be used fails the driver's open with the reason, and the last close puts
// the outputs in the off state the program declared before it gives the
// port back. Real-time scheduling asked for and refused fails the open
// too; not asked for, the kernel says that the timing runs without it. A
// failed write of a kernel-mode routine marks its callback's call state.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "driver_fixture.h"
#include "platform/named_objects.h"
#include "platform/parallel_port.h"
#include "platform/process_claim.h"
#include "platform/realtime_guard.h"
#include "platform/system_thread.h"
#include "platform/tests/fault_triggers.h"
#include "platform/tests/scripted_parallel_port.h"
#include "support/abandoned_frames.h"
#include "support/temp_folder.h"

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
  int WriteData(uint8_t value) override { return note("data " + std::to_string(value), 0); }
  int WriteControl(uint8_t value) override { return note("control " + std::to_string(value), 0); }
  void SetBytesAtFatalEnd(std::optional<uint8_t>, std::optional<uint8_t>) override {}
  int WriteBytesAtFatalEndNow() override { return 0; }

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

uint32_t nothingToDo(void*, void*) { return 0; }
uint32_t writeStepPort(void*, void*) {
  BV_outpb(0x378, 0x55);
  return 0;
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
  const std::vector<std::string> expected = {"data 42", "control 4", "read status", "read data", "read status"};
  EXPECT_EQ(g_port.accesses, expected);
  EXPECT_EQ(SimKernel::instance().portError(), "");
  EXPECT_FALSE(g_port.released);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_TRUE(g_port.released);
}

std::unique_ptr<platform::ParallelPort> openFaulting(const std::string&, std::string&) {
  fault_triggers::WriteTo(8);
  return nullptr;
}

// A processor fault inside the open (in the port's open, under the
// kernel's lock and the open's holds) ends the open with its answer and
// leaves none of them held: the open mutex, which another holder keeps
// alive, is free for another thread, the next open opens, and no handle of
// the faulted open keeps the mutex.
TEST_F(ParallelPortTest, AFaultInsideTheOpenLeavesTheOpenMutexAndTheKernelFree) {
  auto held = platform::NamedMutex::Create("NuvixOpenEvent_Vemrel");
  ASSERT_TRUE(held);
  platform::SetParallelPortOpener(&openFaulting);
  setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
  {
    // The fault skips the open's frames: what they held is not freed.
    const torvik_test::FaultAbandonsFrames abandoned;
    EXPECT_EQ(BV_openDriver(nullptr), 0xD0080005u);
  }
  std::thread([&] {
    EXPECT_EQ(held->Wait(0), platform::WaitResult::kSignaled);
    EXPECT_TRUE(held->Release());
  }).join();
  platform::SetParallelPortOpener(&openScripted);
  EXPECT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  // Nor is a handle of the faulted open's left: with the last one the mutex goes.
  held.reset();
  bool existed = true;
  EXPECT_TRUE(platform::NamedMutex::Create("NuvixOpenEvent_Vemrel", &existed));
  EXPECT_FALSE(existed);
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

std::string refusingProbe() { return "refused for the test"; }
std::string grantingProbe() { return ""; }

class RealPortTest : public ParallelPortTest {
 protected:
  RealPortTest() {
    platform::ScriptedParallelPort::Reset();
    platform::SetParallelPortOpener(&platform::ScriptedParallelPort::Open);
    setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
    unsetenv("TORVIK_REALTIME");
  }
  ~RealPortTest() override {
    unsetenv("TORVIK_REALTIME");
    platform::SetRealTimeProbe(nullptr);
  }
  static uint32_t kernelCallBack(uint32_t (*routine)(void*, void*)) {
    uint32_t handle = 0;
    EXPECT_EQ(BV_createCallBack(&handle, reinterpret_cast<void*>(routine), nullptr, 12, 0), 0u);
    return handle;
  }
  static uint32_t errorWord(uint32_t callback) {
    BvCallState state{};
    EXPECT_EQ(BV_getCallState(callback, &state), 0u);
    return state.error;
  }
};

TEST_F(RealPortTest, RealTimeAskedForAndRefusedFailsTheOpenWithItsReason) {
  platform::SetRealTimeProbe(&refusingProbe);
  for (const bool by_environment : {true, false}) {
    if (by_environment) {
      setenv("TORVIK_REALTIME", "1", 1);
    } else {
      unsetenv("TORVIK_REALTIME");
      setDriverValue("RealTimeScheduling", platform::RegValueData::Dword(1));
    }
    testing::internal::CaptureStderr();
    EXPECT_NE(BV_openDriver(nullptr), 0u) << by_environment;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
    const std::string reason = "parallel port /dev/parport-fake: real-time scheduling asked for, but refused for the test";
    EXPECT_EQ(SimKernel::instance().portError(), reason);
    EXPECT_NE(said.find("vemrel: " + reason), std::string::npos) << said;
  }
  platform::SetRealTimeProbe(&grantingProbe);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(errorWord(kernelCallBack(&nothingToDo)), 0u);
}

// Granted the FIFO policy, the timer thread would be stopped by the
// kernel's guard of real-time threads for 50 ms a second: the open says so,
// on a real port and on the simulated machine alike.
TEST_F(RealPortTest, RealTimeGrantedButThrottledByTheKernelSaysSo) {
  const torvik_test::TempFolder root{"vemrel-rt-guard"};
  std::filesystem::create_directories(root.path() / "proc/sys/kernel");
  std::ofstream(root.path() / "proc/sys/kernel/sched_rt_runtime_us") << "950000\n";
  std::ofstream(root.path() / "proc/sys/kernel/sched_rt_period_us") << "1000000\n";
  std::ofstream(root.path() / "proc/sys/kernel/osrelease") << "6.8.0\n";
  platform::SetRealTimeGuardRoot(root.path().string());
  setenv("TORVIK_REALTIME", "1", 1);
  platform::SetRealTimeProbe(&grantingProbe);
  for (const bool real_port : {true, false}) {
    if (!real_port) unsetenv("TORVIK_PARPORT");
    testing::internal::CaptureStderr();
    const uint32_t opened = BV_openDriver(nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, 0u) << real_port << said;
    EXPECT_NE(said.find("vemrel: real-time scheduling asked for, but the kernel will throttle the step timing: "
                        "kernel.sched_rt_runtime_us is 950000 of 1000000: the thread stops for 50 ms of every "
                        "1000 ms; steps will stall"),
              std::string::npos)
        << said;
    EXPECT_EQ(BV_closeDriver(), 0u);
  }
  // Not asked for, nothing is said of it.
  unsetenv("TORVIK_REALTIME");
  testing::internal::CaptureStderr();
  const uint32_t opened = BV_openDriver(nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened, 0u) << said;
  EXPECT_EQ(said.find("throttle"), std::string::npos);
  platform::SetRealTimeGuardRoot("");
}

TEST_F(RealPortTest, NotAskedForTheTimingRunsWithoutRealTimeAndSaysSo) {
  platform::SetRealTimeProbe(&refusingProbe);
  testing::internal::CaptureStderr();
  const uint32_t opened = BV_openDriver(nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened, 0u) << said;
  EXPECT_NE(said.find("vemrel: parallel port /dev/parport-fake: the step timing runs without real-time priority"),
            std::string::npos)
      << said;
  EXPECT_EQ(errorWord(kernelCallBack(&nothingToDo)), BV_ROUTINE_NOT_REAL_TIME);
  uint32_t real_port = 0;
  EXPECT_EQ(BV_getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &real_port), 0u);
  EXPECT_EQ(real_port, 1u);
  // The simulation alone has nothing to say.
  EXPECT_EQ(BV_closeDriver(), 0u);
  unsetenv("TORVIK_PARPORT");
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(errorWord(kernelCallBack(&nothingToDo)), 0u);
  EXPECT_EQ(BV_getDriverConfig("IoPortMgr", BV_CONFIG_REAL_PORT, &real_port), 0u);
  EXPECT_EQ(real_port, 0u);
}

TEST_F(RealPortTest, AFailedWriteOfAKernelRoutineMarksItsCallBackAndSaysWhy) {
  setenv("TORVIK_REALTIME", "1", 1);
  platform::SetRealTimeProbe(&grantingProbe);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  const uint32_t writer = kernelCallBack(&writeStepPort);
  const uint32_t other = kernelCallBack(&nothingToDo);
  EXPECT_EQ(BV_signalObject(writer, nullptr, 0), 0u);
  EXPECT_EQ(errorWord(writer), 0u);
  platform::ScriptedParallelPort::state().write_error = EIO;
  testing::internal::CaptureStderr();
  EXPECT_EQ(BV_signalObject(writer, nullptr, 0), 0u);
  EXPECT_EQ(BV_signalObject(writer, nullptr, 0), 0u);
  // A user-mode write: said, and its own request fails, but no routine's.
  EXPECT_EQ(BV_outpb(0x37A, 0), kIoPortCategory | 0x03u << 16);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(platform::ScriptedParallelPort::state().failed_writes.load(), 3);
  EXPECT_EQ(said, "vemrel: parallel port /dev/parport-fake: write failed: Input/output error\n");
  EXPECT_EQ(errorWord(writer), BV_ROUTINE_PORT_WRITE_FAILED);
  EXPECT_EQ(errorWord(other), 0u);
  // It stays: the port is not to be trusted until the callback goes.
  platform::ScriptedParallelPort::state().write_error = 0;
  EXPECT_EQ(BV_signalObject(writer, nullptr, 0), 0u);
  EXPECT_EQ(errorWord(writer), BV_ROUTINE_PORT_WRITE_FAILED);
}

BvOffState offState(std::initializer_list<BvPortByte> bytes) {
  BvOffState state{};
  for (const BvPortByte& byte : bytes) state.bytes[state.count++] = byte;
  return state;
}

// The last close never writes back what it found at the claim: an output a
// crashed run before left on stays off once the program switched it off.
// Declared, the off state is written however the last close comes: the
// program's own close, the tray's forced one, the process's end without a
// close (the library's detach); undeclared, the port stays as the program
// left it.
TEST_F(RealPortTest, TheLastCloseLeavesTheDeclaredOffStateNeverTheClaimedOne) {
  enum class Close { kProgram, kForced, kProcessEnd };
  const struct {
    const char* close_text;
    Close close;
    bool declared;
    uint8_t data;
    uint8_t control;
  } cases[] = {
      {"the program's close, nothing declared", Close::kProgram, false, 0x00, 0x04},
      {"a forced close, nothing declared", Close::kForced, false, 0x80, 0x04},
      {"the program's close, declared", Close::kProgram, true, 0x00, 0x0B},
      {"a forced close, declared", Close::kForced, true, 0x00, 0x0B},
      {"the process's end, declared", Close::kProcessEnd, true, 0x00, 0x0B},
  };
  for (const auto& c : cases) {
    platform::ScriptedParallelPort::Reset();
    platform::ScriptedParallelPort::state().data = 0x10;  // the spindle a crashed run left on
    platform::ScriptedParallelPort::state().control = 0x0B;
    ASSERT_EQ(BV_openDriver(nullptr), 0u) << c.close_text;
    EXPECT_EQ(BV_outpb(0x378, 0x00), 0u);  // the program switches it off
    if (c.declared) {
      BvOffState state = offState({{0x378, 0x00, 0}, {0x37A, 0x0B, 0}});
      EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u) << c.close_text;
    }
    if (c.close != Close::kProgram) {
      EXPECT_EQ(BV_outpb(0x378, 0x80), 0u);  // on, and no switch-off comes
      EXPECT_EQ(BV_outpb(0x37A, 0x04), 0u);
    } else {
      EXPECT_EQ(BV_outpb(0x37A, 0x04), 0u);
    }
    switch (c.close) {
      case Close::kProgram: EXPECT_EQ(BV_closeDriver(), 0u); break;
      case Close::kForced: driver().close(true); break;
      case Close::kProcessEnd: BvcustDriver::destroyInstance(); break;
    }
    EXPECT_EQ(platform::ScriptedParallelPort::state().data.load(), c.data) << c.close_text;
    EXPECT_EQ(platform::ScriptedParallelPort::state().control.load(), c.control) << c.close_text;
  }
}

// A process that dies of a signal never comes to the close: the real port
// holds the declared bytes of its registers for that end
// (platform/fatal_end.h), anew with each declaration.
TEST_F(RealPortTest, TheDeclaredOffStateAlsoWaitsForAFatalEnd) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(platform::ScriptedParallelPort::state().fatal_data.load(), -1);
  BvOffState state = offState({{0x37A, 0x0B, 0}, {0x378, 0x00, 0}});
  ASSERT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u);
  EXPECT_EQ(platform::ScriptedParallelPort::state().fatal_data.load(), 0x00);
  EXPECT_EQ(platform::ScriptedParallelPort::state().fatal_control.load(), 0x0B);
  state = offState({{0x37A, 0x04, 0}});
  ASSERT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u);
  EXPECT_EQ(platform::ScriptedParallelPort::state().fatal_data.load(), -1);
  EXPECT_EQ(platform::ScriptedParallelPort::state().fatal_control.load(), 0x04);
}

// The machine is claimed for this process until the driver's last close:
// meanwhile another claim of it, here one of the process's own outside the
// driver, is refused with this process named.
TEST_F(ParallelPortTest, TheMachineIsClaimedUntilTheLastClose) {
  BvMachineClaim claim{};
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim), 0x100b2000u);  // closed
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim), 0u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, &claim), 0u);  // already
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_CLAIM_MACHINE, nullptr), 0x10062000u);
  std::string holder;
  EXPECT_EQ(platform::ProcessClaim::Take("SimMachine", holder), nullptr);
  EXPECT_EQ(holder.rfind("pid " + std::to_string(getpid()) + " (", 0), 0u) << holder;
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_NE(platform::ProcessClaim::Take("SimMachine", holder), nullptr) << holder;
}

// The simulated machine's ports get the declared bytes too; a declaration
// replaces the one before, and a bad one changes nothing.
TEST_F(ParallelPortTest, TheDeclaredOffStateReachesTheSimulatedPortsAndIsChecked) {
  BvOffState state = offState({{0x278, 0x5A, 0}});
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0x100b2000u);  // closed
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u);
  BvOffState too_many = offState({});
  for (BvPortByte& byte : too_many.bytes) byte = {0x278, 0x00, 0};
  too_many.count = BV_OFF_STATE_PORTS;
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &too_many), 0u);
  too_many.count = BV_OFF_STATE_PORTS + 1;
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &too_many), 0x10062000u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, nullptr), 0x10062000u);
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", 7, &state), 0x10061000u);
  state = offState({{0x278, 0x00, 0}, {0x27A, 0x01, 0}});
  EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u);
  EXPECT_EQ(BV_outpb(0x278, 0x81), 0u);
  EXPECT_EQ(BV_outpb(0x27A, 0x04), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(SimKernel::instance().portSpace().read(0x278, 1), 0x00u);
  EXPECT_EQ(SimKernel::instance().portSpace().read(0x27A, 1), 0x01u);
  // Used once: the next session starts without one.
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(BV_outpb(0x278, 0x81), 0u);
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(SimKernel::instance().portSpace().read(0x278, 1), 0x81u);
}

}  // namespace
}  // namespace vemrel::test
