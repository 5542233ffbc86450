// The step of psManual.
#include "modes/manual/manual.h"
#include "modes/manual_mode.h"
#include "modes/points/points.h"

// One reading of the sub-step picks the handler; FinishManualTick runs after either one.
void ManualStep() {
  const int32_t subStep = gManualSubStep;
  if (IsPointSubStep(subStep)) {
    RunPointSubStep(subStep);
  } else {
    RunJogSubStep(subStep);
  }
  FinishManualTick();
}
