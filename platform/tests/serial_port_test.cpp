// Tests of the termios serial port, with the test as the controller on a pty.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The port under test is COM2, mapped to the slave side of a pseudo-terminal
// whose master side the test reads and writes as the controller would.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    char name[128];
    ASSERT_EQ(ptsname_r(master_, name, sizeof name), 0);
    slave_path_ = name;
    MapComPort(2, slave_path_);
  }
  void TearDown() override {
    MapComPort(2, "");
    if (master_ >= 0) close(master_);
  }

  void ControllerSends(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads from the master side until count bytes arrived or a second passed.
  std::string ControllerReceives(std::size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd watch{master_, POLLIN, 0};
      if (poll(&watch, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The pty hands bytes over asynchronously: waits until count are waiting.
  static int32_t WaitForWaiting(SerialPort& port, int32_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    int32_t waiting = port.BytesWaiting();
    while (waiting < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
      waiting = port.BytesWaiting();
    }
    return waiting;
  }

  int master_ = -1;
  std::string slave_path_;
};

// Bytes a cooked or flow-controlled line would eat or change.
const std::string kAwkwardBytes = std::string("@M0\r\n\0\x03\x04\x11\x13\x1A\x7F\xFF", 14);

TEST_F(SerialPortTest, BytesPassUnchangedBothWays) {
  auto port = CreateSerialPort();
  ASSERT_TRUE(port->Open("COM2", 115200));
  EXPECT_TRUE(port->IsOpen());

  ASSERT_TRUE(port->Write(kAwkwardBytes.data(), kAwkwardBytes.size()));
  EXPECT_EQ(ControllerReceives(kAwkwardBytes.size()), kAwkwardBytes);

  uint8_t byte = 0;
  EXPECT_EQ(port->BytesWaiting(), 0);
  EXPECT_FALSE(port->ReadByte(byte));  // nothing waits: returns at once

  ControllerSends(kAwkwardBytes);
  ASSERT_EQ(WaitForWaiting(*port, static_cast<int32_t>(kAwkwardBytes.size())),
            static_cast<int32_t>(kAwkwardBytes.size()));
  std::string received;
  while (port->ReadByte(byte)) received += static_cast<char>(byte);
  EXPECT_EQ(received, kAwkwardBytes);
  EXPECT_EQ(port->BytesWaiting(), 0);

  ControllerSends("0\r");
  ASSERT_EQ(WaitForWaiting(*port, 2), 2);
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, '0');
  EXPECT_EQ(port->BytesWaiting(), 1);
}

TEST_F(SerialPortTest, OpensRaw8N1WithoutFlowControlAtEachRate) {
  const struct {
    int32_t baud;
    speed_t speed;
  } rates[] = {{4800, B4800},   {9600, B9600},   {19200, B19200},
               {38400, B38400}, {57600, B57600}, {115200, B115200}};
  auto port = CreateSerialPort();
  for (const auto& rate : rates) {
    ASSERT_TRUE(port->Open("COM2", rate.baud)) << rate.baud;
    // The master side reports the terminal settings of the slave side.
    termios settings{};
    ASSERT_EQ(tcgetattr(master_, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), rate.speed) << rate.baud;
    EXPECT_EQ(cfgetispeed(&settings), rate.speed) << rate.baud;
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  }
}

TEST_F(SerialPortTest, InvalidNamesAndRatesLeaveThePortClosed) {
  // Every name below that a faulty parser could read as COM2 reaches only the pty.
  const char* names[] = {"", "COM", "COM0", "COM-2", "COM+2", "COM02", "COM2x", " COM2",
                         "COM 2", "LPT2", "CON2", "COM99999999999"};
  auto port = CreateSerialPort();
  for (const char* name : names) {
    EXPECT_FALSE(port->Open(name, 115200)) << '"' << name << '"';
    EXPECT_FALSE(port->IsOpen());
  }
  for (const int32_t baud : {0, -9600, 300, 12345, 230400}) {
    EXPECT_FALSE(port->Open("COM2", baud)) << baud;
    EXPECT_FALSE(port->IsOpen());
  }
  EXPECT_TRUE(port->Open("com2", 9600));  // letter case does not matter
}

TEST_F(SerialPortTest, SecondOpenOfTheSameDeviceFails) {
  auto first = CreateSerialPort();
  auto second = CreateSerialPort();
  ASSERT_TRUE(first->Open("COM2", 115200));
  EXPECT_FALSE(second->Open("COM2", 115200));
  EXPECT_FALSE(second->IsOpen());
  // Reopening the port that holds the device works: it lets go first.
  EXPECT_TRUE(first->Open("COM2", 9600));
  EXPECT_TRUE(first->Close());
  EXPECT_TRUE(second->Open("COM2", 115200));
}

TEST_F(SerialPortTest, DevicesThatAreMissingOrNoTerminalFailToOpen) {
  const torvik_test::TempFolder folder("platform_serial");
  const std::string missing = folder.file("ttyMissing");
  const std::string plain_file = folder.file("notatty");
  close(open(plain_file.c_str(), O_CREAT | O_WRONLY, 0600));

  auto port = CreateSerialPort();
  MapComPort(7, missing);
  EXPECT_FALSE(port->Open("COM7", 115200));
  EXPECT_FALSE(port->IsOpen());
  MapComPort(7, plain_file);
  EXPECT_FALSE(port->Open("COM7", 115200));
  EXPECT_FALSE(port->IsOpen());
  MapComPort(7, "");
}

TEST_F(SerialPortTest, ClosedPortOperationsFailCleanly) {
  auto port = CreateSerialPort();
  const auto expect_closed = [&port] {
    uint8_t byte = 0;
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(port->Write("x", 1));
    EXPECT_EQ(port->BytesWaiting(), -1);
    EXPECT_FALSE(port->ReadByte(byte));
    EXPECT_FALSE(port->Close());
  };
  expect_closed();
  ASSERT_TRUE(port->Open("COM2", 115200));
  EXPECT_TRUE(port->Write(nullptr, 0));
  EXPECT_FALSE(port->Write(nullptr, 1));
  EXPECT_TRUE(port->Close());
  expect_closed();
}

TEST_F(SerialPortTest, LongWriteArrivesWholeWhileTheControllerReads) {
  std::string block(256 * 1024, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 251);
  auto port = CreateSerialPort();
  ASSERT_TRUE(port->Open("COM2", 115200));
  std::string received;
  std::thread controller([&] { received = ControllerReceives(block.size()); });
  EXPECT_TRUE(port->Write(block.data(), block.size()));
  controller.join();
  EXPECT_EQ(received.size(), block.size());
  EXPECT_TRUE(received == block);
}

TEST_F(SerialPortTest, WriteGivesUpWhenNobodyReads) {
  const std::string block(256 * 1024, 'x');
  auto port = CreateSerialPort();
  ASSERT_TRUE(port->Open("COM2", 115200));
  EXPECT_FALSE(port->Write(block.data(), block.size()));
  EXPECT_TRUE(port->IsOpen());
}

TEST_F(SerialPortTest, WriteFailsAfterTheOtherEndHungUp) {
  auto port = CreateSerialPort();
  ASSERT_TRUE(port->Open("COM2", 115200));
  close(master_);
  master_ = -1;
  EXPECT_FALSE(port->Write("@M0\r", 4));
  EXPECT_TRUE(port->DeviceGone());
}

// A device that went away (the pty's master closed, as a USB adapter
// unplugged hangs its tty up) is told from a quiet one by whichever call
// meets it first: the query of waiting bytes, a read, a write. A quiet
// device, and one whose bytes wait, is not gone; Close forgets it, and the
// name opens again once a new device stands behind it.
TEST_F(SerialPortTest, EachCallTellsADeviceThatWentAwayFromAQuietOne) {
  struct Case {
    const char* call;
    std::function<void(SerialPort&)> run;
  };
  const Case cases[] = {
      {"BytesWaiting", [](SerialPort& port) { EXPECT_EQ(port.BytesWaiting(), -1); }},
      {"ReadByte",
       [](SerialPort& port) {
         uint8_t byte = 0;
         EXPECT_FALSE(port.ReadByte(byte));
       }},
      {"Write", [](SerialPort& port) { EXPECT_FALSE(port.Write("@M\r", 3)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    TearDown();
    SetUp();
    auto port = CreateSerialPort();
    ASSERT_TRUE(port->Open("COM2", 115200));
    // Quiet: nothing waits, nothing reads.
    uint8_t byte = 0;
    EXPECT_EQ(port->BytesWaiting(), 0);
    EXPECT_FALSE(port->ReadByte(byte));
    EXPECT_TRUE(port->Write("@X\r", 3));
    EXPECT_FALSE(port->DeviceGone());
    ControllerSends("@X0\r");
    EXPECT_EQ(WaitForWaiting(*port, 4), 4);
    EXPECT_FALSE(port->DeviceGone());
    close(master_);
    master_ = -1;
    c.run(*port);
    EXPECT_TRUE(port->DeviceGone());
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(port->Close());
    EXPECT_FALSE(port->DeviceGone());
  }
  // A new device behind the name opens, and is not gone.
  TearDown();
  SetUp();
  auto port = CreateSerialPort();
  ASSERT_TRUE(port->Open("COM2", 115200));
  EXPECT_FALSE(port->DeviceGone());
}

TEST(ComDevicePathTest, MappingThenEnvironmentThenTtyS) {
  unsetenv("TORVIK_COM9");
  EXPECT_EQ(ComDevicePath(9), "/dev/ttyS8");
  EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
  setenv("TORVIK_COM9", "/dev/ttyUSB0", 1);
  EXPECT_EQ(ComDevicePath(9), "/dev/ttyUSB0");
  MapComPort(9, "/dev/pts/99");
  EXPECT_EQ(ComDevicePath(9), "/dev/pts/99");
  MapComPort(9, "");
  EXPECT_EQ(ComDevicePath(9), "/dev/ttyUSB0");
  setenv("TORVIK_COM9", "", 1);
  EXPECT_EQ(ComDevicePath(9), "/dev/ttyS8");
  unsetenv("TORVIK_COM9");
  EXPECT_EQ(ComDevicePath(0), "");
  EXPECT_EQ(ComDevicePath(-2147483647 - 1), "");
}

}  // namespace
}  // namespace platform
