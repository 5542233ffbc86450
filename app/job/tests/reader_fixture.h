// Test fixture of the MultiCAM, PostScript and NCP readers: converts text
// with one reader alone (no post passes) and describes the elements briefly.
#pragma once

#include <string>
#include <vector>

#include "job/model/job_element.h"
#include "job/tests/job_fixture.h"

// "x,y,z" of a move with u (pen up) or d, "m3" after it for an axis mask,
// "a<value1>,<value2>,<value3>,<value4>" for an arc begin, "e" for an arc
// end, "t<type>:<value1>" (and ",<value2>,<value3>" for speeds) otherwise.
std::string DescribeElements(const std::vector<TJobElement>& list);

class ReaderTest : public JobTest {
 protected:
  void SetUp() override;
  // Converts text in data format 'format' (parameter SP) to its end or abort.
  std::vector<TJobElement> Read(int32_t format, const std::string& text);
  std::string ReadDescribed(int32_t format, const std::string& text) { return DescribeElements(Read(format, text)); }
  // Elements strictly between the first arc begin and the arc end after it.
  static std::vector<TJobElement> ArcSegmentsOf(const std::vector<TJobElement>& list);
};
