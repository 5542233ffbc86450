// The MultiCAM reader: Z handling of moves, its own commands and its errors.
#include <gtest/gtest.h>

#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/tests/reader_fixture.h"
#include "core/base/param_numbers.h"

namespace {

using MultiCamReaderTest = ReaderTest;

TEST_F(MultiCamReaderTest, MovesAndCommandsGiveTheseElements) {
  struct {
    int32_t format;
    const char* text;
    const char* elements;
  } const cases[] = {
      // Retract at the start, a lifted move, pen-down point, plunge, line at the working depth.
      {dfMultiCam2D, "PU;ZD-2;PA100,100;PD;PA200,100;",
       "0,0,0u 100,100,0u 100,100,0d 100,100,-2d 200,100,-2d 200,100,-2u"},
      // ZD moves at once with the pen down, ZU at once while lifted.
      {dfMultiCam2D, "SP1;PD;ZD-2;PU;ZU5;", "0,0,-2d 0,0,-2u 0,0,0u 0,0,-5u"},
      // Format 4 lifts by TLIFT (10 mm = 400 units): lead-in above the target, then the move.
      {dfMultiCam3D, "ZZ1;PU;PA10,10,3;", "0,0,-397u 10,10,-397u"},
      // SP skips the next lead-in.
      {dfMultiCam3D, "ZZ1;PU;SP2;PA10,10,3;PA20,20,3;", "10,10,-397u 10,10,-397u 20,20,-397u"},
      {dfMultiCam3D, "ZZ1;PU;PR10,10,3;PR10,10,3;", "0,0,-397u 10,10,-397u 10,10,-394u 20,20,-394u"},
      // ZZ without a number keeps the mode; ZZ0 returns to 2-D moves.
      {dfMultiCam2D, "ZZ1;ZZ;PA1,1,7;ZZ0;PA2,2;", "1,1,7u 2,2,0u"},
      {dfMultiCam2D, "SF20;SF20,5;SF;", "t2:20,20,20 t2:20,20,5"},
      {dfMultiCam2D, "ZO1,12000;ZO;", "t3:12000"},
      {dfMultiCam2D, "TC PA5,5 is text;PA1,1;", "1,1,0u"},
      {dfMultiCam2D, "FC500;FC201,3;", "t5:500 t6:-3"},
      // No limit of 100 on the pen number: 111 folds to tool 1.
      {dfMultiCam2D, "SP111;PD;PA5,0;", "5,0,0d 5,0,0u"},
      // No reduction of large values, unlike HPGL.
      {dfMultiCam2D, "PA4294967290,10;", "4.29497e+09,10,0u"},
      // A centre on the current point draws nothing; a zero angle one empty segment.
      {dfMultiCam2D, "PA0,0;AR0,0,90;AR10,0,0;", "0,0,0u a10,0,0,0 0,1.22465e-15,0u e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDescribed(c.format, c.text), c.elements) << c.text;
    EXPECT_FALSE(gConvertAbort) << c.text;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MultiCamReaderTest, CircleCutsAtTheWorkingDepthBetweenPlungeAndRetract) {
  SetParameter(param::KR, 500);  // 20 units: 16 segments of radius 50
  const std::vector<TJobElement> list = Read(dfMultiCam2D, "SP1;ZD-2;ZU5;PU;PA100,100;CI50;");
  const std::string all = DescribeElements(list);
  EXPECT_EQ(all.substr(0, all.find(" a")), "0,0,-2u 0,0,-5u 100,100,-5u 150,100,-5u 150,100,-2u 150,100,-2d");
  const std::vector<TJobElement> segments = ArcSegmentsOf(list);
  ASSERT_EQ(segments.size(), 16u);
  for (const TJobElement& e : segments) {
    EXPECT_EQ(e.value3, -2.0);
    EXPECT_FALSE(IsPenUpElement(e));
  }
  EXPECT_EQ(DescribeElements({segments.back()}), "150,100,-2d");
  EXPECT_EQ(all.substr(all.find(" e")), " e 150,100,-2u 150,100,-5u 100,100,-5u");
}

TEST_F(MultiCamReaderTest, MissingNumbersShowError8AndAbort) {
  struct {
    const char* text;
    const char* message;
  } const cases[] = {
      {"PA10;PU;", "HPGL-Syntaxfehler : PU"},
      {"ZZ1;PA1,2;PU;", "HPGL-Syntaxfehler : PU"},
      {"ZD;PU;", "HPGL-Syntaxfehler : PU"},
      {"ZU;", "HPGL-Syntaxfehler : "},
      {"ZO1;PD;", "HPGL-Syntaxfehler : PD"},
      {"CI;", "HPGL-Syntaxfehler : "},
      {"AA1,2;PD;", "HPGL-Syntaxfehler : PD"},
      {"SC0,0,0,100;", "HPGL-Syntaxfehler : SC"},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    Read(dfMultiCam3D, c.text);
    EXPECT_TRUE(gConvertAbort) << c.text;
    ASSERT_EQ(Messages().size(), 1u) << c.text;
    EXPECT_EQ(Messages()[0], c.message);
    gConvertAbort = 0;
  }
}

}  // namespace
