// Tool changes inside a job against the simulated controller: where the tool
// goes down after a change in every tool-change mode, the automatic changer
// with its slot sensors and errors, and the new tool measured after a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/program/dispatcher.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/tests/runner_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// Three paths in 1/40 mm: tool 1 from the origin (its change comes with a
// pen-up move), tool 2 straight after its tool select (the change comes with
// the plunge point at (800, 800)), tool 3 from the origin again (the change
// comes with the path's first target: the builder adds no plunge point at
// the file's start position).
constexpr char kThreeTools[] = "IN;SP1;PU0,0;PD0,400;PU800,800;SP2;PD1200,800;PU0,0;SP3;PD400,0;PU0,0;SP0;";
// Where each path starts and where its first segment ends, in micrometres.
constexpr char kThreePathsCut[] = "0,0>0,10000 20000,20000>30000,20000 0,0>10000,0";

// Slot t of the changer at X 100000 + 10000 t, Y 150000, Z 30000.
void SetUpChangerSlots() {
  for (int32_t tool = 1; tool <= 3; ++tool) {
    gParamTable[param::WWX1 + tool - 1].value = 100000 + 10000 * tool;
    gParamTable[param::WWY1 + tool - 1].value = 150000;
    gParamTable[param::WWZ1 + tool - 1].value = 30000;
  }
}

// Reads a coordinate token ("X100", "y-5") into the position.
void Track(const std::string& token, int32_t position[2]) {
  if (token.empty()) return;
  const char letter = token[0];
  const int32_t axis = letter == 'X' || letter == 'x' ? 0 : (letter == 'Y' || letter == 'y' ? 1 : -1);
  if (axis < 0) return;
  const int32_t value = std::atoi(token.c_str() + 1);
  position[axis] = letter == 'X' || letter == 'Y' ? value : position[axis] + value;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type comma = line.find(',', start);
    tokens.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return tokens;
    start = comma + 1;
  }
}

// Every plunge (a "V<tool + 10>,Z" line) as "X,Y>X',Y'": where the lines
// sent before it left the tool, and the target of the first cut after it.
std::string PenDownTrace(const std::vector<std::string>& lines) {
  int32_t position[2] = {};
  std::string trace;
  bool plunged = false;
  for (const std::string& line : lines) {
    const std::vector<std::string> tokens = Tokens(line);
    const bool moveLine = line[0] == 'V' || line[0] == 'X' || line[0] == 'x' || line[0] == 'y';
    if (!moveLine) continue;
    const int32_t row = line[0] == 'V' ? std::atoi(line.c_str() + 1) : 0;
    if (row >= 11 && row <= 20 && tokens.size() == 2 && tokens[1][0] == 'Z') {
      trace += (trace.empty() ? "" : " ") + std::to_string(position[0]) + "," + std::to_string(position[1]);
      plunged = true;
      continue;
    }
    const int32_t before[2] = {position[0], position[1]};
    for (const std::string& token : tokens) Track(token, position);
    if (plunged && (position[0] != before[0] || position[1] != before[1])) {
      trace += ">" + std::to_string(position[0]) + "," + std::to_string(position[1]);
      plunged = false;
    }
  }
  return trace;
}

// Whether a line moves to the changer's slots (all at Y 150000).
bool VisitsASlot(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find("Y150000") != std::string::npos) return true;
  }
  return false;
}

struct TPlungeCase {
  const char* golden;
  int32_t ww;
  bool changer;
  int32_t nomb;
};

void PrintTo(const TPlungeCase& c, std::ostream* out) { *out << c.golden; }

class PlungeAtPathStartTest : public JobRunnerTest, public ::testing::WithParamInterface<TPlungeCase> {};

// Whatever the change did with the machine, the tool goes down where its
// path starts and cuts the path's first segment.
TEST_P(PlungeAtPathStartTest, TheToolGoesDownWhereItsPathStarts) {
  const TPlungeCase& c = GetParam();
  ConnectReferenced();
  LoadHpgl(kThreeTools);
  SetParameter(param::WW, c.ww);
  SetParameter(param::NOMB, c.nomb);
  SetParameter(param::PX, 200000);  // the park position of WW 2
  SetParameter(param::PY, 5000);
  SetParameter(param::PZ, 10000);
  gToolChangerPresent = c.changer ? 1 : 0;
  SetUpChangerSlots();
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  EXPECT_EQ(PenDownTrace(sim_->Lines()), kThreePathsCut);
  if (!c.changer) EXPECT_FALSE(VisitsASlot(sim_->Lines()));
  EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + c.golden), sim_->Transcript());
}

INSTANTIATE_TEST_SUITE_P(
    EveryToolChangeMode, PlungeAtPathStartTest,
    ::testing::Values(TPlungeCase{"plunge_ww0.txt", 0, false, 0}, TPlungeCase{"plunge_ww1.txt", 1, false, 0},
                      TPlungeCase{"plunge_ww2.txt", 2, false, 0}, TPlungeCase{"plunge_ww2_nomb.txt", 2, false, 1},
                      TPlungeCase{"plunge_ww3.txt", 3, false, 0},
                      TPlungeCase{"plunge_ww4_without_changer.txt", 4, false, 1},
                      TPlungeCase{"plunge_ww4_changer.txt", 4, true, 0},
                      TPlungeCase{"plunge_ww4_changer_nomb.txt", 4, true, 1}),
    [](const ::testing::TestParamInfo<TPlungeCase>& info) {
      const std::string name = info.param.golden;
      return name.substr(0, name.find('.'));
    });

using ChangerTest = JobRunnerTest;

// WW 4 without a changer changes no tool: neither the tool 0 at the end of
// a job nor a resume with another tool sends the machine to a slot.
TEST_F(ChangerTest, WithoutAChangerNoSlotIsVisited) {
  ConnectReferenced();
  LoadHpgl(kThreeTools);
  SetParameter(param::WW, 4);
  SetParameter(param::RESUME, 1);
  SetUpChangerSlots();
  gToolChangerPresent = 0;
  gJobResumeElement = 10;  // in the path of tool 3, while tool 1 is shown
  SetDisplayedTool(1);
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GT(sim_->CountLines("@N9"), 0);  // resumed
  EXPECT_FALSE(VisitsASlot(sim_->Lines()));
}

}  // namespace
