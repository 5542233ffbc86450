// The scripted controller of the tests.
#include "sim/controller_sim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstdlib>

#include "sim/fake_tvlink.h"
#include "sim/pty_controller.h"

namespace {

// Configuration numbers the controller knows ("#C"/"&C"), as the software
// controller's parameter list has them.
constexpr int32_t kKnownConfig[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  12,  13,  14,  16,  19,
                                    20,  21,  22,  23,  24,  25,  26,  27,  28,  30,  35,  36,  39,  40,  41,
                                    43,  44,  45,  46,  47,  49,  50,  52,  478, 479, 480, 481, 482, 483, 484,
                                    486, 487, 488, 489, 490, 491, 492, 493, 495, 496, 497};

// Upper and lower case give the same index, because callers read the case of the letter separately
// as absolute or relative. Anything but the four axes gives -1, which must be ruled out before it
// indexes positions or axes.
int32_t AxisIndex(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    case 'U': return 3;
    default: return -1;
  }
}

// Indexed by the result of AxisIndex, so a reply built with it names the axis in upper case even
// when the request used lower case.
constexpr char kAxisLetters[] = "XYZU";

// The per-axis values "#" sets and "&" reads back, by command letter; the
// speeds also have a common value for every axis.
struct AxisSetting {
  char command;
  int32_t ControllerSim::Axis::*perAxis;
  // Null for a setting without a common value; Configure and ReadBack test it to choose between
  // the one-axis form and the form that also takes "#M5000" or "&M".
  int32_t ControllerSim::*common;
};

// Configure and ReadBack look here before their own switch, so a letter added to this table takes
// precedence over a case of the same letter there.
constexpr AxisSetting kAxisSettings[] = {
    {'Z', &ControllerSim::Axis::numerator, nullptr},
    {'N', &ControllerSim::Axis::denominator, nullptr},
    {'Y', &ControllerSim::Axis::direction, nullptr},
    {'U', &ControllerSim::Axis::backlash, nullptr},
    {'O', &ControllerSim::Axis::offset, nullptr},
    {'M', &ControllerSim::Axis::maxSpeed, &ControllerSim::maxSpeed},
    {'R', &ControllerSim::Axis::ramp, &ControllerSim::ramp},
    {'S', &ControllerSim::Axis::startSpeed, &ControllerSim::startSpeed},
};

const AxisSetting* FindAxisSetting(char command) {
  for (const AxisSetting& setting : kAxisSettings) {
    if (setting.command == command) return &setting;
  }
  return nullptr;
}

std::string Format(const char* format, auto... args) {
  // snprintf cuts a longer text at 159 characters. The arguments pass through C varargs, so a
  // std::string cannot be given directly.
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Comma-separated fields after the two command characters; empty fields vanish.
std::vector<std::string> Fields(const std::string& line, std::size_t from = 2) {
  std::vector<std::string> fields;
  std::string field;
  // The loop runs one step past the last character so that the final field, which has no comma
  // behind it, is stored too. "V50,,X100" read from 1 gives "50" and "X100". No stored field is
  // empty, which is why callers may read its first character unchecked.
  for (std::size_t i = from; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ',') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += line[i];
    }
  }
  return fields;
}

// A decimal number, or hexadecimal when it ends in "H" or "h".
int32_t Number(const std::string& text) {
  // The suffix is cut off before conversion: "379h" gives 889 and "379" gives 379. Text without
  // digits gives 0, so an error cannot be told from a zero here.
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
    return static_cast<int32_t>(std::strtol(text.substr(0, text.size() - 1).c_str(), nullptr, 16));
  }
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A decimal integer as the job interpreter reads it: optional sign, digits up
// to the first other character; false without a digit.
bool JobNumber(const std::string& text, std::size_t from, int32_t& value) {
  std::size_t i = from;
  // The increment in the last term consumes a sign of either kind and tests it for minus in one
  // go; without a sign the index stays where it is.
  const bool negative = i < text.size() && (text[i] == '-' || text[i] == '+') && text[i++] == '-';
  int64_t number = 0;
  const std::size_t firstDigit = i;
  // The bound on the number is tested before each digit, so the 64-bit sum cannot overflow however
  // many digits follow. "-12x" stops at the x and gives -12.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && number < 100000000000; ++i) {
    number = number * 10 + (text[i] - '0');
  }
  // Written even when the result is false: without a digit the value becomes 0. Callers that
  // ignore the result rely on this, so "X" alone counts as X with 0.
  value = static_cast<int32_t>(negative ? -number : number);
  return i > firstDigit;
}

// Error of a value token outside [low, high]; a missing value is error 3.
int32_t RangeError(const std::vector<std::string>& tokens, int32_t low, int32_t high, int32_t error) {
  int32_t value = 0;
  // Only the first token is looked at. With the limits 0 to 255 and error 43, "D128" gives 0,
  // "D300" gives 43 and "D" gives 3.
  if (tokens.empty() || !JobNumber(tokens[0], 0, value)) return 3;
  return value < low || value > high ? error : 0;
}

// The speed row of V, L, K and G.
int32_t RowError(const std::vector<std::string>& tokens) { return RangeError(tokens, 1, 100, 2); }

int32_t AxisTokensError(const std::vector<std::string>& tokens, std::size_t from) {
  // At least one axis token must follow the leading parameters, so "V50" is error 3 while "V50,B7"
  // is error 12. The numbers behind the letters are not checked.
  if (tokens.size() <= from) return 3;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (AxisIndex(tokens[i][0]) < 0) return 12;
  }
  return 0;
}

// An arc needs a speed row, a sweep other than zero and at least one of X, Y or Z. U is accepted
// but does not count as a plane axis, and R is passed over. "K50,x1000,p1570796" is taken; without
// its p token it is error 3.
int32_t ArcError(const std::vector<std::string>& tokens) {
  if (const int32_t error = RowError(tokens)) return error;
  if (tokens.size() < 2) return 3;
  bool planeAxis = false;
  int32_t sweep = 0;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(tokens[i][0])));
    if (letter == 'P') {
      JobNumber(tokens[i], 1, sweep);
    } else if (letter != 'R') {
      const int32_t axis = AxisIndex(letter);
      if (axis < 0) return 12;
      planeAxis = planeAxis || axis < 3;
    }
  }
  return planeAxis && sweep != 0 ? 0 : 3;
}

// The digits are expected at positions 1 and 2, right behind a one-letter command. Callers with a
// two-character command such as "$A" pass the line without its first character.
bool TwoHexDigits(const std::string& line) { return line.size() >= 3 && IsHexDigit(line[1]) && IsHexDigit(line[2]); }

// The controller error of a job line, 0 for a line it takes.
int32_t JobLineError(const std::string& line) {
  // TakeJobLine queues a line only after this check, and JobLineOutputs and RunJobLine index its
  // tokens without checking again. A rule loosened here must therefore be matched there.
  if (line.empty()) return 31;
  const std::vector<std::string> tokens = Fields(line, 1);
  switch (line[0]) {
    case 'V':
    case 'L':
      if (const int32_t error = RowError(tokens)) return error;
      return AxisTokensError(tokens, 1);
    case 'K':
      return ArcError(tokens);
    case 'G': {
      if (const int32_t error = RowError(tokens)) return error;
      int32_t speed = 0;
      if (tokens.size() < 2 || !JobNumber(tokens[1], 0, speed)) return 3;
      return speed < 10 || speed > 10000000 ? 4 : 0;
    }
    case 'D': return RangeError(tokens, 0, 255, 43);
    case 'W': return RangeError(tokens, 0, 1000000, 45);
    case 'I': return RangeError(tokens, -255, 255, 66);
    case 'Q':
      if (const int32_t error = RangeError(tokens, 0, 127, 9)) return error;
      // Only the first character of the second token decides, and JobLineOutputs reads the same
      // character when it switches the output.
      return tokens.size() < 2 || (tokens[1][0] != '0' && tokens[1][0] != '1') ? 11 : 0;
    case 'E': return 0;
    case 'A': return TwoHexDigits(line) ? 0 : 46;
    case 'C': return TwoHexDigits(line) ? 0 : 3;
    default:
      // In a line that starts with an axis letter, that letter belongs to the first token, so the
      // fields are split from position 0: "X100,Y200" gives "X100" and "Y200".
      return AxisIndex(line[0]) >= 0 ? AxisTokensError(Fields(line, 0), 0) : 31;
  }
}

}  // namespace

ControllerSim::ControllerSim() {
  // The keys of this map are the list of known numbers: Configure and ReadBack answer error 21 for
  // a number that is not in it. An entry must therefore exist even while its value is 0.
  for (int32_t number : kKnownConfig) config[number] = 0;
  config[23] = 10;   // TZ, the clock pulse length
  config[50] = 888;  // SPORT, the step port
}

ControllerSim::~ControllerSim() {
  // The observer holds a pointer to this object, so it has to go before the object does. A
  // simulator that was not attached to the library leaves the observer alone.
  if (onFakeLibrary_) fake_tvlink::SetSentByteObserver(nullptr);
}

void ControllerSim::AssignReferenceSwitches() {
  // Inputs 235, 236 and 237 get bits 3, 4 and 5 of port 0x379, so "&I235" then reads back as
  // "&I235,379h,3,0" in mode 0.
  for (int32_t input = 235; input <= 237; ++input) inputs[input] = Signal{0x379, input - 232, 0};
}

void ControllerSim::AttachToFakeLibrary() {
  onFakeLibrary_ = true;
  // Bytes arrive one at a time here, and Receive gathers them up to the carriage return. On a pty
  // there is no such callback, and Tick fetches what has come in.
  fake_tvlink::SetSentByteObserver([this](char byte) { Receive(std::string_view(&byte, 1)); });
}

// The pointer is only borrowed: the pty must live as long as Tick or Deliver may be called.
void ControllerSim::AttachToPty(PtyController& pty) { pty_ = &pty; }

void ControllerSim::Stall(int32_t ticks, bool restarted) {
  silent = true;
  // Stalled for 5 ticks at tick 10, the controller speaks again in the Tick that reaches 15. Lines
  // received meanwhile are still executed; their replies are dropped and not sent later.
  silentUntilTick_ = tick_ + ticks;
  restartsAfterStall_ = restarted;
}

void ControllerSim::Tick() {
  // Input is taken before the counter advances, so a delay counts from the old tick. A pty line
  // read at tick 10 with a reply delay of 1 is due at 11 and is answered within this same call.
  if (pty_ != nullptr) Receive(pty_->Received());
  ++tick_;
  // A value of -1 means that no end is set: a silence begun without a number of ticks is not ended
  // here.
  if (silentUntilTick_ >= 0 && tick_ >= silentUntilTick_) {
    silentUntilTick_ = -1;
    silent = false;
    if (restartsAfterStall_) {
      // As after its power was cut: in mode 0, with nothing of what ran
      // before (a job's buffer, a move, the jog speeds, the outputs).
      restartsAfterStall_ = false;
      referenced = false;
      moving_ = false;
      movingUntilStop = false;
      mode = 0;
      // The buffer is cleared directly and not through StopJob, which would send event 2 for a
      // stopped buffer. Configuration, axis settings and signal assignments are left as they were.
      jobBuffer_.clear();
      jobBufferStopped_ = false;
      elementCounter = 0;
      for (int32_t& speed : jogSpeeds_) speed = 0;
      for (auto& output : outputStates) output.second = false;
      for (auto& output : machineOutputs) output.second = false;
      for (int32_t& position : positions) position = 0;
    }
  }
  if (neverStands) {
    // X, Y and Z each creep by one unit per tick, so two position queries with a Tick between them
    // differ. "@X" reports motion as well, and "@B" is acknowledged without stopping anything.
    for (int32_t axis = 0; axis < 3; ++axis) ++positions[axis];
  }
  if (hoodDueTick_ >= 0 && tick_ >= hoodDueTick_) {
    hoodDueTick_ = -1;
    OpenHood();
  }
  // Only the front is tested, so replies leave in the order in which they were queued, even if a
  // later one has an earlier due tick.
  while (!delayed_.empty() && delayed_.front().dueTick <= tick_) {
    Deliver(delayed_.front().bytes);
    delayed_.pop_front();
  }
  RunJobLines();
  RunMove();
  Chatter();
}

void ControllerSim::Receive(std::string_view bytes) {
  // A call may bring part of a line or several lines. What follows the last carriage return stays
  // in pending_ for the next call.
  for (char byte : bytes) {
    if (byte != '\r') {
      pending_ += byte;
      continue;
    }
    std::string line;
    line.swap(pending_);
    lines_.push_back(line);
    transcript_.push_back("> " + line);
    // A line kept back here is logged but has no effect at all. A line in unansweredLines is
    // executed and changes the state, while Reply and SendEvent stay quiet for its duration.
    if (!mute && silentLines.count(line) == 0) {
      answering_ = unansweredLines.count(line) == 0;
      Execute(line);
      answering_ = true;
    }
    // Tested after Execute, so the line that triggers the silence still gets its own reply.
    if (!silentAfterLine.empty() && line == silentAfterLine) {
      silent = true;
      if (silentForTicks > 0) silentUntilTick_ = tick_ + silentForTicks;
    }
    // Each "@X" uses up one moving reply, so this count is practically endless.
    if (!movingAfterLine.empty() && line == movingAfterLine) movingReplies = INT32_MAX;
    // The cue is watched only while the hood input is off and no opening is pending, so a repeated
    // cue does not postpone an opening already scheduled.
    if (!hoodOpensAfterLine.empty() && !inputStates[kHoodInput] && hoodDueTick_ < 0) {
      const bool cued = Cued(hoodOpensAfterLine, hoodCueSeen_, line);
      if (cued && hoodOpensDelayTicks <= 0) OpenHood();
      if (cued && hoodOpensDelayTicks > 0) hoodDueTick_ = tick_ + hoodOpensDelayTicks;
    }
    // Only a negative count is free to start. It ends at 0, so the chatter does not start a second
    // time by itself.
    if (!chatterAfterLine.empty() && chatterLeft_ < 0 && Cued(chatterAfterLine, chatterCueSeen_, line)) {
      chatterLeft_ = chatterTicks;
    }
  }
}

// A cue "first>second" matches only when the second line comes after the first, with other lines
// allowed between. For "@M2>E" the lines E, @M2, V50,X10, E give a match on the last E alone. The
// caller keeps the flag between calls.
bool ControllerSim::Cued(const std::string& cue, bool& firstSeen, const std::string& line) {
  const std::size_t arrow = cue.find('>');
  if (arrow == std::string::npos) return line == cue;
  if (firstSeen) return line == cue.substr(arrow + 1);
  firstSeen = line == cue.substr(0, arrow);
  return false;
}

void ControllerSim::Chatter() {
  if (chatterLeft_ <= 0) return;
  // The last tick of the count brings the silence instead of a report: a count of 3 gives two
  // position reports and then silence. That silence has no end of its own.
  if (--chatterLeft_ == 0) silent = true;
  if (silent) return;
  std::string lines;
  for (int32_t axis = 0; axis < 4; ++axis) lines += Format("!%c%d\r", "XYZU"[axis], positions[axis]);
  transcript_.push_back("< " + Format("!X%d !Y%d !Z%d !U%d", positions[0], positions[1], positions[2], positions[3]));
  Emit(lines);
}

// Unlike Reply and SendEvent, this does not look at silent, so a key press goes out during a stall
// too. Code 7 is sent as "=007".
void ControllerSim::SendKey(int32_t code) {
  transcript_.push_back(Format("< key %03d", code));
  Emit(Format("=%03d\r", code));
}

// An event is one raw byte without a carriage return. The code below sends 1 at the end of a
// motion, 2 when the job buffer takes lines again, 3 when it is full and 4 after a reference run.
void ControllerSim::SendEvent(uint8_t byte) {
  if (silent || !answering_) return;
  transcript_.push_back(Format("< #0%d", byte));
  Emit(std::string(1, static_cast<char>(byte)));
}

std::string ControllerSim::Transcript() const {
  std::string text;
  for (const std::string& entry : transcript_) text += entry + "\n";
  return text;
}

int32_t ControllerSim::CountLines(std::string_view prefix) const {
  int32_t count = 0;
  // Lines that were muted or left unanswered count too, since Receive logs a line before it
  // decides what to do with it.
  for (const std::string& line : lines_) {
    if (line.starts_with(prefix)) ++count;
  }
  return count;
}

void ControllerSim::ClearLog() {
  // Only the records are emptied; the mode, the positions and the waiting job lines stay as they
  // are.
  lines_.clear();
  motionLines_.clear();
  outputOnLines_.clear();
  machineOutputOnLines_.clear();
  transcript_.clear();
}

void ControllerSim::Reply(const std::string& text) {
  // A reply suppressed here is lost, not delayed. An empty text that passes goes out as a lone
  // carriage return and appears in the transcript as "<".
  if (silent || !answering_) return;
  transcript_.push_back(text.empty() ? "<" : "< " + text);
  Emit(text + "\r");
}

void ControllerSim::Emit(const std::string& bytes) {
  // Behind a delayed reply nothing may overtake it.
  if (replyDelayTicks > 0 || !delayed_.empty()) {
    // Even with the delay back at 0, new bytes join the queue while older ones wait in it.
    delayed_.push_back({tick_ + replyDelayTicks, bytes});
  } else {
    Deliver(bytes);
  }
}

void ControllerSim::Error(int32_t number) { Reply(Format("*%03d", number)); }

void ControllerSim::Deliver(const std::string& bytes) {
  if (pty_ != nullptr) {
    pty_->Send(bytes);
  } else {
    fake_tvlink::QueueReply(bytes);
  }
}

void ControllerSim::Execute(const std::string& line) {
  // A scripted error replaces the command altogether: the line must match exactly, and nothing it
  // would have changed is changed.
  if (auto scripted = errorReplies.find(line); scripted != errorReplies.end()) {
    Error(scripted->second);
    return;
  }
  // Commands with "@" are handled before the mode is looked at, so status queries, a change of
  // mode and "@B" work in every mode, also during a job.
  if (!line.empty() && line[0] == '@') {
    Master(line);
    return;
  }
  switch (mode) {
    case 0:
      if (!line.empty() && line[0] == '#') {
        Configure(line);
      } else if (!line.empty() && line[0] == '&') {
        ReadBack(line);
      } else {
        Error(1);
      }
      return;
    case 1:
      Positioning(line);
      return;
    case 2:
      // A job line that is accepted gets no acknowledgement; only an error is answered. Flow
      // control goes through the events 3 and 2 instead.
      return TakeJobLine(line);
    case 4:
      JogSpeedLine(line);
      return Ack();
    default:
      Ack();
      return;
  }
}

void ControllerSim::Master(const std::string& line) {
  const char command = line.size() > 1 ? line[1] : '\0';
  const std::string argument = line.size() > 2 ? line.substr(2) : std::string();
  switch (command) {
    case 'M': {
      if (argument.empty()) {
        Reply(Format(modeReplyDigits == 1 ? "@M%d" : "@M%02d", mode));
        return;
      }
      const char digit = argument[0];
      if (digit != '0' && digit != '1' && digit != '2' && digit != '4') return Error(27);
      const int32_t wanted = digit - '0';
      if (wanted == 2 && !referenced) return Error(41);
      // Lines still waiting in the job buffer survive the change of mode and go on running in
      // Tick.
      mode = wanted;
      return Ack();
    }
    case 'X': {
      // The answer is worked out before the count goes down, so with movingReplies at 2 the next
      // two queries report motion. A move from "$E" or "$L" shows only with reportsMoves. The
      // reply is "@X14" while moving and referenced, "@X04" once at rest.
      const bool moving =
          !jobBuffer_.empty() || movingReplies > 0 || movingUntilStop || neverStands || (reportsMoves && moving_);
      if (movingReplies > 0) --movingReplies;
      return Reply(Format("@X%c%c", moving ? '1' : '0', referenced ? '4' : '0'));
    }
    case 'P': {
      const int32_t axis = argument.empty() ? -1 : AxisIndex(argument[0]);
      if (axis < 0) return Error(12);
      return Reply(Format("@P%c%d", kAxisLetters[axis], positions[axis]));
    }
    case 'V':
      if (argument.empty()) return Reply("@V" + version + " 17.07.08 0000001");
      if (argument == "1") return Reply("@V" + version);
      if (argument == "2") return Reply("@V17.07.08");
      if (argument == "3") return Reply("@V0000001");
      if (argument == "4") return Reply("@V" + identification);
      if (argument == "5") return Reply("@V0");
      if (argument == "6") return Reply("@V");
      if (argument == "8" || argument == "9") return Ack();
      return Error(29);
    case 'O':
      if (argument.empty()) return Reply(Format("@O%d", feedOverride));
      if (std::isdigit(static_cast<unsigned char>(argument[0]))) {
        const int32_t percent = Number(argument);
        // A percentage outside the range is acknowledged but leaves the old value, so "@O250"
        // changes nothing.
        if (percent >= 0 && percent <= 200) feedOverride = percent;
      }
      return Ack();
    case 'C':
      if (argument.empty()) return Reply(Format("@C%d", spindleOverride));
      if (const int32_t percent = Number(argument); percent == 0 || (percent >= 10 && percent <= 200)) {
        spindleOverride = percent;
      }
      return Ack();
    case 'D': {
      if (argument.size() < 2 || !IsHexDigit(argument[0]) || !IsHexDigit(argument[1])) return Error(3);
      const int32_t flags = static_cast<int32_t>(std::strtol(argument.c_str(), nullptr, 16));
      if (flags & 1) referenced = true;
      // Bit 8 is tested last and wins: "@D09" sets the referenced state and clears it again.
      if (flags & 8) referenced = false;
      return Ack();
    }
    case '@':
      referenced = true;
      return Ack();
    case 'B': {
      if (neverStands) return Ack();
      // Event 2 of a stopped buffer goes out before the acknowledgement, while event 1 for the
      // ended motion follows it.
      StopJob();
      movingUntilStop = false;
      Ack();
      // Read before the speeds are cleared, because event 1 is sent only if a move or a jog was
      // actually under way.
      const bool jogging = jogSpeeds_[0] != 0 || jogSpeeds_[1] != 0 || jogSpeeds_[2] != 0;
      for (int32_t& speed : jogSpeeds_) speed = 0;
      if (moving_ || jogging) {
        moving_ = false;
        SendEvent(1);
      }
      return;
    }
    case 'G':  // "@GZ": Z correction
      if (argument.size() > 1 && Number(argument.substr(1)) != 0) motionLines_.push_back(line);
      return Ack();
    case 'S':
    case 'R':
      return Ack();
    case 'E':
      return Reply("@E0");
    case 'H':
      if (argument.empty()) Reply("@H50");
      return;
    case 'N':
      if (argument.empty()) return Reply(Format("@N%d", elementCounter));
      elementCounter = Number(argument);
      return Ack();
    case 'I': {
      if (argument.empty()) return Reply("@I," + std::string(64, '0'));
      const int32_t input = Number(argument);
      return Reply(Format("@I%d,%d", input, inputStates[input] ? 1 : 0));
    }
    case 'Q': {
      const std::vector<std::string> fields = Fields(line);
      if (fields.empty()) return Error(3);
      const int32_t output = Number(fields[0]);
      if (fields.size() == 1) return Reply(Format("@Q%d,%d", output, outputStates[output] ? 1 : 0));
      // A second field other than 0 or 1 is acknowledged without switching. Outside a job there is
      // no waiting, so both views of the outputs change at once.
      if (fields[1] == "0" || fields[1] == "1") Switch(line, {{output, fields[1] == "1"}}, Outputs::Both);
      return Ack();
    }
    default:
      return Error(29);
  }
}

void ControllerSim::Configure(const std::string& line) {
  const char command = line.size() > 1 ? line[1] : '\0';
  const std::vector<std::string> fields = Fields(line);
  // "#ZX,5": the axis letter, a comma, the value.
  auto setAxis = [&](auto slotOf) {
    const int32_t axis = line.size() > 2 ? AxisIndex(line[2]) : -1;
    if (axis < 0) return Error(12);
    // The fourth character must be the comma and a value must follow it: "#ZX" and "#ZX," are both
    // error 3.
    if (line.size() < 5 || line[3] != ',') return Error(3);
    slotOf(axis) = Number(line.substr(4));
    return Ack();
  };
  auto axisValue = [&](int32_t Axis::*field) {
    return setAxis([&](int32_t axis) -> int32_t& { return axes[axis].*field; });
  };
  // "#M5000" sets every axis; "#MX,5000" one.
  auto speed = [&](int32_t& global, int32_t Axis::*field) {
    if (line.size() > 3 && line[3] == ',') return axisValue(field);
    if (fields.empty()) return Error(3);
    // The common value overwrites all axes, but setting one axis leaves it alone. After "#M5000"
    // and "#MX,3000", "&M" still reports 5000 and "&MX" reports 3000.
    global = Number(fields[0]);
    for (Axis& axis : axes) axis.*field = global;
    return Ack();
  };
  if (const AxisSetting* setting = FindAxisSetting(command)) {
    return setting->common != nullptr ? speed(this->*setting->common, setting->perAxis) : axisValue(setting->perAxis);
  }
  switch (command) {
    case 'C': {
      if (fields.size() < 2) return Error(3);
      const int32_t number = Number(fields[0]);
      // Acknowledged without being kept: "&C477" still answers error 21, as the number is not
      // among the known ones.
      if (number == 477) return Ack();
      auto known = config.find(number);
      if (known == config.end()) return Error(21);
      known->second = Number(fields[1]);
      return Ack();
    }
    case 'I':
    case 'Q': {
      if (fields.size() < 4) return Error(3);
      const int32_t number = Number(fields[0]);
      if (number < 0 || number > 255) return Error(55);
      (command == 'I' ? inputs : outputs)[number] = Signal{Number(fields[1]), Number(fields[2]), Number(fields[3])};
      return Ack();
    }
    case 'P':
      return setAxis([&](int32_t axis) -> int32_t& { return positions[axis]; });
    case 'V':
      if (!keepsParameters) return Error(21);
      if (fields.size() < 2) return Error(3);
      parameters[Number(fields[0])] = Number(fields[1]);
      return Ack();
    case 'W':
      // Only counted; nothing is written anywhere.
      ++stores_;
      return Ack();
    case 'L':
    case 'X':
    case 'D':
    case 'G':
    case 'E':
    case 'B':
    case 'H':
      return Ack();
    default:
      return Error(21);
  }
}

void ControllerSim::ReadBack(const std::string& line) {
  const char command = line.size() > 1 ? line[1] : '\0';
  const std::vector<std::string> fields = Fields(line);
  // "&ZX": the axis letter and nothing after it.
  auto readAxis = [&](auto valueOf) {
    const int32_t axis = line.size() == 3 ? AxisIndex(line[2]) : -1;
    if (axis < 0) return Error(12);
    return Reply(Format("&%c%c,%d", command, kAxisLetters[axis], valueOf(axis)));
  };
  auto axisValue = [&](int32_t Axis::*field) {
    return readAxis([&](int32_t axis) { return axes[axis].*field; });
  };
  // "&M" the common value, "&MX" one axis; anything else gets no reply.
  auto speed = [&](int32_t global, int32_t Axis::*field) {
    if (line.size() == 2) return Reply(Format("&%c%d", command, global));
    if (line.size() != 3) return;
    const int32_t axis = AxisIndex(line[2]);
    if (axis < 0) return Error(2);
    // The letter is returned as it was sent, so "&Mx" gives "&Mx,5000", while readAxis answers
    // "&Zx" with "&ZX".
    Reply(Format("&%c%c,%d", command, line[2], axes[axis].*field));
  };
  if (const AxisSetting* setting = FindAxisSetting(command)) {
    return setting->common != nullptr ? speed(this->*setting->common, setting->perAxis) : axisValue(setting->perAxis);
  }
  switch (command) {
    case 'C': {
      if (fields.empty()) return Error(3);
      const int32_t number = Number(fields[0]);
      auto known = config.find(number);
      if (known == config.end()) return Error(21);
      return Reply(Format("&C%d,%d", number, known->second));
    }
    case 'I':
    case 'Q': {
      if (fields.empty()) return Error(3);
      const int32_t number = Number(fields[0]);
      if (number < 0 || number > 255) return Error(55);
      const std::map<int32_t, Signal>& table = command == 'I' ? inputs : outputs;
      auto found = table.find(number);
      // The lookup adds no entry, so asking for an unassigned signal returns default values and
      // leaves the table unchanged.
      const Signal signal = found != table.end() ? found->second : Signal{};
      return Reply(Format("&%c%d,%03Xh,%d,%d", command, number, signal.port, signal.bit, signal.level));
    }
    case 'V': {
      if (!keepsParameters) return Error(21);
      if (fields.empty()) return Error(3);
      const int32_t number = Number(fields[0]);
      return Reply(Format("V%d,%d", number, parameters[number]));
    }
    case 'P':
      return readAxis([&](int32_t axis) { return positions[axis]; });
    default:
      return Error(21);
  }
}

void ControllerSim::Positioning(const std::string& line) {
  if (line.empty() || line[0] != '$') return Error(1);
  switch (line.size() > 1 ? line[1] : '\0') {
    case 'C':
      for (int32_t& position : positions) position = 0;
      return Ack();
    case 'H':
      motionLines_.push_back(line);
      Ack();
      referenced = true;
      // Positions go to 0 only when moves are simulated. The run takes no ticks in either case:
      // event 4 follows the acknowledgement directly.
      if (moveUnitsPerTick > 0) {
        for (char axis : line.substr(2)) {
          if (AxisIndex(axis) >= 0) positions[AxisIndex(axis)] = 0;
        }
      }
      return SendEvent(4);
    case 'E':
    case 'L':
      motionLines_.push_back(line);
      Ack();
      // With a speed set, event 1 comes from RunMove once the targets are reached. With 0 the move
      // counts as finished at once and the positions stay unchanged.
      if (moveUnitsPerTick > 0) return StartMove(line);
      return SendEvent(1);
    case 'A':
      if (!TwoHexDigits(line.substr(1))) return Error(46);
      Switch(line, SignalByte(line, 2), Outputs::Both);
      return Ack();
    case 'D': {
      int32_t speed = 0;
      if (!JobNumber(line, 2, speed)) return Error(3);
      if (speed < 0 || speed > 255) return Error(43);
      Switch(line, SpindleSpeed(speed), Outputs::Both);
      return Ack();
    }
    case 'B':
    case 'S':
    case 'W':
      return Ack();
    default:
      return Error(31);
  }
}

void ControllerSim::TakeJobLine(const std::string& line) {
  if (const int32_t error = JobLineError(line)) return Error(error);
  if (std::string_view("VLK").find(line[0]) != std::string_view::npos || AxisIndex(line[0]) >= 0) {
    motionLines_.push_back(line);
  }
  // A job line switches outputs twice: here in outputStates, as the sender sees it, and in
  // machineOutputs once RunJobLines gets to it.
  Switch(line, JobLineOutputs(line), Outputs::Taken);
  // Receive has already logged the line, so the last index is its own. It is kept because many
  // more lines may have arrived by the time this one runs.
  jobBuffer_.push_back({line, lines_.size() - 1});
  // The flag makes event 3 go out once per filling, until event 2 has released the sender. A
  // jobBufferFull of 0 turns this off.
  if (jobBufferFull > 0 && !jobBufferStopped_ && JobLinesWaiting() >= jobBufferFull) {
    jobBufferStopped_ = true;
    SendEvent(3);
  }
}

void ControllerSim::RunJobLines() {
  for (int32_t n = 0; n < jobLinesPerTick && !jobBuffer_.empty(); ++n) {
    // The line is passed by reference to the front element, so it may only be removed after it has
    // run.
    RunJobLine(jobBuffer_.front());
    jobBuffer_.pop_front();
  }
  if (jobBufferStopped_ && JobLinesWaiting() <= jobBufferResume) {
    jobBufferStopped_ = false;
    SendEvent(2);
  }
}

void ControllerSim::Switch(const std::string& line, const std::vector<OutputSwitch>& switches, Outputs view,
                          std::optional<std::size_t> lineIndex) {
  // The outputs the line switched on that were off.
  const auto apply = [&switches](std::map<int32_t, bool>& states) {
    std::vector<int32_t> switchedOn;
    for (const OutputSwitch& change : switches) {
      bool& state = states[change.output];
      // Only a change from off to on is recorded; switching on an output that is already on leaves
      // no entry.
      if (change.on && !state) switchedOn.push_back(change.output);
      state = change.on;
    }
    return switchedOn;
  };
  // The call to apply does the switching, not just the test. For Outputs::Run it is skipped, so
  // outputStates keeps what later lines in the buffer have already set.
  if (view != Outputs::Run && !apply(outputStates).empty()) outputOnLines_.push_back(line);
  if (view == Outputs::Taken) return;
  std::vector<int32_t> switchedOn = apply(machineOutputs);
  if (!switchedOn.empty()) {
    machineOutputOnLines_.push_back({lineIndex.value_or(lines_.size() - 1), line, std::move(switchedOn)});
  }
}

std::vector<ControllerSim::OutputSwitch> ControllerSim::SignalByte(const std::string& line, std::size_t at) {
  const int32_t byte = static_cast<int32_t>(std::strtol(line.substr(at, 2).c_str(), nullptr, 16));
  std::vector<OutputSwitch> switches;
  // Bit 0 is output 242 and bit 7 is output 249. "A05" switches on 242 and 244 and the other six
  // off, as all eight are written every time.
  for (int32_t bit = 0; bit < 8; ++bit) switches.push_back({242 + bit, ((byte >> bit) & 1) != 0});
  return switches;
}

std::vector<ControllerSim::OutputSwitch> ControllerSim::SpindleSpeed(int32_t speed) {
  std::vector<OutputSwitch> switches;
  // The speed appears in binary on outputs 234 to 241, and 218 is on for any speed but 0. A speed
  // of 130 switches on 235, 241 and 218.
  for (int32_t bit = 0; bit < 8; ++bit) switches.push_back({234 + bit, ((speed >> bit) & 1) != 0});
  switches.push_back({218, speed != 0});
  return switches;
}

std::vector<ControllerSim::OutputSwitch> ControllerSim::JobLineOutputs(const std::string& line) {
  if (line[0] == 'A') return SignalByte(line, 1);
  if (line[0] == 'D') {
    int32_t speed = 0;
    JobNumber(Fields(line, 1)[0], 0, speed);
    return SpindleSpeed(speed);
  }
  if (line[0] == 'Q') {
    const std::vector<std::string> tokens = Fields(line, 1);
    return {{Number(tokens[0]), tokens[1][0] == '1'}};
  }
  return {};
}

// "!X1000": the jog speed of X in mode 4; "!A" and two hexadecimal digits
// the signal outputs.
void ControllerSim::JogSpeedLine(const std::string& line) {
  if (line.size() < 2 || line[0] != '!') return;
  if (line[1] == 'A' && TwoHexDigits(line.substr(1))) return Switch(line, SignalByte(line, 2), Outputs::Both);
  const int32_t axis = AxisIndex(line[1]);
  // "!X" without a number stores 0 and so stops the jog of X. U has no jog speed.
  if (axis >= 0 && axis < 3) JobNumber(line, 2, jogSpeeds_[axis]);
  if (axis >= 0 && axis < 3 && jogSpeeds_[axis] != 0) motionLines_.push_back(line);
}

// "@B": the motion stops and the waiting lines are dropped.
void ControllerSim::StopJob() {
  jobBuffer_.clear();
  // A sender that was held by event 3 needs event 2 to go on, although the lines were dropped and
  // not run.
  if (jobBufferStopped_) {
    jobBufferStopped_ = false;
    SendEvent(2);
  }
}

// "$E<slot>,x<distance>,Y<position>...": the targets of the axes named.
void ControllerSim::StartMove(const std::string& line) {
  // Axes the line does not name keep their present position as target and so count as arrived.
  for (int32_t axis = 0; axis < 4; ++axis) moveTarget_[axis] = positions[axis];
  const std::vector<std::string> fields = Fields(line);
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const int32_t axis = AxisIndex(fields[i][0]);
    if (axis < 0) continue;
    int32_t value = 0;
    JobNumber(fields[i], 1, value);
    // An upper-case letter gives a position, a lower-case one a distance: from X at 100, "X50"
    // goes to 50 and "x50" to 150.
    const bool absolute = std::isupper(static_cast<unsigned char>(fields[i][0])) != 0;
    moveTarget_[axis] = absolute ? value : int64_t{positions[axis]} + value;
  }
  moving_ = true;
}

void ControllerSim::RunMove() {
  if (!moving_) return;
  bool there = true;
  for (int32_t axis = 0; axis < 4; ++axis) {
    const int64_t rest = moveTarget_[axis] - positions[axis];
    // Each axis advances on its own by at most moveUnitsPerTick. With 100 per tick a distance of
    // 250 takes steps of 100, 100 and 50, and event 1 follows in the third tick.
    const int64_t step = std::clamp<int64_t>(rest, -moveUnitsPerTick, moveUnitsPerTick);
    positions[axis] = static_cast<int32_t>(std::clamp<int64_t>(positions[axis] + step, INT32_MIN, INT32_MAX));
    there = there && positions[axis] == moveTarget_[axis];
  }
  if (!there) return;
  moving_ = false;
  SendEvent(1);
}

void ControllerSim::RunJobLine(const JobLine& taken) {
  const std::string& line = taken.text;
  auto moveAxes = [this](const std::vector<std::string>& tokens, std::size_t from) {
    for (std::size_t i = from; i < tokens.size(); ++i) {
      int32_t value = 0;
      JobNumber(tokens[i], 1, value);
      // Not tested for -1, because JobLineError has let only axis letters through. The whole
      // distance is covered at once, unlike a move in RunMove.
      const int32_t axis = AxisIndex(tokens[i][0]);
      positions[axis] = std::isupper(static_cast<unsigned char>(tokens[i][0])) ? value : positions[axis] + value;
    }
  };
  // With "#C43,1" only the "E" marks count, else every counted command.
  const bool marksOnly = config[43] == 1;
  const bool counted = std::string_view("VLKDQWIA").find(line[0]) != std::string_view::npos || AxisIndex(line[0]) >= 0;
  if (marksOnly ? line[0] == 'E' : counted) ++elementCounter;
  // The index noted when the line was received goes along, since the newest logged line is usually
  // a later one.
  Switch(line, JobLineOutputs(line), Outputs::Run, taken.lineIndex);
  const std::vector<std::string> tokens = Fields(line, 1);
  switch (line[0]) {
    case 'E':
      return;
    case 'V':
    case 'L':
      return moveAxes(tokens, 1);
    case 'K': {
      // The end point of an arc in the XY plane: the start turned about the centre.
      double centre[2] = {static_cast<double>(positions[0]), static_cast<double>(positions[1])};
      double sweep = 0.0;
      for (std::size_t i = 1; i < tokens.size(); ++i) {
        int32_t value = 0;
        JobNumber(tokens[i], 1, value);
        const char letter = tokens[i][0];
        // The sweep is given in millionths of a radian, so 1570796 is a quarter turn.
        if (letter == 'p' || letter == 'P') sweep = value * 1e-6;
        const int32_t axis = AxisIndex(letter);
        if (axis == 0 || axis == 1) {
          centre[axis] = std::isupper(static_cast<unsigned char>(letter)) ? value : positions[axis] + value;
        }
      }
      // Both distances are taken before either position is written, as the new Y depends on the
      // old X too. From (1000, 0) about a centre at (0, 0), a sweep of 1570796 ends at (0, 1000).
      const double dx = positions[0] - centre[0];
      const double dy = positions[1] - centre[1];
      positions[0] = static_cast<int32_t>(std::lround(centre[0] + dx * std::cos(sweep) - dy * std::sin(sweep)));
      positions[1] = static_cast<int32_t>(std::lround(centre[1] + dx * std::sin(sweep) + dy * std::cos(sweep)));
      return;
    }
    default:
      if (AxisIndex(line[0]) >= 0) moveAxes(Fields(line, 0), 0);
      return;
  }
}
