// Controller link: transport choice, COM settings, sending and tracing.
#include <sys/ioctl.h>

#include <memory>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "platform/serial_port.h"
#include "sim/fake_tvlink.h"
#include "sim/pty_controller.h"
#include "testing/core_fixture.h"

namespace {

using SerialLinkTest = CoreTest;

TEST_F(SerialLinkTest, LibraryIsTheLinkOnlyWhenItsFileLiesBesideTheProgram) {
  SetTvCommApi(&FakeTvCommApi());  // linked, but no file in the program folder
  TSerial withoutFile;
  EXPECT_EQ(gLinkViaLibrary, 0);
  EXPECT_EQ(withoutFile.portIndex, 0);
  EXPECT_EQ(withoutFile.baudRate, 115200);

  UseFakeLibrary();
  TSerial withFile;
  EXPECT_EQ(gLinkViaLibrary, 1);

  fake_tvlink::SetUsable(false);
  TSerial unusable;
  EXPECT_EQ(gLinkViaLibrary, 0);
}

TEST_F(SerialLinkTest, BaudIndexTable) {
  const int32_t expected[] = {4800, 9600, 19200, 38400, 57600, 115200, 115200, 115200, 115200, 115200};
  for (int32_t index = 0; index < 10; ++index) EXPECT_EQ(BaudRateFromIndex(index), expected[index]) << index;
  EXPECT_EQ(BaudRateFromIndex(-1), 115200);
}

TEST_F(SerialLinkTest, ComIndexSelectsThePortAndCbTheSpeed) {
  struct Case {
    int32_t cc, cb, comNumber, baud;
  };
  for (const Case& c : {Case{0, 1, 1, 9600}, Case{3, 9, 4, 115200}, Case{2, 3, 3, 38400}}) {
    PtyController controller(c.comNumber);
    gParamTable[param::CC].value = c.cc;
    gParamTable[param::CB].value = c.cb;
    InitCOMPort();
    EXPECT_EQ(gOpenPortIndex, c.cc);
    EXPECT_EQ(controller.BaudRate(), c.baud) << "COM" << c.comNumber;
    EXPECT_TRUE(SendCommand(Link(), "@X\r"));
    EXPECT_EQ(controller.Received(200), "@X\r") << "COM" << c.comNumber;
    CloseLink();
  }
}

TEST_F(SerialLinkTest, InitComPortReplacesTheLinkAndPushesTheConnectSequence) {
  UseFakeLibrary();
  InitCOMPort();
  EXPECT_EQ(fake_tvlink::CloseCount(), 0);  // the first call closes nothing
  EXPECT_EQ(fake_tvlink::OpenCount(), 1);
  EXPECT_EQ(gProgramState, psCommand);
  InitCOMPort();
  EXPECT_EQ(fake_tvlink::CloseCount(), 1);
  EXPECT_EQ(fake_tvlink::OpenCount(), 2);
  EXPECT_EQ(gStateDepth, 2);
}

TEST_F(SerialLinkTest, SendCommandStampsTheSendTime) {
  UseFakeLibrary();
  InitCOMPort();
  gMsClock = 1234;
  EXPECT_TRUE(SendCommand(Link(), "#G100\r"));
  EXPECT_EQ(gLastSendTime, 1234);
  EXPECT_EQ(fake_tvlink::TakeSent(), "#G100\r");
  gMsClock = 2000;
  EXPECT_TRUE(Link()->PutChar(5));
  EXPECT_EQ(gLastSendTime, 2000);
  EXPECT_EQ(fake_tvlink::TakeSent(), "\x05");
  // A single byte is the keep-alive's echo only: a line never leaves past
  // SendCommand, byte by byte.
  for (const char byte : std::string("$HX\r")) EXPECT_FALSE(Link()->PutChar(static_cast<uint8_t>(byte)));
  EXPECT_EQ(fake_tvlink::TakeSent(), "");
}

TEST_F(SerialLinkTest, LineIsTracedEvenWhenThePortDidNotOpen) {
  platform::MapComPort(1, programDir_ + "no-such-device");
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "2.00/57");
  InitCOMPort();
  gMsClock = 42;
  EXPECT_FALSE(SendCommand(Link(), "@M\r"));
  EXPECT_EQ(gLastSendTime, 42);
  EXPECT_EQ(ReadProgramFile("TORVIK.PRO"), "--- 2.00/57 ---\r\n    0 :       42 : @M \r\n");
  platform::MapComPort(1, "");
}

TEST_F(SerialLinkTest, GetCharWithNothingWaitingReturnsZero) {
  PtyController controller(1);
  InitCOMPort();
  EXPECT_FALSE(Link()->Available());
  EXPECT_EQ(Link()->GetChar(), 0);
  EXPECT_FALSE(Link()->LastReadFailed());
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A port that claims bytes wait but fails every read.
class BrokenPort final : public platform::SerialPort {
 public:
  bool Open(std::string_view, int32_t) override { return true; }
  bool Close() override { return true; }
  bool IsOpen() const override { return true; }
  bool Write(const void*, std::size_t) override { return true; }
  int32_t BytesWaiting() override { return 10; }
  bool ReadByte(uint8_t&) override { return false; }
  bool DeviceGone() const override { return false; }
};

TEST_F(SerialLinkTest, PersistentReadErrorShowsOneBoxPerTick) {
  platform::SetSerialPortFactory([]() -> std::unique_ptr<platform::SerialPort> { return std::make_unique<BrokenPort>(); });
  InitCOMPort();
  PollController();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Fehler beim Empfangen");
  EXPECT_FALSE(gReplyArrived);  // the failed read is no byte
  PollController();
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  platform::SetSerialPortFactory(nullptr);
}

// The controller's device goes away under the online link (a USB adapter
// unplugged hangs its tty up), found by whichever use of the port meets it
// first, and a new one comes behind the same port name; or the device was
// missing when the link was made. The link lets go of the dead port without
// a box, the offline poll opens the same name again at the same speed,
// forgets what the program believed of the controller, and its "@M"
// reaches the new device, whose answer starts the connect. A port that
// stays open is left as it is: what arrived on it is kept.
TEST_F(SerialLinkTest, TheOfflinePollOpensThePortAgainWhereItsDeviceCameBack) {
  enum class TFound { Missing, ByTheReceive, ByALine, ByTheKeepAliveByte };
  for (const TFound found : {TFound::Missing, TFound::ByTheReceive, TFound::ByALine, TFound::ByTheKeepAliveByte}) {
    SCOPED_TRACE(static_cast<int>(found));
    TearDown();
    SetUp();
    gParamTable[param::CC].value = 1;  // COM2
    gParamTable[param::CB].value = 1;  // 9600 baud
    // Never a device of the host's own while nothing stands behind COM2.
    const std::string missing = programDir_ + "ttyUSB0";
    std::unique_ptr<PtyController> first;
    if (found == TFound::Missing) {
      platform::MapComPort(2, missing);
    } else {
      first = std::make_unique<PtyController>(2);
    }
    InitCOMPort();
    StateStackOp(soPop);  // the connect sequence, left out here
    ASSERT_EQ(Link()->IsOpen(), found != TFound::Missing);
    if (found != TFound::Missing) {
      GoOnline();
      RestartLinkSilence();
      first.reset();
      platform::MapComPort(2, missing);
      switch (found) {
        case TFound::ByTheReceive: Tick(); break;
        case TFound::ByALine: EXPECT_FALSE(SendCommand(Link(), "@X\r")); break;
        default: EXPECT_FALSE(Link()->PutChar(5)); break;
      }
      EXPECT_FALSE(Link()->IsOpen());
      EXPECT_TRUE(boxes_.Shown().empty());
      RunFor(1600);
      ASSERT_TRUE(gOffline);
      RunFor(2100);  // polls on while nothing is there
      EXPECT_FALSE(Link()->IsOpen());
    }
    PtyController second(2);
    gMachineReferenced = gControllerCountsPositions = 1;
    for (int32_t ms = 0; ms < 2100 && !Link()->IsOpen(); ms += 5) Tick();
    ASSERT_TRUE(Link()->IsOpen());
    EXPECT_EQ(second.BaudRate(), 9600);
    EXPECT_FALSE(gMachineReferenced);
    EXPECT_FALSE(gControllerCountsPositions);
    EXPECT_EQ(second.Received(200), "@M\r");
    second.Send("@M");  // half a reply as the next poll goes out
    RunFor(2100);
    EXPECT_EQ(second.Received(200), "@M\r");
    second.Send("0\r");
    gCommandNumber = 0;
    for (int32_t ms = 0; ms < 1100 && gProgramState != psCommand; ms += 5) Tick();
    EXPECT_STREQ(LastReply(), "@M0\r");
    EXPECT_EQ(gProgramState, psCommand);
    EXPECT_EQ(gCommandNumber, 2);
    EXPECT_TRUE(boxes_.Shown().empty());
    CloseLink();
    platform::MapComPort(2, "");
  }
}

// A port whose bytes wait but whose read finds the device gone (it went
// between the two): no "Fehler beim Empfangen" box, the port is let go.
class VanishingPort final : public platform::SerialPort {
 public:
  bool Open(std::string_view, int32_t) override { return open_ = true; }
  bool Close() override {
    const bool was = open_;
    open_ = gone_ = false;
    return was;
  }
  bool IsOpen() const override { return open_; }
  bool Write(const void*, std::size_t) override { return open_; }
  int32_t BytesWaiting() override { return open_ ? 1 : -1; }
  bool ReadByte(uint8_t&) override {
    gone_ = open_;
    return false;
  }
  bool DeviceGone() const override { return gone_; }

 private:
  bool open_ = false;
  bool gone_ = false;
};

TEST_F(SerialLinkTest, AReadThatFindsTheDeviceGoneLetsThePortGoWithoutABox) {
  platform::SetSerialPortFactory([]() -> std::unique_ptr<platform::SerialPort> {
    return std::make_unique<VanishingPort>();
  });
  InitCOMPort();
  ASSERT_TRUE(Link()->IsOpen());
  EXPECT_EQ(Link()->GetChar(), 0);
  EXPECT_TRUE(Link()->LastReadFailed());
  EXPECT_FALSE(Link()->IsOpen());
  EXPECT_TRUE(boxes_.Shown().empty());
  platform::SetSerialPortFactory(nullptr);
}

// The library link has no device to open again.
TEST_F(SerialLinkTest, TheLibraryLinkIsNeverOpenedAgain) {
  UseFakeLibrary();
  InitCOMPort();
  ASSERT_EQ(fake_tvlink::OpenCount(), 1);
  EXPECT_FALSE(Link()->OpenAgain());
  Link()->Close();
  EXPECT_FALSE(Link()->OpenAgain());
  EXPECT_EQ(fake_tvlink::OpenCount(), 1);
}

}  // namespace

// A link opened again begins with what its controller sends: a line the
// last one broke off, and what the program believed of that controller
// (referenced, its count, a reply it waited for), is gone.
TEST_F(SerialLinkTest, ALinkOpenedAgainForgetsTheLastControllersLineAndWord) {
  UseFakeLibrary();
  InitCOMPort();
  fake_tvlink::QueueReply("@X05\r@X0");  // a reply, and one broken off
  PollController();
  ASSERT_TRUE(gMachineReferenced);
  gControllerCountsPositions = 1;
  ASSERT_TRUE(gReplyArrived);
  InitCOMPort();
  EXPECT_FALSE(gMachineReferenced);
  EXPECT_FALSE(gControllerCountsPositions);
  EXPECT_FALSE(gReplyArrived);
  fake_tvlink::QueueReply("@M01\r");
  PollController();
  EXPECT_STREQ(LastReply(), "@M01\r");
  CloseLink();
}

// The link's close forgets every belief of the program's own list: the
// move-done event a move still waits for among them (the controller there
// may have restarted behind the closed link, its move long ended or never
// made).
TEST_F(SerialLinkTest, TheLinksCloseForgetsEveryBeliefOfTheList) {
  UseFakeLibrary();
  InitCOMPort();
  const TControllerBeliefs beliefs = ControllerBeliefs();
  for (int32_t i = 0; i < beliefs.count; ++i) {
    const TControllerBelief& belief = beliefs.first[i];
    SCOPED_TRACE(belief.name);
    if (belief.flag != nullptr) *belief.flag = 1;
    if (belief.number != nullptr) *belief.number = 7;
    Link()->Close();
    if (belief.flag != nullptr) {
      EXPECT_EQ(*belief.flag, 0);
    }
    if (belief.number != nullptr) {
      EXPECT_EQ(*belief.number, 0);
    }
    Link()->Open(0, 115200);
  }
  EXPECT_TRUE(std::any_of(beliefs.first, beliefs.first + beliefs.count,
                          [](const TControllerBelief& belief) { return belief.flag == &gEvMoveDone; }));
  CloseLink();
}
