// DIN/ISO and drill fixtures converted by the loader, compared as element
// dumps, NC listings and messages with golden files.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "job/job_install.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_dump.h"
#include "job/tests/job_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// One conversion: a file name under fixtures/, the value param::SP gets for the load, and the
// expected text's file name under golden/.
struct TGoldenCase {
  const char* fixture;
  int32_t format;
  const char* golden;
};

class DinDrillGoldenTest : public JobTest, public ::testing::WithParamInterface<TGoldenCase> {};

TEST_P(DinDrillGoldenTest, ConvertsToTheGoldenElements) {
  const TGoldenCase& c = GetParam();
  const std::string fixture = ReadFile(torvik_test::TestData("fixtures/") + c.fixture);
  // An empty fixture stops the case here under its name, before anything is loaded or compared.
  ASSERT_FALSE(fixture.empty()) << c.fixture;
  InstallJob();
  SetParameter(param::SP, c.format);
  SetParameter(param::NCFENSTER, 1);
  // The parameters are set before this call, and the job is loaded from the file WriteFile makes,
  // not from the fixture itself.
  LoadJob(WriteFile(c.fixture, fixture));

  const std::string text = LoadedJobText(ReadFile(gNcfFile));

  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), text);
  EXPECT_TRUE(JobListLinksConsistent());
}

// The CRLF and LF forms of a program share one golden file, so line ends must not change the
// result. drill_lf.drl is listed under both drill formats, each with its own golden file.
const TGoldenCase kCases[] = {
    {"din_mill_crlf.cnc", dfDinIso, "din_mill.txt"},
    {"din_mill_lf.cnc", dfDinIso, "din_mill.txt"},
    {"din_subprograms.cnc", dfDinIso, "din_subprograms.txt"},
    {"din_syntax_error.cnc", dfDinIso, "din_syntax_error.txt"},
    {"din_arc_error.cnc", dfDinIso, "din_arc_error.txt"},
    // Parameters and expressions are not this dialect's: error 45, no job.
    {"din_parameters.cnc", dfDinIso, "din_parameters.txt"},
    {"din_expressions.cnc", dfDinIso, "din_expressions.txt"},
    {"drill_crlf.drl", dfDrill1, "drill_format1.txt"},
    {"drill_lf.drl", dfDrill1, "drill_format1.txt"},
    {"drill_lf.drl", dfDrill2, "drill_format2.txt"},
};

// Test names may not contain a dot, so the extension is cut off. The format number keeps the two
// drill_lf.drl cases apart; a fixture listed twice with the same format would give a duplicate
// name, which GoogleTest rejects.
std::string CaseName(const ::testing::TestParamInfo<TGoldenCase>& test) {
  const std::string name = test.param.fixture;
  return name.substr(0, name.find('.')) + "_format" + std::to_string(test.param.format);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DinDrillGoldenTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
