// The PostScript reader: path operators, matrix, curve flattening and colours.
#include <gtest/gtest.h>

#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/tests/reader_fixture.h"

namespace {

using PostScriptReaderTest = ReaderTest;

TEST_F(PostScriptReaderTest, PathLinesGiveTheseElements) {
  struct {
    std::string text;
    const char* elements;
  } const cases[] = {
      {"%!\n10 20 m\n30 40 l\n", "10000,20000,0u 10000,20000,0d 30000,40000,0d"},
      {"%!\n10 20 M\n", "10000,20000,0u"},
      {"%!\n10 20m\n", ""},           // no blank before the operator
      {"%!\n10 2x m\n10 l\n", ""},    // a bad second operand, a missing one
      // A matrix that takes points beyond the double range: nothing is drawn.
      {"%\n[" + std::string(200, '9') + " 0 0 1 0 0] tm\n" + std::string(200, '9') + " 1 m\n", ""},
      {"junk 1 1 m\n%!\n5 5 m\n", "5000,5000,0u"},  // text before the first %
      {"%\n[0 1 -1 0 0 0] tm\n10 20 m\n", "-20000,10000,0u"},
      {"%\n[0 1 -1 0 0] tm\n10 20 m\n", "10000,20000,0u"},  // five numbers change nothing
      {"%\n%%BeginProlog\n%%BeginX\n1 1 m\n%%EndX\n2 2 m\n%%EndProlog\n3 3 m\n", "3000,3000,0u"},
      // End points within 200 units: one line.
      {"%\n1 1 m\n1.05 1 1.1 1 1.15 1.1 c\n", "1000,1000,0u 1000,1000,0d 1150,1100,0d"},
      // A line of more than 250 characters is read in pieces.
      {"%\n" + std::string(250, '1') + "5 5 m\n", "5000,5000,0u"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDescribed(dfPostScript, c.text), c.elements) << c.text;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PostScriptReaderTest, CurveSplittingIsBoundedByTheCircleResolution) {
  const std::string curve = "%\n0 0 m\n0 5000 5000 5000 5000 0 c\n";
  struct {
    int32_t kr;
    std::size_t lines;
  } const cases[] = {
      {50, 64},     // below 100: level 5
      {200, 2048},  // level 10
      {1000, 8192}, // 50 levels asked for, 12 allowed
  };
  for (const auto& c : cases) {
    SetParameter(param::KR, c.kr);
    const std::vector<TJobElement> list = Read(dfPostScript, curve);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.size() - 1, c.lines) << "KR " << c.kr;  // after the pen-up move
    EXPECT_EQ(DescribeElements({list.back()}), "5e+06,0,0d");
  }
}

TEST_F(PostScriptReaderTest, ColoursKeepTheirToolsAcrossFiles) {
  Read(dfPostScript, "%\n0 0 0 1 k\n0.5 0 0 0 k\n");
  EXPECT_EQ(Read(dfPostScript, "%\n0.5 0 0 0 K\n1 1 m\n")[0].tool, 2);
  EXPECT_EQ(Read(dfPostScript, "%\n0 1 0 0 k\n1 1 m\n")[0].tool, 3);
  // With all 100 colours taken a new colour keeps the tool.
  std::string text = "%\n";
  for (int i = 1; i <= 101; ++i) text += std::to_string(i) + " 0 0 0 k\n";
  text += "1 1 m\n";
  EXPECT_EQ(Read(dfPostScript, text)[0].tool, 10);  // tool 100 folds to 10
}

TEST_F(PostScriptReaderTest, ForcesPointResolutionUnlessSwitchedOff) {
  SetParameter(param::MA, 1);
  Read(dfPostScript, "%\n");
  EXPECT_EQ(gParamTable[param::MA].value, 6);
  SetParameter(param::MA, 1);
  SetParameter(param::NOAMAI, 1);
  Read(dfPostScript, "%\n");
  EXPECT_EQ(gParamTable[param::MA].value, 1);
}

TEST_F(PostScriptReaderTest, LeavesNoLineCountOfTheFileBefore) {
  gSourceLine = 40;  // as an HPGL file with its listing leaves it
  EXPECT_EQ(Read(dfPostScript, "%\n1 1 m\n")[0].line, 0);
  EXPECT_EQ(gSourceLine, 0);
}

}  // namespace
