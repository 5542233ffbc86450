// Controller errors: the one table of numbers and German texts, and
// controller_error, which logs the text and replies "*nnn" CR.
#pragma once

#include <cstdint>

namespace tvlink {

enum ControllerErrorNumber : int32_t {
  kErrorModeCommand = 1,
  kErrorSpeedRow = 2,
  kErrorFormat = 3,
  kErrorSpeed = 4,
  kErrorRamp = 6,
  kErrorOutputNumber = 9,
  kErrorOutputState = 11,
  kErrorCornerAngle = 10,
  kErrorAxis = 12,
  kErrorResolutionNumerator = 13,
  kErrorDriveFault = 14,
  kErrorResolutionDenominator = 15,
  kErrorBacklash = 17,
  kErrorRtModule = 18,
  kErrorReferenceOffset = 19,
  kErrorParameterId = 21,
  kErrorMemory = 22,
  kErrorParameterFileWrite = 26,
  kErrorBadMode = 27,
  kErrorModeSwitchMoving = 28,
  kErrorUnknownMaster = 29,
  kErrorAlreadyRunning = 30,
  kErrorCommand = 31,
  kErrorLimitXMinus = 32,  // 32..39: X-, X+, Y-, Y+, Z-, Z+, 4th-, 4th+
  kErrorStopInput = 40,
  kErrorNotReferenced = 41,
  kErrorSpindleValue = 43,
  kErrorWaitTime = 45,
  kErrorSignalStates = 46,
  kErrorPort = 54,
  kErrorParameterValue = 55,
  kErrorValueTooSmall = 60,
  kErrorValueTooLarge = 61,
  kErrorLimitSwitch = 62,
  kErrorHomingImpossible = 63,
  kErrorInputNumber = 66,
  kErrorValue = 67,
};

// The log text of error n (Windows-1252), or nullptr for a number without one.
const char* controller_error_text(int32_t n);
// Logs the text and replies "*%03d\r"; with SIGEA the signal outputs go off.
// Cycle thread, or host thread while the link opens. Returns 1.
int32_t controller_error(int32_t n);

}  // namespace tvlink
