// The NCP reader: keywords, moves, speeds, arcs and the drilling cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/readers/ncp_reader.h"
#include "job/tests/reader_fixture.h"

namespace {

using NcpReaderTest = ReaderTest;

TEST_F(NcpReaderTest, LinesGiveTheseElements) {
  struct {
    const char* text;
    const char* elements;
  } const cases[] = {
      {"N10 MOVEABS X1000 Y2000\nMOVEABS X1000 Y3000\n", "t2:1,1,1 1000,2000,0dm3 1000,3000,0dm3"},
      {"FASTVEL 20000\nFASTREL X500\n", "t2:20,20,20 500,0,0um1"},
      {"VEL\nMOVEREL Z-5\n", "t2:1,1,1 0,0,-5dm4"},  // VEL without a number keeps the speed
      {"CCWABS I0 J0 X10 Y0\n", "t2:1,1,1"},        // centre on the start point
      {"CWREL X0 Y0 I0 J0\n", "t2:1,1,1"},
      {"WAITBIT 3,1\nWAITPORT 1\nWAIT 250\n", "t5:250"},
      {"GETTOOL 2\nGETTOOL 2\nHALT\n", "t8:0"},
      // A speed with ON or a direction leaves the spindle running; a speed alone keeps it off.
      {"SPINDLE ON RPM 8000\nSPINDLE CW RPM12000\nSPINDLE CCW RPS 50 TIME 500\n",
       "t3:8000 t6:1 t3:12000 t6:1 t3:3000 t6:1 t5:500"},
      {"SPINDLE RPM 8000\nSPINDLE RPS 50\nSPINDLE ON\nSPINDLE OFF\n", "t3:8000 t6:-1 t3:3000 t6:-1 t6:1 t6:-1"},
      {"COOLANT ON\nCOOLANT OFF ; ON in a comment\n", "t6:2 t6:-2"},
      {"MOVEABS ; X100\nMOVEABS Q1\n", ""},
      {"MOVEABS X Y5\n", "t2:1,1,1 0,5,0dm2"},  // a word without digits moves nothing
      {"moveabs x7 a1\n", "t2:1,1,1 7,0,0dm9"},
      {"N5\nIMF_PBL_V10 MOVEABS X1\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDescribed(dfIselNcp, c.text), c.elements) << c.text;
  }
  EXPECT_EQ(gParamTable[param::MA].value, 3);
  EXPECT_EQ(gArcChord, gParamTable[param::KR].value);
}

TEST_F(NcpReaderTest, DrillCycleRunsThroughItsHeights) {
  const char* text = "DRILL X5 Y5\nDRILLDEF D5000 T200 L1000 S2000 V1000 P0\nDRILL X100 Y100\n";
  EXPECT_EQ(ReadDescribed(dfIselNcp, text),
            "t2:10,10,10 0,0,2000um4 100,100,2000um3 100,100,2000d 100,100,0dm4 t2:1,1,1 100,100,-5000dm4 "
            "t5:200 100,100,-4000dm4 100,100,-4000u t2:10,10,10 100,100,2000um4");
}

TEST_F(NcpReaderTest, ZInversionNegatesZWordsAndDrillHeights) {
  SetParameter(param::ZINV, 1);
  EXPECT_EQ(ReadDescribed(dfIselNcp, "MOVEABS Z100\n"), "t2:1,1,1 0,0,-100dm4");
  const std::string drill = ReadDescribed(dfIselNcp, "DRILLDEF D50 S20 V1000\nDRILL X1\n");
  EXPECT_EQ(drill.substr(0, drill.find(" t2:1,")), "t2:10,10,10 0,0,-20um4 1,0,-20um1 1,0,-20d 1,0,0dm4");
}

TEST_F(NcpReaderTest, MillimetreFilesScaleLengthsAndTheFourthAxis) {
  gNcpLengthFactor = 1000.0;
  gNcpSpeedFactor = 3600.0;
  EXPECT_EQ(ReadDescribed(dfIselNcp, "MOVEABS X1.5 Y-0.25 A0.1\n"), "t2:1,1,1 1500,-250,0dm11");
  EXPECT_DOUBLE_EQ(MainList().back().value4, 360.0);
}

TEST_F(NcpReaderTest, FullCirclesSweepAWholeTurnWhereverTheCentreLies) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  struct {
    const char* text;
    double sweep;
  } const cases[] = {
      {"CWREL X0 Y0 I100 J0\n", -kTwoPi},
      {"CWREL X0 Y0 I-100 J0\n", -kTwoPi},  // start angle 0: the turn is not lost
      {"CCWREL X0 Y0 I-100 J0\n", kTwoPi},
      {"CCWREL X0 Y0 I0 J100\n", kTwoPi},
  };
  for (const auto& c : cases) {
    const std::vector<TJobElement> list = Read(dfIselNcp, c.text);
    ASSERT_GE(list.size(), 3u) << c.text;
    EXPECT_EQ(ElementType(list[1]), etArcBegin) << c.text;
    EXPECT_NEAR(list[1].value4, c.sweep, 1e-12) << c.text;
    const std::vector<TJobElement> segments = ArcSegmentsOf(list);
    EXPECT_EQ(segments.size(), 63u) << c.text;  // chord: a tenth of the radius
    EXPECT_EQ(DescribeElements({segments.back()}), "0,0,0dm3") << c.text;
  }
}

TEST_F(NcpReaderTest, HugeArcsAreSegmentedWithinBounds) {
  const std::vector<TJobElement> list = Read(dfIselNcp, "CCWREL X0 Y0 I1e300 J0\nCCWREL X0 Y0 I" +
                                                            std::string(400, '9') + " J0\n");
  // 1e300 reads as 1 (no exponents). The second line is cut at 250
  // characters: a centre offset of 236 digits, whose radius overflows.
  EXPECT_LE(list.size(), 200u);
  EXPECT_EQ(ElementType(list.back()), etArcEnd);
}

}  // namespace
