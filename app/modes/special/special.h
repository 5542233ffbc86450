// The service functions, program state psSpecial: a caller sets
// gSpecialRequest (core/seams/mode_control.h) and pushes the state, which
// runs 1 the status information, 2 the signal test, 3 the motor test or 4 the
// pin test of the parallel-port connectors. SpecialStep runs one sub-step per
// tick; the test windows are shown by the display-timer companion
// ShowSpecialForms, the status window from the step itself. Times are gMsClock
// milliseconds.
#pragma once

#include <cstdint>

// Current sub-step; 0 when no service function runs.
extern int32_t gSpecialStep;

// The step of psSpecial.
void SpecialStep();
// Time-out in ms: a sub-step unchanged for longer (strictly) gives error 100,
// sub-step 17 and closes an open test window; 0 re-arms.
void SpecialWatchdog(int32_t timeout_ms);
// Display-timer companion (ShowTimerW2): shows the signal-test or motor-test
// window when the step asked for it and no controller error is pending.
void ShowSpecialForms();

// Signal test. "Ende" of the window: the outputs off, then the end.
void EndSignalTest();
// Output action n: 0 spindle and coolant off and end, 1 spindle, 2 coolant,
// 10 dosing, 11 blow-out, 12 job running, 13 collet, 30..37 outputs M70..M77.
// Every way the test switches an output passes here: while the protective
// hood is open only action 0 is taken, any other is refused with error 12
// (false then).
bool SwitchSignalTestOutput(int32_t action);
// ScrollBar1: the analog spindle voltage in percent (0..100 = 0.0..10.0 V);
// the spindle is switched on first when it is off (with the hood open it is
// not, and the voltage stays as it was).
void SetSignalTestVoltage(int32_t percent);
// The signal test's voltage for "$D" of command 5; -1 without an analog
// spindle output.
int32_t GetSpindleVoltagePercent();
// A click on AutoLed<n> of the signal-test window.
void SignalTestLedClick(int32_t led);
// The spindle and the coolant were switched off behind the test's back (a
// stop on the link's loss): their lamps show them off.
void ShowSignalTestOutputsOff();

// Motor test: Stop (and the opened hood) ends the moves after the one that
// runs; Ende ends the test; Fahren starts the moves.
void StopMotorTest();
// The protective hood opened during psSpecial: no further test move, the
// running one stopped with "@B"; then the parameter values go back. Again
// while that stop waits for standstill, the wait is given up.
void StopMotorTestOnHood();
void EndMotorTest();
void StartMotorTestMove();

// Pin test. Set by the parameter dialog before it pushes the state: the I/O
// card's connectors EA25 and EA15 are tested too.
extern uint8_t gPinTestIoCard;
// A click on output n (0..11) of the pin-test window; sent by the next pass.
void RequestPinTestOutput(int32_t output);
// The window closed: everything off, the mapping cleared and the state ended;
// nothing unless the pin test is running.
void StartPinTest();
// A reconnect ends the running pin test as its window's closing does: the
// controller may have restarted, its mapping of the pins gone.
void EndPinTestAfterReconnect();

// Nothing running, the motor test's settings back to their first values; for tests and start.
void ResetSpecial();
