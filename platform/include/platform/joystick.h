// The game-port joysticks of the multimedia joystick calls (joyGetNumDevs,
// joyGetDevCaps, joyGetPos), a replaceable service: the Linux joystick devices
// in the program, a scripted stand-in in tests. Positions are in the Windows
// range 0..65535 per axis, the centre near 32767; buttons 1..4 are the bits
// 1, 2, 4 and 8. A joystick that is not plugged in answers kJoyUnplugged, as
// the Windows call does on a machine without one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// Result codes of the calls, the Windows numbers.
inline constexpr uint32_t kJoyNoError = 0;
inline constexpr uint32_t kJoyBadDeviceId = 2;   // MMSYSERR_BADDEVICEID
inline constexpr uint32_t kJoyUnplugged = 167;   // JOYERR_UNPLUGGED

// The joystick ids the calls take: 0 the first game port, 1 the second.
inline constexpr uint32_t kJoystickIds = 2;

// What joyGetDevCaps reports of a joystick that the program reads.
struct JoystickCaps {
  uint32_t xMin = 0;
  uint32_t xMax = 65535;
  uint32_t yMin = 0;
  uint32_t yMax = 65535;
  uint32_t zMin = 0;
  uint32_t zMax = 65535;
  uint32_t buttons = 0;
  uint32_t axes = 0;
  std::string name;
};

// joyGetPos's record: the X, Y, Z positions and the button bits.
struct JoystickPosition {
  uint32_t x = 32767;
  uint32_t y = 32767;
  uint32_t z = 32767;
  uint32_t buttons = 0;
};

class JoystickService {
 public:
  virtual ~JoystickService() = default;
  // joyGetNumDevs: how many joysticks there are (ids from 0).
  virtual uint32_t DeviceCount() = 0;
  // joyGetDevCaps and joyGetPos: kJoyNoError and the record filled, else a
  // code and the record unchanged.
  virtual uint32_t GetCaps(uint32_t id, JoystickCaps& caps) = 0;
  virtual uint32_t GetPosition(uint32_t id, JoystickPosition& position) = 0;
};

// The service in use: the installed one, else the Linux joystick devices.
JoystickService& Joysticks();
// Installs a service (not owned); nullptr restores the devices.
void SetJoystickService(JoystickService* service);

// The device that joystick id stands for: the mapping set with
// MapJoystickDevice, else the environment variable TORVIK_JOYSTICK<id+1>,
// else /dev/input/js<id>.
std::string JoystickDevicePath(uint32_t id);
// Maps a joystick id to a device path (a fake device in tests); an empty
// path removes the mapping.
void MapJoystickDevice(uint32_t id, const std::string& devicePath);

// Joysticks played by a test (one thread): each id is unplugged until the
// test plugs it in; the position reads are counted.
class ScriptedJoysticks final : public JoystickService {
 public:
  uint32_t DeviceCount() override;
  uint32_t GetCaps(uint32_t id, JoystickCaps& caps) override;
  uint32_t GetPosition(uint32_t id, JoystickPosition& position) override;

  void PlugIn(uint32_t id, const JoystickCaps& caps = {.buttons = 4, .axes = 2, .name = "scripted"});
  void Unplug(uint32_t id);
  // The stick and the buttons from now on.
  void Move(uint32_t id, uint32_t x, uint32_t y, uint32_t buttons = 0);
  // Calls of joyGetPos so far.
  int32_t PositionReads() const;

 private:
  struct Device {
    bool plugged = false;
    JoystickCaps caps;
    JoystickPosition position;
  };
  std::array<Device, kJoystickIds> devices_;
  int32_t positionReads_ = 0;
};

}  // namespace platform
