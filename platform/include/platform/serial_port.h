// Serial ports named COM1..COM4, carried on the host's termios devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One serial port, opened raw with 8 data bits, no parity, one stop bit and no
// flow control, exclusively. Never blocks: reads only take bytes that wait.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // portName is "COM1".."COM4" (or another COM number, any letter case);
  // baudRate one of 4800, 9600, 19200, 38400, 57600, 115200. A port already
  // open is closed first. False when the name or rate is not valid or the
  // device cannot be opened or configured, and the port then stays closed.
  virtual bool Open(std::string_view portName, int32_t baudRate) = 0;
  // False when the port was not open.
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // Hands all bytes to the driver; false when the port is closed, the write
  // fails, or the driver took nothing for about a second (nobody reads).
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Number of received bytes waiting; -1 when the port is closed or the query fails.
  virtual int32_t BytesWaiting() = 0;
  // Takes one waiting byte; false when none could be read.
  virtual bool ReadByte(uint8_t& byte) = 0;
  // True once a read, write or query of the open port found its device gone
  // (a USB adapter unplugged, the other end of a pseudo terminal closed): a
  // hang-up, or the errors of a vanished device. A quiet device is not gone.
  // Such a port never works again; a new Open reaches a device that came
  // back behind the name. False again after Open and Close.
  virtual bool DeviceGone() const = 0;
};

// A new port: on the host's serial devices (termios), unless a test installed
// a factory of its own.
std::unique_ptr<SerialPort> CreateSerialPort();
using SerialPortFactory = std::unique_ptr<SerialPort> (*)();
// Installs a factory for CreateSerialPort; nullptr restores the termios ports.
void SetSerialPortFactory(SerialPortFactory factory);

// The device that a COM number (1-based) stands for: the mapping set with
// MapComPort, else the environment variable TORVIK_COM<n>, else /dev/ttyS<n-1>;
// empty for numbers below 1.
std::string ComDevicePath(int32_t comNumber);
// Maps a COM number to a device path (a USB adapter, or a pty in tests);
// an empty path removes the mapping.
void MapComPort(int32_t comNumber, const std::string& devicePath);

}  // namespace platform
