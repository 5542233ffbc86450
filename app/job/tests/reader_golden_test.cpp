// MultiCAM, PostScript and NCP fixtures converted by the loader, compared as
// element dumps, NC listings, messages and the resolution MA with golden files;
// and every reader's last line without its line end.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "job/job_install.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_dump.h"
#include "job/readers/ncp_reader.h"
#include "job/readers/postscript_paths.h"
#include "job/tests/job_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// Runs fixture files through the job loader in two parameterised suites. The first compares the
// text of the loaded job, with the final value of MA added, with a golden file. The second loads
// the same bytes with and without a final line end and expects equal elements and messages. Both
// install the job code and set the reader's globals and parameters before they call LoadJob, so a
// case does not depend on the one before it.
struct TReaderCase {
  const char* fixture;
  const char* golden;
  int32_t format;
  double ncpLengthFactor;  // as the format detection finds it
};

// GoogleTest finds this overload by the argument's namespace, so it has to stay beside the struct;
// without it a failing case is printed as raw bytes.
void PrintTo(const TReaderCase& c, std::ostream* os) { *os << c.fixture; }

class ReaderGoldenTest : public JobTest, public ::testing::WithParamInterface<TReaderCase> {};

TEST_P(ReaderGoldenTest, ConvertsToTheGoldenElements) {
  const TReaderCase& c = GetParam();
  const std::string fixture = ReadFile(torvik_test::TestData("fixtures/") + c.fixture);
  ASSERT_FALSE(fixture.empty()) << c.fixture;
  InstallJob();
  // PostScript colours keep their tools from one file to the next, so without this reset the tool
  // numbers in the dump would depend on the cases run earlier.
  ResetPostScriptColours();
  gNcpLengthFactor = c.ncpLengthFactor;
  // For both length factors in the table the speed factor is 3.6 times as large: 1 gives 3.6 and
  // 1000 gives 3600.
  gNcpSpeedFactor = c.ncpLengthFactor == 1.0 ? 3.6 : 3600.0;
  SetParameter(param::SP, c.format);
  SetParameter(param::NCFENSTER, 1);
  LoadJob(WriteFile(c.fixture, fixture));

  // MA belongs to the compared text because reading a PostScript file can change it.
  const std::string text =
      LoadedJobText(ReadFile(gNcfFile), "--- MA " + std::to_string(gParamTable[param::MA].value) + "\n");

  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), text);
  EXPECT_TRUE(JobListLinksConsistent());
  EXPECT_FALSE(std::filesystem::exists(ChangeExt(programDir_ + c.fixture, "$$$")));
}

// The CRLF and LF variants of a fixture share one golden file, which proves that the kind of line
// end does not alter the result.
const TReaderCase kCases[] = {
    {"multicam_2d_crlf.plt", "multicam_2d.txt", dfMultiCam2D, 1.0},
    {"multicam_2d_lf.plt", "multicam_2d.txt", dfMultiCam2D, 1.0},
    {"multicam_3d.plt", "multicam_3d.txt", dfMultiCam3D, 1.0},
    {"multicam_error.plt", "multicam_error.txt", dfMultiCam3D, 1.0},
    {"postscript_crlf.eps", "postscript.txt", dfPostScript, 1.0},
    {"postscript_lf.eps", "postscript.txt", dfPostScript, 1.0},
    {"postscript_malformed.eps", "postscript_malformed.txt", dfPostScript, 1.0},
    {"ncp_moves_crlf.ncp", "ncp_moves.txt", dfIselNcp, 1.0},
    {"ncp_moves_lf.ncp", "ncp_moves.txt", dfIselNcp, 1.0},
    {"ncp_arcs.ncp", "ncp_arcs.txt", dfIselNcp, 1.0},
    {"ncp_drill.ncp", "ncp_drill.txt", dfIselNcp, 1.0},
    {"ncp_millimetres.ncp", "ncp_millimetres.txt", dfIselNcp, 1000.0},
    {"ncp_subprograms.ncp", "ncp_subprograms.txt", dfIselNcp, 1.0},
    {"ncp_malformed.ncp", "ncp_malformed.txt", dfIselNcp, 1.0},
};

// GoogleTest allows no dot in a test name, so the extension is cut off: ncp_arcs.ncp becomes
// ncp_arcs. Two fixtures that differ only after the first dot would get the same name, which
// GoogleTest rejects.
std::string FixtureName(const ::testing::TestParamInfo<TReaderCase>& test) {
  const std::string name = test.param.fixture;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderGoldenTest, ::testing::ValuesIn(kCases), FixtureName);

struct TLastLineCase {
  const char* fixture;
  int32_t format;
};

void PrintTo(const TLastLineCase& c, std::ostream* os) { *os << c.fixture << " format " << c.format; }

class LastLineTest : public JobTest, public ::testing::WithParamInterface<TLastLineCase> {
 protected:
  // The elements and messages of the loaded job.
  std::string Load(const std::string& name, const std::string& bytes) {
    InstallJob();
    ResetPostScriptColours();
    SetParameter(param::SP, GetParam().format);
    // A test calls this twice; without the clearing, the second text would also hold the messages
    // of the first load.
    boxes_.Clear();
    LoadJob(WriteFile(name, bytes));
    std::string text = DumpJobElements();
    for (const std::string& message : Messages()) text += message + "\n";
    return text;
  }
};

// A file whose last line has no line end converts like the same file with
// one: that line's move, hole or stroke is not lost.
TEST_P(LastLineTest, ConvertsLikeTheFileWithItsLineEnd) {
  const std::string bytes = ReadFile(torvik_test::TestData("fixtures/no_final_line_end/") + GetParam().fixture);
  ASSERT_FALSE(bytes.empty());
  // A fixture that already ended in a line feed would make both loads see a complete last line,
  // and the comparison would prove nothing.
  ASSERT_NE(bytes.back(), '\n');
  // One CRLF anywhere in the file is enough to append CRLF, so the added line end matches the
  // others.
  const std::string lineEnd = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string withLineEnd = Load("with_line_end.txt", bytes + lineEnd);
  EXPECT_EQ(Load("without_line_end.txt", bytes), withLineEnd);
  EXPECT_TRUE(Messages().empty());
}

const TLastLineCase kLastLineCases[] = {
    {"hpgl.plt", dfHpgl},         {"drill.drl", dfDrill1},         {"drill.drl", dfDrill2},
    {"din.cnc", dfDinIso},        {"multicam_2d.plt", dfMultiCam2D}, {"multicam_3d.plt", dfMultiCam3D},
    {"postscript.eps", dfPostScript}, {"ncp.ncp", dfIselNcp},
};

// The format number keeps names unique, since drill.drl is listed for two formats.
std::string LastLineName(const ::testing::TestParamInfo<TLastLineCase>& test) {
  const std::string name = test.param.fixture;
  return name.substr(0, name.find('.')) + "_format" + std::to_string(test.param.format);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, LastLineTest, ::testing::ValuesIn(kLastLineCases), LastLineName);

}  // namespace
