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
