// What the files of the manual mode (jogging and the point moves) share: the
// mode's state, its sub-step machinery and the lines of the running action.
#pragma once

#include <cstdint>

#include "modes/shared/line_list.h"
#include "modes/shared/mode_steps.h"

// Sub-steps of the machine that the point moves use too.
enum TManualSubStep : int32_t {
  msStart = 0,
  msIdle = 6,
  msStop = 7,
  msPositionRequest = 13,
  msSimulatedMove = 70,
  msOfflineIdle = 74,
  // A jog whose position query the controller refused, stopped: the pause
  // and the reply of the wait for standstill.
  msRefusedStopPause = 95,
  msRefusedStopReply = 96,
};

struct TManualMode {
  int32_t jogAxis = 0;  // -1: X and Y together
  bool positive = true;
  bool xPositive = true;
  bool yPositive = true;
  bool fast = false;
  // line 1: the first unit, a Z retract or a position request; line 2: the
  // main move; line 3: the last move of a point move.
  char line1[kModeLineSize] = {};
  char line2[kModeLineSize] = {};
  char line3[kModeLineSize] = {};
  int32_t targets[4] = {};  // of a simulated move
  bool stopRequested = true;
  bool stopSent = false;  // "@B" went out for the running jog
  bool outputsOffAtRest = false;  // the hood opened during a move: outputs off once idle
  bool controlsEnabled = true;
  uint8_t windowRequested = 0;
  // With DREH360 the 4th axis stays within these.
  double fourthMinimum = 0.0;
  double fourthMaximum = 0.0;
  bool savedNumLock = false;
  bool savedPositionWindow = false;
  int32_t lastMotionKey = 0;
  int32_t deferredKey = 0;
  int32_t probeKind = 0;  // 0 none, 20..22 while probing
  // What the lines of the running action are sent as: the slow jog and the
  // panel's lift the hood lets through at the open machine, everything else
  // an ordinary motion (set where the hood was asked: the jog, the point move).
  TMotion sentAs = TMotion::Any;
  // The controller error reported while teach-in keeps it set.
  int32_t reportedError = 0;
};

TManualMode& ManualMode();
// The text of a step as a step move sends it ("" for continuous).
const char* JogStepText(int32_t index);
TModeSteps& ManualSteps();
// The set-up lines of the start, one per reply.
TLineList& ManualSetupLines();
// Online with the jog speeds not sent since the link came up (the panel's
// start, or the panel open since before a connect, which leaves the
// controller out of the positioning mode): the set-up of the start runs
// (true then), as the next jog needs it.
bool SendSetupWhenDue();
// Sub-step 0.
void StartManual();
// Offline: the continuous jog (21..24) and the moves to targets (70..74),
// at most 50 units a tick.
void RunFirstUnitSimulation(int32_t subStep);
void RunMoveSimulation(int32_t subStep);

// Idle after a hood stop: the outputs off that the move kept on.
void SwitchOutputsOffAtRest();

// Puts text into one of the mode's lines (cut to fit).
void SetManualLine(char (&line)[kModeLineSize], const char* text);
// *Clear and send* of a position request: gPositionArrived too.
void RequestManualPosition(const char* line);
// A move line: gEvMoveDone, gReplyArrived and gPositionArrived cleared first;
// sent as the running action's motion (sentAs above).
void SendManualMove(const char* line);
// The first unit of a continuous jog: gReplyArrived cleared, sent as the jog.
void SendFirstJogUnit(const char* line);
