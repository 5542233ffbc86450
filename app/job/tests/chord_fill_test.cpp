// Arc chords filled by the helper threads give the same elements, bit for
// bit, as the reader appending them one by one; the elements are complete
// wherever the reader hands control back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/base/param_numbers.h"
#include "job/job_install.h"
#include "job/load/job_loader.h"
#include "job/model/chord_fill.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_dump.h"
#include "job/model/element_pool.h"
#include "job/model/job_lists.h"
#include "job/tests/job_fixture.h"
#include "support/test_data.h"

namespace {

// A limit the fixture never reaches: the pool hands out no runs, so the
// reader appends every chord itself.
constexpr std::size_t kOneByOne = std::size_t{1} << 30;

struct TTransformCase {
  const char* name;
  int32_t mirrorX;
  int32_t mirrorY;
  int32_t rotation;
};

class ChordFillTest : public JobTest, public ::testing::WithParamInterface<TTransformCase> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    InstallJob();
    threadedFrom_ = ChordFillThreadedFrom();
    SetParameter(param::SP, dfDinIso);
    SetParameter(param::SPX, GetParam().mirrorX);
    SetParameter(param::SPY, GetParam().mirrorY);
    SetParameter(param::NCDREHEN, GetParam().rotation);
    path_ = WriteFile("chords.cnc", ReadFile(torvik_test::TestData("fixtures/din_chords.cnc")));
  }
  void TearDown() override {
    SetChordFillThreadedFrom(threadedFrom_);
    SetChordFillHeld(false);
    JobTest::TearDown();
  }

  // Held chords are filled only where the reader hands control back; in
  // fresh memory an element read before reads as zeros.
  static void HoldChordsInFreshMemory() {
    FreeJobLists();
    JobElementPool().FreeMemory();
    SetChordFillHeld(true);
  }

  std::string LoadOneByOne() {
    JobElementPool().SetLimit(kOneByOne);
    LoadJob(path_);
    JobElementPool().SetLimit(0);
    return DumpJobElements();
  }

  int32_t threadedFrom_ = 0;
  std::string path_;
};

TEST_P(ChordFillTest, HelperThreadsFillTheSameElementsAsTheReaderAlone) {
  const std::string alone = LoadOneByOne();
  // The fixture's two large circles fill more than a block of the pool.
  ASSERT_GT(GetElementCount(), 90000);

  SetChordFillThreadedFrom(0);
  LoadJob(path_);
  EXPECT_EQ(FirstDifference(DumpJobElements(), alone), std::string::npos);
  EXPECT_TRUE(JobListLinksConsistent());
  EXPECT_TRUE(Messages().empty());

  HoldChordsInFreshMemory();
  LoadJob(path_);
  EXPECT_EQ(FirstDifference(DumpJobElements(), alone), std::string::npos);
}

// A large file stops at GUPD2; the stream converts the rest piece by piece
// and reads each piece at once.
TEST_P(ChordFillTest, PiecesConvertedWhileTheJobRunsAreCompleteWhenRead) {
  SetParameter(param::SKLF, 1);
  SetParameter(param::GUPD1, 1000);
  SetParameter(param::GUPD2, 4000);
  JobElementPool().SetLimit(kOneByOne);
  const std::string alone = LoadInPiecesAndStream(path_);
  JobElementPool().SetLimit(0);

  SetChordFillThreadedFrom(0);
  HoldChordsInFreshMemory();
  EXPECT_EQ(FirstDifference(LoadInPiecesAndStream(path_), alone), std::string::npos);
}

const TTransformCase kTransforms[] = {
    {"Untransformed", 0, 0, 0},
    {"QuarterTurn", 0, 0, 90},
    {"MirroredX", 1, 0, 0},
    {"MirroredYAndTurned", 0, 1, 270},
};

std::string TransformName(const ::testing::TestParamInfo<TTransformCase>& test) { return test.param.name; }

INSTANTIATE_TEST_SUITE_P(Transforms, ChordFillTest, ::testing::ValuesIn(kTransforms), TransformName);

}  // namespace
