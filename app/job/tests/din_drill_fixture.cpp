// Running the DIN/ISO and drill readers alone.
#include "job/tests/din_drill_fixture.h"

#include <cstdio>

#include "job/job_install.h"

namespace {

// Six significant digits are kept, so 2147483647 prints as 2.14748e+09 and finer differences in
// large values do not show. Negative zero compares equal to 0.0 and is replaced by it, which keeps
// "-0" out of the text.
void AppendValue(std::string& text, double value) {
  char number[48];
  std::snprintf(number, sizeof number, "%.6g", value == 0.0 ? 0.0 : value);
  text += number;
}

}  // namespace

std::string DescribeElements(const std::vector<TJobElement>& list) {
  std::string text;
  for (const TJobElement& e : list) {
    if (!text.empty()) text += ' ';
    const int32_t type = ElementType(e);
    if (type == etAxisMove) {
      const uint32_t mask = (e.flags & kAxisMaskBits) >> kAxisMaskShift;
      const double values[] = {e.value1, e.value2, e.value3, e.value4};
      // A move without any masked axis still leaves a mark, "()u" or "()d"; otherwise only its pen
      // letter would show.
      if (mask == 0) text += "()";
      for (int axis = 0; axis < 4; ++axis) {
        // Bit 0 is X and bit 3 is A: mask 5 with value1 1000 and value3 -5 gives "X1000Z-5".
        if ((mask & (1u << axis)) == 0) continue;
        text += "XYZA"[axis];
        AppendValue(text, values[axis]);
      }
      text += IsPenUpElement(e) ? 'u' : 'd';
    } else if (type == etMoveXY) {
      AppendValue(text, e.value1);
      text += ',';
      AppendValue(text, e.value2);
      text += IsPenUpElement(e) ? 'u' : 'd';
    } else {
      text += 't' + std::to_string(type) + ':';
      const int32_t count = type == etArcBegin || type == etZeroOffsetDefine ? 4 : type == etSpeeds ? 3 : 1;
      const double values[] = {e.value1, e.value2, e.value3, e.value4};
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        AppendValue(text, values[i]);
      }
      // The zero offset number is held in tool, so selecting number 2 ends in "@2".
      if (type == etZeroOffsetDefine || type == etZeroOffsetSelect) text += "@" + std::to_string(e.tool);
    }
  }
  return text;
}

std::vector<TJobElement> ReaderTest::Read(const std::string& text, int32_t format) {
  InstallJob();
  return ReadWithReaderAlone(format, text);
}
