// What the files of psSpecial share: the sub-step machinery with its line
// list and show flags, and the sub-step groups of the four service functions.
// A wait that takes too long goes to the end (17), which closes the windows.
#pragma once

#include <cstdint>
#include <string>

#include "modes/shared/line_list.h"
#include "modes/shared/mode_steps.h"

// Sub-steps the frame knows.
inline constexpr int32_t kSpecialEnd = 17;
inline constexpr int32_t kSignalTestEnd = 31;
inline constexpr int32_t kMotorTestFirst = 60;
inline constexpr int32_t kMotorTestEnd = 73;
// The motor test's wait for each move to end (pause, reply).
inline constexpr TStandstillWait kMoveWait{66, 67};
inline constexpr int32_t kPinTestFirst = 100;
inline constexpr int32_t kPinTestReset = 190;

struct TSpecialRun {
  uint8_t showSignalTest = 0;  // ShowSpecialForms shall show the window
  uint8_t showMotorTest = 0;
  bool statusWindowMade = false;
};
TSpecialRun& SpecialRun();
TModeSteps& SpecialSteps();
// Up to 55 lines; also the general counter of the signal test.
TLineList& SpecialLines();

// The last reply line up to its CR.
std::string SpecialReply();

// The groups of sub-steps.
void RunStatusStep(int32_t subStep);     // 1..16
void RunSignalTestStep(int32_t subStep);  // 29..45
void RunMotorTestStep(int32_t subStep);   // 60..73
void RunPinTestStep(int32_t subStep);     // 100..192

// What a controller error does in each group, after the step (the frame
// reports nothing else and clears the error itself).
void EndStatusOnError();
void EndSignalTestOnError();
void EndMotorTestOnError(int32_t error);
void EndPinTestOnError(int32_t error);
// The collet LED follows gToolClamped while the signal test polls.
void ShowSignalTestCollet();
// At the end: a motor test that left its test values on the controller
// (a time-out or a controller error came first) has the axis parameters sent
// again by the next synchronisation.
void RestoreMotorTestValuesLater();

void ResetSignalTest();
void ResetMotorTest();
void ResetPinTest();
