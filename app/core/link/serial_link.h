// The controller link: one byte stream to the axis controller, over a COM port
// or through the software axis controller library, behind one interface.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class SerialPort;
}
enum class TMotion : int32_t;

// 1 when the transport is the software controller library, 0 for a COM port.
extern int32_t gLinkViaLibrary;
// Port index of the open link object, -1 when none is open.
extern int32_t gOpenPortIndex;
// gMsClock when the last byte or line was sent (the keep-alive reads it).
extern int32_t gLastSendTime;

class TSerial {
 public:
  // Chooses the transport: the library when its file lies beside the program
  // and it says it is usable, else COM1 at 115200 baud.
  TSerial();
  // Frees the object; callers Close first.
  ~TSerial();
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // Opens the transport; port index 0..3 is COM1..COM4 (any other: COM1),
  // kept in portIndex and baudRate. What the last link left unparsed is
  // dropped.
  bool Open(int32_t portIndex, int32_t baudRate);
  // A COM port that is not open (its device went away, or was missing when
  // the link was made) is opened again by the same name and speed, where a
  // controller plugged in again answers; what the program believed of the
  // controller is forgotten then, as at Close. True when it opened; false
  // for an open port and for the library, which has no device.
  bool OpenAgain();
  // Close forgets what the program believed of the controller
  // (ForgetControllerBeliefs, core/base/controller_status.h): whatever
  // answers once the link is open again may be another controller, or the
  // same one restarted.
  bool Close();
  // True from an Open that succeeded until Close, or until the port's device
  // went away (platform::SerialPort::DeviceGone), which closes the port: lines
  // can go out, whether or not the controller answers.
  bool IsOpen() const;
  // Sends the byte 5 back, the controller's keep-alive (REP5), and stamps
  // gLastSendTime; any other byte is refused (false): lines leave only
  // through SendCommand, where the hood looks at them.
  bool PutChar(uint8_t byte);
  // Takes one received byte; 0 when none waits or the read failed.
  uint8_t GetChar();
  // True while received bytes wait.
  bool Available();
  // True when the last GetChar failed to read (the operator was told, unless
  // the device went away: the link's loss tells of that).
  bool LastReadFailed() const { return lastReadFailed_; }

  int32_t portIndex = 0;
  int32_t baudRate = 115200;

 private:
  friend bool SendCommand(TSerial* link, const char* line, TMotion sentAs);
  // Sends the bytes of a NUL-terminated line: SendCommand's, no one else's.
  bool WriteLine(const char* line);
  // Closes the port once its device is gone: the descriptor of a vanished
  // device never answers again, and the offline poll opens the name again.
  void LetGoOfGoneDevice();

  std::unique_ptr<platform::SerialPort> port_;
  bool libraryOpen_ = false;
  bool lastReadFailed_ = false;
};

// The link object of the main window; nullptr before InitCOMPort.
TSerial* Link();

// (Re)creates and opens the link from parameters CC and CB, then pushes the
// connect sequence. A link that was online is taken offline first
// (TakeLinkOffline, core/link/link_loss.h): what runs on it stops there.
void InitCOMPort();
// Closes and deletes the link object (program end).
void CloseLink();
// No link object, no library bound, nothing sent yet, no output known on.
void ResetSerialLink();
// The baud rate that parameter CB selects.
int32_t BaudRateFromIndex(int32_t index);

// Traces the line, then sends it whole; stamps gLastSendTime. The only way any
// part of the program sends a command line (a text may hold several, each
// ended by its CR). While the link is lost (offline, or its connect not
// completed) a line that moves, homes or switches an output on is held back
// (core/link/offline_gate.h: OfflineHoldsLine, RefuseOfflineLine): nothing is
// sent, the trace names it, the result is false and OfflineRefusals() grows.
// With the protective hood open a line that moves or
// switches an output on is held back (core/link/hood_gate.h: HoodHoldsLine,
// RefuseHeldLine): nothing is sent and the trace names it; the result is
// false then, as for a line that could not be sent, and HoodRefusals() tells
// the two apart. What a line that went out switches on is recorded
// (core/link/output_record.h). sentAs names the operator's slow moves the
// hood lets through (TMotion::SlowJog, TMotion::PanelLift); without it, and
// for any other value, the line is an ordinary one.
bool SendCommand(TSerial* link, const char* line);
bool SendCommand(TSerial* link, const char* line, TMotion sentAs);
