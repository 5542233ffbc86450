// What the job runner tests read from the lines the simulated controller
// received: cuts, the spindle at each of them, lines by their start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Whether a line lowers a tool ("V11".."V20" with Z) or cuts (a working row
// "V21".."V30", the rotary rows "V8", "V9", an arc, a bare coordinate line).
inline bool LowersOrCuts(const std::string& line) {
  if (line.empty()) return false;
  const char first = line[0];
  if (first == 'X' || first == 'x' || first == 'y' || first == 'K') return true;
  if (first != 'V') return false;
  const int32_t row = std::atoi(line.c_str() + 1);
  return row == 8 || row == 9 || (row >= 11 && row <= 30);
}

// A "D" line with a speed above 0.
inline bool StartsTheSpindle(const std::string& line) {
  return line.size() > 1 && line[0] == 'D' && std::atoi(line.c_str() + 1) > 0;
}

// The lines that lower or cut while the spindle is off: its output bit
// clear (the "A" byte, bit 0) or its speed at 0 (the last "D").
inline std::vector<std::string> CutsWithTheSpindleOff(const std::vector<std::string>& lines) {
  std::vector<std::string> faults;
  uint32_t outputs = 0;
  int32_t speed = 0;
  for (const std::string& line : lines) {
    if (line.size() == 3 && line[0] == 'A') outputs = static_cast<uint32_t>(std::strtoul(line.c_str() + 1, nullptr, 16));
    if (line.size() > 1 && line[0] == 'D') speed = std::atoi(line.c_str() + 1);
    if (LowersOrCuts(line) && ((outputs & 1u) == 0 || speed == 0)) faults.push_back(line);
  }
  return faults;
}

// The lines that start with prefix, in order.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& l) { return l.starts_with(prefix); });
  return found;
}

inline int32_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int32_t>(LinesStartingWith(lines, prefix).size());
}

// A move line and the speed its row held as the controller took it.
struct TRowMove {
  std::size_t index;  // in the lines
  int32_t row;
  int32_t speed;  // 0: nothing set the row in these lines
};

// The rows' speeds as the lines set them ("#E<row>,v", "#G<row>,v",
// "G<row>,v"), and every move line of a tool's row (11..20 lowering, 21..30
// working, 31..40 lifting) or of the 3-D stream's rapid row 41 with the
// speed its row held: "V<row>,..." and "K<row>,..." lines, and the bare
// coordinate lines, which continue the row of the last "V", "L" or "K" line.
inline std::vector<TRowMove> MovesWithTheirRowSpeed(const std::vector<std::string>& lines) {
  std::vector<int32_t> speeds(100, 0);
  int32_t lastRow = 0;
  std::vector<TRowMove> moves;
  const auto number = [](const std::string& line, std::size_t from) { return std::atoi(line.c_str() + from); };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    const std::size_t comma = line.find(',');
    const bool setsRow = line.starts_with("#E") || line.starts_with("#G") || line[0] == 'G';
    if (setsRow && comma != std::string::npos) {
      const int32_t row = number(line, line[0] == '#' ? 2 : 1);
      if (row >= 0 && row < 100) speeds[static_cast<std::size_t>(row)] = number(line, comma + 1);
      continue;
    }
    int32_t row = -1;
    if (line[0] == 'V' || line[0] == 'L' || line[0] == 'K') {
      row = number(line, 1);
      lastRow = row;
    } else if (std::string("XxYyZz").find(line[0]) != std::string::npos) {
      row = lastRow;
    }
    if (row >= 11 && row <= 41) moves.push_back({i, row, speeds[static_cast<std::size_t>(row)]});
  }
  return moves;
}
