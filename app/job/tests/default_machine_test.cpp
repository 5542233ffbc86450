// The simulated machine of the default run: the program's parameter file, the
// controller's file and the simulated machine describe one machine, and the
// README's example job starts on it without a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "core/base/param_table.h"
#include "core/params/param_files.h"
#include "job/load/job_loader.h"
#include "job/runner/job_limits.h"
#include "job/tests/job_fixture.h"

namespace {

// The controller's "KEY=value" lines.
std::map<std::string, std::string> ControllerFile() {
  std::ifstream file(std::string(TORVIK_MACHINE_DIR) + "/TVLINK.SYS");
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// The simulated machine behind the driver library: every axis's reference
// switch is pressed at step 0 and below, the plus limit switches of X, Y
// and Z at steps 61000, 41000 and 17000 (stack_end_to_end_test reads them
// from the running machine).
constexpr int64_t kPlusLimitStep[3] = {61000, 41000, 17000};

class DefaultMachineTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    std::FILE* file = std::fopen((std::string(TORVIK_MACHINE_DIR) + "/TORVIK.TPI").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ReadParamFile(file);
    std::fclose(file);
    EXPECT_TRUE(Messages().empty()) << "every value within its range";
  }
};

TEST_F(DefaultMachineTest, ProgramControllerAndSimulatedMachineAgree) {
  const auto controller = ControllerFile();
  // The connect takes the controller's resolution and speeds: the program's
  // file holds the same ones.
  const char* const axes[] = {"X", "Y", "Z"};
  for (int32_t axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axes[axis]);
    const std::string resolution = std::to_string(Param(param::AZX + axis)) + "," +
                                   std::to_string(Param(param::ANX + axis)) + ",0,0";
    EXPECT_EQ(controller.at("A" + std::to_string(axis)), resolution);
    EXPECT_EQ(std::stoi(controller.at("MG" + std::to_string(axis + 1))), Param(param::GMX + axis));
    EXPECT_EQ(std::stoi(controller.at("SG" + std::to_string(axis + 1))), Param(param::GSX + axis));
    EXPECT_EQ(std::stoi(controller.at("RZ" + std::to_string(axis + 1))), Param(param::RMPX + axis));
    // The table lies between the reference switch and the plus limit switch.
    const int32_t low = Param(param::NX + axis);
    const int32_t high = Param(param::MX + axis);
    EXPECT_GE(low, 0);
    EXPECT_LT(int64_t{high} * Param(param::AZX + axis) / Param(param::ANX + axis), kPlusLimitStep[axis]);
    EXPECT_EQ(Param(param::ABNX + axis), low);
    EXPECT_EQ(Param(param::ABMX + axis), high);
    // Rapids and jogging at speeds a user would choose, within the maximum.
    EXPECT_GE(Param(param::GEX + axis), 20000);
    EXPECT_LE(Param(param::GEX + axis), Param(param::GMX + axis));
    EXPECT_GE(Param(param::GM1X + axis), 10000);
    EXPECT_LE(Param(param::GM1X + axis), Param(param::GMX + axis));
  }
  EXPECT_EQ(std::stoi(controller.at("MG")), Param(param::GMAX));
  // A table of about 300 x 200 x 80 mm.
  EXPECT_EQ(Param(param::MX), 300000);
  EXPECT_EQ(Param(param::MY), 200000);
  EXPECT_EQ(Param(param::MZ), 80000);
  // F words in mm/min, as CAM systems write them.
  EXPECT_EQ(Param(param::EINH), 1);
  for (int32_t tool = 0; tool < 10; ++tool) EXPECT_GE(Param(param::WV1 + tool), 5000) << "tool " << tool + 1;
}

TEST_F(DefaultMachineTest, TheReadmeExampleStartsWithoutAWarning) {
  LoadJob(TORVIK_EXAMPLE_JOB);
  ASSERT_TRUE(Messages().empty());
  ASSERT_EQ(gLoadSubState, 1);
  EXPECT_EQ(CheckJobLimits(), 0);
  // So does a job that fills most of the table, with the tool at its depth.
  LoadText("IN;SP1;PU0,0;PD10000,0,10000,6800,0,6800,0,0;PU;");
  EXPECT_EQ(CheckJobLimits(), 0);
}

}  // namespace
