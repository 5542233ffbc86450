// The passes over the main list after a conversion.
#include <gtest/gtest.h>

#include "core/base/controller_status.h"
#include "job/job_install.h"
#include "job/load/conversion.h"
#include "job/load/job_stream.h"
#include "job/load/post_passes.h"
#include "job/model/chord_fill.h"
#include "job/model/chord_runs.h"
#include "job/model/element_builder.h"
#include "job/model/data_format.h"
#include "job/model/element_dump.h"
#include "job/model/element_pool.h"
#include "job/model/job_extents.h"
#include "job/model/packed_arcs.h"
#include "job/tests/job_fixture.h"
#include "core/base/param_numbers.h"

namespace {

class PostPassesTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    StartConversion();
  }
  // "x,y" of moves (u pen up), "M" for a dispensing-off mark, "t<type>" else.
  static std::string Path() {
    std::string text;
    for (const TJobElement& e : MainList()) {
      if (!text.empty()) text += ' ';
      if (ElementType(e) == etDispenseOff) {
        text += 'M';
      } else if (IsMoveElement(e)) {
        char item[64];
        std::snprintf(item, sizeof item, "%g,%g%s", e.value1, e.value2, IsPenUpElement(e) ? "u" : "");
        text += item;
      } else {
        text += "t" + std::to_string(ElementType(e));
      }
    }
    return text;
  }
};

TEST_F(PostPassesTest, PointsCloserThanTheThresholdMerge) {
  SetParameter(param::MA, 3);  // "1/1000 mm": t = 1000 * CVMIN 5 / 1000 = 5
  SetParameter(param::CVMIN, 5);
  SelectTool(1);
  AddLineXY(0, 0);
  PenDown();
  AddLineXY(1000, 1000);
  AddLineXY(1004, 1000);  // 0.004 mm on
  AddLineXY(1009, 1000);
  AddLineXY(2000, 1000);
  const int32_t before = GetElementCount();
  JoinShortVectors();
  EXPECT_EQ(Path(), "0,0u 1000,1000 1009,1000 2000,1000");
  EXPECT_EQ(GetElementCount(), before - 1);
  EXPECT_TRUE(JobListLinksConsistent());
}

TEST_F(PostPassesTest, DistancesBeyondTheThirtyTwoBitRangeAreNeverShort) {
  SetParameter(param::MA, 3);
  SetParameter(param::CVMIN, 5);
  SelectTool(1);
  PenDown();
  AddLineXY(3e9, 0);
  AddLineXY(0, 0);  // 3e9 back: beyond the 32-bit range in the negative direction
  AddLineXY(3e9, 0);
  JoinShortVectors();
  EXPECT_EQ(Path(), "3e+09,0 0,0 3e+09,0");
  AddCoordinateMode(0);
  AddLineXY(1, 0);
  AddLineXY(-3e9, 0);
  JoinShortVectors();
  EXPECT_EQ(Path(), "3e+09,0 0,0 3e+09,0 t7 1,0 -3e+09,0");
}

TEST_F(PostPassesTest, RelativeShortMovesAddUp) {
  SetParameter(param::MA, 3);
  SetParameter(param::CVMIN, 5);
  SelectTool(1);
  PenDown();
  AddCoordinateMode(0);
  AddLineXY(2, 1);
  AddLineXY(2, 2);
  AddLineXY(300, 0);
  JoinShortVectors();
  EXPECT_EQ(Path(), "t7 4,3 300,0");
}

TEST_F(PostPassesTest, ThresholdFromTheCircleResolutionAndOffSwitch) {
  // KR 5 not above CVMIN 20: t = 1000 * 5 / 1000 - 1 = 4.
  SetParameter(param::MA, 3);
  SetParameter(param::CVMIN, 20);
  SetParameter(param::KR, 5);
  SelectTool(1);
  PenDown();
  AddLineXY(0, 0);
  AddLineXY(4, 0);
  AddLineXY(7, 0);
  JoinShortVectors();
  EXPECT_EQ(Path(), "0,0 4,0");
  SetParameter(param::CVMIN, 0);
  AddLineXY(5, 0);
  JoinShortVectors();
  EXPECT_EQ(Path(), "0,0 4,0 5,0");
}

TEST_F(PostPassesTest, PenUpReturnsToTheOriginGoUnlessADrawingStartsThere) {
  // Drawn only at positive coordinates: both returns to (0, 0) go.
  LoadText("IN;SP1;PU0,0;PU100,100;PD200,100,200,200;PU0,0;");
  EXPECT_EQ(Path(), "100,100u 100,100 200,100 200,200 200,200u");
  // A drawing that starts at (0, 0) keeps its approach, shifted in X.
  LoadText("IN;SP1;PU0,0;PD100,0,100,100;PU0,0;");
  EXPECT_EQ(Path(), "0.0001,0u 100,0 100,100 100,100u 0,0u");
  // Every return of a run looks past the run.
  LoadText("IN;SP1;PU0,0;PU0,0;SP0;PU0,0;PD100,0;PU0,0;PU0,0;PU5,5;PD5,6;PU0,0;PU0,0;");
  EXPECT_EQ(Path(), "0.0001,0u 0.0001,0u t3 0.0001,0u 100,0 100,0u 0,0u 0,0u 5,5u 5,5 5,6 5,6u 0,0u 0,0u");
}

// The loader drops the returns in the join's walk: the same list as the
// join followed by the drop, with short moves next to returns, returns in a
// row, at the head and at the end, for drawings away from and at the origin.
TEST_F(PostPassesTest, ReturnsDroppedInTheJoinAsAfterIt) {
  SetParameter(param::MA, 3);
  SetParameter(param::CVMIN, 5);
  const char* const texts[] = {
      "IN;SP1;PU0,0;PU100,100;PD200,100,202,100,300,100;PU0,0;PU0,0;PD303,100,304,100;PU0,0;",
      "IN;SP1;PU0,0;PD100,0,101,0,100,100;PU0,0;PD0,0,2,0;PU0,0;",
      "IN;SP1;PU50,50;PD51,50;PU0,0;PD52,50,53,50;PR;PD1,1,1,1;PU0,0;PA0,0;",
      "IN;SP1;PU10,10;PD20,20;PU0,0;SP2;PU0,0;PD20,21,20,22;",
      "IN;SP1;PU5,5;PU0,0;PU0,0;SP0;PU0,0;PD100,0;PU0,0;PU0,0;PU5,5;PD5,6;PU0,0;PU0,0;",
  };
  for (const char* text : texts) {
    // Read alone, the extents take in the returns: with the drawing made to
    // lie away from the origin the returns go, else they stay.
    for (const bool away : {false, true}) {
      const auto read = [this, text, away] {
        ReadWithReaderAlone(dfHpgl, text);
        if (away) gJobExtents.minX = gJobExtents.minY = 1.0;
      };
      read();
      JoinShortVectors();
      DropPenUpsToOrigin();
      const std::string expected = DumpJobElements();
      const int32_t expectedCount = GetElementCount();
      read();
      JoinShortVectorsDroppingPenUpsToOrigin();
      EXPECT_EQ(DumpJobElements(), expected) << text << away;
      EXPECT_EQ(GetElementCount(), expectedCount) << text << away;
      EXPECT_TRUE(JobListLinksConsistent()) << text << away;
    }
  }
}

TEST_F(PostPassesTest, APenUpSpindleOffElementIsNoReturnToTheOrigin) {
  LoadText("IN;SP1;PU50,50;PD60,60;PU;SP0;PU70,70;");
  EXPECT_NE(Path().find("t3"), std::string::npos);
}

// The loader walks DIN/ISO extents in its short-vector pass: the same
// elements and extents as the reader's walk followed by the join.
TEST_F(PostPassesTest, TheLoaderJoinsAndWalksExtentsAsTheReaderAndJoinWould) {
  InstallJob();
  SetParameter(param::CVMIN, 5);  // 5 file units (micrometres)
  SetParameter(param::KR, 100);
  const std::string program =
      "G98 L3\nG1 X-5 Y50 Z-4\nG98\n"                  // subprogram 3
      "G0 X0 Y0 Z5\nG1 Z-1\nG1 X30 Y0\nG1 X30.004 Y0\n"  // the short move holds the largest X
      "L3\nG91\nG1 X0.002 Y0.001\nG1 X0.001 Y0.001\nG1 X-40 Y-30 Z-2\n"
      "G90\nG0 Z-20\n";
  ReadWithReaderAlone(dfDinIso, program);
  const int32_t readCount = GetElementCount();
  JoinShortVectors();
  const std::string expected = DumpJobElements();
  const TJobExtents expectedExtents = gJobExtents;
  ASSERT_EQ(GetElementCount(), readCount - 2);  // one absolute and one relative join
  ASSERT_EQ(expectedExtents.maxX, 30004.0);

  LoadText(program, "job.cnc");
  EXPECT_EQ(DumpJobElements(), expected);
  EXPECT_EQ(gJobExtents.minZ, expectedExtents.minZ);
  EXPECT_EQ(gJobExtents.maxZ, expectedExtents.maxZ);
  EXPECT_EQ(gJobExtents.penUpMinZ, expectedExtents.penUpMinZ);
  EXPECT_TRUE(JobListLinksConsistent());
}

// Arcs whose chord runs the loader may pass over whole. The highest X and Z
// lie inside runs passed over whole; the lowest X and the highest Y are
// reached by relative moves from where runs left the walk.
constexpr const char* kArcRunProgram =
    "G98 L4\nG91\nG1 X0.001\nG98\n"  // subprogram 4 ends relative
    "G90\nG0 X0 Y0 Z5\nG1 Z-1\nG1 X10 Y0\n"
    "G2 X25 Y-15 I15 J0\nG2 X10 Y0 I0 J15\n"  // chords of 100 micrometres
    "G3 X10.03 Y0.03 I0.015 J0.015\n"         // chords of 1.5 micrometres: joined
    "G1 X10.06\nG2 X10.09 Z-1.001 I0.015 J0\n"  // a helix, whose first chord joins the move before
    "G18 G2 X20 Z-3 I8 K0\nG17\n"             // Y stands still in the XZ plane
    "G91 G1 X-30\nG90\n"
    "G0 X0 Y0\nL4\nG2 X2 Y0 I1 J0\n"           // read absolute, walked relative
    "G91\nG2 X0.02 Y0 I0.01 J0\nG90\nG0 Z5\n";  // relative chords of 1 micrometre: joined

void ExpectExtentsEqual(const TJobExtents& expected) {
  for (const auto field : {&TJobExtents::minX, &TJobExtents::maxX, &TJobExtents::minY, &TJobExtents::maxY,
                           &TJobExtents::minZ, &TJobExtents::maxZ, &TJobExtents::penUpMinZ}) {
    EXPECT_EQ(gJobExtents.*field, expected.*field);
  }
}

// The loader passes over runs of arc chords whole where nothing in them can
// change: the same elements and extents as walking them chord by chord,
// also where a run's chords are short, where its first chord is joined to
// the move before, where a subprogram left the walk relative and for
// relative arcs.
TEST_F(PostPassesTest, ArcChordsPassedOverWholeJoinAndWidenAsChordByChord) {
  InstallJob();
  SetParameter(param::CVMIN, 5);  // 5 file units (micrometres)
  SetParameter(param::KR, 100);   // chords of 100 micrometres
  const std::string program = kArcRunProgram;
  ReadWithReaderAlone(dfDinIso, program);
  const int32_t readCount = GetElementCount();
  JoinShortVectors();
  const std::string expected = DumpJobElements();
  const TJobExtents expectedExtents = gJobExtents;
  ASSERT_LT(GetElementCount(), readCount - 3);

  LoadText(program, "job.cnc");
  EXPECT_EQ(FirstDifference(DumpJobElements(), expected), std::string::npos);
  ExpectExtentsEqual(expectedExtents);
  EXPECT_TRUE(JobListLinksConsistent());
  EXPECT_TRUE(Messages().empty());
}

// Memory for the records runs out while the chords of the runs recorded
// before still wait to be filled: the join then walks every chord.
TEST_F(PostPassesTest, RunRecordsThatFindNoMemoryLeaveTheJoinChordByChord) {
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  SetParameter(param::CVMIN, 5);
  SetParameter(param::KR, 100);
  LoadText(kArcRunProgram, "job.cnc");
  ASSERT_TRUE(Messages().empty());
  const std::string expected = DumpJobElements();
  const TJobExtents expectedExtents = gJobExtents;

  const int32_t threadedFrom = ChordFillThreadedFrom();
  SetChordFillThreadedFrom(0);  // every chord waits for FinishChordFills
  SetChordRunLimit(1);
  LoadText(kArcRunProgram, "job.cnc");
  SetChordRunLimit(0);
  SetChordFillThreadedFrom(threadedFrom);
  EXPECT_EQ(FirstDifference(DumpJobElements(), expected), std::string::npos);
  ExpectExtentsEqual(expectedExtents);
  EXPECT_TRUE(JobListLinksConsistent());
  EXPECT_TRUE(Messages().empty());
}

// Every arc worth it is packed while the object lives.
class TPackEveryArc {
 public:
  TPackEveryArc() { SetArcPackingFrom(0); }
  ~TPackEveryArc() { SetArcPackingFrom(from_); }
  TPackEveryArc(const TPackEveryArc&) = delete;
  TPackEveryArc& operator=(const TPackEveryArc&) = delete;

 private:
  const int32_t from_ = ArcPackingFrom();
};

// Arcs packed in one element each load as their chords would: the same
// elements, extents and stream, with and without the join, and with
// dispensing marks. The join unpacks those it changes, the stream and the
// dispensing marks the others.
TEST_F(PostPassesTest, PackedArcsJoinWidenStreamAndTakeMarksAsTheirChords) {
  struct TCase {
    const char* name;
    int32_t threshold;  // CVMIN; 0: no join
    bool dispensing;
  };
  const TCase cases[] = {{"join", 5, false}, {"no join", 0, false}, {"join and marks", 5, true}};
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  SetParameter(param::KR, 100);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetParameter(param::CVMIN, c.threshold);
    gJobFeaturesEnabled = c.dispensing ? 1 : 0;
    SetParameter(param::DSAUS, c.dispensing ? 1 : 0);
    LoadText(kArcRunProgram, "job.cnc");
    InsertDispenseOffMarks();
    const std::string chords = DumpJobElements();
    const TJobExtents extents = gJobExtents;
    const std::string streamed = StreamedJob();
    ASSERT_EQ(PackedArcCount(), 0);

    const TPackEveryArc packing;
    LoadText(kArcRunProgram, "job.cnc");
    EXPECT_GT(PackedArcCount(), 0);
    EXPECT_EQ(FirstDifference(DumpJobElements(), chords), std::string::npos);
    ExpectExtentsEqual(extents);
    InsertDispenseOffMarks();
    EXPECT_EQ(PackedArcCount() == 0, c.dispensing);
    EXPECT_EQ(FirstDifference(StreamedJob(), streamed), std::string::npos);
    EXPECT_EQ(PackedArcCount(), 0);
    EXPECT_EQ(FirstDifference(DumpJobElements(), chords), std::string::npos);
    EXPECT_TRUE(JobListLinksConsistent());
    EXPECT_TRUE(Messages().empty());
  }
}

// A packed arc passed over whole in the other planes, and one whose first
// chord a join removes, widen the extents as their chords do.
TEST_F(PostPassesTest, PackedArcsWidenTheExtentsAsTheirChords) {
  struct TCase {
    const char* name;
    const char* program;
    int32_t threshold;  // CVMIN
  };
  const TCase cases[] = {
      {"axes standing still",
       "G0 X0 Y55 Z0\nG18 G2 X20 Z0 I10 K0\nG0 X-33 Y0\nG19 G2 Y20 Z0 J10 K0\nG0 Z5\n", 5},
      // The first chord of the helix, its largest X, is joined into the move before.
      {"first chord joined", "G0 X0 Y0 Z0\nG1 X0.996195 Y-0.087156\nG3 X0 Y1 Z-1.1 I-0.996195 J0.087156\n", 150},
  };
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  SetParameter(param::KR, 200);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetParameter(param::CVMIN, c.threshold);
    LoadText(c.program, "job.cnc");
    ASSERT_TRUE(Messages().empty());
    const std::string chords = DumpJobElements();
    const TJobExtents extents = gJobExtents;

    const TPackEveryArc packing;
    LoadText(c.program, "job.cnc");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(FirstDifference(DumpJobElements(), chords), std::string::npos);
    ExpectExtentsEqual(extents);
  }
}

// Without the memory for their chords packed arcs stay as they are: the
// stream reads no job and says why; with memory it reads them all.
TEST_F(PostPassesTest, PackedArcsWithoutMemoryForTheirChordsStayPacked) {
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  // A helix ends the list: unpacked, its last chord does.
  const std::string program = "G0 X0 Y0 Z5\nG1 Z-1\nG2 X0 Y0 Z-2 I5 J0\n";
  LoadText(program, "job.cnc");
  const std::string chords = DumpJobElements();
  const std::string streamed = StreamedJob();

  const TPackEveryArc packing;
  LoadText(program, "job.cnc");
  const int32_t packed = PackedArcCount();
  ASSERT_GT(packed, 0);
  // Room for a few chords: those taken go back.
  const std::size_t live = JobElementPool().LiveCount();
  JobElementPool().SetLimit(live + 3);
  EXPECT_FALSE(UnpackAllArcs());
  EXPECT_EQ(JobElementPool().LiveCount(), live);
  EXPECT_EQ(StreamedJob(), "");
  EXPECT_FALSE(Messages().empty());
  EXPECT_EQ(PackedArcCount(), packed);
  EXPECT_EQ(FirstDifference(DumpJobElements(), chords), std::string::npos);
  EXPECT_TRUE(JobListLinksConsistent());

  JobElementPool().SetLimit(0);
  EXPECT_EQ(FirstDifference(StreamedJob(), streamed), std::string::npos);
  EXPECT_EQ(PackedArcCount(), 0);
  EXPECT_TRUE(JobListLinksConsistent());
}

// An arc passed over whole (a helix: no arc end follows its chords) stays
// packed when the move after it is joined into its last chord: nothing
// inside it changes.
TEST_F(PostPassesTest, APackedArcPassedOverWholeStaysPackedWhenTheMoveAfterItJoins) {
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  SetParameter(param::KR, 100);
  SetParameter(param::CVMIN, 5);
  const std::string program = "G90\nG0 X0 Y0 Z5\nG1 Z-1\nG1 X10 Y0\nG2 X25 Y-15 Z-1.5 I15 J0\nG1 X25.002\nG1 X26\nG0 Z5\n";
  LoadText(program, "job.cnc");
  const std::string chords = DumpJobElements();
  const TJobExtents extents = gJobExtents;

  const TPackEveryArc packing;
  LoadText(program, "job.cnc");
  EXPECT_EQ(PackedArcCount(), 1);
  EXPECT_EQ(FirstDifference(DumpJobElements(), chords), std::string::npos);
  ExpectExtentsEqual(extents);
  EXPECT_TRUE(JobListLinksConsistent());
}

class DispenseMarksTest : public PostPassesTest {
 protected:
  void SetUp() override {
    PostPassesTest::SetUp();
    gJobFeaturesEnabled = 1;
    SetParameter(param::MA, 3);
    SetParameter(param::DSAUS, 1);  // 1 mm = 1000 file units
    SelectTool(1);
  }
};

TEST_F(DispenseMarksTest, AMarkStandsTheDistanceBeforeThePathEnd) {
  AddLineXY(0, 10);
  PenDown();
  AddLineXY(3000, 10);
  AddLineXY(3000, 510);
  PenUp();
  InsertDispenseOffMarks();
  // The first segment is split 1000 units (500 + 500) before the end.
  EXPECT_EQ(Path(), "0,10u 0,10 2500,10 M 3000,10 3000,510 3000,510u");
  // Marks are replaced, not added to.
  InsertDispenseOffMarks();
  EXPECT_EQ(Path(), "0,10u 0,10 2500,10 M 3000,10 3000,510 3000,510u");
  const TJobElement mark = MainList()[3];
  EXPECT_EQ(mark.tool, 1);
  EXPECT_FALSE(IsPenUpElement(mark));
  EXPECT_TRUE(JobListLinksConsistent());
}

TEST_F(DispenseMarksTest, ExactDistanceShortPathsAndNonMoves) {
  AddLineXY(0, 10);
  PenDown();
  AddLineXY(400, 10);
  AddDwell(50);  // no geometry: walked over
  AddLineXY(1000, 10);
  AddLineXY(1400, 10);
  PenUp();
  AddLineXY(5000, 10);
  PenDown();
  AddLineXY(5500, 10);  // shorter than the distance: no mark
  PenUp();
  InsertDispenseOffMarks();
  EXPECT_EQ(Path(), "0,10u 0,10 400,10 t5 M 1000,10 1400,10 1400,10u 5000,10u 5000,10 5500,10 5500,10u");
}

TEST_F(DispenseMarksTest, APenUpElementThatIsNoMoveEndsAPathButNotItsWalkBack) {
  AddLineXY(0, 10);
  PenDown();
  AddLineXY(3000, 10);
  AddZeroPointOffset(0, 0, 0, 0, 1, false);  // pen-up flag, no move
  AddLineXY(3400, 10);
  PenUp();
  InsertDispenseOffMarks();
  // Both ends get their mark; the second walks back over the first one's split.
  EXPECT_EQ(Path(), "0,10u 0,10 2000,10 M 2400,10 M 3000,10 t15 3400,10 3400,10u");
  EXPECT_TRUE(JobListLinksConsistent());
}

TEST_F(DispenseMarksTest, RelativePathsSplitTheIncrement) {
  AddCoordinateMode(0);
  AddLineXY(0, 10);
  PenDown();
  AddLineXY(2000, 0);
  AddLineXY(500, 0);
  PenUp();
  InsertDispenseOffMarks();
  EXPECT_EQ(Path(), "t7 0,10u 0,10 1500,0 M 500,0 500,0 500,0u");
}

TEST_F(DispenseMarksTest, NothingWithoutTheDosingOutputOrADistance) {
  AddLineXY(0, 10);
  PenDown();
  AddLineXY(3000, 10);
  PenUp();
  gJobFeaturesEnabled = 0;
  InsertDispenseOffMarks();
  EXPECT_EQ(Path().find('M'), std::string::npos);
  gJobFeaturesEnabled = 1;
  SetParameter(param::DSAUS, 0);
  InsertDispenseOffMarks();
  EXPECT_EQ(Path().find('M'), std::string::npos);
}

}  // namespace
