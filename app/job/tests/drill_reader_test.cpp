// The drill reader: body switch, words, both digit dialects and long lines.
#include <gtest/gtest.h>

#include <string>

#include "job/model/data_format.h"
#include "job/tests/din_drill_fixture.h"

namespace {

using DrillReaderTest = ReaderTest;

TEST_F(DrillReaderTest, BodyLinesGiveTheseHits) {
  struct {
    const char* text;
    int32_t format;
    const char* elements;
  } const cases[] = {
      {"%\nX123Y-45\n", dfDrill1, "12300,-45000u 12300,-45000d 12300,-45000u"},
      {"%\nX123Y-45\n", dfDrill2, "123,-45u 123,-45d 123,-45u"},
      {"%\nX1.5Y+12\n", dfDrill1, "15000,12000u 15000,12000d 15000,12000u"},
      {"%\nX123456Y1\n", dfDrill1, "123456,10000u 123456,10000d 123456,10000u"},
      {"%\nX100Y200\nY500\n", dfDrill2, "100,200u 100,200d 100,200u 100,500u 100,500d 100,500u"},
      {"%\nx 1 y 2\n", dfDrill2, "1,2u 1,2d 1,2u"},
      {"%X7Y8\n", dfDrill2, "7,8u 7,8d 7,8u"},
      {"%\nT2\nX1Y1\n", dfDrill2, "1,1u 1,1d 1,1u"},
      {"%\nT2C1.0\nX100Y100G85X200Y100\n", dfDrill2, ""},
      {"%\nX1Y1\nM30\nX2Y2\n%\nX3Y3\n", dfDrill2, "1,1u 1,1d 1,1u 3,3u 3,3d 3,3u"},
      {"M48\nT1C0.8\nX5Y5\n", dfDrill2, ""},
      // The last line without its line feed drills its hole, also when a word was carried into it.
      {"%\nX1Y1\nX2Y2", dfDrill2, "1,1u 1,1d 1,1u 2,2u 2,2d 2,2u"},
      {"%\nX100Y100X200Y200X300Y300X400Y400X500Y500", dfDrill2,
       "400,400u 400,400d 400,400u 500,500u 500,500d 500,500u"},
      {"%\nX\n", dfDrill1, "0,0u"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDescribed(c.text, c.format), c.elements) << c.text << " format " << c.format;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DrillReaderTest, ToolWordSelectsTheTool) {
  const auto list = Read("%\nT2\nX1Y1\nT13\nX2Y2\n", dfDrill2);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].tool, 2);
  EXPECT_EQ(list[5].tool, 3);
}

TEST_F(DrillReaderTest, LongLinesRunInPiecesWithoutCuttingAWord) {
  // 40 characters: the 35-character piece would end inside X500.
  EXPECT_EQ(ReadDescribed("%\nX100Y100X200Y200X300Y300X400Y400X500Y500\n", dfDrill2),
            "400,400u 400,400d 400,400u 500,500u 500,500d 500,500u");
  // Exactly 35 characters: the line feed after them ends an empty piece.
  EXPECT_EQ(ReadDescribed("%\nX100Y100X200Y200X300Y300X400Y400X50\nY7\n", dfDrill2),
            "50,400u 50,400d 50,400u 50,7u 50,7d 50,7u");
}

}  // namespace
