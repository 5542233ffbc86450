// Tests of the joystick service: the Linux device backend against fake device
// nodes (a FIFO and a file of js_event records), and the scripted joysticks.
#include "platform/joystick.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "support/temp_folder.h"

namespace platform {
namespace {

js_event Axis(uint8_t number, int16_t value, bool init = false) {
  return js_event{0, value, static_cast<uint8_t>(JS_EVENT_AXIS | (init ? JS_EVENT_INIT : 0)), number};
}

js_event Button(uint8_t number, bool pushed, bool init = false) {
  return js_event{0, static_cast<int16_t>(pushed ? 1 : 0),
                  static_cast<uint8_t>(JS_EVENT_BUTTON | (init ? JS_EVENT_INIT : 0)), number};
}

class JoystickDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetJoystickService(nullptr);
    node_ = folder_.file("js0");
    MapJoystickDevice(0, node_);
    MapJoystickDevice(1, folder_.file("js1"));
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
    MapJoystickDevice(0, "");
    MapJoystickDevice(1, "");
    // The backend keeps the node open; another path makes it let go.
    JoystickPosition position;
    Joysticks().GetPosition(0, position);
  }
  // The node as a FIFO whose writer end the test holds.
  void MakeFifo() {
    ASSERT_EQ(mkfifo(node_.c_str(), 0600), 0);
    JoystickCaps caps;
    ASSERT_EQ(Joysticks().GetCaps(0, caps), kJoyNoError);  // the reader end is open now
    writer_ = open(node_.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer_, 0);
  }
  void Write(const std::vector<js_event>& events, std::size_t bytes = SIZE_MAX) {
    const std::size_t size = std::min(bytes, events.size() * sizeof(js_event));
    ASSERT_EQ(write(writer_, events.data(), size), static_cast<ssize_t>(size));
  }
  JoystickPosition Position() {
    JoystickPosition position;
    EXPECT_EQ(Joysticks().GetPosition(0, position), kJoyNoError);
    return position;
  }

  torvik_test::TempFolder folder_{"torvik-joystick"};
  std::string node_;
  int writer_ = -1;
};

TEST_F(JoystickDeviceTest, AxesAndButtonsAreTranslatedToTheWindowsRanges) {
  MakeFifo();
  EXPECT_EQ(Position().x, 32767u);  // nothing reported yet: centred
  Write({Axis(0, 0, true), Axis(1, 0, true), Button(0, false, true), Button(1, false, true)});
  struct Case {
    js_event event;
    uint32_t x, y, buttons;
  };
  const Case cases[] = {
      {Axis(0, -32767), 0, 32767, 0},       {Axis(0, 32767), 65535, 32767, 0},
      {Axis(0, -32768), 0, 32767, 0},       {Axis(1, 16384), 0, 49151, 0},
      {Button(0, true), 0, 49151, 1},       {Button(3, true), 0, 49151, 9},
      {Button(1, true), 0, 49151, 11},      {Button(0, false), 0, 49151, 10},
      {Button(7, true), 0, 49151, 10},  // only the first four buttons are reported
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.event.type) << "/" << int(c.event.number) << "=" << c.event.value);
    Write({c.event});
    const JoystickPosition position = Position();
    EXPECT_EQ(position.x, c.x);
    EXPECT_EQ(position.y, c.y);
    EXPECT_EQ(position.buttons, c.buttons);
  }
  Write({Axis(2, 32767)});
  EXPECT_EQ(Position().z, 65535u);
}

// A record split across two reads counts once it is whole; the events that
// came between two calls all count, the last one of an axis winning.
TEST_F(JoystickDeviceTest, PartialRecordsWaitAndEveryWaitingEventCounts) {
  MakeFifo();
  Write({Axis(0, 32767)}, 5);
  EXPECT_EQ(Position().x, 32767u);
  const js_event whole = Axis(0, 32767);
  ASSERT_EQ(write(writer_, reinterpret_cast<const char*>(&whole) + 5, 3), 3);
  EXPECT_EQ(Position().x, 65535u);
  Write({Axis(1, -32767), Axis(1, 32767), Button(2, true), Axis(0, -32767)});
  const JoystickPosition position = Position();
  EXPECT_EQ(position.x, 0u);
  EXPECT_EQ(position.y, 65535u);
  EXPECT_EQ(position.buttons, 4u);
}

// A file of records stands for a device too; its end keeps the last state.
TEST_F(JoystickDeviceTest, AFileOfRecordsIsReadToItsEnd) {
  {
    std::ofstream file(node_, std::ios::binary);
    for (const js_event& event : {Axis(0, 32767, true), Axis(1, -32767, true), Button(1, true, true)}) {
      file.write(reinterpret_cast<const char*>(&event), sizeof event);
    }
  }
  JoystickCaps caps;
  ASSERT_EQ(Joysticks().GetCaps(0, caps), kJoyNoError);
  EXPECT_EQ(caps.axes, 2u);
  EXPECT_EQ(caps.buttons, 4u);
  EXPECT_EQ(caps.xMax, 65535u);
  for (int read = 0; read < 2; ++read) {
    const JoystickPosition position = Position();
    EXPECT_EQ(position.x, 65535u);
    EXPECT_EQ(position.y, 0u);
    EXPECT_EQ(position.buttons, 2u);
  }
}

// Without a device the calls fail as they do on a machine without a joystick.
TEST_F(JoystickDeviceTest, AMissingDeviceIsUnplugged) {
  JoystickCaps caps;
  JoystickPosition position;
  EXPECT_EQ(Joysticks().DeviceCount(), 0u);
  EXPECT_EQ(Joysticks().GetCaps(0, caps), kJoyUnplugged);
  EXPECT_EQ(Joysticks().GetPosition(1, position), kJoyUnplugged);
  EXPECT_EQ(Joysticks().GetPosition(2, position), kJoyBadDeviceId);
  MakeFifo();
  EXPECT_EQ(Joysticks().DeviceCount(), 1u);
}

TEST(JoystickPathTest, TheDevicePathComesFromTheMappingTheEnvironmentOrTheDefault) {
  EXPECT_EQ(JoystickDevicePath(1), "/dev/input/js1");
  setenv("TORVIK_JOYSTICK2", "/tmp/stick", 1);
  EXPECT_EQ(JoystickDevicePath(1), "/tmp/stick");
  MapJoystickDevice(1, "/tmp/mapped");
  EXPECT_EQ(JoystickDevicePath(1), "/tmp/mapped");
  MapJoystickDevice(1, "");
  unsetenv("TORVIK_JOYSTICK2");
  EXPECT_EQ(JoystickDevicePath(1), "/dev/input/js1");
}

TEST(ScriptedJoysticksTest, PlaysWhatTheTestMoves) {
  ScriptedJoysticks sticks;
  SetJoystickService(&sticks);
  JoystickPosition position;
  EXPECT_EQ(Joysticks().GetPosition(0, position), kJoyUnplugged);
  sticks.PlugIn(0);
  sticks.Move(0, 100, 200, 3);
  EXPECT_EQ(Joysticks().GetPosition(0, position), kJoyNoError);
  EXPECT_EQ(position.x, 100u);
  EXPECT_EQ(position.buttons, 3u);
  EXPECT_EQ(sticks.PositionReads(), 2);
  EXPECT_EQ(Joysticks().DeviceCount(), 1u);
  SetJoystickService(nullptr);
}

}  // namespace
}  // namespace platform
