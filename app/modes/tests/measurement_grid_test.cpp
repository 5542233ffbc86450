// Measurement grids without the machine: the MES file written and read back,
// damaged files refused, the DIN/ISO export, inverting and mirroring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden_file.h"
#include "modes/digitize/grid_program.h"
#include "modes/digitize/grid_transform.h"
#include "modes/digitize/measurement_file.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/file_bytes.h"

namespace {

// 3 x 2 over X 0..10 mm, Y 0..5 mm, spacing 5 mm, start height -2 mm.
TMeasurementGrid Grid3x2() {
  // Heights are stored row by row from minY upward, X running fastest: the first three belong to Y
  // 0, the last three to Y 5 mm. All lengths are in micrometres.
  TMeasurementGrid grid;
  grid.nx = 3, grid.ny = 2;
  // The bounds, spacings and counts have to agree: 10000 / 5000 + 1 = 3 columns and 5000 / 5000 +
  // 1 = 2 rows. Change one and the others must follow, or the parser refuses the saved file.
  grid.minX = 0, grid.maxX = 10000, grid.minY = 0, grid.maxY = 5000;
  grid.diffX = 5000, grid.diffY = 5000, grid.startZ = -2000;
  grid.z = {-3000, -2500, -2000, -1000, -1500, -2750};
  return grid;
}


// Compares every field the tests fill, heights included, so it serves both for a round trip and
// for proving that a refused load left its target alone.
bool SameGrid(const TMeasurementGrid& a, const TMeasurementGrid& b) {
  return a.nx == b.nx && a.ny == b.ny && a.minX == b.minX && a.maxX == b.maxX && a.minY == b.minY &&
         a.maxY == b.maxY && a.diffX == b.diffX && a.diffY == b.diffY && a.startZ == b.startZ && a.z == b.z;
}

// Checks the writer against stored bytes before the reader is used, so a writer and reader that
// share the same mistake cannot pass by agreeing with each other.
TEST(MeasurementFile, SavedWithCrLfAndReadBackWithEitherLineEnd) {
  torvik_test::TempFolder folder;
  const std::string path = folder.file("GRID.MES");
  ASSERT_TRUE(SaveMeasurementFile(path, Grid3x2()));
  const std::string bytes = torvik_test::FileBytes(path);
  EXPECT_EQ(bytes, torvik_test::FileBytes(torvik_test::TestData("golden/grid_3x2.mes")));

  TMeasurementGrid read;
  std::string problem;
  ASSERT_TRUE(LoadMeasurementFile(path, read, problem)) << problem;
  EXPECT_TRUE(SameGrid(read, Grid3x2()));
  std::string lf = bytes;
  // Dropping every carriage return leaves the same text with bare line feeds, which must parse to
  // the same grid.
  std::erase(lf, '\r');
  TMeasurementGrid fromLf;
  ASSERT_TRUE(ParseMeasurementFile(lf, fromLf, problem)) << problem;
  EXPECT_TRUE(SameGrid(fromLf, Grid3x2()));
}

TEST(MeasurementFile, DamagedFilesAreRefusedAndTheGridStays) {
  // Five of the six points a 3 x 2 grid needs. The missing one is X:10000 Y:5000, which a case can
  // append in its own form, such as a height of 4294967296 that no 32-bit number holds.
  const std::string points = "X:0 Y:0 Z:1\nX:5000 Y:0 Z:2\nX:10000 Y:0 Z:3\nX:0 Y:5000 Z:4\nX:5000 Y:5000 Z:5\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"short header", "3 2 0 10000 0 5000\n"},
      {"one point short", "3 2 0 10000 0 5000 5000 5000 -2000\n" + points},
      {"a point too many", "3 2 0 10000 0 5000 5000 5000 -2000\n" + points + "X:10000 Y:5000 Z:6\nX:0 Y:0 Z:0\n"},
      {"zero spacing", "3 2 0 10000 0 5000 0 5000 -2000\n" + points},
      {"spacing below 10", "3 2 0 20 0 5000 9 5000 -2000\n" + points},
      {"one column", "1 2 0 0 0 5000 5000 5000 -2000\nX:0 Y:0 Z:1\nX:0 Y:5000 Z:2\n"},
      {"huge counts", "100000 100000 0 499995000 0 499995000 5000 5000 0\n" + points},
      {"negative count", "-3 -2 0 10000 0 5000 5000 5000 -2000\n" + points},
      {"counts beyond the area", "4 2 0 10000 0 5000 5000 5000 -2000\n" + points},
      {"number beyond 32 bits", "3 2 0 10000 0 5000 5000 5000 -2000\n" + points + "X:10000 Y:5000 Z:4294967296\n"},
      {"malformed point", "3 2 0 10000 0 5000 5000 5000 -2000\n" + points + "X:10000 Y:5000 Z:6x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A filled grid for each case, so that a parser storing values before it has accepted the
    // whole text would be noticed below.
    TMeasurementGrid grid = Grid3x2();
    std::string problem;
    EXPECT_FALSE(ParseMeasurementFile(c.text, grid, problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_TRUE(SameGrid(grid, Grid3x2()));
  }
}

TEST(MeasurementFile, AMissingFileIsRefused) {
  torvik_test::TempFolder folder;
  TMeasurementGrid grid = Grid3x2();
  std::string problem;
  EXPECT_FALSE(LoadMeasurementFile(folder.file("NONE.MES"), grid, problem));
  EXPECT_TRUE(SameGrid(grid, Grid3x2()));
}

TEST(GridProgram, TwoByTwoWithoutOptions) {
  TMeasurementGrid grid;
  grid.nx = 2, grid.ny = 2, grid.maxX = 5000, grid.maxY = 5000, grid.diffX = 5000, grid.diffY = 5000;
  grid.startZ = -1000;
  // The program gives heights relative to startZ and in millimetres: -1500 - (-1000) = -500
  // becomes Z-0.500, and -1250 becomes Z-0.250. Without alternation the second row starts at X0
  // again, after a lift to Z0.000.
  grid.z = {-1500, -1000, -500, -1250};
  EXPECT_EQ(FormatGridProgram(grid, {.alternate = false, .crosswise = false}),
            "%noname\nG90 T1 M6\nM3 M7\nG0 Z0.000\nG0 X0.000 Y0.000\nG1 X0.000 Y0.000 Z-0.500\n"
            "G1 X5.000 Y0.000 Z0.000\nG0 Z0.000\nG1 X0.000 Y5.000\nG1 X0.000 Y5.000 Z0.500\n"
            "G1 X5.000 Y5.000 Z-0.250\nG0 Z0\nM5 M9\nM30\n");
}

TEST(GridProgram, ExportsByOptions) {
  const struct {
    TGridProgramOptions options;
    const char* golden;
  } cases[] = {
      {{.alternate = true, .crosswise = true}, "golden/grid_3x2_alternate_crosswise.cnc"},
      {{.alternate = false, .crosswise = true}, "golden/grid_3x2_crosswise.cnc"},
      {{.alternate = true, .crosswise = false}, "golden/grid_3x2_alternate.cnc"},
  };
  torvik_test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    // The cases share one file name, so each save also has to replace the previous program
    // completely.
    const std::string path = folder.file("GRID.CNC");
    ASSERT_TRUE(SaveGridProgram(path, Grid3x2(), c.options));
    EXPECT_GOLDEN(torvik_test::TestData(c.golden), torvik_test::FileBytes(path));
  }
}

// Each height is reflected between the lowest and highest one: new z = min + max - z. Here that is
// -4000 - z, so -3000 becomes -1000 and -2750 becomes -1250, while the middle height -2000 stays.
TEST(GridTransform, InvertTurnsTheSurfaceWithinItsRange) {
  TMeasurementGrid grid = Grid3x2();
  ASSERT_TRUE(TransformGrid(grid, TGridTransform::Invert));
  EXPECT_EQ(grid.z, (std::vector<int32_t>{-1000, -1500, -2000, -3000, -2500, -1250}));
}

// The edge row or column is the mirror axis and is not doubled, so 3 columns become 2 * 3 - 1 = 5
// and 2 rows become 3. Only the bound on the mirrored side moves, by the old extent: MirrorRight
// takes maxX from 10000 to 20000, MirrorLeft takes minX from 0 to -10000.
TEST(GridTransform, MirrorsDuplicateToEachSide) {
  const struct {
    TGridTransform kind;
    int32_t nx, ny, minX, maxX, minY, maxY;
    std::vector<int32_t> z;
  } cases[] = {
      {TGridTransform::MirrorRight, 5, 2, 0, 20000, 0, 5000,
       {-3000, -2500, -2000, -2500, -3000, -1000, -1500, -2750, -1500, -1000}},
      {TGridTransform::MirrorLeft, 5, 2, -10000, 10000, 0, 5000,
       {-2000, -2500, -3000, -2500, -2000, -2750, -1500, -1000, -1500, -2750}},
      {TGridTransform::MirrorTop, 3, 3, 0, 10000, 0, 10000,
       {-3000, -2500, -2000, -1000, -1500, -2750, -3000, -2500, -2000}},
      {TGridTransform::MirrorBottom, 3, 3, 0, 10000, -5000, 5000,
       {-1000, -1500, -2750, -3000, -2500, -2000, -1000, -1500, -2750}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int32_t>(c.kind));
    TMeasurementGrid grid = Grid3x2();
    ASSERT_TRUE(TransformGrid(grid, c.kind));
    EXPECT_EQ(grid.nx, c.nx);
    EXPECT_EQ(grid.ny, c.ny);
    EXPECT_EQ(grid.minX, c.minX);
    EXPECT_EQ(grid.maxX, c.maxX);
    EXPECT_EQ(grid.minY, c.minY);
    EXPECT_EQ(grid.maxY, c.maxY);
    EXPECT_EQ(grid.z, c.z);
    // The enlarged grid must still be consistent in itself, for example 20000 / 5000 + 1 = 5
    // columns.
    EXPECT_TRUE(GridProblem(grid).empty());
  }
}

TEST(GridTransform, RefusedBeyondTheCapOrTheCoordinateRange) {
  TMeasurementGrid wide;
  // Bounds are (count - 1) * spacing, so the grid itself is consistent. Mirroring would give 3999
  // x 1500 = 5,998,500 points, and the refusal must come without altering nx.
  wide.nx = 2000, wide.ny = 1500, wide.maxX = 1999 * 10, wide.maxY = 1499 * 10, wide.diffX = 10, wide.diffY = 10;
  wide.z.assign(3'000'000, 0);
  EXPECT_FALSE(TransformGrid(wide, TGridTransform::MirrorRight));
  EXPECT_EQ(wide.nx, 2000);

  TMeasurementGrid far = Grid3x2();
  // Only 3647 units are left below the 32-bit maximum of 2,147,483,647, but mirroring to the right
  // would add the grid's width of 10000 to maxX.
  far.maxX = 2'147'480'000, far.minX = far.maxX - 10000;
  EXPECT_FALSE(TransformGrid(far, TGridTransform::MirrorRight));
  EXPECT_EQ(far.nx, 3);
}

}  // namespace
