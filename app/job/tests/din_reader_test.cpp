// The DIN/ISO reader: words, modes, outputs, zero points, subprograms, arcs
// and its error paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"
#include "job/job_install.h"
#include "job/load/job_loader.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/job_lists.h"
#include "job/readers/arc_segments.h"
#include "job/tests/din_drill_fixture.h"
#include "core/base/param_numbers.h"

namespace {

class DinReaderTest : public ReaderTest {
 protected:
  std::string Din(const std::string& text) { return ReadDescribed(text, dfDinIso); }
  std::vector<TJobElement> DinElements(const std::string& text) { return Read(text, dfDinIso); }

  static const TJobElement* Find(const std::vector<TJobElement>& list, int32_t type) {
    for (const TJobElement& e : list) {
      if (ElementType(e) == type) return &e;
    }
    return nullptr;
  }
  static std::vector<TJobElement> Segments(const std::vector<TJobElement>& list) {
    std::vector<TJobElement> moves;
    for (const TJobElement& e : list) {
      if (ElementType(e) == etAxisMove && (e.flags & kAxisMaskBits) != 0) moves.push_back(e);
    }
    return moves;
  }
};

TEST_F(DinReaderTest, LinesGiveTheseElements) {
  struct {
    const char* text;
    const char* elements;
  } const cases[] = {
      {"N10 G1 X10 Y20 F500\n", "t7:1 t2:500,500,500 X10000Y20000d"},
      {"G70 G1 X1\nG71 X1,5\n", "t7:1 X25400d X1500d"},
      {"G1 X0.0005 Y-0.0005\n", "t7:1 X1Y-1d"},
      {"G1 X-.5 Y+2. Z1.5,3\nG1 X1,25\n", "t7:1 X-500Y2000Z1500d X1250d"},
      {"G91 G1 X5\nX5\nY7\n", "t7:1 t7:0 X5000d X5000d Y7000d"},
      {"G0 X1 Y2\ng1 x 3\n", "t7:1 X1000Y2000u ()d X3000d"},
      {"G54 X0 Y0\nG55\nG1 X1\n", "t7:1 t14:0,0,-1,-1@1 t15:0@2 X1000d"},
      {"G10 L2 P3 X1 Y2\n", "t7:1 t14:1000,2000,-1,-1@3"},
      {"M70\nM70.1\nM80\nM87.1\n", "t7:1 t6:100 t6:-100 t6:108 t6:-115"},
      // Five M words at most: M80 is not read.
      {"M4 M3 M8 M7 M71 M80\n", "t7:1 t6:2 t6:2 t6:-8 t6:1 t6:8 t6:1 t6:101"},
      {"M2\nM30\nM5 M9\nM0\n", "t7:1 t6:-2 t6:-1 t6:-8 t6:-2 t6:-1 t6:-8 t6:-2 t6:-1 t8:0"},
      {"M16 F3\nM16 F-4\nG4 F500\n", "t7:1 t4:3 t4:-4 t5:500"},
      {"S1000\nS1000 E500\n", "t7:1 t3:1000 t3:500"},
      {"T2 M6\nG1 X1\nT2\nT12\n", "t7:1 ()u X1000d ()u"},
      {"G91\nT3\n", "t7:1 t7:0 ()u"},
      {"G91 G70 G18\n%\nG1 X1\n", "t7:1 t7:0 t7:1 X1000d"},
      {"G1 (move) X10 ; Y5\nG1 X1 ( Y2\nG1 X2 $ Y3\n", "t7:1 X10000d X1000d X2000d"},
      {"G1\tX1 (a) Y2 (b (c)Z3\n", "t7:1 X1000Y2000Z3000d"},
      // A ';' cuts before a '$' does; one inside a comment cuts nothing.
      {"G1 X1 $ Y2 ; Z3\nG1 X4 (a;b) Y5\n", "t7:1 X1000Y2000d X4000Y5000d"},
      // Words of one line do not carry over to the next.
      {"M8 G4 F5\nG1 X1\nM70.1\nG1 X2\n", "t7:1 t6:2 t5:5 X1000d t6:-100 X2000d"},
      {"G28 X5\nG31 X7\nG1 Y1\n", "t7:1 Y1000d"},
      {"G1 X1\n\nG1 X2", "t7:1 X1000d X2000d"},
      {"L3\nL25\n", "t7:1 t9:3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Din(c.text), c.elements) << c.text;
    EXPECT_FALSE(gConvertAbort) << c.text;
  }
  EXPECT_TRUE(Messages().empty());
}

// Parameters, expressions, codes this dialect does not know and plain text
// are syntax errors: error 45 names the line, and nothing after it is read.
TEST_F(DinReaderTest, WordsItCannotReadAreSyntaxErrorsNamingTheLine) {
  struct {
    const char* text;
    const char* message;
    const char* elements;  // up to the line before the error
  } const cases[] = {
      {"M3.1\nG1 X1\n", "DIN-Syntaxfehler : M3.1", "t7:1"},
      {"PROGRAM END\nG1 X1\n", "DIN-Syntaxfehler : PROGRAM END", "t7:1"},
      {"G2.1 X1\n", "DIN-Syntaxfehler : G2.1 X1", "t7:1"},
      {"G43.1 Z5\n", "DIN-Syntaxfehler : G43.1 Z5", "t7:1"},
      {"G100 X1\n", "DIN-Syntaxfehler : G100 X1", "t7:1"},
      {"M\nG1 X1\n", "DIN-Syntaxfehler : M", "t7:1"},
      {"M200\n", "DIN-Syntaxfehler : M200", "t7:1"},
      {"M-2147483648.1\n", "DIN-Syntaxfehler : M-2147483648.1", "t7:1"},
      {"G1 X[1.75*#<scale>] Y2\n", "DIN-Syntaxfehler : G1 X[1.75*#<scale>] Y2", "t7:1"},
      {"G1 X1 Y#1 (to the slot)\n", "DIN-Syntaxfehler : G1 X1 Y#1 (to the slot)", "t7:1"},
      {"S#<rpm> M3\n", "DIN-Syntaxfehler : S#<rpm> M3", "t7:1"},
      {"G1 Z-.\n", "DIN-Syntaxfehler : G1 Z-.", "t7:1"},
      {"G2 X2 Y0 I J0\n", "DIN-Syntaxfehler : G2 X2 Y0 I J0", "t7:1"},
      {"G1 X1\nT\tM6\nG1 X2\n", "DIN-Syntaxfehler : T\tM6", "t7:1 X1000d"},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    EXPECT_EQ(Din(c.text), c.elements) << c.text;
    EXPECT_TRUE(gConvertAbort) << c.text;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.text;
    gConvertAbort = 0;
  }
}

// An M word at the lowest integer (or beyond, which reads as that) is a
// syntax error like any code out of range; its off form was once looked for
// by negating it, which that integer does not survive (the sanitizer build).
TEST_F(DinReaderTest, AnMWordAtTheLowestIntegerIsASyntaxError) {
  for (const std::string line : {"M-2147483648", "M-99999999999999999999"}) {
    boxes_.Clear();
    EXPECT_EQ(Din(line + "\n"), "t7:1") << line;
    EXPECT_TRUE(gConvertAbort) << line;
    EXPECT_EQ(Messages(), std::vector<std::string>{"DIN-Syntaxfehler : " + line}) << line;
    gConvertAbort = 0;
  }
}

// Small programs in the G-code most CAM programs write: what loads as what,
// and what is refused with which message (the code, then its line).
TEST_F(DinReaderTest, ProgramsOfTheWiderGCodeFamily) {
  struct {
    const char* text;
    const char* elements;  // what loads; up to the line before a refusal
    const char* message;   // nullptr: loads without a word
  } const cases[] = {
      // Inch and millimetres as G20 and G21; under G20 the F word is in
      // inches too, under the dialect's G70 in the display unit.
      {"G20 G1 X1\nG21 X1\n", "t7:1 X25400d X1000d", nullptr},
      {"G20\nG1 X0.5 Y2\n", "t7:1 X12700Y50800d", nullptr},
      {"G20 G1 X1 F6\nG21 X2 F6\n", "t7:1 t2:152.4,152.4,152.4 X25400d t2:6,6,6 X2000d", nullptr},
      {"G70 G1 X1 F6\nG20 X2 F6\n", "t7:1 t2:6,6,6 X25400d t2:152.4,152.4,152.4 X50800d", nullptr},
      // Cancels of what was never switched on, feed and path-control modes.
      {"G40 G49 G80\nG15 G50 G69\nG61 G64 G94\nG93 G95 G1 X1\n", "t7:1 X1000d", nullptr},
      {"G17 G21 G40 G90 G94\nG1 X2\n", "t7:1 t7:1 X2000d", nullptr},
      // Cutter radius compensation, tool-length offsets, canned cycles,
      // rotation, scaling, polar words and shifted coordinates.
      {"G1 X1\nG41 D1 G1 X10\n", "t7:1 X1000d", "DIN-Syntaxfehler : G41 : G41 D1 G1 X10"},
      {"G42 X10\n", "t7:1", "DIN-Syntaxfehler : G42 : G42 X10"},
      {"T1 M6\nG43 H1 Z15\n", "t7:1 ()u", "DIN-Syntaxfehler : G43 : G43 H1 Z15"},
      {"G44 H2 Z5\n", "t7:1", "DIN-Syntaxfehler : G44 : G44 H2 Z5"},
      {"G0 X5 Y5\nN20 G98 G81 X5 Y5 Z-3 R2 F100 (drill)\n", "t7:1 X5000Y5000u",
       "DIN-Syntaxfehler : G81 : N20 G98 G81 X5 Y5 Z-3 R2 F100 (drill)"},
      {"G83 X5 Y5 Z-10 Q2 R1\n", "t7:1", "DIN-Syntaxfehler : G83 : G83 X5 Y5 Z-10 Q2 R1"},
      {"G73 X1 Z-1\n", "t7:1", "DIN-Syntaxfehler : G73 : G73 X1 Z-1"},
      {"G68 X0 Y0 R30\n", "t7:1", "DIN-Syntaxfehler : G68 : G68 X0 Y0 R30"},
      {"G51 X0 Y0 P2\n", "t7:1", "DIN-Syntaxfehler : G51 : G51 X0 Y0 P2"},
      {"G16\nG1 X10 Y45\n", "t7:1", "DIN-Syntaxfehler : G16 : G16"},
      {"G92 X0 Y0\n", "t7:1", "DIN-Syntaxfehler : G92 : G92 X0 Y0"},
      {"G53 G0 Z0\n", "t7:1", "DIN-Syntaxfehler : G53 : G53 G0 Z0"},
      {"G52 X10\n", "t7:1", "DIN-Syntaxfehler : G52 : G52 X10"},
      // Past the five G words a line takes, a refused code is still seen.
      {"G17 G21 G40 G49 G80 G43 H1 Z5\n", "t7:1", "DIN-Syntaxfehler : G43 : G17 G21 G40 G49 G80 G43 H1 Z5"},
      {"G17 G21 G40 G49 G80 G64\nG1 X1\n", "t7:1 X1000d", nullptr},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    gConvertAbort = 0;
    EXPECT_EQ(Din(c.text), c.elements) << c.text;
    EXPECT_EQ(gConvertAbort != 0, c.message != nullptr) << c.text;
    const std::vector<std::string> messages = c.message == nullptr ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{c.message};
    EXPECT_EQ(Messages(), messages) << c.text;
  }
  gConvertAbort = 0;
}

// A G2 or G3 line with centre words and no end point is the full circle
// back to its start, in either mode and in every plane.
TEST_F(DinReaderTest, ArcWithCentreAndNoEndPointIsAFullCircle) {
  struct {
    const char* text;
    double sweep;
    const char* last;  // the last segment of the last circle
  } const cases[] = {
      {"G0 X10 Y0\nG2 I5 J0\n", -2 * std::numbers::pi, "X10000Y0d"},
      {"G0 X10 Y0\nG3 I-5\n", 2 * std::numbers::pi, "X10000Y0d"},
      {"G0 X10 Y0\nG2 J5\n", -2 * std::numbers::pi, "X10000Y0d"},
      {"G0 X10 Y0\nG91 G2 I5 J0\n", -2 * std::numbers::pi, nullptr},
      {"G0 X10 Y0 Z0\nG18 G3 I5 K0\n", 2 * std::numbers::pi, "X10000Z0d"},
      // The arc code is modal: a line of centre words alone is the next circle.
      {"G0 X2 Y0\nG2 I1\nG1 X6\nG2\nI1\n", -2 * std::numbers::pi, "X6000Y0d"},
  };
  for (const auto& c : cases) {
    const auto list = DinElements(c.text);
    const TJobElement* block = Find(list, etArcBegin);
    ASSERT_NE(block, nullptr) << c.text;
    EXPECT_NEAR(block->value4, c.sweep, 1e-9) << c.text;
    if (c.last != nullptr) {
      EXPECT_EQ(DescribeElements({Segments(list).back()}), c.last) << c.text;
    }
    EXPECT_FALSE(gConvertAbort) << c.text;
  }
  // Three circles, each at its own place: 3 arc blocks.
  const auto list = DinElements("G0 X10 Y10\nG2 I5\nG0 X40\nG3 I-5\nG0 X70\nG2 I5 J0\n");
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const TJobElement& e) { return ElementType(e) == etArcBegin; }), 3);
  // No centre word of the plane: still nothing.
  EXPECT_EQ(Din("G0 X10 Y0\nG2 K5\nG2 F100\n"), "t7:1 X10000Y0u t2:100,100,100");
}

// Loaded in place of a drawn job, a program with a canned cycle says which
// code on which line it cannot run, and the job before is drawn no more.
TEST_F(DinReaderTest, ACannedCycleIsRefusedByNameAndTheJobBeforeIsNoLongerShown) {
  InstallJob();
  SetParameter(param::AI, 0);
  SetParameter(param::SP, dfDinIso);
  LoadJob(WriteFile("plate.cnc", "G0 X5 Y5\nG1 X20 Y5\n"));
  ASSERT_EQ(gLoadSubState, 1);
  ASSERT_EQ(RecordingView().Visible(TViewForm::MainWindow, "Koordinaten"), 1);
  LoadJob(WriteFile("drill.cnc", "G0 X5 Y5\nN20 G81 X5 Y5 Z-3 R2 F100\nG80\n"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"DIN-Syntaxfehler : G81 : N20 G81 X5 Y5 Z-3 R2 F100"});
  EXPECT_EQ(gLoadSubState, 0);
  for (const char* name : {"Panel2", "Panel3"}) {
    EXPECT_EQ(RecordingView().Visible(TViewForm::MainWindow, name), 0) << name;
  }
  // The preview stays with the table, grid and axes, without the job before.
  EXPECT_EQ(RecordingView().Visible(TViewForm::MainWindow, "Koordinaten"), 1);
  EXPECT_FALSE(host_.jobPictureShown);
}

TEST_F(DinReaderTest, ZeroPointDefinitionWithoutSlotReportsError45AndGoesOn) {
  EXPECT_EQ(Din("G10 L2 P7 X0\nG10 P1\nG1 X1\n"), "t7:1 X1000d");
  EXPECT_FALSE(gConvertAbort);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"DIN-Syntaxfehler", "DIN-Syntaxfehler"}));
}

TEST_F(DinReaderTest, ParametersNegateZAndNameTheFourthAxis) {
  SetParameter(param::ZINV, 1);
  EXPECT_EQ(Din("G1 Z5\n"), "t7:1 Z-5000d");
  SetParameter(param::ZINV, 0);
  EXPECT_EQ(Din("G1 A90 X1\n"), "t7:1 X1000d");  // no fourth axis at the controller
  gHas4thAxis = 1;
  SetParameter(param::X4PROG, 3);
  EXPECT_EQ(Din("G1 A90 X1\n"), "t7:1 X1000A90000d");
  gHas4thAxis = 0;
}

TEST_F(DinReaderTest, OverlongLinesAndValuesAreCut) {
  EXPECT_EQ(Din("G1 X1" + std::string(300, ' ') + "Y2\n"), "t7:1 X1000d");
  // A comment takes no room in the line.
  EXPECT_EQ(Din("G1 X1 (" + std::string(300, '-') + ") Y2\n"), "t7:1 X1000Y2000d");
  // 19 value characters at most; the rest is not part of the number.
  EXPECT_EQ(Din("G1 X0.000000000000000009\n"), "t7:1 X0d");
  EXPECT_EQ(Din("G1 X" + std::string(40, '9') + "\n"), "t7:1 X2.14748e+09d");
}

TEST_F(DinReaderTest, SubprogramsAreDefinedAtTheirOriginAndCalled) {
  Read("G1 X5\nG98 L3\nG1 X1\nG98\nL3\nG98 L3\nG1 X2\n", dfDinIso);
  EXPECT_EQ(DescribeElements(MainList()), "t7:1 X5000d t9:3 X2000d");
  std::vector<TJobElement> sub;
  for (const TJobElement* e = JobListHead(3); e != nullptr; e = e->next) sub.push_back(*e);
  EXPECT_EQ(DescribeElements(sub), "X1000d");
}

TEST_F(DinReaderTest, ClockwiseHalfCircleByCentre) {
  const auto list = DinElements("G2 X20 Y0 I10 J0\n");
  const TJobElement* block = Find(list, etArcBegin);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->value1, 10000.0);
  EXPECT_EQ(block->value2, 0.0);
  EXPECT_EQ(block->value3, -1.0);
  EXPECT_NEAR(block->value4, -std::numbers::pi, 1e-12);
  const auto segments = Segments(list);
  // Chord min(KR, r/10) = 200 um on r = 10 mm.
  EXPECT_EQ(static_cast<int32_t>(segments.size()), ArcSegmentCount(std::numbers::pi, 10000.0, 200.0, 1));
  EXPECT_EQ(DescribeElements({segments[segments.size() / 2 - 1]}), "X10000Y10000d");
  EXPECT_EQ(DescribeElements({segments.back()}), "X20000Y0d");
  EXPECT_EQ(ElementType(list.back()), etArcEnd);
}

TEST_F(DinReaderTest, ArcSweepsAndCentres) {
  struct {
    const char* text;
    double centreX, centreY, sweep;
    const char* last;  // the last segment
  } const cases[] = {
      {"G1 X0 Y0\nG2 X0 Y0 I10 J0\n", 10000, 0, -2 * std::numbers::pi, "X0Y0d"},
      {"G1 X0 Y0\nG3 X0 Y0 I10 J0\n", 10000, 0, 2 * std::numbers::pi, "X0Y0d"},
      {"G2 X-5 Y0 I10 J0\n", 10000, 0, -0.0001, "X0Y1d"},
      {"G3 X-5 Y0 I10 J0\n", 10000, 0, 0.0001, "X0Y-1d"},
      {"G2 X20 Y0 R10\n", 10000, 0, -std::numbers::pi, "X20000Y0d"},
      {"G2 X20 Y0 R9.95\n", 10000, 0, -std::numbers::pi, "X20000Y0d"},
      {"G2 X10 Y10 R10\n", 10000, 0, -std::numbers::pi / 2, "X10000Y10000d"},
      {"G2 X10 Y10 R-10\n", 0, 10000, -3 * std::numbers::pi / 2, "X10000Y10000d"},
      {"G3 X10 Y10 R10\n", 0, 10000, std::numbers::pi / 2, "X10000Y10000d"},
      {"G91 G2 X20 Y0 I10 J0\n", 10000, 0, -std::numbers::pi, nullptr},
      // Words left out stand where the axis stands, also after relative moves.
      {"G91 G1 X5 Y5\nG90 G1 X10\nG2 X20 I5\n", 5000, 0, -std::numbers::pi, "X20000Y5000d"},
  };
  for (const auto& c : cases) {
    const auto list = DinElements(c.text);
    const TJobElement* block = Find(list, etArcBegin);
    ASSERT_NE(block, nullptr) << c.text;
    EXPECT_NEAR(block->value1, c.centreX, 1e-9) << c.text;
    EXPECT_NEAR(block->value2, c.centreY, 1e-9) << c.text;
    EXPECT_NEAR(block->value4, c.sweep, 1e-9) << c.text;
    if (c.last != nullptr) {
      EXPECT_EQ(DescribeElements({Segments(list).back()}), c.last) << c.text;
    }
    EXPECT_FALSE(gConvertAbort) << c.text;
  }
}

// Arcs whose end points carry the program's three decimals: each ends at its
// programmed point, so a chain of a thousand does not drift.
TEST_F(DinReaderTest, ChainedArcsEndAtTheirProgrammedPoints) {
  const auto millimetres = [](double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
  };
  const auto thousandths = [](double v) { return std::round(v * 1000.0); };
  std::string program = "G1 X10 Y0\n";
  std::vector<std::pair<double, double>> ends;
  double x = 10.0;
  double y = 0.0;
  for (int32_t k = 1; k <= 1000; ++k) {
    const double endX = thousandths(10.0 * std::cos(k * 0.1234567)) / 1000.0;
    const double endY = thousandths(10.0 * std::sin(k * 0.1234567)) / 1000.0;
    program += "G3 X" + millimetres(endX) + " Y" + millimetres(endY) + " I" + millimetres(-x) + " J" +
               millimetres(-y) + "\n";
    ends.emplace_back(thousandths(endX), thousandths(endY));
    x = endX;
    y = endY;
  }
  const auto list = DinElements(program);
  std::vector<std::pair<double, double>> arcEnds;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (ElementType(list[i]) == etArcEnd) arcEnds.emplace_back(list[i - 1].value1, list[i - 1].value2);
  }
  ASSERT_EQ(arcEnds.size(), ends.size());
  int32_t missed = 0;
  for (std::size_t k = 0; k < ends.size(); ++k) missed += arcEnds[k] != ends[k] ? 1 : 0;
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(arcEnds.back(), ends.back());
}

TEST_F(DinReaderTest, RelativeArcIncrementsAddUpToTheEnd) {
  double x = 0.0;
  double y = 0.0;
  for (const TJobElement& e : Segments(DinElements("G91 G2 X20 Y0 I10 J0\n"))) {
    x += e.value1;
    y += e.value2;
  }
  EXPECT_EQ(x, 20000.0);
  EXPECT_EQ(y, 0.0);
}

TEST_F(DinReaderTest, OtherPlanesHelixAndAbsoluteCentres) {
  auto list = DinElements("G18 G2 X20 Z0 I10 K0\n");
  const TJobElement* block = Find(list, etArcBegin);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->value1, 10000.0);
  EXPECT_EQ(block->value2, -1.0);
  EXPECT_EQ(block->value3, 0.0);
  EXPECT_EQ(DescribeElements({Segments(list).back()}), "X20000Z0d");

  // A helix has no arc block; Z advances evenly to the end.
  list = DinElements("G3 X0 Y0 Z-5 I10 J0\n");
  EXPECT_EQ(Find(list, etArcBegin), nullptr);
  EXPECT_EQ(DescribeElements({Segments(list).back()}), "X0Y0Z-5000d");

  SetParameter(param::BOSCH, 1);
  list = DinElements("G1 X10 Y0\nG2 X30 Y0 I20 J0\n");
  block = Find(list, etArcBegin);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->value1, 10000.0);
  EXPECT_EQ(DescribeElements({Segments(list).back()}), "X30000Y0d");
}

TEST_F(DinReaderTest, RadiusTooSmallOrWithoutDirectionReportsError15) {
  for (const char* text : {"G2 X20 Y0 R9\nG1 X1\n", "G2 X0 Y0 R5\nG1 X1\n"}) {
    const auto list = DinElements(text);
    EXPECT_TRUE(gConvertAbort) << text;
    EXPECT_EQ(Find(list, etArcBegin), nullptr) << text;
    gConvertAbort = 0;
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{"DIN-Kreisbogenfehler", "DIN-Kreisbogenfehler"}));
}

TEST_F(DinReaderTest, ArcWithoutCentreMovesNothing) {
  EXPECT_EQ(Din("G2 X10 Y0\nG3 X10 Y0 I0.0001 J0\n"), "t7:1");
  EXPECT_FALSE(gConvertAbort);
}

TEST_F(DinReaderTest, HugeArcIsBoundedInSegments) {
  SetParameter(param::KR, 5);
  const auto list = DinElements("G1 X0 Y0\nG2 X0 Y0 I100000\n");
  EXPECT_EQ(static_cast<int32_t>(Segments(list).size()), 1 + kMaxArcSegments);
}

}  // namespace
