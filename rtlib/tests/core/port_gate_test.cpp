// Tests of the port-write gate on the kernel's ports: on every path a port
// write takes (the port functions in kernel mode, on the direct path and
// through the kernel's request), a routine of a session whose last close
// came writes nothing more, to the simulated machine or a real port, while
// the next session's writes and the program's own go through; a kernel-mode
// routine stuck past the close cannot switch an output on after the off
// state. A declared off state names only output registers of the kernel's
// parallel ports.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/kernel_mode.h"
#include "driver/io_port_mgr.h"
#include "driver_fixture.h"
#include "platform/parallel_port.h"
#include "platform/system_thread.h"
#include "platform/port_write_gate.h"
#include "platform/tests/scripted_parallel_port.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_port_space.h"

namespace vemrel::test {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kDataPort = 0x378;

// The ways a write reaches the port.
enum class Path { kKernelMode, kDirect, kRequest };

struct PortWriter {
  const char* name;
  void (*write)(uint32_t port, uint32_t value);
};
// Every exported function that writes a port.
constexpr PortWriter kWriters[] = {
    {"BV_outpb", [](uint32_t port, uint32_t value) { BV_outpb(port, value); }},
    {"BV_outpw", [](uint32_t port, uint32_t value) { BV_outpw(port, value); }},
    {"BV_outpd", [](uint32_t port, uint32_t value) { BV_outpd(port, value); }},
    {"BV_writeIoPort", [](uint32_t port, uint32_t value) { BV_writeIoPort(port, value, kPortByte); }},
};

// A thread standing for a session's routine: bound to the session open as
// it starts, as the library's callback threads are, it writes when asked.
class Routine {
 public:
  Routine() {
    thread_ = std::thread([this] {
      const platform::PortSessionBinding session;
      std::unique_lock lock(mutex_);
      started_ = true;
      changed_.notify_all();
      for (;;) {
        changed_.wait(lock, [this] { return job_ != nullptr || done_; });
        if (done_) return;
        job_();
        job_ = nullptr;
        changed_.notify_all();
      }
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~Routine() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void run(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    job_ = std::move(job);
    changed_.notify_all();
    changed_.wait(lock, [this] { return job_ == nullptr; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool started_ = false;
  bool done_ = false;
  std::thread thread_;
};

void writeBy(const PortWriter& writer, Path path, uint32_t value) {
  setDirectPortRange(path == Path::kDirect, kDataPort, 8);
  if (path == Path::kKernelMode) {
    const KernelModeScope kernel;
    writer.write(kDataPort, value);
  } else {
    writer.write(kDataPort, value);
  }
}

class PortGateTest : public DriverFixture {
 protected:
  PortGateTest() {
    putKernelFile();
    platform::ScriptedParallelPort::Reset();
    platform::SetParallelPortOpener(&platform::ScriptedParallelPort::Open);
  }
  ~PortGateTest() override {
    BV_closeDriver();
    setDirectPortRange(false, 0, 0);
    unsetenv("TORVIK_PARPORT");
    platform::SetParallelPortOpener(nullptr);
  }
  static uint8_t dataOnThePort(bool real_port) {
    return real_port ? platform::ScriptedParallelPort::state().data.load()
                     : static_cast<uint8_t>(SimKernel::instance().portSpace().read(kDataPort, 1));
  }
  static void declareOff(uint16_t port, uint8_t value) {
    BvOffState state{};
    state.count = 1;
    state.bytes[0] = {port, value, 0};
    ASSERT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u);
  }
};

TEST_F(PortGateTest, ARoutineOfAClosedSessionWritesNothingOnAnyPath) {
  int cases = 0;
  for (const bool real_port : {false, true}) {
    if (real_port) setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
    for (const Path path : {Path::kKernelMode, Path::kDirect, Path::kRequest}) {
      for (const PortWriter& writer : kWriters) {
        SCOPED_TRACE(std::string(writer.name) + (path == Path::kKernelMode ? " in kernel mode"
                                                 : path == Path::kDirect   ? " on the direct path"
                                                                           : " through the kernel") +
                     (real_port ? ", real port" : ", simulated machine"));
        ++cases;
        ASSERT_EQ(BV_openDriver(nullptr), 0u);
        declareOff(kDataPort, 0x00);
        Routine routine;
        routine.run([&] { writeBy(writer, path, 0x10); });
        EXPECT_EQ(dataOnThePort(real_port), 0x10);  // its session is open
        ASSERT_EQ(BV_closeDriver(), 0u);
        EXPECT_EQ(dataOnThePort(real_port), 0x00);  // the off state
        routine.run([&] { writeBy(writer, path, 0x11); });
        EXPECT_EQ(dataOnThePort(real_port), 0x00);
        ASSERT_EQ(BV_openDriver(nullptr), 0u);
        routine.run([&] { writeBy(writer, path, 0x12); });
        EXPECT_EQ(dataOnThePort(real_port), 0x00);  // the next session is not its own
        writeBy(writer, path, 0x13);
        EXPECT_EQ(dataOnThePort(real_port), 0x13);  // the program's own writes pass
        Routine next_routine;
        next_routine.run([&] { writeBy(writer, path, 0x14); });
        EXPECT_EQ(dataOnThePort(real_port), 0x14);  // the next session's routine's too
        ASSERT_EQ(BV_closeDriver(), 0u);
      }
    }
  }
  EXPECT_EQ(cases, 24);
}

// A routine that closes the driver itself writes the off state as any
// closer does, and runs on, on its own thread, once the close is done: its
// writes are its session's, so the port keeps the off state, while the
// program's own write after the close goes through.
std::atomic<int> g_closed_by_routine{0};
std::atomic<bool> g_routine_wrote{false};
uint32_t closeThenSwitchOn(void*) {
  g_closed_by_routine = BV_closeDriver() == 0 ? 1 : 2;
  BV_outpb(kDataPort, 0x10);  // the direct path, granted for the process
  g_routine_wrote = true;
  return 0;
}

TEST_F(PortGateTest, ARoutineThatClosedTheDriverItselfWritesNothingAfterTheClose) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  declareOff(kDataPort, 0x00);
  setDirectPortRange(true, kDataPort, 8);
  EXPECT_EQ(BV_outpb(kDataPort, 0x10), 0x10u);
  g_closed_by_routine = 0;
  g_routine_wrote = false;
  uint32_t thread = 0;
  ASSERT_EQ(BV_createThread(reinterpret_cast<void*>(&closeThenSwitchOn), nullptr, &thread), 0u);
  while (!g_routine_wrote) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(g_closed_by_routine.load(), 1);
  EXPECT_EQ(dataOnThePort(false), 0x00);
  EXPECT_EQ(BV_outpb(kDataPort, 0x10), 0x10u);
  EXPECT_EQ(dataOnThePort(false), 0x10);
  platform::CloseThreadHandle(thread);
}

// A real port whose status register answers only after a while, and what
// befell it, in order.
std::mutex g_slow_mutex;
std::vector<std::string> g_slow_events;
std::atomic<bool> g_slow_reading{false};
void noteSlow(const std::string& event) {
  const std::lock_guard lock(g_slow_mutex);
  g_slow_events.push_back(event);
}

class SlowStatusPort final : public platform::ParallelPort {
 public:
  ~SlowStatusPort() override { noteSlow("given back"); }
  uint8_t ReadData() override { return 0; }
  uint8_t ReadStatus() override {
    noteSlow("status read begins");
    g_slow_reading = true;
    std::this_thread::sleep_for(200ms);
    noteSlow("status read ends");
    return 0x7F;
  }
  uint8_t ReadControl() override { return 0; }
  int WriteData(uint8_t value) override {
    noteSlow("data " + std::to_string(value));
    return 0;
  }
  int WriteControl(uint8_t) override { return 0; }
  void SetBytesAtFatalEnd(std::optional<uint8_t>, std::optional<uint8_t>) override {}
  int WriteBytesAtFatalEndNow() override { return 0; }
};

std::unique_ptr<platform::ParallelPort> openSlowStatusPort(const std::string&, std::string&) {
  return std::make_unique<SlowStatusPort>();
}

// The close gives the real port back only once no access that may have
// found it is under way: a routine's read that began before the close ends
// on the port, then the off state is written (when one was declared), then
// the port goes.
TEST_F(PortGateTest, TheCloseGivesTheRealPortBackOnlyOnceNoAccessIsUnderWay) {
  platform::SetParallelPortOpener(&openSlowStatusPort);
  setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
  setDirectPortRange(true, kDataPort, 8);
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "an off state declared" : "none declared");
    g_slow_events.clear();
    g_slow_reading = false;
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    if (declared) declareOff(kDataPort, 0x00);
    Routine routine;
    std::thread reader([&routine] { routine.run([] { BV_inpb(kDataPort + 1); }); });
    while (!g_slow_reading) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(BV_closeDriver(), 0u);
    reader.join();
    std::vector<std::string> expected = {"status read begins", "status read ends", "given back"};
    if (declared) expected.insert(expected.begin() + 2, "data 0");
    EXPECT_EQ(g_slow_events, expected);
  }
}

// An access of the ports that does not end within the close's limit (a
// thread that holds one and is not scheduled): the close says so, never
// success. A real port gets the off state all the same, written without
// waiting for the access, and is kept rather than pulled away under it;
// other ports, reached only where the access stands, keep what they hold.
std::atomic<bool> g_hold_access{false};
std::atomic<bool> g_access_held{false};
std::atomic<int> g_stuck_port_data{-1};
std::atomic<bool> g_stuck_port_given_back{false};
void holdAccess() {
  g_access_held = true;
  while (g_hold_access) std::this_thread::sleep_for(1ms);
}

class StuckStatusPort final : public platform::ParallelPort {
 public:
  ~StuckStatusPort() override { g_stuck_port_given_back = true; }
  uint8_t ReadData() override { return 0; }
  uint8_t ReadStatus() override {
    holdAccess();
    return 0x7F;
  }
  uint8_t ReadControl() override { return 0; }
  int WriteData(uint8_t value) override {
    g_stuck_port_data = value;
    return 0;
  }
  int WriteControl(uint8_t) override { return 0; }
  void SetBytesAtFatalEnd(std::optional<uint8_t> data, std::optional<uint8_t>) override { fatal_data_ = data; }
  int WriteBytesAtFatalEndNow() override {
    if (fatal_data_) g_stuck_port_data = *fatal_data_;
    return 0;
  }

 private:
  std::optional<uint8_t> fatal_data_;
};

std::unique_ptr<platform::ParallelPort> openStuckStatusPort(const std::string&, std::string&) {
  return std::make_unique<StuckStatusPort>();
}

class StuckBackend final : public PortBackend {
 public:
  uint32_t read(uint16_t, unsigned) override {
    holdAccess();
    return 0;
  }
  void write(uint16_t, uint32_t, unsigned) override { writes.fetch_add(1); }
  std::atomic<int> writes{0};
};

TEST_F(PortGateTest, ACloseThatCannotEndAPortAccessSaysSo) {
  platform::SetParallelPortOpener(&openStuckStatusPort);
  setDirectPortRange(true, kDataPort, 8);
  for (const bool real_port : {true, false}) {
    SCOPED_TRACE(real_port ? "a real port" : "a port backend without a way around its lock");
    StuckBackend backend;
    if (real_port) {
      setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
    } else {
      unsetenv("TORVIK_PARPORT");
      SimKernel::instance().setPortBackend(&backend);
    }
    g_stuck_port_given_back = false;
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    declareOff(kDataPort, 0x00);
    EXPECT_EQ(BV_outpb(kDataPort, 0x10), 0x10u);
    g_hold_access = true;
    g_access_held = false;
    Routine routine;
    std::thread reader([&routine] { routine.run([] { BV_inpb(kDataPort + 1); }); });
    while (!g_access_held) std::this_thread::sleep_for(1ms);
    testing::internal::CaptureStderr();
    EXPECT_EQ(BV_closeDriver(), BV_CLOSE_PORT_ACCESS_UNDER_WAY);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_access_held);
    if (real_port) {
      EXPECT_EQ(g_stuck_port_data.load(), 0x00);
      EXPECT_FALSE(g_stuck_port_given_back);
      EXPECT_NE(said.find("the off state is written directly to the real port"), std::string::npos) << said;
    } else {
      EXPECT_EQ(backend.writes.load(), 1);
      EXPECT_NE(said.find("the off state is not written"), std::string::npos) << said;
    }
    g_hold_access = false;
    reader.join();
    EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);  // closed all the same
    SimKernel::instance().setPortBackend(nullptr);
  }
}

// A kernel-mode routine that does not end within the close's wait keeps its
// memory, but not the outputs: the close writes the off state, and what the
// routine writes after it is dropped.
std::atomic<bool> g_release{false};
std::atomic<uint32_t> g_writes{0};
uint32_t writeUntilReleased(void*, void*) {
  while (!g_release) {
    BV_outpb(kDataPort, 0x10);
    g_writes.fetch_add(1);
  }
  return 0;
}

TEST_F(PortGateTest, AKernelRoutineStuckPastTheCloseCannotSwitchAnOutputOnAfterTheOffState) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  declareOff(kDataPort, 0x00);
  uint32_t callback = 0;
  ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&writeUntilReleased), nullptr, 12, 0), 0u);
  g_release = false;
  g_writes = 0;
  std::thread trigger([callback] { BV_signalObject(callback, nullptr, 0); });
  while (g_writes == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(dataOnThePort(false), 0x10);
  testing::internal::CaptureStderr();
  BV_closeDriver();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("a kernel-mode routine still runs at close"), std::string::npos) << said;
  EXPECT_EQ(dataOnThePort(false), 0x00);
  const uint32_t after_close = g_writes.load();
  while (g_writes.load() < after_close + 1000) std::this_thread::yield();
  EXPECT_EQ(dataOnThePort(false), 0x00);
  g_release = true;
  trigger.join();
}

// A declared byte must name an output register of a port the session
// claimed: the data or control register of the real port at its base while
// one is in use (not the simulated machine's ports behind it), else of one
// of the simulated machine's ports. Any other port holds no output of the
// program's: the declaration is refused, the one before stays and the close
// writes nothing to that port.
TEST_F(PortGateTest, ADeclaredOffStateNamesOnlyOutputRegistersOfTheKernelsParallelPorts) {
  constexpr uint16_t kRealBase = 0xD000;
  setDriverValue("ParallelPortBase", platform::RegValueData::Dword(kRealBase));
  for (const bool real_port : {false, true}) {
    SCOPED_TRACE(real_port ? "a real port at 0xD000" : "the simulated machine");
    if (real_port) setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    std::array<bool, 0x10000> output{};
    if (!real_port) {
      for (const uint16_t base : kParallelPortBases) output[base] = output[base + 2] = true;
    }
    if (real_port) output[kRealBase] = output[kRealBase + 2] = true;
    const uint16_t data = real_port ? kRealBase : 0x378;
    const uint16_t control = data + 2;
    declareOff(control, 0x0B);
    int accepted = 0;
    for (uint32_t port = 0; port <= 0xFFFF; ++port) {
      if (output[port]) continue;
      BvOffState state{};
      state.count = 2;
      state.bytes[0] = {data, 0x00, 0};
      state.bytes[1] = {static_cast<uint16_t>(port), 0x5A, 0};
      if (BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state) != 0x10062000u) {
        ADD_FAILURE() << "port " << std::hex << port << " accepted";
      }
    }
    for (uint32_t port = 0; port <= 0xFFFF; ++port) {
      if (!output[port]) continue;
      BvOffState state{};
      state.count = 1;
      state.bytes[0] = {static_cast<uint16_t>(port), 0x00, 0};
      EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &state), 0u) << std::hex << port;
      ++accepted;
    }
    EXPECT_EQ(accepted, real_port ? 2 : 6);
    declareOff(control, 0x0B);
    BvOffState refused{};
    refused.count = 1;
    refused.bytes[0] = {0xFFFF, 0x5A, 0};
    EXPECT_EQ(BV_setDriverConfig("IoPortMgr", BV_CONFIG_OFF_STATE, &refused), 0x10062000u);
    SimKernel::instance().portSpace().clearWrites();
    EXPECT_EQ(BV_outpb(control, 0x04), 0u);
    ASSERT_EQ(BV_closeDriver(), 0u);
    // The declaration before the refused one: its byte, and nothing else.
    for (const PortWrite& write : SimKernel::instance().portSpace().writes()) EXPECT_NE(write.port, 0xFFFF);
    EXPECT_EQ(real_port ? platform::ScriptedParallelPort::state().control.load()
                        : SimKernel::instance().portSpace().read(0x37A, 1),
              0x0Bu);
  }
}

}  // namespace
}  // namespace vemrel::test
