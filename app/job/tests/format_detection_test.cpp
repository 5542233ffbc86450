// Data-format detection over a small fixture of every format.
#include <gtest/gtest.h>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/params/param_files.h"
#include "core/seams/main_view.h"
#include "job/load/format_detection.h"
#include "job/model/data_format.h"
#include "job/readers/ncp_reader.h"
#include "job/tests/job_fixture.h"
#include "support/test_data.h"

namespace {

class FormatDetectionTest : public JobTest {
 protected:
  void Detect(const std::string& path) {
    gJobFile = path;
    DetectFileFormat();
  }
  std::string Fixture(const char* name) { return torvik_test::TestData("fixtures/detect/") + name; }
};

TEST_F(FormatDetectionTest, EachFormatIsRecognised) {
  StartTrace();
  struct {
    const char* fixture;
    int32_t format;
    int32_t resolution;  // MA afterwards; it starts at 3
    double lengthFactor;
  } const cases[] = {
      {"hpgl.plt", dfHpgl, 1, 1.0},          {"multicam3d.plt", dfMultiCam3D, 1, 1.0},
      {"multicam2d.plt", dfMultiCam2D, 1, 1.0}, {"din.nc", dfDinIso, 3, 1.0},
      {"drill1.drl", dfDrill1, 3, 1.0},      {"drill2.drl", dfDrill2, 3, 1.0},
      {"ncp_um.ncp", dfIselNcp, 3, 1.0},     {"ncp_mm.ncp", dfIselNcp, 3, 1000.0},
      {"adobe.eps", dfPostScript, 3, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    SetParameter(param::SP, 99);
    SetParameter(param::MA, 3);
    SetParameter(param::NCFENSTER, 1);
    gNcpLengthFactor = 1.0;
    gNcpSpeedFactor = 3.6;
    Detect(Fixture(c.fixture));
    EXPECT_EQ(gParamTable[param::SP].value, c.format);
    EXPECT_EQ(gParamTable[param::SP].dialogValue, c.format);
    EXPECT_EQ(RecordingView().Checked(TViewForm::ParamDialog, "RadioButton" + std::to_string(c.format + 1)), 1);
    EXPECT_EQ(gParamTable[param::MA].value, c.resolution);
    EXPECT_EQ(gNcpLengthFactor, c.lengthFactor);
    EXPECT_EQ(gNcpSpeedFactor, c.lengthFactor == 1.0 ? 3.6 : 3600.0);
    EXPECT_EQ(gParamTable[param::NCFENSTER].value, c.format == dfPostScript ? 0 : 1);
  }
  // The changes went through the parameter-change log.
  EXPECT_NE(ProtocolText().find("Param   7 NC-Datenformat"), std::string::npos);
  EXPECT_NE(ProtocolText().find("Param  27 Masseinheit"), std::string::npos);
}

TEST_F(FormatDetectionTest, OnlyTheFirstThirtyLinesScore) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "PA1,1;\n";
  Detect(WriteFile("late.plt", text + "MOVEABS X1;\n"));
  EXPECT_EQ(gParamTable[param::SP].value, dfHpgl);
  Detect(WriteFile("early.plt", "MOVEABS X1;\n" + text));
  EXPECT_EQ(gParamTable[param::SP].value, dfIselNcp);
}

// The scores decide in this order: NCP words, PostScript, more HP-GL than
// drill words and fewer address words than HP-GL words, more address words
// than drill words with some G code; else a drill file.
TEST_F(FormatDetectionTest, ScoresDecideAtTheirBoundaries) {
  struct {
    const char* text;
    int32_t format;
  } const cases[] = {
      {"%!PS-Adobe-3.0\nPA1,1;PD;\nMOVEABS X1\n", dfIselNcp},
      {"%!PS-Adobe-3.0\nPA1,1;PD;PU;SP1;\n", dfPostScript},
      {"PA1,1;PD;N5\n", dfHpgl},              // HP-GL 2, address words 1
      {"PA1,1;PD;N5 Z1\n", dfDrill2},         // address words as many as HP-GL words
      {"PA1,1;X\n", dfDrill2},                // HP-GL words only as many as drill words
      {"PA1,1;ZD-2;\n", dfMultiCam2D},
      {"ZZ1;PA1,1,1;ZD-2;\n", dfMultiCam3D},
      {"G90\n", dfDrill2},                    // G90 counts for both: no more address words
      {"G90 N1\n", dfDinIso},
      {"N10 Z5\n", dfDrill2},                 // address words, but no G code
      {"G01 X0010 Y0020\nM30\n", dfDinIso},
      {"X0010Y0020\nM30\n", dfDrill1},
      {"%\nX10Y20\nM30\n", dfDrill2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetParameter(param::SP, 99);
    Detect(WriteFile("scores.txt", c.text));
    EXPECT_EQ(gParamTable[param::SP].value, c.format);
  }
}

// A line whose first byte is 0 does not count towards the thirty scored lines.
TEST_F(FormatDetectionTest, LinesStartingWithANulByteAreNotCounted) {
  std::string text = "IN;\n";
  for (int i = 0; i < 35; ++i) text += std::string(1, '\0') + "PA1,1;\n";
  Detect(WriteFile("nul.ncp", text + "MOVEABS X1\n"));
  EXPECT_EQ(gParamTable[param::SP].value, dfIselNcp);
}

TEST_F(FormatDetectionTest, GCodeWinsOverDrillWords) {
  Detect(WriteFile("mixed.nc", "G90\nX0010Y0020\nG01 X10 Y20 Z1 N5\n"));
  EXPECT_EQ(gParamTable[param::SP].value, dfDinIso);
}

TEST_F(FormatDetectionTest, ResolutionStaysWithNoamhpOrAParameterFile) {
  SetParameter(param::MA, 3);
  SetParameter(param::NOAMHP, 1);
  Detect(Fixture("hpgl.plt"));
  EXPECT_EQ(gParamTable[param::MA].value, 3);
  SetParameter(param::NOAMHP, 0);
  gParamFile = programDir_ + "JOB.TPI";
  Detect(Fixture("hpgl.plt"));
  EXPECT_EQ(gParamTable[param::MA].value, 3);
}

TEST_F(FormatDetectionTest, NothingChangesWithoutAutoIdentificationOrFile) {
  SetParameter(param::SP, 5);
  SetParameter(param::AI, 0);
  Detect(Fixture("din.nc"));
  EXPECT_EQ(gParamTable[param::SP].value, 5);
  SetParameter(param::AI, 1);
  Detect(programDir_ + "missing.nc");
  Detect("");
  EXPECT_EQ(gParamTable[param::SP].value, 5);
}

TEST_F(FormatDetectionTest, AnEscapeParenthesisInTheFirstLineIsNoComment) {
  // Without the ESC the line would be cut before its PA/PD words.
  Detect(WriteFile("esc.plt", std::string("\x1b.(;PA1,1;PD;PU;SP1;\nN\n", 24)));
  EXPECT_EQ(gParamTable[param::SP].value, dfHpgl);
  Detect(WriteFile("paren.plt", "(PA1,1;PD;PU;SP1;\nN X\n"));
  EXPECT_NE(gParamTable[param::SP].value, dfHpgl);
}

}  // namespace
