// Link supervision, receive ring and reply parser.
#include "core/link/reply_parser.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ext_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/number_text.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/step_watchdog.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "core/link/stop_watch.h"
#include "core/seams/windows.h"

int32_t gLastReplyTime = 0;
int32_t gLastOfflinePoll = 0;

namespace {

// Link supervision times, in milliseconds of gMsClock.
constexpr int32_t kKeepAliveAfterMs = 750;
constexpr int32_t kOfflineAfterMs = 1500;
constexpr int32_t kOfflinePollEveryMs = 2000;
constexpr int32_t kReconnectAfterPollMs = 1000;

constexpr uint8_t kCR = 13;
// The event byte of the protective hood's opening.
constexpr uint8_t kHoodOpenedEvent = 8;
// First character of a software controller's note line (its reply_host_note).
constexpr char kNoteMark = '#';
constexpr std::size_t kLineBufferSize = 100;

// Key code 480 + k switches external message k on, 736 + k off.
constexpr int32_t kExtMessageOnKeys = 480;
constexpr int32_t kExtMessageOffKeys = 736;

// Receive ring. writeIndex is the next free byte (written by the receive
// step), scanIndex the next byte to parse; both advance modulo the size, and
// equal indices mean nothing waits. The receive step reads only while fewer
// than kRingSize - 1 bytes wait, so an unparsed byte is never overwritten;
// what does not fit stays in the transport until the next tick. Single
// thread: both steps run inside the system-timer tick.
constexpr int32_t kRingSize = 512;

// A line being collected. length counts every byte of the line, bytes beyond
// the buffer included; only the first kLineBufferSize are kept.
struct LineBuffer {
  char text[kLineBufferSize + 1] = {};
  int32_t length = 0;

  void Append(uint8_t byte) {
    if (length < static_cast<int32_t>(kLineBufferSize)) text[length] = static_cast<char>(byte);
    ++length;
  }
  // The kept bytes as a NUL-terminated text.
  const char* Terminated() {
    text[Kept()] = '\0';
    return text;
  }
  int32_t Kept() const { return length < static_cast<int32_t>(kLineBufferSize) ? length : kLineBufferSize; }
  void Clear() { length = 0; }
};

// Everything the receive side keeps between ticks.
struct TReceiveState {
  uint8_t ring[kRingSize] = {};
  int32_t writeIndex = 0;
  int32_t scanIndex = 0;
  LineBuffer keyLine;
  LineBuffer positionLine;
  // The reply line being received; its first 100 characters become the reply.
  LineBuffer replyLine;
  char replyBuffer[kLineBufferSize + 2] = "\r";
};
TReceiveState gReceive;

// The keep-alive under a box (LinkSilentUnderBox): how far the bytes read
// under it were looked at, and which line the last of them was in, as the
// parse after the box will see them.
struct THeldScan {
  int32_t index = 0;
  bool inKeyLine = false;
  bool inPositionLine = false;
};
THeldScan gHeldScan;

// Decimal number as the controller writes it: optional blanks, optional
// sign, digits up to the first other character. Saturates at 32 bits.
int32_t ParseNumber(const char* text, std::size_t maxLength = kLineBufferSize) {
  std::string_view number(text, strnlen(text, maxLength));
  while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
  return ParseInteger(number);
}

// Error 100 takes the link offline; a send error must not.
void Send(const char* line) { SendCommand(Link(), line); }

void Supervise() {
  if (!gOffline) {
    if (MsSince(gLastSendTime) > kKeepAliveAfterMs) {
      gReplyArrived = 0;
      Send("@X\r");
    }
    if (MsSince(gLastReplyTime) > kOfflineAfterMs) TakeLinkOffline();
    return;
  }
  if (MsSince(gLastOfflinePoll) > kOfflinePollEveryMs) {
    gReplyArrived = 0;
    Send("@M\r");
    gLastOfflinePoll = gMsClock;
  }
  if (MsSince(gLastOfflinePoll) > kReconnectAfterPollMs && gReplyArrived) StartConnect();
}

void Receive() {
  TSerial* link = Link();
  if (link == nullptr) return;
  auto waiting = [] { return (gReceive.writeIndex - gReceive.scanIndex + kRingSize) % kRingSize; };
  while (waiting() < kRingSize - 1 && link->Available()) {
    const uint8_t byte = link->GetChar();
    // One failed read is reported once; the rest waits for the next tick.
    if (link->LastReadFailed()) return;
    gReceive.ring[gReceive.writeIndex] = byte;
    gReceive.writeIndex = (gReceive.writeIndex + 1) % kRingSize;
  }
}

void EndKeyLine() {
  gReceive.keyLine.Append(kCR);
  char* text = gReceive.keyLine.text;
  const bool isKeyCode = gReceive.keyLine.length == 5 && text[0] == '=' && text[4] == '\r' &&
                         text[1] >= '0' && text[1] <= '9' && text[2] >= '0' && text[2] <= '9' &&
                         text[3] >= '0' && text[3] <= '9';
  if (isKeyCode) {
    text[4] = '\0';
    const int32_t code = ParseNumber(text + 1, 3);
    if (code > 1 && code < 820) QueueKey(code);
    if (gExtMessagesEnabled && code > kExtMessageOnKeys && code <= kExtMessageOnKeys + kExtMessageCount) {
      ExtMessage(code - kExtMessageOnKeys).active = 1;
    }
    if (gExtMessagesEnabled && code > kExtMessageOffKeys && code <= kExtMessageOffKeys + kExtMessageCount) {
      ExtMessage(code - kExtMessageOffKeys).active = 0;
    }
  }
  ProtocolKeyLine(gReceive.keyLine.Terminated());
  gReceive.keyLine.Clear();
}

void EndPositionLine() {
  const char* text = gReceive.positionLine.Terminated();
  if (text[0] == '!' && text[1] != '\0') {
    const char* axes = "XYZU";
    const char* axis = std::strchr(axes, text[1]);
    if (axis != nullptr && gPositionWindowOpen) {
      Windows().UpdatePositionWindow(static_cast<int32_t>(axis - axes), ParseNumber(text + 2));
    }
  }
  gReceive.positionLine.Clear();
}

void InterpretReply(const char* reply, int32_t length) {
  if (reply[0] == '@' && reply[1] == 'P' && length >= 3) {
    gPositionArrived = 1;
    const char* axes = "XYZU";
    if (const char* axis = std::strchr(axes, reply[2]); axis != nullptr && reply[2] != '\0') {
      const auto index = static_cast<int32_t>(axis - axes);
      gMachinePos[index] = ParseNumber(reply + 3);
      TakePositionReport(index, gMachinePos[index]);
      // The position window shows every position the controller reports,
      // whichever mode asked: the end of a job, a motor test, a tool change.
      if (gPositionWindowOpen) Windows().UpdatePositionWindow(index, gMachinePos[index]);
    }
  } else if (reply[0] == '@' && reply[1] == 'X' && length >= 4) {
    const uint8_t moving = reply[2] == '1' ? 1 : 0;
    if (moving != gMachineMoving) ShowMotionStatus(moving);
    gMachineMoving = moving;
    TakeStatusReport(moving != 0);
    const auto status = static_cast<uint8_t>(reply[3]);
    gControllerBusy = status & 0x01;
    gMachineReferenced = (status >> 2) & 0x01;
    if (gMachineReferenced) gControllerCountsPositions = 1;
  } else if (reply[0] == '@' && reply[1] == 'N') {
    const int32_t element = ParseNumber(reply + 2);
    const bool changed = element != gReportedElement;
    gReportedElement = element;
    if (changed) Windows().HighlightFileListLine(element);
  } else if (reply[0] == '*') {
    int32_t error = ParseNumber(reply + 1, 19);
    if (error < 0 || error > kLargestControllerError) error = kLargestControllerError;
    gControllerError = error == 21 ? 0 : error;
  }
}

// A note of the software controller for the session log ("#" + text): it
// sends one while its link opens, before anything was asked (that its step
// timing runs without real-time priority). It answers no command, so it
// neither counts as a reply nor replaces the last one. A controller on a
// serial port keeps the reply lines as they are.
bool EndNoteLine() {
  if (!gLinkViaLibrary || gReceive.replyLine.length == 0 || gReceive.replyLine.text[0] != kNoteMark) return false;
  gLastReplyTime = gMsClock;
  const char* line = gReceive.replyLine.Terminated();
  ProtocolReply(line);
  char entry[kLineBufferSize + 16];
  std::snprintf(entry, sizeof entry, "Controller: %.*s", static_cast<int>(kLineBufferSize), line + 1);
  SessionLog(entry);
  gReceive.replyLine.Clear();
  return true;
}

void EndReplyLine() {
  if (EndNoteLine()) return;
  gReplyArrived = 1;
  gLastReplyTime = gMsClock;
  const int32_t kept = gReceive.replyLine.Kept();
  std::memcpy(gReceive.replyBuffer, gReceive.replyLine.text, static_cast<std::size_t>(kept));
  gReceive.replyBuffer[kept] = '\0';
  ProtocolReply(gReceive.replyBuffer);
  gReceive.replyBuffer[kept] = '\r';
  gReceive.replyBuffer[kept + 1] = '\0';
  gReceive.replyLine.Clear();
  InterpretReply(gReceive.replyBuffer, kept);
}

void ParseByte(uint8_t byte) {
  switch (byte) {
    case 1: gEvMoveDone = 1; ProtocolEvent(byte); return;
    case 2: gEvJobSignal2 = 1; ProtocolEvent(byte); return;
    case 3: gEvJobSignal3 = 1; ProtocolEvent(byte); return;
    case 4: gEvHomingDone = 1; ProtocolEvent(byte); return;
    case 6: gEvProbeTouched = 1; ProtocolEvent(byte); return;
    case 7: gEvProbeReleased = 1; ProtocolEvent(byte); return;
    case 5:
      if (gParamTable[param::REP5].value != 0 && Link() != nullptr) Link()->PutChar(5);
      ProtocolEvent(byte);
      return;
    case kHoodOpenedEvent:
      ProtocolEvent(byte);
      gHoodOpen = 1;
      LatchHoodOpened();
      return;
    case 9:
      ProtocolEvent(byte);
      gHoodOpen = 0;
      return;
    case '!': gReceive.positionLine.Append(byte); return;
    case '=': gReceive.keyLine.Append(byte); return;
    case kCR:
      if (gReceive.keyLine.length != 0) {
        EndKeyLine();
      } else if (gReceive.positionLine.length != 0) {
        EndPositionLine();
      } else {
        EndReplyLine();
      }
      return;
    default:
      if (gReceive.keyLine.length != 0) gReceive.keyLine.Append(byte);
      if (gReceive.positionLine.length != 0) gReceive.positionLine.Append(byte);
      if (gReceive.keyLine.length == 0 && gReceive.positionLine.length == 0) gReceive.replyLine.Append(byte);
      return;
  }
}

void Parse() {
  while (gReceive.scanIndex != gReceive.writeIndex) {
    const uint8_t byte = gReceive.ring[gReceive.scanIndex];
    gReceive.scanIndex = (gReceive.scanIndex + 1) % kRingSize;
    ParseByte(byte);
  }
}

}  // namespace

void PollController() {
  Supervise();
  Receive();
  Parse();
}

const char* LastReply() { return gReceive.replyBuffer; }

bool HoodOpeningArrived() {
  Receive();
  // Event bytes stand alone in the stream: no reply, key or position line
  // holds a byte 8.
  for (int32_t index = gReceive.scanIndex; index != gReceive.writeIndex; index = (index + 1) % kRingSize) {
    if (gReceive.ring[index] == kHoodOpenedEvent) return true;
  }
  return false;
}

bool ReplyRefused() { return gReplyArrived && LastReply()[0] == '*'; }

void StartConnect() {
  // The link's own chain: it comes back above whatever the loss left.
  const TPushScope link(LinkSupervisionPusher());
  gCommandNumber = 2;
  StateStackOp(soPush, psCommand);
}

void StartSupervisionUnderBox() {
  gHeldScan.index = gReceive.scanIndex;
  gHeldScan.inKeyLine = gReceive.keyLine.length != 0;
  gHeldScan.inPositionLine = gReceive.positionLine.length != 0;
}

bool LinkSilentUnderBox() {
  if (gOffline) return false;
  Receive();
  // The line ends among the new bytes, as ParseByte will tell them apart:
  // one that ends no key or position line ends a reply line.
  for (; gHeldScan.index != gReceive.writeIndex; gHeldScan.index = (gHeldScan.index + 1) % kRingSize) {
    switch (gReceive.ring[gHeldScan.index]) {
      case '!': gHeldScan.inPositionLine = true; break;
      case '=': gHeldScan.inKeyLine = true; break;
      case kCR:
        if (gHeldScan.inKeyLine) {
          gHeldScan.inKeyLine = false;
        } else if (gHeldScan.inPositionLine) {
          gHeldScan.inPositionLine = false;
        } else {
          gLastReplyTime = gMsClock;
        }
        break;
      default: break;
    }
  }
  // A full ring leaves the controller's bytes in the transport: what waits
  // there cannot be told from what arrived before, so a silence is not
  // counted while it does.
  const int32_t waiting = (gReceive.writeIndex - gReceive.scanIndex + kRingSize) % kRingSize;
  if (waiting >= kRingSize - 1 && Link() != nullptr && Link()->Available()) gLastReplyTime = gMsClock;
  if (MsSince(gLastSendTime) > kKeepAliveAfterMs) Send("@X\r");
  return MsSince(gLastReplyTime) > kOfflineAfterMs;
}

void RestartLinkSilence() {
  gLastReplyTime = gLastSendTime = gMsClock;
  RestartStepWatchdogs();
}

void ResetReplyParser() {
  gLastReplyTime = gLastOfflinePoll = 0;
  gReceive = TReceiveState{};
}
