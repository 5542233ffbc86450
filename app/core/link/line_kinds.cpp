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

bool IsAxisLetter(char c) {
  switch (c) {
    case 'X': case 'x': case 'Y': case 'y': case 'Z': case 'z': case 'U': case 'u': return true;
    default: return false;
  }
}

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
    case 'C': case 'D': case 'W': return Kind(TLineKind::Neither);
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
    case 'G': case 'D': case 'W': case 'I': case 'E': case 'C': return Kind(TLineKind::Neither);
    default: return Kind(TLineKind::Motion);
  }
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
  if (line.size() < 3 || line[0] != '$' || (line[1] != 'E' && line[1] != 'L')) return false;
  std::size_t used = 0;
  const std::optional<int32_t> row = LeadingNumber(line.substr(2), used);
  return row && *row >= kFirstSlowJogRow && *row <= kLastSlowJogRow && line.substr(2).size() > used &&
         line[2 + used] == ',';
}

bool IsPanelLiftLine(std::string_view line) { return line.starts_with("$E85,z"); }
