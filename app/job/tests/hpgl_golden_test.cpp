// HPGL fixtures converted by the loader, compared as element dumps, NC
// listings and messages with golden files.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "job/model/element_dump.h"
#include "job/readers/reader_input.h"
#include "job/tests/job_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

struct TGoldenCase {
  const char* fixture;
  const char* golden;
};

class HpglGoldenTest : public JobTest, public ::testing::WithParamInterface<TGoldenCase> {};

TEST_P(HpglGoldenTest, ConvertsToTheGoldenElements) {
  const TGoldenCase& c = GetParam();
  const std::string fixture = ReadFile(torvik_test::TestData("fixtures/") + c.fixture);
  ASSERT_FALSE(fixture.empty()) << c.fixture;
  SetParameter(param::NCFENSTER, 1);
  LoadJob(WriteFile(c.fixture, fixture));

  const std::string listing = ReadFile(gNcfFile);
  // Every listing line ends in CR LF.
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing[i] == '\n') {
      ASSERT_TRUE(i > 0 && listing[i - 1] == '\r') << "line end at " << i;
    }
  }
  const std::string text = LoadedJobText(listing);

  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), text);
  EXPECT_TRUE(JobListLinksConsistent());
  // The line-end copy is gone once the file was read to its end.
  EXPECT_FALSE(std::filesystem::exists(ChangeExt(programDir_ + c.fixture, "$$$")));
}

const TGoldenCase kCases[] = {
    {"lines_crlf.plt", "line_ends.txt"},
    {"lines_lf.plt", "line_ends.txt"},
    {"lines_cr.plt", "line_ends.txt"},
    {"scaling.plt", "scaling.txt"},
    {"arcs.plt", "arcs.txt"},
    {"machine_functions.plt", "machine_functions.txt"},
    {"syntax_error.plt", "syntax_error.txt"},
};

std::string FixtureName(const ::testing::TestParamInfo<TGoldenCase>& test) {
  const std::string name = test.param.fixture;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HpglGoldenTest, ::testing::ValuesIn(kCases), FixtureName);

}  // namespace
