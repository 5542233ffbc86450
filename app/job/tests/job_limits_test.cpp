// The job limit check and the fit of the job to the machine table.
#include <gtest/gtest.h>

#include <functional>

#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "job/load/job_origin.h"
#include "job/model/job_extents.h"
#include "job/runner/job_limits.h"
#include "job/tests/job_fixture.h"

namespace {

// The fixture pairs a job of known size with a machine it fits, so a test can disturb a limit or
// two and read the code that CheckJobLimits returns. SetMachine undoes an earlier case's changes
// for the parameters it lists; a case that touches others has to reset them itself.
class JobLimitsTest : public JobTest {
 protected:
  // A job of 100 x 50 mm (1/40 mm units) with its origin at 0, 0.
  void LoadJob100x50() {
    // 4000 units / 40 = 100 mm. The origin is zeroed after the load so that UX and UY alone place
    // the job.
    LoadText("IN;SP1;PU0,0;PD4000,0,4000,2000;PU;");
    gJobOriginX = gJobOriginY = 0.0;
  }
  // A machine whose table and working area hold that job at (10, 10) mm.
  static void SetMachine() {
    // Values are in 1/1000 mm and Z grows downwards. The job covers X 10000 to 110000 and Y 10000
    // to 60000, its lifted Z is 20000 - 5000 = 15000 and its deepest 20000 + 1000 = 21000. The
    // working area ends before the table, so a case can leave the one and stay inside the other.
    const std::pair<int32_t, int32_t> values[] = {
        {param::NX, 0},     {param::MX, 300000},   {param::NY, 0},     {param::MY, 200000},
        {param::NZ, 0},     {param::MZ, 60000},    {param::ABNX, 0},   {param::ABMX, 200000},
        {param::ABNY, 0},   {param::ABMY, 150000}, {param::ABNZ, 0},   {param::ABMZ, 50000},
        {param::UX, 10000}, {param::UY, 10000},    {param::UZ, 20000}, {param::TLIFT, 5000},
        {param::WT1, 1000}, {param::WW, 1},        {param::SX, 1000},  {param::SY, 1000},
        {param::SZ, 1000},  {param::SP, 0},        {param::MA, 1},
    };
    for (const auto& [number, value] : values) SetParameter(number, value);
  }
};

TEST_F(JobLimitsTest, CodesComeInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int32_t code;
  };
  // Where several limits are broken, the expected code shows which check answers first. UX 250000
  // puts the job's end at 350000, beyond both ABMX 200000 and MX 300000, and gives 2; code 1 needs
  // the wider ABMX. In depth, 20000 + 40000 = 60000 passes ABMZ 50000 but just reaches MZ, hence
  // 5. Three passes of 10000 give 20000 + 1000 + 30000 = 51000, also 5.
  const Case cases[] = {
      {"inside", [] {}, 0},
      {"lifted Z above the table", [] { SetParameter(param::TLIFT, 25000); }, 3},
      {"lifted Z above the working area", [] { SetParameter(param::TLIFT, 25000); SetParameter(param::NZ, -10000); },
       3},
      {"DIN/ISO checks the lifted Z against the working area only",
       [] {
         SetParameter(param::SP, 3);
         SetParameter(param::TLIFT, 25000);
         SetParameter(param::ABNZ, -10000);
       },
       6},
      {"pen-up Z", [] { SetParameter(param::ABNZ, -1000); }, 6},
      {"X beyond the working area", [] { SetParameter(param::UX, 150000); }, 2},
      {"working area before the table", [] { SetParameter(param::UX, 250000); }, 2},
      {"X beyond the table", [] { SetParameter(param::UX, 250000); SetParameter(param::ABMX, 400000); }, 1},
      {"Y below the table", [] { SetParameter(param::UY, -20000); SetParameter(param::ABNY, -50000); }, 1},
      {"deepest tool below the working area", [] { SetParameter(param::WT1, 40000); }, 5},
      {"deepest tool below the table", [] { SetParameter(param::WT1, 45000); SetParameter(param::ABMZ, 70000); }, 4},
      {"passes count into the depth", [] { SetParameter(param::WPW1, 3); SetParameter(param::WZK1, 10000); }, 5},
      {"a tool the job does not use", [] { SetParameter(param::WT1 + 1, 90000); }, 0},
      {"without tool change the active tool",
       [] {
         SetParameter(param::WW, 0);
         SetParameter(param::WT1 + 1, 45000);
         gActiveTool = 2;
       },
       5},
  };
  LoadJob100x50();
  for (const Case& c : cases) {
    SetMachine();
    // SetMachine leaves these alone, so values from an earlier case would leak into the next. WZK1
    // may keep its 10000, as it adds nothing while WPW1 is 0.
    SetParameter(param::WPW1, 0);
    SetParameter(param::WT1 + 1, 0);
    gActiveTool = 0;
    c.change();
    EXPECT_EQ(CheckJobLimits(), c.code) << c.what;
  }
}

TEST_F(JobLimitsTest, JobZBelowTheWorkingAreaButInsideTheTableIsCode5) {
  LoadJob100x50();
  SetMachine();
  // The extents are overwritten after the load to give the job a Z range: 20000 - 10000 = 10000 at
  // its top. The lifted Z, 15000, stays inside ABNZ 12000, so code 3 does not come first.
  gJobExtents.minZ = -400;  // -10 mm above UZ
  gJobExtents.maxZ = 400;
  gJobExtents.penUpMinZ = 0;
  SetParameter(param::ABNZ, 12000);  // the lowest Z, 10000, lies above ABNZ but below NZ 0
  EXPECT_EQ(CheckJobLimits(), 5);
}

TEST_F(JobLimitsTest, FitScalesTheJobToTheTable) {
  LoadText("IN;SP1;PU0,0;PD4000,0,4000,4000;PU;");  // 100 x 100 mm
  struct Case {
    int32_t command, nx, mx, ny, my;
    int32_t result, scale;
  };
  // The smaller of the two ratios sets both scales: 200 / 100 and 100 / 100 give 1.0, which
  // command 2 cuts to 900 and command 3 keeps. Refused calls return 1 and leave the scale alone.
  const Case cases[] = {
      {2, 0, 200000, 0, 100000, 0, 900},   // 200 x 100 mm: the height decides
      {3, 0, 200000, 0, 100000, 0, 1000},
      {3, 0, 150000, 0, 300000, 0, 1500},  // the width decides
      {2, 0, 0, 0, 100000, 1, 1000},       // no table in X
      {2, 0, 200000, 0, 0, 1, 1000},       // no table in Y
      {2, 200000, 0, 0, 100000, 1, 1000},  // MX below NX
      {4, 0, 200000, 0, 100000, 1, 1000},  // no such command
      {0, 0, 200000, 0, 100000, 1, 1000},
  };
  for (const Case& c : cases) {
    // Reset for each case, or the 1500 of the third would still stand in the refused ones.
    SetParameter(param::SX, 1000);
    SetParameter(param::SY, 1000);
    SetParameter(param::NX, c.nx);
    SetParameter(param::MX, c.mx);
    SetParameter(param::NY, c.ny);
    SetParameter(param::MY, c.my);
    EXPECT_EQ(FitJobToTable(c.command), c.result) << c.command << " " << c.mx;
    EXPECT_EQ(gParamTable[param::SX].value, c.scale) << c.command << " " << c.mx;
    EXPECT_EQ(gParamTable[param::SY].value, c.scale) << c.command << " " << c.mx;
  }
}

TEST_F(JobLimitsTest, AJobWithoutWidthOrHeightIsNotScaled) {
  for (const char* job : {"IN;SP1;PU0,0;PD0,4000;PU;", "IN;SP1;PU0,0;PD4000,0;PU;"}) {
    LoadText(job);
    // An odd scale shows that a refused fit writes nothing, not even the neutral 1000. The table
    // itself is valid here, so the refusal comes from the job's missing width or height.
    SetParameter(param::SX, 1234);
    SetParameter(param::SY, 1234);
    SetParameter(param::NX, 0);
    SetParameter(param::MX, 200000);
    SetParameter(param::NY, 0);
    SetParameter(param::MY, 100000);
    EXPECT_EQ(FitJobToTable(2), 1) << job;
    EXPECT_EQ(gParamTable[param::SX].value, 1234) << job;
    EXPECT_EQ(gParamTable[param::SY].value, 1234) << job;
  }
}

TEST_F(JobLimitsTest, CentringPlacesTheZeroPointByTheReferenceMode) {
  LoadText("IN;SP1;PU0,0;PD4000,0,4000,2000;PU;");  // 100 x 50 mm
  struct Case {
    int32_t np, ux, uy;
  };
  // Table 200 x 100 mm: centre (100, 50) mm; job centre (50, 25) mm, job minimum 0.
  const Case cases[] = {{0, 50000, 25000},  {1, 50000, 25000},  {2, 100000, 50000},
                        {3, 150000, 25000}, {4, 150000, 50000}, {5, 50000, 75000}};
  // The centred job covers X 50000 to 150000 and Y 25000 to 75000. Mode 0 puts the zero point at
  // its minimum corner, mode 2 at its centre, and mode 3 at the largest X with the smallest Y.
  for (const Case& c : cases) {
    SetParameter(param::NX, 0);
    SetParameter(param::MX, 200000);
    SetParameter(param::NY, 0);
    SetParameter(param::MY, 100000);
    SetParameter(param::NP, c.np);
    SetParameter(param::SX, 1000);
    SetParameter(param::SY, 1000);
    // Cleared in each round, so the 1 checked below comes from this call.
    gPositionChanged = 0;
    EXPECT_EQ(FitJobToTable(1), 0) << c.np;
    EXPECT_EQ(gParamTable[param::UX].value, c.ux) << c.np;
    EXPECT_EQ(gParamTable[param::UY].value, c.uy) << c.np;
    EXPECT_EQ(gPositionChanged, 1);
  }
}

}  // namespace
