// The element builder: transform, pen state, tools, extents, lists and calls.
#include <gtest/gtest.h>

#include <cmath>

#include "core/link/controller_caps.h"
#include "job/load/conversion.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/element_dump.h"
#include "job/model/element_pool.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/tests/job_fixture.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"

namespace {

// Drives the element builder through its global state and checks the elements, extents and
// messages it leaves. A started conversion is the ground for each test, which then sets
// parameters, appends through the Add and pen calls and reads the result from the tail of the main
// list, the whole list or the job extents. Order matters: pen state, tool and chosen list carry
// over from one call to the next, and the extents walk runs only after its lists are built.
class ElementBuilderTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    StartConversion();
  }
  // Needs a main list with at least one element, since the tail is dereferenced unchecked.
  static TJobElement Last() { return *JobListTail(kMainList); }
};

TEST_F(ElementBuilderTest, MirrorAndRotationTransformPoints) {
  struct {
    int32_t mirrorX, mirrorY, rotation;
    // Mirroring comes before rotation: with X mirrored, (10, 20) becomes (-10, 20), and the 90
    // degree turn makes that (-20, -10). The other order would give (20, 10). The 45 degree row
    // shows that such an angle leaves the point as it is.
    double x, y, expectedX, expectedY;
  } const cases[] = {
      {1, 0, 90, 10, 20, -20, -10}, {0, 0, 90, 10, 20, -20, 10}, {0, 0, 180, 10, 20, -10, -20},
      {0, 0, 270, 10, 20, 20, -10}, {0, 1, 0, 10, 20, 10, -20},  {0, 0, 45, 10, 20, 10, 20},
  };
  for (const auto& c : cases) {
    SetParameter(param::SPX, c.mirrorX);
    SetParameter(param::SPY, c.mirrorY);
    SetParameter(param::NCDREHEN, c.rotation);
    double x = c.x;
    double y = c.y;
    TransformPoint(x, y);
    EXPECT_EQ(x, c.expectedX) << c.rotation;
    EXPECT_EQ(y, c.expectedY) << c.rotation;
  }
}

TEST_F(ElementBuilderTest, NoNegativeZeroReachesTheList) {
  SetParameter(param::SPX, 1);
  EnableTransformByParams();
  AddLineXY(0.0, 5.0);
  EXPECT_EQ(Last().value1, 0.0);
  // The comparison above cannot tell -0.0 from 0.0, so the sign bit is tested on its own.
  EXPECT_FALSE(std::signbit(Last().value1));
}

TEST_F(ElementBuilderTest, ToolsFoldByTenAndToolZeroAppendsASpindleOff) {
  SelectTool(23);
  EXPECT_EQ(gBuilder.currentTool, 3);
  EXPECT_TRUE(gBuilder.toolUsed[3]);
  EXPECT_EQ(GetElementCount(), 0);
  // A multiple of ten folds to tool 10, not to 0, because 0 is the request that appends the
  // spindle element.
  SelectTool(20);
  EXPECT_EQ(gBuilder.currentTool, 10);
  SelectTool(0);
  ASSERT_EQ(GetElementCount(), 1);
  const TJobElement e = Last();
  EXPECT_EQ(ElementType(e), etSpindle);
  EXPECT_TRUE(IsPenUpElement(e));
  EXPECT_EQ(e.tool, 0);
  EXPECT_EQ(e.value1, 0.0);
  // Readers can make negative numbers: they name no tool.
  SelectTool(4);
  SelectTool(-1);
  EXPECT_EQ(gBuilder.currentTool, 4);
}

TEST_F(ElementBuilderTest, PenDownAtTheStartAppendsNothingButAfterAMoveAPlungePoint) {
  PenDown();
  EXPECT_EQ(GetElementCount(), 0);
  EXPECT_EQ(gBuilder.currentTool, 1);  // selected for the pen-down
  PenUp();
  AddLineXY(5, 5);
  PenDown();
  ASSERT_EQ(GetElementCount(), 2);
  const TJobElement plunge = Last();
  EXPECT_EQ(ElementType(plunge), etMoveXY);
  EXPECT_FALSE(IsPenUpElement(plunge));
  EXPECT_EQ(plunge.value1, 5.0);
  EXPECT_EQ(plunge.value2, 5.0);
  // The lift point on pen-up carries the same position.
  AddLineXY(8, 5);
  PenUp();
  EXPECT_TRUE(IsPenUpElement(Last()));
  EXPECT_EQ(Last().value1, 8.0);
}

TEST_F(ElementBuilderTest, TheTangentialKnifeGetsNoPlungePoint) {
  gTangentialKnife = 1;
  SetParameter(param::SCHNENA, 1);
  AddLineXY(5, 5);
  PenDown();
  EXPECT_EQ(GetElementCount(), 1);
}

// Bit 1 is X and bit 2 is Y. They swap only on a quarter turn with just one of them set, and
// higher bits stay: 9 is 8 + 1 and becomes 8 + 2 = 10.
TEST_F(ElementBuilderTest, AQuarterTurnMovesASingleAxisBitToTheOtherAxis) {
  struct {
    int32_t rotation, mask, expectedMask;
  } const cases[] = {
      {270, 1, 2}, {90, 2, 1}, {270, 3, 3}, {180, 1, 1}, {270, 4, 4}, {270, 9, 10},
  };
  for (const auto& c : cases) {
    SetParameter(param::NCDREHEN, c.rotation);
    EnableTransformByParams();
    AddAxisMove(10, 20, 30, 40, c.mask);
    EXPECT_EQ((Last().flags & kAxisMaskBits) >> kAxisMaskShift, static_cast<uint32_t>(c.expectedMask))
        << c.rotation << " " << c.mask;
    EXPECT_EQ(ElementType(Last()), etAxisMove);
  }
}

TEST_F(ElementBuilderTest, PenUpMovesNeverWidenTheExtents) {
  AddLineXY(-50, 70);
  EXPECT_TRUE(JobExtentsEmpty());
  PenDown();  // the pen goes down at (-50, 70): that point counts
  AddLineXY(10, 20);
  // This minimum comes from the pen-down point, as the move to (-50, 70) itself was made with the
  // pen up.
  EXPECT_EQ(gJobExtents.minX, -50.0);
  EXPECT_EQ(gJobExtents.maxX, 10.0);
  EXPECT_EQ(gJobExtents.minY, 20.0);
  EXPECT_EQ(gJobExtents.maxY, 70.0);
}

TEST_F(ElementBuilderTest, ElementsCarryPenStateAndToolByType) {
  SelectTool(2);
  AddSpeeds(1, 2, 3);
  AddDwell(100);
  AddOutputSwitch(0);  // nothing
  AddOutputSwitch(-3);
  AddZeroPointOffset(1, 2, 3, 4, 5, true);
  AddZeroPointOffset(0, 0, 0, 0, 5, false);
  AddArcBlock(1, 1, 0, 1.5, true);
  AddArcBlock(0, 0, 0, 0, false);
  const std::vector<TJobElement> list = MainList();
  ASSERT_EQ(list.size(), 7u);
  const int32_t types[] = {etSpeeds, etDwell, etOutput, etZeroOffsetDefine, etZeroOffsetSelect, etArcBegin, etArcEnd};
  // The pen is up throughout, yet speeds, dwell and output elements do not carry the pen-up mark.
  const bool penUp[] = {false, false, false, true, true, true, true};
  // Both zero offset elements hold their own number 5 in the tool field; the others hold the
  // selected tool 2.
  const int32_t tools[] = {2, 2, 2, 5, 5, 2, 2};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(ElementType(list[i]), types[i]) << i;
    EXPECT_EQ(IsPenUpElement(list[i]), penUp[i]) << i;
    EXPECT_EQ(list[i].tool, tools[i]) << i;
    EXPECT_TRUE(list[i].flags & kElementMark);
  }
  EXPECT_EQ(gJobExtents.offsetMaxX, 1);
  EXPECT_EQ(gJobExtents.offsetMinX, 0);
}

TEST_F(ElementBuilderTest, MirroredArcsTurnTheOtherWay) {
  SetParameter(param::SPX, 1);
  SetParameter(param::SPY, 1);
  EnableTransformByParams();
  AddArcBlock(3, 4, 0, 1.5, true);
  EXPECT_EQ(Last().value1, -3.0);
  EXPECT_EQ(Last().value2, -4.0);
  EXPECT_EQ(Last().value4, 1.5);  // negated twice
  SetParameter(param::SPY, 0);
  // The transform is not enabled again, so this arc shows that the mirror parameters are read at
  // each call. One mirror is left, and it reverses the turn.
  AddArcBlock(3, 4, 0, 1.5, true);
  EXPECT_EQ(Last().value4, -1.5);
}

TEST_F(ElementBuilderTest, SubprogramListsAreBuiltOnceAndTheMainListGoesOn) {
  AddDwell(1);
  BeginSubprogram(3);
  AddDwell(30);
  BeginSubprogram(0);
  AddDwell(2);
  BeginSubprogram(3);  // not empty: stays in the main list
  AddDwell(3);
  // Numbers 21 and -1 open no list either, so the next dwell becomes the fourth element of the
  // main list.
  BeginSubprogram(21);
  BeginSubprogram(-1);
  AddDwell(4);
  ASSERT_EQ(MainList().size(), 4u);
  EXPECT_EQ(MainList()[3].value1, 4.0);
  ASSERT_NE(JobListHead(3), nullptr);
  // A single element proves that the second attempt to open list 3 added nothing to it.
  EXPECT_EQ(JobListHead(3)->next, nullptr);
  EXPECT_TRUE(JobListLinksConsistent());
}

// List 3 calls list 5; the extents walk comes back to the element after the call.
TEST_F(ElementBuilderTest, ExtentsFollowNestedCallsAndComeBack) {
  SetParameter(param::SP, dfDinIso);
  PenDown();
  AddSubprogramCall(3);
  BeginSubprogram(3);
  AddAxisMove(10, 10, -1, 0, 7);
  AddSubprogramCall(5);
  // This move lies beyond the one in list 5, so a walk that failed to return here would stop at X
  // 20, Y 10 and Z -2.
  AddAxisMove(30, 40, -3, 0, 7);
  BeginSubprogram(5);
  AddAxisMove(20, 5, -2, 0, 7);
  BeginSubprogram(0);
  ComputeJobExtents();
  EXPECT_EQ(gJobExtents.minX, 10.0);
  EXPECT_EQ(gJobExtents.maxX, 30.0);
  EXPECT_EQ(gJobExtents.minY, 5.0);
  EXPECT_EQ(gJobExtents.maxY, 40.0);
  EXPECT_EQ(gJobExtents.minZ, -3.0);
  EXPECT_EQ(gJobExtents.maxZ, -1.0);
}

TEST_F(ElementBuilderTest, RelativeMovesAndPenUpZInTheExtentsWalk) {
  AddCoordinateMode(0);
  PenDown();
  AddAxisMove(10, 0, 0, 0, 1);
  AddAxisMove(0, 0, -5, 0, 4);  // Z only: X stays at 10
  PenUp();
  // Relative to Z -5 this ends at -25, which goes to the separate pen-up minimum and leaves minZ
  // alone.
  AddAxisMove(0, 0, -20, 0, 4);
  ComputeJobExtents();
  EXPECT_EQ(gJobExtents.maxX, 10.0);
  EXPECT_EQ(gJobExtents.minZ, -5.0);
  EXPECT_EQ(gJobExtents.penUpMinZ, -25.0);
}

// Positions are whole units (truncated); extents already widened by the
// builder are kept where the moves stay inside them.
TEST_F(ElementBuilderTest, ExtentsWalkTruncatesAndKeepsWiderExtents) {
  SetParameter(param::SP, dfDinIso);
  WidenExtentsXY(-7.5, 100.25);
  PenDown();
  // Truncation is toward zero: 3.7 counts as 3, -2.9 as -2 and -1.5 as -1.
  AddAxisMove(3.7, -2.9, -1.5, 0, 7);
  PenUp();
  AddAxisMove(-50.9, 0, -30, 0, 7);  // pen up: only its Z counts, apart
  ComputeJobExtents();
  EXPECT_EQ(gJobExtents.minX, -7.5);
  EXPECT_EQ(gJobExtents.maxX, 3.0);
  EXPECT_EQ(gJobExtents.minY, -2.0);
  EXPECT_EQ(gJobExtents.maxY, 100.25);
  EXPECT_EQ(gJobExtents.minZ, -1.0);
  EXPECT_EQ(gJobExtents.maxZ, -1.0);
  EXPECT_EQ(gJobExtents.penUpMinZ, -30.0);
}

TEST_F(ElementBuilderTest, RecursiveAndSelfCallsAreRefused) {
  PenDown();
  AddSubprogramCall(1);
  BeginSubprogram(1);
  AddAxisMove(1, 1, 0, 0, 3);
  AddSubprogramCall(2);
  AddSubprogramCall(1);
  BeginSubprogram(2);
  AddAxisMove(2, 2, 0, 0, 3);
  // Closes the loop 1, 2, 1, besides the call of list 1 to itself; following either would never
  // end.
  AddSubprogramCall(1);
  AddSubprogramCall(0);
  AddSubprogramCall(-4);
  BeginSubprogram(0);
  ComputeJobExtents();  // must come back
  EXPECT_EQ(gJobExtents.maxX, 2.0);
  // Depth 0 means that the walk has left each call it entered.
  EXPECT_EQ(gJobWalk.depth, 0);
}

TEST_F(ElementBuilderTest, RunningOutOfMemoryShowsOneErrorAndAbortsTheConversion) {
  JobElementPool().SetLimit(2);
  for (int i = 0; i < 5; ++i) AddDwell(i);
  EXPECT_EQ(MainList().size(), 2u);
  // The counter also takes in the three refused elements, so it can exceed the length of the list.
  EXPECT_EQ(GetElementCount(), 5);
  EXPECT_TRUE(gConvertAbort);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Speicher zu klein");
  // The flag is global and would outlast this test.
  gConvertAbort = 0;
}

}  // namespace
