// The scripted controller of the tests.
#include "controller_sim.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "fake_tvlink.h"
#include "pty_controller.h"

namespace {

// Configuration numbers the controller knows ("#C"/"&C"), as the software
// controller's parameter list has them.
constexpr int32_t kKnownConfig[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  12,  13,  14,  16,  19,
                                    20,  21,  22,  23,  24,  25,  26,  27,  28,  30,  35,  36,  39,  40,  41,
                                    43,  44,  45,  46,  47,  49,  50,  52,  478, 479, 480, 481, 482, 483, 484,
                                    486, 487, 488, 489, 490, 491, 492, 493, 495, 496, 497};

// Lower-case letters count as well. The index addresses both axes and positions, so -1 for an
// unknown letter has to be caught before either is used.
int32_t AxisIndex(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    case 'U': return 3;
    default: return -1;
  }
}

// Reverse of AxisIndex, so the letters must stay in the order of its case values.
constexpr char kAxisLetters[] = "XYZU";

// The text is cut at 159 characters, which leaves room for the terminating zero. Longer replies
// have to be built as strings and given to Reply directly.
std::string Format(const char* format, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Comma-separated fields after the two command characters; empty fields vanish.
std::vector<std::string> Fields(const std::string& line, std::size_t from = 2) {
  std::vector<std::string> fields;
  std::string field;
  // The loop runs one step past the last character, so the end of the line closes the last field
  // just as a comma does. "#C23,10" yields "23" and "10"; a line shorter than from yields no
  // fields.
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
  // "378H" gives 888. Text without leading digits gives 0, because strtol reports no failure here.
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
    return static_cast<int32_t>(std::strtol(text.substr(0, text.size() - 1).c_str(), nullptr, 16));
  }
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The cast matters because isxdigit is undefined for negative char values.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ControllerSim::ControllerSim() {
  // The keys double as the list of valid numbers: Configure and ReadBack answer error 21 for a
  // number that has no entry.
  for (int32_t number : kKnownConfig) config[number] = 0;
  config[23] = 10;   // TZ, the clock pulse length
  config[50] = 888;  // SPORT, the step port
}

ControllerSim::~ControllerSim() {
  // The observer holds a pointer to this object, so it must be gone before the object is. A
  // controller that never attached leaves the observer alone, as it may belong to another one.
  if (onFakeLibrary_) fake_tvlink::SetSentByteObserver(nullptr);
}

void ControllerSim::AttachToFakeLibrary() {
  onFakeLibrary_ = true;
  // Bytes arrive here singly, and a command runs inside the call that delivers its carriage
  // return. The view points at the lambda's own parameter, which is enough because Receive copies
  // each byte.
  fake_tvlink::SetSentByteObserver([this](char byte) { Receive(std::string_view(&byte, 1)); });
}

// From here on replies go to the pty, and incoming bytes are fetched only by Tick. The pty is not
// owned and must outlive its use here.
void ControllerSim::AttachToPty(PtyController& pty) { pty_ = &pty; }

void ControllerSim::Tick() {
  // Input is taken before the clock advances, so a reply to a line read here with a delay of 1 is
  // already due in this same call; a delay of 2 holds it until the next Tick.
  if (pty_ != nullptr) Receive(pty_->Received());
  ++tick_;
  // Stops at the first entry that is not due, even if a later one is, which keeps the replies in
  // the order they were issued.
  while (!delayed_.empty() && delayed_.front().dueTick <= tick_) {
    Deliver(delayed_.front().bytes);
    delayed_.pop_front();
  }
}

void ControllerSim::Receive(std::string_view bytes) {
  for (char byte : bytes) {
    // Only a carriage return ends a line. An unfinished line stays in pending_ until a later call
    // completes it.
    if (byte != '\r') {
      pending_ += byte;
      continue;
    }
    std::string line;
    // The swap empties pending_ before the command runs, so the next byte starts a fresh line.
    line.swap(pending_);
    lines_.push_back(line);
    transcript_.push_back("> " + line);
    // Muted and silent lines are already logged at this point, so CountLines and Transcript
    // include them although they change no state and get no reply.
    if (!mute && silentLines.count(line) == 0) Execute(line);
  }
}

void ControllerSim::SendEvent(uint8_t byte) {
  transcript_.push_back(Format("< #0%d", byte));
  // An event is one raw byte without a carriage return. It goes through Emit like a reply, so it
  // cannot pass a reply that is still waiting.
  Emit(std::string(1, static_cast<char>(byte)));
}

std::string ControllerSim::Transcript() const {
  std::string text;
  for (const std::string& entry : transcript_) text += entry + "\n";
  return text;
}

int32_t ControllerSim::CountLines(std::string_view prefix) const {
  int32_t count = 0;
  for (const std::string& line : lines_) {
    if (line.starts_with(prefix)) ++count;
  }
  return count;
}

void ControllerSim::ClearLog() {
  // Clears the log only. A half-received line, delayed replies and the controller's settings all
  // survive.
  lines_.clear();
  transcript_.clear();
}

void ControllerSim::Reply(const std::string& text) {
  // Logged when the reply is issued, not when it is delivered, so with a delay the transcript runs
  // ahead of the wire.
  transcript_.push_back(text.empty() ? "<" : "< " + text);
  Emit(text + "\r");
}

void ControllerSim::Emit(const std::string& bytes) {
  // Behind a delayed reply nothing may overtake it.
  if (replyDelayTicks > 0 || !delayed_.empty()) {
    // If the delay was set back to 0 while replies are waiting, this entry is due at once but
    // still leaves only after those ahead of it.
    delayed_.push_back({tick_ + replyDelayTicks, bytes});
  } else {
    Deliver(bytes);
  }
}

void ControllerSim::Error(int32_t number) { Reply(Format("*%03d", number)); }

void ControllerSim::Deliver(const std::string& bytes) {
  // An attached pty takes precedence over the fake library.
  if (pty_ != nullptr) {
    pty_->Send(bytes);
  } else {
    fake_tvlink::QueueReply(bytes);
  }
}

void ControllerSim::Execute(const std::string& line) {
  // Scripted errors match the whole line exactly and come before everything else, so the command
  // has no effect on the state, whatever the mode.
  if (auto scripted = errorReplies.find(line); scripted != errorReplies.end()) {
    Error(scripted->second);
    return;
  }
  // Master commands work in every mode; without this, mode 2 would swallow the very command that
  // leaves it.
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
      return;  // job lines are taken without a reply
    // Of the modes Master accepts, only 4 ends up here: every line is acknowledged and none is
    // interpreted.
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
      // Mode 2 needs a reference first, set by "@@", by "@D" with bit 1 or by "$H" in mode 1. On
      // refusal the old mode stays in force.
      if (wanted == 2 && !referenced) return Error(41);
      mode = wanted;
      return Ack();
    }
    case 'X':
      return Reply(Format("@X0%c", referenced ? '4' : '0'));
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
        // A value outside 0 to 200 is acknowledged like a good one but leaves the override as it
        // was.
        if (percent >= 0 && percent <= 200) feedOverride = percent;
      }
      return Ack();
    case 'C':
      if (argument.empty()) return Reply(Format("@C%d", spindleOverride));
      // Accepts 0 or 10 to 200. "@C5" is acknowledged and changes nothing.
      if (const int32_t percent = Number(argument); percent == 0 || (percent >= 10 && percent <= 200)) {
        spindleOverride = percent;
      }
      return Ack();
    case 'D': {
      if (argument.size() < 2 || !IsHexDigit(argument[0]) || !IsHexDigit(argument[1])) return Error(3);
      const int32_t flags = static_cast<int32_t>(std::strtol(argument.c_str(), nullptr, 16));
      if (flags & 1) referenced = true;
      // Tested last, so clearing wins when both bits are set: "@D09" leaves the controller
      // unreferenced, "@D01" referenced.
      if (flags & 8) referenced = false;
      return Ack();
    }
    case '@':
      referenced = true;
      return Ack();
    case 'S':
    case 'B':
    case 'R':
      return Ack();
    case 'E':
      return Reply("@E0");
    case 'H':
      // With an argument the command gets no reply at all, not even an acknowledgement.
      if (argument.empty()) Reply("@H50");
      return;
    case 'N':
      return argument.empty() ? Reply("@N0") : Ack();
    case 'I': {
      if (argument.empty()) return Reply("@I," + std::string(64, '0'));
      const int32_t input = Number(argument);
      return Reply(Format("@I%d,%d", input, inputStates[input] ? 1 : 0));
    }
    case 'Q': {
      const std::vector<std::string> fields = Fields(line);
      if (fields.empty()) return Error(3);
      const int32_t output = Number(fields[0]);
      // One field asks for the state, two set it: "@Q5" reads output 5 and "@Q5,1" switches it on.
      if (fields.size() == 1) return Reply(Format("@Q%d,%d", output, outputStates[output] ? 1 : 0));
      if (fields[1] == "0" || fields[1] == "1") outputStates[output] = fields[1] == "1";
      return Ack();
    }
    default:
      return Error(29);
  }
}

void ControllerSim::Configure(const std::string& line) {
  const char command = line.size() > 1 ? line[1] : '\0';
  const std::vector<std::string> fields = Fields(line);
  // Takes the axis field as a member pointer so that one routine serves all per-axis settings. In
  // "#ZX,400" the letter is at index 2, the comma at 3 and the value starts at 4, hence the
  // minimum length of 5.
  auto axisValue = [&](int32_t Axis::*field) {
    const int32_t axis = line.size() > 2 ? AxisIndex(line[2]) : -1;
    if (axis < 0) return Error(12);
    if (line.size() < 5 || line[3] != ',') return Error(3);
    axes[axis].*field = Number(line.substr(4));
    return Ack();
  };
  // "#M5000" sets every axis; "#MX,5000" one.
  auto speed = [&](int32_t& global, int32_t Axis::*field) {
    // A comma at index 3 marks the single-axis form. That form leaves the common value alone, so
    // "&M" keeps answering the last one set for all axes.
    if (line.size() > 3 && line[3] == ',') return axisValue(field);
    if (fields.empty()) return Error(3);
    global = Number(fields[0]);
    for (Axis& axis : axes) axis.*field = global;
    return Ack();
  };
  switch (command) {
    case 'Z': return axisValue(&Axis::numerator);
    case 'N': return axisValue(&Axis::denominator);
    case 'Y': return axisValue(&Axis::direction);
    case 'U': return axisValue(&Axis::backlash);
    case 'O': return axisValue(&Axis::offset);
    case 'M': return speed(maxSpeed, &Axis::maxSpeed);
    case 'R': return speed(ramp, &Axis::ramp);
    case 'S': return speed(startSpeed, &Axis::startSpeed);
    case 'C': {
      if (fields.size() < 2) return Error(3);
      const int32_t number = Number(fields[0]);
      // 477 is acknowledged without being stored, so reading it back with "&C477" still gives
      // error 21.
      if (number == 477) return Ack();
      // Uses find because indexing would add the unknown number and make it valid from then on.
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
    case 'P': {
      const int32_t axis = line.size() > 2 ? AxisIndex(line[2]) : -1;
      if (axis < 0) return Error(12);
      if (line.size() < 5 || line[3] != ',') return Error(3);
      positions[axis] = Number(line.substr(4));
      return Ack();
    }
    case 'V':
      if (!keepsParameters) return Error(21);
      if (fields.size() < 2) return Error(3);
      parameters[Number(fields[0])] = Number(fields[1]);
      return Ack();
    case 'W':
      // Counts the store requests; no setting is changed by one.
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
  auto axisValue = [&](int32_t Axis::*field) {
    // The length must be exactly 3, so "&ZX" is answered and "&ZX,1" gives error 12.
    const int32_t axis = line.size() == 3 ? AxisIndex(line[2]) : -1;
    if (axis < 0) return Error(12);
    return Reply(Format("&%c%c,%d", command, kAxisLetters[axis], axes[axis].*field));
  };
  // "&M" the common value, "&MX" one axis; anything else gets no reply.
  auto speed = [&](int32_t global, int32_t Axis::*field) {
    if (line.size() == 2) return Reply(Format("&%c%d", command, global));
    if (line.size() != 3) return;
    const int32_t axis = AxisIndex(line[2]);
    // Here a bad axis letter gives error 2, while the other per-axis queries give 12.
    if (axis < 0) return Error(2);
    Reply(Format("&%c%c,%d", command, line[2], axes[axis].*field));
  };
  switch (command) {
    case 'Z': return axisValue(&Axis::numerator);
    case 'N': return axisValue(&Axis::denominator);
    case 'Y': return axisValue(&Axis::direction);
    case 'U': return axisValue(&Axis::backlash);
    case 'O': return axisValue(&Axis::offset);
    case 'M': return speed(maxSpeed, &Axis::maxSpeed);
    case 'R': return speed(ramp, &Axis::ramp);
    case 'S': return speed(startSpeed, &Axis::startSpeed);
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
      // Looked up without inserting, so asking for a signal that was never configured answers the
      // defaults and leaves the table unchanged.
      auto found = table.find(number);
      const Signal signal = found != table.end() ? found->second : Signal{};
      // The port is printed as at least three hexadecimal digits, so 888 reads back as "378h", a
      // form Number accepts again.
      return Reply(Format("&%c%d,%03Xh,%d,%d", command, number, signal.port, signal.bit, signal.level));
    }
    case 'V': {
      if (!keepsParameters) return Error(21);
      if (fields.empty()) return Error(3);
      const int32_t number = Number(fields[0]);
      return Reply(Format("V%d,%d", number, parameters[number]));
    }
    case 'P': {
      const int32_t axis = line.size() == 3 ? AxisIndex(line[2]) : -1;
      if (axis < 0) return Error(12);
      return Reply(Format("&P%c,%d", kAxisLetters[axis], positions[axis]));
    }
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
      // The acknowledgement must go out before the event byte, so a client sees the command
      // accepted first and finished second. The simulated run takes no time; only replyDelayTicks
      // holds the two back.
      Ack();
      referenced = true;
      return SendEvent(4);
    case 'E':
    case 'L':
      Ack();
      return SendEvent(1);
    case 'D':
    case 'B':
    case 'S':
    case 'A':
    case 'W':
      return Ack();
    default:
      return Error(31);
  }
}
