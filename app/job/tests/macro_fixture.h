// Fixture of the macro executor and 3-D stream tests: the job runner fixture
// with macros defined in a table, macros started as their events start them,
// and jobs made by a reader of the test's own (elements with Z and four axes).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "job/tests/runner_fixture.h"

struct TMacroCommand {
  int32_t opcode;
  int32_t a;
  int32_t b;
  int32_t c;
};

class MacroTest : public JobRunnerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  static void DefineMacro(int32_t event, std::initializer_list<TMacroCommand> commands);
  // Sets gMacroNumber and pushes psMacro, as the starters do.
  static void StartMacro(int32_t event);
  // Ticks until psMacro is no longer on the stack; false when limit_ms passed first.
  bool RunUntilMacroEnds(int32_t limit_ms = 30000);
  static bool MacroRunning();
  // Connects to a referenced controller and makes every tool a tangential
  // knife: 3600 units a turn, lifted 2 mm, turns above 10 degrees medium and
  // above 45 large.
  void ConnectWithKnife();
  // Loads a job of data format `format` whose elements `build` appends
  // through the element builder.
  void LoadBuiltJob(int32_t format, std::function<void()> build);
};

// The elements of a DIN/ISO job with tool 1: to X 5, Y 7 mm without naming
// Z, down to Z 1 mm, a cut to X 9 mm, then the pen up.
void BuildCutAfterAMoveWithoutZ();
