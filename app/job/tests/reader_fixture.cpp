// Test fixture of the MultiCAM, PostScript and NCP readers.
#include "job/tests/reader_fixture.h"

#include <cstdio>

#include "job/job_install.h"
#include "job/readers/postscript_paths.h"

namespace {

// Turns a list of job elements into one compact line of text that tests can compare, and cuts the
// segments of an arc out of such a list. Numbers go through %g and so keep six significant digits:
// 1234567 becomes 1.23457e+06, and values that differ only beyond that look equal.
void AppendValue(std::string& text, double v) {
  char item[48];
  std::snprintf(item, sizeof item, "%g", v);
  text += item;
}

}  // namespace

std::string DescribeElements(const std::vector<TJobElement>& list) {
  std::string text;
  for (const TJobElement& e : list) {
    if (!text.empty()) text += ' ';
    const int32_t type = ElementType(e);
    if (IsMoveElement(e)) {
      AppendValue(text, e.value1);
      text += ',';
      AppendValue(text, e.value2);
      text += ',';
      AppendValue(text, e.value3);
      text += IsPenUpElement(e) ? 'u' : 'd';
      // A zero mask adds no text, so the short form of a move implies that no axis bits are set.
      const uint32_t mask = (e.flags & kAxisMaskBits) >> kAxisMaskShift;
      if (mask != 0) text += "m" + std::to_string(mask);
    } else if (type == etArcBegin) {
      text += 'a';
      for (double v : {e.value1, e.value2, e.value3}) {
        AppendValue(text, v);
        text += ',';
      }
      AppendValue(text, e.value4);
    } else if (type == etArcEnd) {
      text += 'e';
    } else {
      text += "t" + std::to_string(type) + ":";
      AppendValue(text, e.value1);
      if (type == etSpeeds) {
        text += ',';
        AppendValue(text, e.value2);
        text += ',';
        AppendValue(text, e.value3);
      }
    }
  }
  return text;
}

void ReaderTest::SetUp() {
  JobTest::SetUp();
  InstallJob();
}

std::vector<TJobElement> ReaderTest::Read(int32_t format, const std::string& text) {
  return ReadWithReaderAlone(format, text);
}

std::vector<TJobElement> ReaderTest::ArcSegmentsOf(const std::vector<TJobElement>& list) {
  std::vector<TJobElement> segments;
  bool inside = false;
  for (const TJobElement& e : list) {
    // The end is tested before the push and the begin after it, so neither marker enters the
    // result. An arc end ahead of the first begin is skipped, and a missing end returns everything
    // up to the end of the list.
    if (ElementType(e) == etArcEnd && inside) break;
    if (inside) segments.push_back(e);
    if (ElementType(e) == etArcBegin) inside = true;
  }
  return segments;
}
