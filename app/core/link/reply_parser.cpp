// Link supervision, receive ring and reply parser.
#include "core/link/reply_parser.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <optional>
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
#include "core/link/offline_gate.h"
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
  // The trace has said once under this box that bytes were left out.
  bool roomNoted = false;
};
THeldScan gHeldScan;

// A reply line arrived since the last poll of the offline link. The states
// that the loss left behind may take gReplyArrived for their own wait, or
// set it themselves (the digitizing window's probe input, a macro's
// commands): the reconnect looks at this one only.
bool gOfflinePollAnswered = false;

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
    gOfflinePollAnswered = false;
    if (MsSince(gLastSendTime) > kKeepAliveAfterMs) {
      gReplyArrived = 0;
      Send("@X\r");
    }
    if (MsSince(gLastReplyTime) > kOfflineAfterMs) TakeLinkOffline();
    return;
  }
  if (MsSince(gLastOfflinePoll) > kOfflinePollEveryMs) {
    gReplyArrived = 0;
    gOfflinePollAnswered = false;
    // A port whose device went away is opened again by its name, where an
    // adapter plugged in again (a controller on a new device) answers.
    if (Link() != nullptr) Link()->OpenAgain();
    Send("@M\r");
    gLastOfflinePoll = gMsClock;
  }
  if (MsSince(gLastOfflinePoll) > kReconnectAfterPollMs && gOfflinePollAnswered) StartConnect();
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

// "=ddd" (without its CR): the key line's code; nothing for another line.
std::optional<int32_t> KeyLineCode(const char* text, std::size_t length) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (length != 4 || text[0] != '=' || !digit(text[1]) || !digit(text[2]) || !digit(text[3])) return std::nullopt;
  return (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
}

// A code that queues a key; the others only switch messages or are traced.
bool QueuesKey(int32_t code) { return code > 1 && code < 820; }

void EndKeyLine() {
  gReceive.keyLine.Append(kCR);
  char* text = gReceive.keyLine.text;
  const std::size_t length = gReceive.keyLine.length;
  const std::optional<int32_t> keyCode =
      length == 5 && text[4] == '\r' ? KeyLineCode(text, 4) : std::nullopt;
  if (keyCode) {
    text[4] = '\0';
    const int32_t code = *keyCode;
    if (QueuesKey(code)) QueueKey(code);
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

// A status showed the reference lost with nothing that explains it: the
// controller restarted behind a link that stayed up (its power cut for less
// than the keep-alive's silence), and counts from 0 where the machine
// stands. What the program believed of it goes, as at the link's close: the
// next start treats it as a fresh controller (the homing question; "Nein"
// sets the zero point, never takes the restarted count over), and the
// states that need its settings send them again. The status itself is the
// reply a state may wait for.
void ForgetRestartedController() {
  ProtocolNote("Controller lost its reference with no error: it restarted, what it counted is forgotten");
  ForgetControllerBeliefs();
  ForgetControllerSettings();
  // Its outputs went off with its power: the program counts them off.
  SwitchEveryOutputOff();
  gReplyArrived = 1;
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
    const auto status = static_cast<uint8_t>(reply[3]);
    const bool referenced = ((status >> 2) & 0x01) != 0;
    const bool restarted = StatusShowsUnseenRestart(referenced);
    if (restarted) ForgetRestartedController();
    const uint8_t moving = reply[2] == '1' ? 1 : 0;
    if (moving != gMachineMoving) ShowMotionStatus(moving);
    gMachineMoving = moving;
    TakeStatusReport(moving != 0);
    gControllerBusy = status & 0x01;
    gMachineReferenced = referenced ? 1 : 0;
    if (gMachineReferenced) gControllerCountsPositions = 1;
    // Whatever ran when it restarted has ended, and ends here without a
    // move of its own.
    if (restarted) EndActivityThatOutlivedTheLink();
  } else if (reply[0] == '@' && reply[1] == 'N') {
    const int32_t element = ParseNumber(reply + 2);
    const bool changed = element != gReportedElement;
    gReportedElement = element;
    if (changed) Windows().HighlightFileListLine(element);
  } else if (reply[0] == '*') {
    int32_t error = ParseNumber(reply + 1, 19);
    if (error < 0 || error > kLargestControllerError) error = kLargestControllerError;
    gControllerError = error == 21 ? 0 : error;
    // A homing the controller refused, or that an error ended, runs no more.
    NoteHomingEnded();
    if (ErrorUnreferences(error)) ExplainReferenceLoss();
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
  if (gOffline) gOfflinePollAnswered = true;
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
    case 4:
      gEvHomingDone = 1;
      NoteHomingEnded();
      ProtocolEvent(byte);
      return;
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

int32_t Waiting() { return (gReceive.writeIndex - gReceive.scanIndex + kRingSize) % kRingSize; }

// The line ends among the bytes read under the box, as ParseByte will tell
// them apart: one that ends no key or position line ends a reply line, and
// counts as the controller's answer.
void ScanHeldBytes() {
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
}

// --- Room in the ring under a held box ---
//
// Nothing is parsed while a box holds the tick: the bytes wait in the ring
// for the parse after it (the state under the box waits for its replies).
// A box may stay open longer than the ring holds (the answers to the
// keep-alive alone fill it within minutes), so once it is full the bytes
// that change nothing the parse leaves behind are taken out:
//  - a line that a later line of its kind in the ring repeats. Each reply
//    sets again what the last of its kind sets: "@X" by the reference bit it
//    reports (the reference it once reported stays counted; a status that
//    reports the bit changed is kept, in its place, as is an error that
//    takes the reference: the two tell a restart the link did not see from
//    a reference lost for a reason, StatusShowsUnseenRestart), "@P" by its
//    axis letter, "@N", "*", and any other reply nothing but the last reply
//    itself; a position line by its axis. The last of each kind stays, in
//    its place, so the last reply of all stays the last one;
//  - an event byte that a later one of its number repeats (each sets its
//    flag, which the state clears: the last of the 8s and of the 9s keep
//    their order, and the hood's opening is latched and its last state
//    kept);
//  - a key line that queues no key (it is only traced), but the last;
//  - the bytes of a line beyond the first kHeldLineBytes of every buffer
//    that collects them: no buffer keeps them, a longer key line stays no
//    key code.
// Kept always: the line begun before the box and the one still arriving,
// each key code (a key each), each note of the software controller, and a
// line whose bytes the parse reads otherwise than as one line. Only where
// these alone leave no room, the oldest key lines, notes and lines other
// than the last reply go (the key queue holds 99 codes at most anyway);
// never an event byte nor a line being received.
constexpr int32_t kHeldLineBytes = static_cast<int32_t>(kLineBufferSize) + 10;
// Room made at the least when lines must go for it, so that a stream of
// key lines is read on in steps rather than byte by byte.
constexpr int32_t kHeldRoomAtLeast = 64;
// Rounds of reading and making room within one held tick.
constexpr int32_t kHeldReadRounds = 64;

// What a unit of the ring is to the making of room.
enum class THeldUnitRole : uint8_t {
  Kept,        // the line begun before, the one arriving, a line read otherwise
  Counted,     // a key line or a note: each counts; goes only for room
  Repeatable,  // a line or an event byte the last of its kind makes needless
};

struct THeldUnit {
  THeldUnitRole role = THeldUnitRole::Kept;
  int32_t kind = 0;  // Repeatable: the kind the last one of stays
  bool complete = false;
  bool dropped = false;
  bool reply = false;  // a reply line (of any kind)
  int32_t bytes = 0;   // its bytes still kept
  // The first bytes of a line, which tell its kind.
  char text[4] = {};
  int32_t length = 0;     // bytes of the line (events and its CR not counted)
  int32_t crs = 0;        // CRs in it
  int32_t starts = 0;     // "!" and "=" that began a line in it
  bool startsFirst = false;  // its first byte began a key or a position line
};

struct TRoomScratch {
  uint8_t bytes[kRingSize];
  int16_t unitOf[kRingSize];
  bool keep[kRingSize];
  THeldUnit units[kRingSize + 1];
  std::bitset<0x800> seen;
};
TRoomScratch gRoom;

bool IsEventByte(uint8_t byte) { return byte >= 1 && byte <= 9; }

// The kind of a line that is one line as the parse reads it. lastReference:
// the reference bit of the last status before it in the ring.
void ClassifyHeldLine(THeldUnit& unit, bool& lastReference) {
  const bool oneLine = unit.crs == 1 && unit.starts <= 1 && (unit.starts == 0 || unit.startsFirst);
  if (!oneLine) return;  // Kept
  const char* t = unit.text;
  if (t[0] == '=') {
    // A key code queues a key (each one counts); any other key line is only
    // traced, as the last of them will be.
    const std::optional<int32_t> code = KeyLineCode(t, unit.length);
    unit.role = code && QueuesKey(*code) ? THeldUnitRole::Counted : THeldUnitRole::Repeatable;
    unit.kind = 0x010;
    return;
  }
  if (t[0] == '!') {
    unit.role = THeldUnitRole::Repeatable;
    unit.kind = 0x100 | static_cast<uint8_t>(unit.length > 1 ? t[1] : 0);
    return;
  }
  unit.reply = true;
  if (gLinkViaLibrary && unit.length != 0 && t[0] == kNoteMark) {
    unit.reply = false;
    unit.role = THeldUnitRole::Counted;
    return;
  }
  unit.role = THeldUnitRole::Repeatable;
  const int32_t length = unit.length;
  if (length >= 3 && t[0] == '@' && t[1] == 'P') {
    unit.kind = 0x200 | static_cast<uint8_t>(t[2]);
  } else if (length >= 4 && t[0] == '@' && t[1] == 'X') {
    const bool referenced = ((static_cast<uint8_t>(t[3]) >> 2) & 1) != 0;
    unit.kind = 0x300 | (referenced ? 1 : 0);
    if (referenced != lastReference) unit.role = THeldUnitRole::Kept;
    lastReference = referenced;
  } else if (length >= 2 && t[0] == '@' && t[1] == 'N') {
    unit.kind = 0x400;
  } else if (length >= 1 && t[0] == '*') {
    unit.kind = 0x500;
    // Only the first three digits are at hand: a longer number is kept too.
    const int32_t error = ParseNumber(t + 1, 3);
    if (length > 4 || ErrorUnreferences(error)) unit.role = THeldUnitRole::Kept;
  } else {
    unit.kind = 0x600;
  }
}

// A unit taken out is never parsed: a status among them counts as answered
// all the same (what a cause of a lost reference explains counts them).
void DropHeldUnit(THeldUnit& unit, int32_t& freed) {
  unit.dropped = true;
  freed += unit.bytes;
  if (unit.reply && (unit.kind & 0xF00) == 0x300) NoteStatusAnswered();
}

// Takes out of the ring what the parse after the box does not need (above);
// true when it made room.
bool MakeRoomUnderBox() {
  TRoomScratch& room = gRoom;
  const int32_t count = Waiting();
  for (int32_t i = 0; i < count; ++i) room.bytes[i] = gReceive.ring[(gReceive.scanIndex + i) % kRingSize];
  // The framing of ParseByte, from the parse's state where the ring begins.
  int32_t keyLength = gReceive.keyLine.length;
  int32_t positionLength = gReceive.positionLine.length;
  int32_t replyLength = gReceive.replyLine.length;
  int32_t units = 0;
  int32_t line = -1;
  const auto newUnit = [&room, &units] {
    room.units[units] = THeldUnit{};
    return units++;
  };
  if (keyLength != 0 || positionLength != 0 || replyLength != 0) line = newUnit();  // begun before: Kept
  const int32_t headLine = line;
  bool lastReference = LastStatusReferenced();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = room.bytes[i];
    room.keep[i] = true;
    if (IsEventByte(byte)) {
      const int32_t event = newUnit();
      room.units[event].role = THeldUnitRole::Repeatable;
      room.units[event].kind = 0x700 | byte;
      room.units[event].complete = true;
      room.units[event].bytes = 1;
      room.unitOf[i] = static_cast<int16_t>(event);
      continue;
    }
    if (line < 0) line = newUnit();
    THeldUnit& unit = room.units[line];
    room.unitOf[i] = static_cast<int16_t>(line);
    const bool collecting = keyLength != 0 || positionLength != 0;
    switch (byte) {
      case '!':
      case '=': {
        int32_t& length = byte == '!' ? positionLength : keyLength;
        if (length == 0) {
          ++unit.starts;
          unit.startsFirst = unit.startsFirst || unit.length == 0;
        } else if (length >= kHeldLineBytes) {
          room.keep[i] = false;
          continue;
        }
        ++length;
        break;
      }
      case kCR:
        ++unit.crs;
        if (keyLength != 0) {
          keyLength = 0;
        } else if (positionLength != 0) {
          positionLength = 0;
        } else {
          replyLength = 0;
        }
        break;
      default:
        if (collecting) {
          if ((keyLength == 0 || keyLength >= kHeldLineBytes) &&
              (positionLength == 0 || positionLength >= kHeldLineBytes)) {
            room.keep[i] = false;
            continue;
          }
          if (keyLength != 0) ++keyLength;
          if (positionLength != 0) ++positionLength;
        } else {
          if (replyLength >= kHeldLineBytes) {
            room.keep[i] = false;
            continue;
          }
          ++replyLength;
        }
        break;
    }
    if (byte != kCR) {
      if (unit.length < 4) unit.text[unit.length] = static_cast<char>(byte);
      ++unit.length;
    }
    ++unit.bytes;
    if (byte == kCR && keyLength == 0 && positionLength == 0 && replyLength == 0) {
      unit.complete = true;
      if (line != headLine) ClassifyHeldLine(unit, lastReference);
      line = -1;
    }
  }
  // The last of each kind stays; the others go.
  int32_t freed = 0;
  for (int32_t i = 0; i < count; ++i) freed += room.keep[i] ? 0 : 1;
  room.seen.reset();
  int32_t lastReply = -1;
  for (int32_t u = units - 1; u >= 0; --u) {
    THeldUnit& unit = room.units[u];
    if (!unit.complete) continue;
    if (lastReply < 0 && unit.reply) lastReply = u;
    if (unit.role != THeldUnitRole::Repeatable) continue;
    if (room.seen.test(static_cast<std::size_t>(unit.kind))) {
      DropHeldUnit(unit, freed);
    }
    room.seen.set(static_cast<std::size_t>(unit.kind));
  }
  // Where that is not room enough: the oldest key lines and notes, then the
  // oldest lines but the last reply.
  for (const THeldUnitRole role : {THeldUnitRole::Counted, THeldUnitRole::Repeatable}) {
    for (int32_t u = 0; u < units && freed < kHeldRoomAtLeast; ++u) {
      THeldUnit& unit = room.units[u];
      const bool isLine = unit.kind < 0x700;
      if (unit.dropped || !unit.complete || u == headLine || u == lastReply || unit.role != role || !isLine) {
        continue;
      }
      DropHeldUnit(unit, freed);
    }
  }
  if (freed == 0) return false;
  int32_t write = gReceive.scanIndex;
  for (int32_t i = 0; i < count; ++i) {
    if (!room.keep[i] || room.units[room.unitOf[i]].dropped) continue;
    gReceive.ring[write] = room.bytes[i];
    write = (write + 1) % kRingSize;
  }
  gReceive.writeIndex = write;
  gHeldScan.index = write;
  if (!gHeldScan.roomNoted) {
    gHeldScan.roomNoted = true;
    char note[96];
    std::snprintf(note, sizeof note, "Under the box: %d bytes the parse does not need left out", freed);
    ProtocolNote(note);
  }
  return true;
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
  // Lines that act wait until the connect has read the controller back.
  gConnectPending = 1;
  // The link's own chain: it comes back above whatever the loss left.
  const TPushScope link(LinkSupervisionPusher());
  gCommandNumber = 2;
  StateStackOp(soPush, psCommand);
}

void StartSupervisionUnderBox() {
  gHeldScan.index = gReceive.scanIndex;
  gHeldScan.inKeyLine = gReceive.keyLine.length != 0;
  gHeldScan.inPositionLine = gReceive.positionLine.length != 0;
  gHeldScan.roomNoted = false;
}

bool LinkSilentUnderBox() {
  if (gOffline) return false;
  // However long the box stays open, what the controller sends is read and
  // its reply lines count; a full ring makes room first (MakeRoomUnderBox).
  for (int32_t round = 0; round < kHeldReadRounds; ++round) {
    Receive();
    ScanHeldBytes();
    if (Waiting() < kRingSize - 1 || Link() == nullptr || !Link()->Available() || !MakeRoomUnderBox()) break;
  }
  if (MsSince(gLastSendTime) > kKeepAliveAfterMs) Send("@X\r");
  return MsSince(gLastReplyTime) > kOfflineAfterMs;
}

void RestartLinkSilence() {
  gLastReplyTime = gLastSendTime = gMsClock;
  RestartStepWatchdogs();
}

void DropReceivedBytes() {
  gReceive.scanIndex = gReceive.writeIndex;
  gReceive.keyLine.Clear();
  gReceive.positionLine.Clear();
  gReceive.replyLine.Clear();
  gHeldScan = THeldScan{gReceive.scanIndex};
}

void ResetReplyParser() {
  gLastReplyTime = gLastOfflinePoll = 0;
  gOfflinePollAnswered = false;
  gReceive = TReceiveState{};
}
