// Tests of the port functions: a port object of the process served by its
// own operations, argument checks, handles that name no port, kernel port
// handles, the list across a deactivation and the kernel-callable numbers.
#include <bvc/string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/kernel_mode.h"
#include "driver/port_mgr.h"
#include "driver/rtx_plus_mgr.h"
#include "driver_fixture.h"
#include "image/low_memory.h"

namespace vemrel::test {
namespace {

// Records each operation as a line and answers 0x7000 + its number of calls.
class TestPort final : public KrnlPort {
 public:
  // The flag is optional and belongs to the test, which must keep it alive as long as the port,
  // since the destructor writes through it.
  explicit TestPort(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~TestPort() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }

  // Writes exactly one byte, 'r', whatever length was asked, and reports length 1. A test that
  // passes 4 and reads back 1 thus sees that the length came from the port and not from its own
  // argument.
  ErrorCode recv(KernelHandle hObject, void* pBytes, std::int32_t len, std::uint32_t* pLen,
                 std::uint32_t flags) override {
    static_cast<char*>(pBytes)[0] = 'r';
    if (pLen != nullptr) *pLen = 1;
    return record(BVC::formatString("recv %x %d %x", hObject, len, flags));
  }
  ErrorCode xmit(KernelHandle hObject, void* pBytes, std::int32_t len, std::uint32_t* pLen,
                 std::uint32_t flags) override {
    // The length pointer may be null, as the argument checks pass it, so it is tested before the
    // write.
    if (pLen != nullptr) *pLen = static_cast<std::uint32_t>(len);
    // The precision bounds the text to len characters, so the bytes need no terminator: "baud"
    // with length 2 is logged as "ba".
    return record(BVC::formatString("xmit %x %.*s %x", hObject, len, static_cast<const char*>(pBytes), flags));
  }
  ErrorCode installHandler(std::uint16_t event, KernelHandle hObject, std::uint32_t flags) override {
    return record(BVC::formatString("install %04x %x %x", event, hObject, flags));
  }
  ErrorCode removeHandler(std::uint16_t event) override { return record(BVC::formatString("remove %04x", event)); }
  ErrorCode getState(void* pState, std::uint32_t flags) override {
    *static_cast<std::uint32_t*>(pState) = 0x55;
    return record(BVC::formatString("get %x", flags));
  }
  ErrorCode setState(void* pState, std::uint32_t flags) override {
    // The incoming value is logged but not kept: a later getState answers 0x55 whatever was set.
    return record(BVC::formatString("set %x %x", *static_cast<std::uint32_t*>(pState), flags));
  }
  ErrorCode execCommand(std::int32_t command, void* pParam, std::uint32_t flags) override {
    return record(BVC::formatString("exec %d %s %x", command, static_cast<const char*>(pParam), flags));
  }

  std::vector<std::string> calls;

 private:
  // The line is appended before the size is read, so the first call answers 0x7001, the second
  // 0x7002. Each result therefore tells a test both that the object was reached and how many calls
  // came before.
  ErrorCode record(const BVC::String& line) {
    calls.emplace_back(line.text());
    return 0x7000 + static_cast<ErrorCode>(calls.size());
  }
  bool* destroyed_;
};

// Puts the kernel file in place and then opens the driver, so each test begins with an open
// driver. Tests that close it themselves open it again before they end.
class PortTest : public DriverFixture {
 protected:
  PortTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
  }
  // The result is not checked here; the tests that care about a close check their own.
  ~PortTest() override { BV_closeDriver(); }
};

TEST_F(PortTest, TheEightFunctionsReachThePortObject) {
  bool destroyed = false;
  auto* port = new TestPort(&destroyed);
  // The handle is the object's own address, which is how a port of this process is passed to the
  // functions.
  void* handle = port;
  char bytes[4] = {};
  std::uint32_t length = 0;
  std::uint32_t state = 0x21;
  char parameter[] = "baud";
  // The expected results run from 0x7001 to 0x7007, so a call that went astray or reached the
  // object twice would shift those after it.
  EXPECT_EQ(BV_recvPort(handle, 0x31, bytes, 4, &length, 2), 0x7001u);
  EXPECT_EQ(bytes[0], 'r');
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(BV_xmitPort(handle, 0x32, parameter, 2, &length, 3), 0x7002u);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(BV_installPortHandler(handle, 0x0101, 0x33, 4), 0x7003u);
  EXPECT_EQ(BV_removePortHandler(handle, 0x0101), 0x7004u);
  EXPECT_EQ(BV_setPortState(handle, &state, 5), 0x7005u);
  EXPECT_EQ(BV_getPortState(handle, &state, 6), 0x7006u);
  // The variable held 0x21 for the set call above; 0x55 shows that the port wrote through the
  // caller's pointer.
  EXPECT_EQ(state, 0x55u);
  EXPECT_EQ(BV_execPortCommand(handle, 9, parameter, 7), 0x7007u);
  // The record has to be compared before the close, which destroys the object and its list of
  // calls.
  EXPECT_EQ(port->calls, (std::vector<std::string>{"recv 31 4 2", "xmit 32 ba 3", "install 0101 33 4", "remove 0101",
                                                   "set 21 5", "get 6", "exec 9 baud 7"}));
  // Closing answers 0 and not a 0x7000 code, since it deletes the object instead of calling one of
  // its recorded operations. The test must not delete the port again, hence the plain pointer.
  EXPECT_EQ(BV_closePort(handle), 0u);
  EXPECT_TRUE(destroyed);
  // The object left the list with its end: its address is a stray handle now.
  EXPECT_EQ(BV_getPortState(handle, &state, 0), 0x10110000u);
}

TEST_F(PortTest, ArgumentChecksInOrder) {
  const std::unique_ptr<TestPort> port(new TestPort());
  void* h = port.get();
  char bytes[2] = {};
  std::uint32_t state = 0;
  struct Case {
    const char* call;
    BvErrorCode result;
    BvErrorCode expected;
  };
  // The calls run in the order written while the array is filled. Three of them pass the checks
  // and reach the port, so they answer 0x7001, 0x7002 and 0x7003; a new passing case in between
  // would shift the later numbers. In the refusals the digit after 0x1006 is the position of the
  // bad argument: 0x10063000 for the bytes of a receive, which are its third. With several bad
  // arguments the first one is reported.
  const Case cases[] = {
      {"close null", BV_closePort(nullptr), 0x10061000},
      {"get null port", BV_getPortState(nullptr, nullptr, 0), 0x10061000},
      {"get null state", BV_getPortState(h, nullptr, 0), 0x10062000},
      {"set null state", BV_setPortState(h, nullptr, 0), 0x10062000},
      {"recv null port", BV_recvPort(nullptr, 1, nullptr, 0, nullptr, 0), 0x10061000},
      {"recv null bytes", BV_recvPort(h, 1, nullptr, 0, nullptr, 0), 0x10063000},
      {"recv length 0", BV_recvPort(h, 1, bytes, 0, nullptr, 0), 0x10064000},
      {"xmit null bytes", BV_xmitPort(h, 1, nullptr, 0, nullptr, 0), 0x10063000},
      {"xmit length 0 goes on", BV_xmitPort(h, 1, bytes, 0, nullptr, 0), 0x7001},
      {"install event 0", BV_installPortHandler(h, 0, 1, 0), 0x10062000},
      {"install without object", BV_installPortHandler(h, 0x0507, 0, 0), 0x10063000},
      {"install 0506 without object", BV_installPortHandler(h, 0x0506, 0, 0), 0x7002},
      {"remove null port", BV_removePortHandler(nullptr, 1), 0x10061000},
      {"remove event 0", BV_removePortHandler(h, 0), 0x10062000},
      {"exec null port", BV_execPortCommand(nullptr, 1, nullptr, 0), 0x10061000},
      {"exec command 0", BV_execPortCommand(h, 0, nullptr, 0), 0x10062000},
      {"get state", BV_getPortState(h, &state, 0), 0x7003},
  };
  // The results are already in the table; the loop compares them and names the case that differs.
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
}

// A value in the application range that names no port object is refused
// without check mode too: it is never taken as an object's address.
TEST_F(PortTest, StrayHandlesAreRefusedNeverUsed) {
  const LowMemoryBlock not_a_port(4096);
  ASSERT_FALSE(not_a_port.empty());
  std::uint32_t state = 0;
  char bytes[1] = {};
  // One address lies in memory the test really owns, the other is a tiny number. Both get the same
  // refusal from a get, a receive and a close.
  for (void* stray : {static_cast<void*>(not_a_port.data()), reinterpret_cast<void*>(0x10)}) {
    EXPECT_EQ(BV_getPortState(stray, &state, 0), 0x10110000u);
    EXPECT_EQ(BV_recvPort(stray, 0, bytes, 1, nullptr, 0), 0x10110000u);
    EXPECT_EQ(BV_closePort(stray), 0x10110000u);
  }
}

TEST_F(PortTest, KernelHandlesGoToTheKernelAlsoInCheckMode) {
  // The fixture has already opened the driver, so it is closed and opened again to have the new
  // value in place from the start of the activation.
  BV_closeDriver();
  setDriverValue("CheckMode", platform::RegValueData::Dword(1));
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // Drops what the opening itself requested, so that the comparison at the end sees just the three
  // port calls.
  clearRequestLog();
  void* kernel_port = reinterpret_cast<void*>(std::uintptr_t{0x80001000});
  std::uint32_t state = 0;
  char bytes[1] = {};
  // Makes the kernel answer request 486 once with a code of its own. Getting that code back from
  // the state call proves that the answer came from the kernel and not from a check in the
  // library.
  forceFailure(486, 0x10990000, 0, 1);
  EXPECT_EQ(BV_getPortState(kernel_port, &state, 0), 0x10990000u);
  EXPECT_EQ(BV_xmitPort(kernel_port, 0, bytes, 1, nullptr, 0x20000), 0x10110000u);  // no kernel port here
  EXPECT_EQ(BV_closePort(kernel_port), 0x10110000u);
  const SimRequestLog log = requestLog();
  // One request per call, in call order: 486 for the state, 483 for the transmit, 481 for the
  // close.
  EXPECT_EQ(std::vector<std::uint32_t>(log.numbers, log.numbers + log.count),
            (std::vector<std::uint32_t>{486, 483, 481}));
}

// Kernel code calls the port functions at the addresses it registered.
TEST_F(PortTest, KernelCodeReachesPortObjectsAndTheKernelsPorts) {
  const std::unique_ptr<TestPort> port(new TestPort());
  // The function is fetched by its number alone, then called through a pointer of the same type as
  // the exported one.
  const auto get_state = reinterpret_cast<decltype(&BV_getPortState)>(
      RtxPlusMgr::_getInstance().getNumberedFunction(driver().libraryName().text(), 132));
  ASSERT_NE(get_state, nullptr);
  BvErrorCode on_port = 0;
  BvErrorCode on_kernel_port = 0;
  // Kernel mode is entered on a thread of its own and ends with the scope there, while the test's
  // thread stays outside it.
  std::thread kernel([&] {
    KernelModeScope kernel_mode;
    std::uint32_t state = 0;
    on_port = get_state(port.get(), &state, 0);
    on_kernel_port = get_state(reinterpret_cast<void*>(std::uintptr_t{0x80001000}), &state, 0);
  });
  // The two results are plain variables written by the thread, so they may be read only after the
  // join.
  kernel.join();
  EXPECT_EQ(on_port, 0x7001u);
  EXPECT_EQ(on_kernel_port, 0x10110000u);
}

TEST_F(PortTest, DeactivationUnlistsPortsAndLeavesThemAlive) {
  bool destroyed = false;
  const std::unique_ptr<TestPort> port(new TestPort(&destroyed));
  std::uint32_t state = 0;
  // Shows that the port was listed before the close; without this the refusal at the end would
  // prove nothing.
  ASSERT_EQ(BV_getPortState(port.get(), &state, 0), 0x7001u);
  ASSERT_EQ(BV_closeDriver(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_FALSE(destroyed);
  // Opening again does not bring the port back into the list, though the object still lives and
  // its unique_ptr still owns it.
  EXPECT_EQ(BV_getPortState(port.get(), &state, 0), 0x10110000u);
}

TEST_F(PortTest, WithoutTheDriverThePortManagerIsMissing) {
  const std::unique_ptr<TestPort> port(new TestPort());
  ASSERT_EQ(BV_closeDriver(), 0u);
  // Closing alone leaves the driver object in place; it is destroyed as well, so the port call
  // below finds no port manager and answers 0x10160024.
  BvcustDriver::destroyInstance();
  std::uint32_t state = 0;
  EXPECT_EQ(BV_getPortState(port.get(), &state, 0), 0x10160024u);
  // A fresh driver can be opened after the old object is gone, and the fixture's destructor closes
  // this one.
  EXPECT_EQ(BV_openDriver(nullptr), 0u);
}

// The port functions' numbers 131-138 repeat export ordinals, so they are
// registered apart: a module that imports ordinal 131 is never bound to BV_closePort.
TEST_F(PortTest, KernelNumbersAreKeptApartFromExportOrdinals) {
  const auto& registry = RtxPlusMgr::_getInstance();
  const char* library = driver().libraryName().text();
  EXPECT_EQ(registry.getNumberedFunction(library, 131), reinterpret_cast<std::uintptr_t>(&BV_closePort));
  EXPECT_EQ(registry.getNumberedFunction(library, 138), reinterpret_cast<std::uintptr_t>(&BV_execPortCommand));
  // The same library and number give 0 here, even with the right name, because this lookup covers
  // the ordinals and not the numbered functions. The next line shows that it does find a real
  // export.
  EXPECT_EQ(registry.getFunction(library, "BV_closePort", 131), 0u);
  EXPECT_EQ(registry.getFunction(library, "BV_getSharedMem", 24), reinterpret_cast<std::uintptr_t>(&BV_getSharedMem));
}

TEST_F(PortTest, DeviceTypesAreFoundIgnoringCase) {
  PortMgr& ports = PortMgr::_getInstance();
  EXPECT_TRUE(ports.lookupType("COM", 0, 0).isEmpty());
  // The index counts from zero and the name from one: looking up index 2 gives "COM3". The second
  // argument is not used by this type.
  ports.addType("COM", [](int index, int) { return BVC::formatString("COM%d", index + 1); });
  EXPECT_STREQ(ports.lookupType("com", 2, 0).text(), "COM3");
  EXPECT_TRUE(ports.lookupType("LPT", 0, 0).isEmpty());
}

}  // namespace
}  // namespace vemrel::test
