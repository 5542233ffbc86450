// Fixture of the macro executor and 3-D stream tests.
#include "job/tests/macro_fixture.h"

#include <fstream>

#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/params/macro_file.h"
#include "job/load/conversion.h"
#include "job/load/job_loader.h"
#include "job/model/element_builder.h"
#include "job/model/conversion_state.h"
#include "core/base/param_numbers.h"
#include "core/link/controller_caps.h"

namespace {

constexpr int32_t kMacroOption = 492;

std::function<void()> gBuild;

void BuiltJobInit() {}

// Builds the whole job in one call and reports the end at once.
int32_t BuiltJobNext() {
  if (gBuild) gBuild();
  gReaderAtEnd = 1;
  return 0;
}

}  // namespace

void MacroTest::SetUp() {
  JobRunnerTest::SetUp();
  sim_->config[kMacroOption] = 1;  // the controller offers macros
  ClearMacroLists();  // no macro but the test's own
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
}

void MacroTest::TearDown() {
  // Drops the build function with whatever it captured, so nothing of it reaches the next test.
  gBuild = nullptr;
  JobRunnerTest::TearDown();
}

void MacroTest::DefineMacro(int32_t event, std::initializer_list<TMacroCommand> commands) {
  ClearMacroList(event);
  for (const TMacroCommand& command : commands) AppendMacroNode(event, command.opcode, command.a, command.b, command.c);
}

// Pushes the macro state on top of the current one, which stays on the stack beneath it.
void MacroTest::StartMacro(int32_t event) {
  gMacroNumber = event;
  StateStackOp(soPush, psMacro);
}

// A state pushed during the macro hides it from gProgramState, so the stack is searched too.
bool MacroTest::MacroRunning() {
  if (gProgramState == psMacro) return true;
  for (int32_t i = 0; i < gStateDepth; ++i) {
    if (gStateStack[i] == psMacro) return true;
  }
  return false;
}

// Counts 5 ms a step: a limit of 2000 allows 400 steps.
bool MacroTest::RunUntilMacroEnds(int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    JobStep();
    if (!MacroRunning()) return true;
  }
  return false;
}

void MacroTest::ConnectWithKnife() {
  ConnectReferenced();
  gTangentialKnife = 1;
  SetParameter(param::SCHNENA, 1);
  SetParameter(param::SCHNENA2, 0);
  // 3600 units make a full turn, so 90 degrees is position 900.
  SetParameter(param::X4AN, 3600);
  SetParameter(param::SCHNH, 2000);
  SetParameter(param::SCHNW1, 10);
  SetParameter(param::SCHNW2, 45);
}

void MacroTest::LoadBuiltJob(int32_t format, std::function<void()> build) {
  gBuild = std::move(build);
  RegisterFileReader(format, BuiltJobInit, BuiltJobNext);
  SetParameter(param::SP, format);
  const std::string path = programDir_ + "job.nc";
  // The text is only a placeholder; the elements come from gBuild.
  std::ofstream(path, std::ios::binary) << "built by the test\r\n";
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();
  LoadConvertStep();
}

void BuildCutAfterAMoveWithoutZ() {
  constexpr int32_t kAxesXY = 3;
  SelectTool(1);
  PenUp();
  // Mask 3 leaves Z out, so the next move, at the same X and Y, only lowers to 1000 before the
  // 4000 cut in X.
  AddAxisMove(5000, 7000, 0, 0, kAxesXY);
  PenDown();
  AddAxisMove(5000, 7000, 1000, 0, kAxesXYZ);
  AddAxisMove(9000, 7000, 1000, 0, kAxesXYZ);
  PenUp();
}
