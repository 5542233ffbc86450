// The table of what a line to the controller does.
#include "core/link/line_kinds.h"

#include <optional>

#include "core/base/job_outputs.h"

namespace {

constexpr int32_t kSpindleOutput = NamedOutput(kSpindle);
constexpr int32_t kCoolantOutput = NamedOutput(kCoolant);
constexpr int32_t kColletOutput = NamedOutput(kCollet);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the controller reads it: an optional sign, then
// digits up to the first other character; nothing when no digit follows.
// `used` counts the characters taken. Saturates rather than wraps.
std::optional<int32_t> LeadingNumber(std::string_view text, std::size_t& used) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digits = at;
  int64_t value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    if (value < INT32_MAX) value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == digits) return std::nullopt;
  used = at;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(negative ? -value : value);
}

int32_t HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int32_t AxisOf(char letter) {
  switch (letter) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    case 'z': case 'Z': return 2;
    case 'u': case 'U': return 3;
    default: return -1;
  }
}

bool IsAxisLetter(char c) { return AxisOf(c) >= 0; }

TLineEffect Kind(TLineKind kind) {
  TLineEffect effect;
  effect.kind = kind;
  return effect;
}

// "n,c" after the command letters: output n on ("1") or off ("0"); anything
// else switches nothing (a query, a state the controller ignores, no number).
TLineEffect OneOutput(std::string_view text) {
  std::size_t used = 0;
  const std::optional<int32_t> output = LeadingNumber(text, used);
  if (!output || used + 1 >= text.size() || text[used] != ',') return Kind(TLineKind::Neither);
  const char state = text[used + 1];
  if (state != '0' && state != '1') return Kind(TLineKind::Neither);
  TLineEffect effect = Kind(TLineKind::Outputs);
  effect.switches[0] = {*output, state == '1'};
  effect.switchCount = 1;
  return effect;
}

// Two hexadecimal digits: bits 0..7 become the states of outputs 242..249.
// Without them the controller refuses the line and nothing switches.
TLineEffect OutputByte(std::string_view text) {
  if (text.size() < 2 || HexValue(text[0]) < 0 || HexValue(text[1]) < 0) return Kind(TLineKind::Neither);
  const int32_t byte = HexValue(text[0]) * 16 + HexValue(text[1]);
  TLineEffect effect = Kind(TLineKind::Outputs);
  for (int32_t bit = 0; bit < 8; ++bit) effect.switches[bit] = {kFirstNamedOutput + bit, ((byte >> bit) & 1) != 0};
  effect.switchCount = 8;
  return effect;
}

// A spindle speed, "$D" or "D" and 0..255: the controller puts its bits 0..7
// on outputs 234..241 and drives the PWM output 218 with it, which runs for
// any speed but 0; so a speed switches on what its bits and the PWM name and
// off the rest, 0 all nine. Another value the controller refuses: nothing
// switches. (A controller set up to drive the spindle by its PWM alone
// leaves 234..241 as they are: taken as switched all the same, which the
// hood only holds more for.)
TLineEffect SpindleSpeed(std::string_view text) {
  constexpr int32_t kHighestSpeed = 255;
  std::size_t used = 0;
  const std::optional<int32_t> speed = LeadingNumber(text, used);
  if (!speed || *speed < 0 || *speed > kHighestSpeed) return Kind(TLineKind::Neither);
  TLineEffect effect = Kind(TLineKind::Outputs);
  for (int32_t bit = 0; bit < 8; ++bit) effect.switches[bit] = {kFirstSpeedOutput + bit, ((*speed >> bit) & 1) != 0};
  effect.switches[8] = {kSpeedPwmOutput, *speed != 0};
  effect.switchCount = 9;
  return effect;
}

// "!X1000,Y0": a speed on any axis named moves; all of them 0 stop.
TLineEffect JogSpeeds(std::string_view text) {
  bool anyNamed = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!IsAxisLetter(text[at])) {
      ++at;
      continue;
    }
    anyNamed = true;
    std::size_t used = 0;
    const std::optional<int32_t> speed = LeadingNumber(text.substr(at + 1), used);
    if (!speed || *speed != 0) return Kind(TLineKind::Motion);
    at += 1 + used;
  }
  return Kind(anyNamed ? TLineKind::Stop : TLineKind::Motion);
}

TLineEffect Master(std::string_view line) {
  const char command = line.size() > 1 ? line[1] : '\0';
  const std::string_view argument = line.size() > 2 ? line.substr(2) : std::string_view{};
  switch (command) {
    case 'B': case 'S': return Kind(TLineKind::Stop);
    case 'Q': return OneOutput(argument);
    case 'G': {
      // "@GZ20": a correction of Z that moves it; "@GZ0" moves nothing.
      std::size_t used = 0;
      const std::optional<int32_t> value = argument.empty() ? std::nullopt : LeadingNumber(argument.substr(1), used);
      return Kind(value && *value == 0 ? TLineKind::Neither : TLineKind::Motion);
    }
    default: return Kind(TLineKind::Neither);
  }
}

TLineEffect Positioning(std::string_view line) {
  switch (line.size() > 1 ? line[1] : '\0') {
    case 'E': case 'L': return Kind(TLineKind::Motion);
    case 'H': return Kind(TLineKind::Homing);
    case 'B': case 'S': return Kind(TLineKind::Stop);
    case 'A': return OutputByte(line.substr(2));
    case 'D': return SpindleSpeed(line.substr(2));
    case 'C': case 'W': return Kind(TLineKind::Neither);
    default: return Kind(TLineKind::Motion);
  }
}

TLineEffect SpeedJog(std::string_view line) {
  const char command = line.size() > 1 ? line[1] : '\0';
  if (IsAxisLetter(command)) return JogSpeeds(line.substr(1));
  switch (command) {
    case 'G': return Kind(TLineKind::Neither);
    case 'B': case 'S': return Kind(TLineKind::Stop);
    case 'A': return OutputByte(line.substr(2));
    default: return Kind(TLineKind::Motion);
  }
}

TLineEffect JobLine(std::string_view line) {
  const char command = line[0];
  if (IsAxisLetter(command)) return Kind(TLineKind::Motion);
  switch (command) {
    case 'V': case 'L': case 'K': return Kind(TLineKind::Motion);
    case 'Q': return OneOutput(line.substr(1));
    case 'A': return OutputByte(line.substr(1));
    case 'D': {
      // The job's interpreter skips commas before the value.
      const std::size_t value = line.find_first_not_of(',', 1);
      return SpindleSpeed(value == std::string_view::npos ? std::string_view{} : line.substr(value));
    }
    case 'G': case 'W': case 'I': case 'E': case 'C': return Kind(TLineKind::Neither);
    default: return Kind(TLineKind::Motion);
  }
}

// A positioning move in the strict shape the manual jog and the panel make:
// "$E" or "$L", the row, and one term a comma before it for each axis it
// names (a letter, an optional minus, digits), each axis once; nothing else,
// and no number beyond 32 bits. Lower-case letters move by the distance,
// upper-case ones to the position.
struct TAxisTerm {
  char letter = 0;
  int32_t value = 0;
};
struct TStrictMove {
  char command = 0;
  int32_t row = 0;
  std::array<TAxisTerm, 4> terms{};
  int32_t termCount = 0;
};

std::optional<int32_t> StrictNumber(std::string_view text, std::size_t& at, bool signAllowed) {
  bool negative = false;
  if (signAllowed && at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  const std::size_t digits = at;
  int64_t value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    value = value * 10 + (text[at] - '0');
    if (value > INT32_MAX) return std::nullopt;
    ++at;
  }
  if (at == digits) return std::nullopt;
  return static_cast<int32_t>(negative ? -value : value);
}

std::optional<TStrictMove> StrictMove(std::string_view line) {
  const std::size_t end = line.find_first_of("\r\n");
  if (end != std::string_view::npos) line = line.substr(0, end);
  if (line.size() < 3 || line[0] != '$' || (line[1] != 'E' && line[1] != 'L')) return std::nullopt;
  TStrictMove move;
  move.command = line[1];
  std::size_t at = 2;
  const std::optional<int32_t> row = StrictNumber(line, at, false);
  if (!row) return std::nullopt;
  move.row = *row;
  bool named[4] = {};
  while (at < line.size()) {
    if (line[at] != ',' || at + 1 >= line.size() || move.termCount == 4) return std::nullopt;
    const char letter = line[at + 1];
    const int32_t axis = AxisOf(letter);
    if (axis < 0 || named[axis]) return std::nullopt;
    named[axis] = true;
    at += 2;
    const std::optional<int32_t> value = StrictNumber(line, at, true);
    if (!value) return std::nullopt;
    move.terms[move.termCount++] = {letter, *value};
  }
  if (move.termCount == 0) return std::nullopt;
  return move;
}

}  // namespace

TLineEffect ClassifyLine(std::string_view line) {
  const std::size_t end = line.find_first_of("\r\n");
  if (end != std::string_view::npos) line = line.substr(0, end);
  if (line.empty()) return Kind(TLineKind::Neither);
  switch (line[0]) {
    case '@': return Master(line);
    case '#': case '&': return Kind(TLineKind::Neither);
    case '$': return Positioning(line);
    case '!': return SpeedJog(line);
    default: return JobLine(line);
  }
}

TOutputKind OutputKind(int32_t output) {
  switch (output) {
    case kSpindleOutput: return TOutputKind::Spindle;
    case kCoolantOutput: return TOutputKind::Coolant;
    case kColletOutput: return TOutputKind::Collet;
    default: return TOutputKind::Other;
  }
}

bool IsSlowJogLine(std::string_view line) {
  const std::optional<TStrictMove> move = StrictMove(line);
  if (!move || move->row < kFirstSlowJogRow || move->row > kLastSlowJogRow) return false;
  if (move->termCount == 1) return AxisOf(move->terms[0].letter) == move->row - kFirstSlowJogRow;
  // The diagonal jog: X and Y by their distances, at the slower of their rows.
  return move->termCount == 2 && move->terms[0].letter == 'x' && move->terms[1].letter == 'y' &&
         move->row <= kFirstSlowJogRow + 1;
}

std::optional<int32_t> PanelLiftDistance(std::string_view line) {
  const std::optional<TStrictMove> move = StrictMove(line);
  if (!move || move->command != 'E' || move->row != kPanelLiftRow || move->termCount != 1 ||
      move->terms[0].letter != 'z') {
    return std::nullopt;
  }
  return move->terms[0].value;
}

TReferenceEffect ReferenceEffectOf(std::string_view text) {
  TReferenceEffect effect = TReferenceEffect::None;
  ForEachLine(text, [&effect](std::string_view line) {
    if (effect != TReferenceEffect::None) return;
    const std::size_t end = line.find('\n');
    if (end != std::string_view::npos) line = line.substr(0, end);
    const bool quickStop = line.size() == 2 && (line[0] == '@' || line[0] == '$' || line[0] == '!') && line[1] == 'S';
    const bool flags = line.size() >= 4 && line[0] == '@' && line[1] == 'D' && HexValue(line[2]) >= 0 &&
                       HexValue(line[3]) >= 0;
    if (flags && (HexValue(line[3]) & 0x08) != 0) {
      effect = TReferenceEffect::Clears;
    } else if (ClassifyLine(line).kind == TLineKind::Homing) {
      effect = TReferenceEffect::Homes;
    } else if ((flags && (HexValue(line[3]) & 0x01) != 0) || line == "@@") {
      effect = TReferenceEffect::Sets;
    } else if (quickStop) {
      effect = TReferenceEffect::ClearsIfMoving;
    } else if (line == "@X") {
      effect = TReferenceEffect::Asks;
    }
  });
  return effect;
}
