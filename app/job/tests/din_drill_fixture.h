// Running the DIN/ISO and drill readers alone (no post passes) on a text,
// and a compact description of the elements they made.
#pragma once

#include <string>
#include <vector>

#include "job/model/job_element.h"
#include "job/tests/job_fixture.h"

// Moves: the masked axes of an axis move ("X10000Y-5u"), "x,y" and the pen of
// an XY move; other types "t<type>:" and their values.
std::string DescribeElements(const std::vector<TJobElement>& list);

class ReaderTest : public JobTest {
 protected:
  // Converts text in the data format with its reader alone.
  std::vector<TJobElement> Read(const std::string& text, int32_t format);
  std::string ReadDescribed(const std::string& text, int32_t format) { return DescribeElements(Read(text, format)); }
};
