// Windows-1252 table for the characters that differ from Latin-1 (0x80-0x9F).
#include "cp1252.h"

namespace BVC::detail {
namespace {

// The code point of each byte 0x80..0x9F; 0 marks the five bytes that the
// code page leaves undefined, which Windows maps to the same code point.
constexpr char16_t kHighControlRange[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

int utf16ToCp1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i) {
    const char16_t mapped = kHighControlRange[i] != 0 ? kHighControlRange[i] : static_cast<char16_t>(0x80 + i);
    if (mapped == unit) return 0x80 + i;
  }
  return -1;
}

}  // namespace BVC::detail
