// The HPGL reader: tokenizer, commands, scaling, arcs and its error paths.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/file_names.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/load/conversion.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/hpgl_reader.h"
#include "job/readers/hpgl_reader_state.h"
#include "job/readers/job_numbers.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"
#include "job/tests/job_fixture.h"
#include "support/test_data.h"

namespace {

// "x,y" of a move with u (pen up) or d, "t3:0" for other types with value1.
std::string Describe(const std::vector<TJobElement>& list) {
  std::string text;
  for (const TJobElement& e : list) {
    if (!text.empty()) text += ' ';
    char item[96];
    if (IsMoveElement(e)) {
      std::snprintf(item, sizeof item, "%g,%g%s", e.value1, e.value2, IsPenUpElement(e) ? "u" : "d");
    } else {
      std::snprintf(item, sizeof item, "t%d:%g", ElementType(e), e.value1);
    }
    text += item;
  }
  return text;
}

class HpglReaderTest : public JobTest {
 protected:
  // Converts text with the HPGL reader alone (no post passes).
  std::vector<TJobElement> Read(const std::string& text) {
    gJobFile = WriteFile("job.plt", text);
    EXPECT_TRUE(OpenConversionInput());
    StartConversion();
    HpglInit();
    for (int calls = 0; HpglNext() != 0 && !gConvertAbort && calls < 1000000; ++calls) {
    }
    CloseConversionInput();
    DeleteLineEndCopy();
    return MainList();
  }
  std::string ReadDescribed(const std::string& text) { return Describe(Read(text)); }

  // Elements strictly between the arc begin and the arc end.
  static std::vector<TJobElement> ArcSegmentsOf(const std::vector<TJobElement>& list) {
    std::vector<TJobElement> segments;
    bool inside = false;
    for (const TJobElement& e : list) {
      if (ElementType(e) == etArcEnd) break;
      if (inside) segments.push_back(e);
      if (ElementType(e) == etArcBegin) inside = true;
    }
    return segments;
  }
};

TEST_F(HpglReaderTest, CommandsAndTheirSpellingsGiveTheseElements) {
  struct {
    const char* text;
    const char* elements;
  } const cases[] = {
      {"PA10,10,20,20,30,30;", "10,10u 20,20u 30,30u"},
      {"SP1;PD;PA100,0;", "100,0d 100,0u"},
      {"SP1;PD100,0;", "100,0d 100,0u"},
      {"PA50,50;PR;PU100,0;", "50,50u 150,50u"},
      {"pa100,200;", "100,200u"},
      {"PA 100 , 200;", "100,200u"},
      {"PA100 200;", "100,200u"},
      {"PA100,200", "100,200u"},  // the last token counts without a separator
      {"(comment PA5,5;)PA1,1;", "1,1u"},
      {"P!A2,2!;", "2,2u"},
      {"PA1-2,3;", "1,3u"},
      {"\x1b.@1;2:PA1,1;", "1,1u"},
      {"\x1b.YPA1,1;", "1,1u"},
      {"PA1,1;LBhello;PA2,2;", "1,1u"},
      {"DT*;LBab*PA1,1;", "1,1u"},
      {"DT*;DT;LBab*PA1,1;\x03PA2,2;", "2,2u"},
      {"LBabc\x03;7;PA1,1;", "1,1u"},
      {"10,20;PA1,1;", "1,1u"},
      {"IN;5;PA1,1;", "1,1u"},
      {"CA1,2,3;VS5;XY7,8;PA1,1;", "1,1u"},
      {"PA4294967290,10;", "-5,10u"},
      {"SP;", "t3:0"},
      {"SP2;SP-1;PD;PA1,1;", "1,1d 1,1u"},
      {"SC0,100,0,100;PA0,0;PA100,100;", "603,521u 10603,7721u"},
      {"SC0,100,0,100;SC;PA5,5;", "5,5u"},
      {"IP0,0,1000,1000;SC0,10,0,10;PA5,5;IP100,100;PA5,5;", "500,500u 600,600u"},
      {"PA0,0;CI0;PA5,5;", "0,0u 5,5u"},
      {"SP1;PA0,0;PD;AA0,100,0;AA0,0,90;PA10,0;", "0,0u 10,0d 10,0u"},
      {"SP1;PA0,0;PD;AT10,10,10,10;", "0,0u 10,10d 10,10u"},
      {"SP1;PA0,0;PD;AT5,5,10,10;", "0,0u 10,10d 10,10u"},
      {"FC500;FC100,0;FC100,40000;FC200,3;FC201,127;FC101,9;FC102,1;FC9,9;", "t5:500 t5:100 t5:32000 t6:3 t6:-127 t4:9 t4:-1"},
      // A negative number keeps its sign where the function goes on or high.
      {"FC200,-3;FC101,-4;", "t6:-3 t4:-4"},
  };
  // A file that ends with the pen down ends with a lift point.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDescribed(c.text), c.elements) << c.text;
    EXPECT_FALSE(gConvertAbort) << c.text;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HpglReaderTest, SyntaxErrorsShowError8WithTheOffendingToken) {
  struct {
    const char* text;
    const char* message;
  } const cases[] = {
      {"PA10,10,20;PU;", "HPGL-Syntaxfehler : PU"},
      {"PA10\t20;", "HPGL-Syntaxfehler : \t"},
      {"SC0,100,5;PA1,1;", "HPGL-Syntaxfehler : PA"},
      {"SC0,0,0,100;", "HPGL-Syntaxfehler : SC"},
      {"SC0,100,7,7;", "HPGL-Syntaxfehler : SC"},
      {"IP5;pu;", "HPGL-Syntaxfehler : PU"},
      {"IP1,2,3;", "HPGL-Syntaxfehler : "},
      {"CI;", "HPGL-Syntaxfehler : "},
      {"AA1,2;PD;", "HPGL-Syntaxfehler : PD"},
      {"AT1,2,3;", "HPGL-Syntaxfehler : "},
      {"FC201,-3;", "HPGL-Syntaxfehler : FC"},
      {"FC102,-2147483648;", "HPGL-Syntaxfehler : FC"},
      {"FC200,128;", "HPGL-Syntaxfehler : FC"},
      {"FC101,500;", "HPGL-Syntaxfehler : FC"},
      {"FC201,200;", "HPGL-Syntaxfehler : FC"},
      {"FC102,2147483647;", "HPGL-Syntaxfehler : FC"},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    Read(c.text);
    EXPECT_TRUE(gConvertAbort) << c.text;
    ASSERT_EQ(Messages().size(), 1u) << c.text;
    EXPECT_EQ(Messages()[0], c.message) << c.text;
    gConvertAbort = 0;
  }
}

TEST_F(HpglReaderTest, EachPairIsOneCall) {
  gJobFile = WriteFile("job.plt", "PA10,10,20,20,30,30;");
  ASSERT_TRUE(OpenConversionInput());
  StartConversion();
  HpglInit();
  for (int32_t expected = 1; expected <= 3; ++expected) {
    EXPECT_EQ(HpglNext(), 1);
    EXPECT_EQ(GetElementCount(), expected);
  }
  EXPECT_EQ(HpglNext(), 0);
  EXPECT_TRUE(gReaderAtEnd);
  CloseConversionInput();
  DeleteLineEndCopy();
}

TEST_F(HpglReaderTest, InitRestoresTheDefaultScalingPoints) {
  Read("IP1,2,3,4;SC0,5,0,5;IN;PA0,0;");
  EXPECT_FALSE(gHpgl.map.scaling);
  EXPECT_EQ(gHpgl.map.p1.x, 603.0);
  EXPECT_EQ(gHpgl.map.p1.y, 521.0);
  EXPECT_EQ(gHpgl.map.p2.x, 10603.0);
  EXPECT_EQ(gHpgl.map.p2.y, 7721.0);
  EXPECT_TRUE(gHpgl.map.absolute);
  EXPECT_EQ(Describe(MainList()), "0,0u");
}

TEST_F(HpglReaderTest, ACircleOfRadius100HasSeventyNineSegmentsAndEndsAtTheCentre) {
  ASSERT_DOUBLE_EQ(gParamTable[param::KR].value * 40 * 0.001, 8.0);  // the chord of the defaults
  const std::vector<TJobElement> list = Read("SP1;PA500,500;CI100;");
  const std::vector<TJobElement> segments = ArcSegmentsOf(list);
  ASSERT_EQ(segments.size(), 79u);
  // Pen-up to the start point, the plunge, the arc block, the segments, the arc end, the lift, the centre.
  EXPECT_EQ(Describe({list[1], list[2]}), "600,500u 600,500d");
  EXPECT_EQ(ElementType(list[3]), etArcBegin);
  EXPECT_EQ(list[3].value1, -100.0);
  EXPECT_EQ(segments.back().value1, 600.0);
  EXPECT_EQ(segments.back().value2, 500.0);
  for (const TJobElement& s : segments) EXPECT_NEAR(std::hypot(s.value1 - 500, s.value2 - 500), 100.0, 1e-9);
  EXPECT_EQ(Describe({list.back()}), "500,500u");
  EXPECT_TRUE(IsPenUp());

  EXPECT_EQ(ArcSegmentsOf(Read("SP1;PA500,500;CI5;")).size(), 8u);
  // A negative radius starts left of the centre and runs clockwise.
  const std::vector<TJobElement> clockwise = Read("SP1;PA0,0;CI-100;");
  EXPECT_EQ(Describe({clockwise[1]}), "-100,0u");
  EXPECT_GT(ArcSegmentsOf(clockwise)[0].value2, 0.0);
}

TEST_F(HpglReaderTest, AHalfTurnEndsExactlyOppositeTheStart) {
  const std::vector<TJobElement> list = Read("SP1;PA300,300;PD;AR0,100,180;");
  const std::vector<TJobElement> segments = ArcSegmentsOf(list);
  ASSERT_EQ(segments.size(), 40u);
  EXPECT_EQ(segments.back().value1, 300.0);
  EXPECT_EQ(segments.back().value2, 500.0);
  const TJobElement& arc = list[2];  // after the point and the plunge
  ASSERT_EQ(ElementType(arc), etArcBegin);
  EXPECT_EQ(arc.value2, 100.0);
  EXPECT_NEAR(arc.value4, M_PI, 1e-12);
}

TEST_F(HpglReaderTest, AfterAnArcANearRepeatOfTheLastPointIsDropped) {
  EXPECT_EQ(Describe({Read("SP1;PA0,0;CI10;PA2,-2;PA3,0;").back()}), "3,0u");
  const std::vector<TJobElement> afterCircle = Read("SP1;PA0,0;CI10;PA2,-2;");
  EXPECT_EQ(Describe({afterCircle.back()}), "0,0u");  // the centre, nothing after it
  EXPECT_EQ(Describe({Read("SP1;PA0,0;CI10;PR2,2;").back()}), "0,0u");
  EXPECT_EQ(Describe({Read("SP1;PA0,0;CI10;PR2,3;").back()}), "2,3u");
}

TEST_F(HpglReaderTest, TheListingNumbersEachStatement) {
  SetParameter(param::NCFENSTER, 1);
  const std::vector<TJobElement> list = Read("PA10,20;\nSP1;PU5,5;");
  EXPECT_EQ(ReadFile(gNcfFile), "1      PA10,20;\r\n2      SP1;\r\n3      PU5,5;\r\n");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].line, 1);
  EXPECT_EQ(list[1].line, 3);
}

TEST_F(HpglReaderTest, OverlongTokensAndCommentsAreCut) {
  SetParameter(param::NCFENSTER, 1);
  const std::string digits(3000, '7');
  const std::string comment = "(" + std::string(5000, 'c') + ")";
  const std::vector<TJobElement> list = Read(comment + "PA" + digits + ",5;PA1,1;");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_GT(list[0].value1, 1e190);
  const std::string listing = ReadFile(gNcfFile);
  EXPECT_TRUE(listing.ends_with("\r\n3      PA1,1;\r\n"));
  EXPECT_EQ(listing.find("\r\n"), 7u + 999u);  // the comment's line was cut
}

// Every token of the job file in order, with the label terminator set before the
// first: code, text and ending separator, for a number its real and whole
// value; then the listing the tokens wrote. The values must be exactly what
// ParseJobReal and ParseInteger make of the token text.
std::string TokenTrace(char labelTerminator) {
  static constexpr const char* kCommands[] = {"  ", "PA", "PR", "PD", "PU", "SP", "IN"};
  THpglTokenizer t(kCommands);
  EXPECT_TRUE(OpenConversionInput());
  StartNcListing();
  t.SetLabelTerminator(labelTerminator);
  std::string trace;
  std::string misread;  // the first number whose values are not its text's
  for (int32_t token = t.NextToken(); token != tkEnd; token = t.NextToken()) {
    trace += std::to_string(token) + " " + t.TokenText() + " " + std::to_string(t.EndingSeparator());
    if (token == tkNumber) {
      double real = 0.0;
      double whole = 0.0;
      t.TakeNumberInHand();
      t.FetchNumber(real, TNumberKind::Real);
      t.TakeNumberInHand();
      t.FetchNumber(whole, TNumberKind::Integer);
      const bool asParsed = std::bit_cast<uint64_t>(real) == std::bit_cast<uint64_t>(ParseJobReal(t.TokenText())) &&
                            whole == ParseInteger(t.TokenText());
      if (!asParsed && misread.empty()) misread = t.TokenText();
      char values[64];
      std::snprintf(values, sizeof values, " %a %a", real, whole);
      trace += values;
    }
    trace += '\n';
    if (token == tkEscape) trace += "escape\n";
  }
  t.FlushListingLine();
  CloseNcListing();
  CloseConversionInput();
  EXPECT_EQ(misread, "");
  std::ifstream listing(gNcfFile, std::ios::binary);
  return trace + std::string(std::istreambuf_iterator<char>(listing), {});
}

// The common tokens are read in one piece, the rest a character at a time;
// with a letter as label terminator every token goes the second way, and
// both ways must give the same tokens, values and listing.
TEST_F(HpglReaderTest, PlainTokensReadAsCharacterByCharacter) {
  SetParameter(param::NCFENSTER, 1);
  std::string text =
      "IN;SP1;PA12345678,-12345678;PR+7,-0;pa1-2,3.5;PD 100 , 200;\nPU123456789,0000000001;"
      "PA-,+;PA.5,-.5;pa99999999,100000000;PA4294967290,10;(note)PA1,2;P!A3,4;PA5,6\n;;PD7 8,9\r10;"
      "PAPD1,2PU;P1;PA\t5,6;PA1,2\x1b.@;pu,,;\n\n";
  // Enough statements to cross the reading blocks with every token shape.
  for (int i = 0; i < 30000; ++i) text += "PA" + std::to_string(i * 37) + "," + std::to_string(-i) + (i % 3 ? ";" : ";\n");
  gJobFile = WriteFile("job.plt", text);
  const std::string plain = TokenTrace(kDefaultLabelTerminator);
  const std::string general = TokenTrace('Z');
  EXPECT_GT(plain.size(), text.size());
  EXPECT_EQ(FirstDifference(plain, general), std::string::npos);
}

// Without the NC listing the plain statements are taken straight from the
// reader's buffer; with it every token goes through the tokenizer. Both must
// give the same elements, messages and reader state.
TEST_F(HpglReaderTest, PlainStatementsReadAsWithTheListing) {
  const auto exact = [](const std::vector<TJobElement>& list) {
    std::string text;
    for (const TJobElement& e : list) {
      char item[160];
      std::snprintf(item, sizeof item, "%u %d %a %a %a %a\n", e.flags, e.tool, e.value1, e.value2, e.value3, e.value4);
      text += item;
    }
    return text;
  };
  const auto state = [] {
    return std::to_string(gHpgl.lastCommand) + (gHpgl.map.absolute ? " abs " : " rel ") +
           std::to_string(gHpgl.tokenizer.LabelTerminator()) + (gHpgl.repeatCheck ? " check" : "");
  };
  std::string blocks = "SP1;";
  // Statements across the reading blocks, each shape in every position.
  for (int i = 0; i < 20000; ++i) {
    blocks += (i % 5 == 0 ? "PU" : i % 5 == 1 ? "pd" : i % 5 == 2 ? "PR" : i % 5 == 3 ? "PD;PA" : "PA") +
              std::to_string(i * 37 % 100000) + (i % 2 ? "," : " ") + std::to_string(-i) + (i % 3 ? ";" : ";\n");
  }
  std::vector<std::string> texts = {
      "SP1;PU0,0;PD100,0,100,100;PU;PA200,200;PD;PA300,200;pu0,0;",
      "PA1,2,3;PU;",
      "PA1;PD;",
      "PD1,2,3,4.5,6,1-2,7;",
      "PR-1,+2,3,-0;PA+5,6\n7,8;",
      "PA123456789,1;PA1,2,,3;PA12345678,-12345678;",
      "PA1,1PD2,2;PUPD3,3;PA4,4(c)5,5;PA6,6!;PA7,7\x1b.@;",
      "SP1;PA0,0;PD;CI10;PA1,1;PA9,9;AA0,0,45;PR1,1;",
      "SC0,100,0,100;PA0,0,50,50;IP0,0,10,10;PR1,1;",
      "DT*;LBab,1,2*PA1,1;DTZ;LB1,2Z;PA3,3;",
      "SP2;PD;PA1,1;SP3;PA2,2;IN;PA3,3;FC100,5;PA4,4;",
      "PA10,10,20;PU;",
      "XY1,2;PA1,2;CA3;PD1,1;",
      blocks,
  };
  // And the plotter files of the golden tests.
  for (const char* fixture : {"arcs.plt", "copies.plt", "lines_cr.plt", "lines_crlf.plt", "lines_lf.plt",
                              "machine_functions.plt", "scaling.plt", "syntax_error.plt"}) {
    texts.push_back(ReadFile(torvik_test::TestData("fixtures/") + fixture));
    ASSERT_FALSE(texts.back().empty()) << fixture;
  }
  for (const std::string& text : texts) {
    SetParameter(param::NCFENSTER, 0);
    boxes_.Clear();
    std::string plain = exact(Read(text));
    plain += state();
    const auto plainMessages = Messages();
    gConvertAbort = 0;
    SetParameter(param::NCFENSTER, 1);
    boxes_.Clear();
    std::string listed = exact(Read(text));
    listed += state();
    gConvertAbort = 0;
    EXPECT_EQ(FirstDifference(plain, listed), std::string::npos) << text.substr(0, 80);
    EXPECT_EQ(plainMessages, Messages()) << text.substr(0, 80);
  }
}

}  // namespace
