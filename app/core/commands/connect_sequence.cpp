// The connect sequence (command 2): check that a controller answers, ask it
// for its configuration, evaluate the answers, read the signal assignments
// back; and the read-back of all parameters that it shares with command 21.
#include <cstdio>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/commands/command_chain.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/connect_evaluation.h"
#include "core/commands/connect_queries.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/reply_fields.h"
#include "core/link/reply_parser.h"
#include "core/params/oem_mode.h"
#include "core/params/param_files.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"

namespace {

// A controller that does not answer the first "@M" within this time is taken
// to be absent.
constexpr int32_t kFirstAnswer_ms = 500;
// Same number form as gControllerVersion: 14001 is 1.40/01, 16012 is 1.60/12 and 16022 is 1.60/22.
constexpr int32_t kVersionWithOverrides = 14001;
constexpr int32_t kVersionWithPathFactor = 16012;
constexpr int32_t kVersionWithCornerCorrection = 16022;
// Controller value 22, the resolution AZX: set when the controller keeps the parameters.
constexpr int32_t kKeptParamsProbe = 22;

int32_t gFirstPollTime = 0;
// The read-back can overwrite parameter CC, so its value is noted in sub-step 63 and put back in
// sub-step 68.
int32_t gNotedComPort = 0;

// A longer reply is cut to 19 characters, so the slot stays terminated.
void KeepReply(int32_t index) {
  std::snprintf(gCommandReplies[index], kCommandLineSize, "%s", LastReply());
}

void SetParamFileCommandsEnabled(bool enabled) {
  SetDialogEnabled("BitBtn4", enabled);
  for (const char* item : {"ParamSichern", "ParamSichernals", "Laden1"}) SetMainEnabled(item, enabled);
}

// Ends the chain offline. Both 4th axis functions are switched on here without a controller to
// confirm them; a later connect sets them anew from its replies.
void NoControllerAnswered() {
  SetOEMMode();
  TakeLinkOffline();
  if (Param(param::OMAK) != 0) {
    SetDialogVisible("TSMakro", false);
    SetMainVisible("Makro1", false);
  }
  gRotaryEngraving = 1;
  gTangentialKnife = 1;
  GoTo(12);
}

void AdaptToVersion() {
  // Assumed available first and withdrawn below for versions before 1.60/12.
  gPathFactorAvailable = 1;
  if (gMachineReferenced) gHomingCompleted = 1;
  if (gControllerVersion < kVersionWithPathFactor) {
    SetDialogVisible("Label242", false);
    SetDialogVisible("bahnfaktor", false);
    gParamTable[param::BAHNFAKTOR].value = 0;
    gPathFactorAvailable = 0;
  }
  if (gControllerVersion < kVersionWithCornerCorrection) {
    SetDialogEnabled("Label245", false);
    SetDialogEnabled("olzkorr", false);
    gParamTable[param::OLZKORR].value = 0;
  }
}

// Advances through the line list after a reply: true while lines follow.
bool NextListLine() {
  // Moves the index on, so the reply to the current line has to be kept before this call. The list
  // has an empty slot at its end, which stops the loop.
  ++gCommandLineIndex;
  return gCommandLines[gCommandLineIndex][0] != '\0';
}

}  // namespace

// Each call handles one sub-step, and GoTo names the one for a later tick. Sub-steps 5 to 10 make
// contact, 13 to 15 work through the query list, 18 to 23 handle the overrides, 24 to 26 the
// signal assignments, and 27 leads to the read-back at 60.
void RunConnectStep(int32_t subStep) {
  switch (subStep) {
    case 5:
      ShowSplash();
      if (!gSplashShown) MakeMoveWindow(UiText(6, 17));
      gCommandWindowRequest = 1;
      GoTo(6);
      return;
    case 6:
      ClearAndSend("@M\r");
      gFirstPollTime = gMsClock;
      GoTo(7);
      return;
    case 7:
      // Looks at the flag directly because silence is an expected outcome here: past 500 ms the
      // program goes on without a controller.
      if (gReplyArrived) {
        GoOnline();
        ClearAndSend(Param(param::NOSTOP) == 0 ? "@S\r" : "@B\r");
        GoTo(8);
      } else if (MsSince(gFirstPollTime) > kFirstAnswer_ms) {
        NoControllerAnswered();
      }
      return;
    case 8:
      if (!AwaitReply()) return;
      gControllerError = 0;
      ClearAndSend("@M1\r");
      GoTo(9);
      return;
    case 9:
      // The window must be up before its text changes.
      if (!AwaitReply() || gCommandWindowRequest) return;
      gControllerError = 0;
      ClearAndSend("@M0\r");
      GoTo(10);
      return;
    case 10:
      if (AwaitReply()) GoTo(13);
      return;
    case 13:
      FillConnectQueries();
      // NextListLine counts up from this index, so each new list has to start it at 0.
      gCommandLineIndex = 0;
      SetCommandWindowText(UiText(6, 18));
      GoTo(14);
      return;
    case 14:
    case 25:
      ClearAndSend(gCommandLines[gCommandLineIndex]);
      // Both list loops share this sending step: 14 leads to 15, and 25 to 26.
      GoTo(subStep + 1);
      return;
    case 15:
      if (!AwaitReply()) return;
      KeepReply(gCommandLineIndex);
      if (NextListLine()) {
        GoTo(14);
        return;
      }
      // Must happen before sub-step 24, whose signal queries reuse the same reply slots. It also
      // sets the version that sub-step 18 tests.
      EvaluateConnectReplies();
      GoTo(18);
      return;
    case 18:
      if (gControllerVersion >= kVersionWithOverrides) {
        ClearAndSend("@C\r");
        GoTo(19);
      } else {
        GoTo(60);
      }
      return;
    case 19:
      if (!AwaitReply()) return;
      gSpindleOverride = OverrideFromReply(LastReply(), 'C', gSpindleOverride);
      GoTo(20);
      return;
    case 20:
      if (Param(param::OVRRESET) == 1) {
        // Kept as 100 while "@C0" is sent, in line with OverrideFromReply, which reads 0 as 100
        // percent. The feed override in sub-step 21 follows the same pattern.
        gSpindleOverride = 100;
        ClearAndSend("@C0\r");
        GoTo(21);
      } else {
        GoTo(22);
      }
      return;
    case 21:
      if (!AwaitReply()) return;
      gFeedOverride = 100;
      ClearAndSend("@O0\r");
      GoTo(22);
      return;
    case 22:
    case 23:
      // Without the override reset the flag of sub-step 19 still stands.
      if (AwaitReply()) GoTo(subStep + 1);
      return;
    case 24:
      FillSignalQueries();
      gCommandLineIndex = 0;
      GoTo(25);
      return;
    case 26:
      if (!AwaitReply()) return;
      KeepReply(gCommandLineIndex);
      if (NextListLine()) {
        GoTo(25);
        return;
      }
      ReadBackSignalAssignments();
      GoTo(27);
      return;
    case 27:
      AdaptToVersion();
      GoTo(60);
      return;
    default:
      return;
  }
}

// Asks first whether the controller keeps parameters, then reads them one by one in the loop of
// sub-steps 64 and 65, and finishes by writing the parameter files. The exits through sub-step 12
// leave the local values in place.
void RunReadBackStep(int32_t subStep) {
  switch (subStep) {
    case 60:
      ClearAndSend("@M0\r");
      // Without PCC, and with an origin other than 2, there is nothing to read back and the reply
      // to "@M0" is not waited for.
      if (Param(param::PCC) != 0 || gParamSetOrigin == 2) {
        GoTo(61);
      } else {
        SetOEMMode();
        GoTo(12);
      }
      return;
    case 61:
      if (AwaitReply()) GoTo(62);
      return;
    case 62:
      // Slot 0 of the line list serves as a plain text buffer from here on, so the list of the
      // connect sequence must be finished by now.
      std::snprintf(gCommandLines[0], kCommandLineSize, "&V%d\r", kKeptParamsProbe);
      ClearAndSend(gCommandLines[0]);
      gControllerError = 0;
      GoTo(63);
      return;
    case 63: {
      // Tested before the reply, so that a refused query ends the read-back here with the
      // parameters taken as not kept by the controller.
      if (gControllerError) {
        SetOEMMode();
        gParamsOnController = 0;
        SetDialogEnabled("BitBtn4", true);
        gControllerError = 0;
        GoTo(12);
        return;
      }
      if (!AwaitReply()) return;
      int32_t value = 0;
      NumberAfter(LastReply(), ',', value);
      // A resolution of at least 1 shows that parameters are kept there; the file commands are
      // then disabled and the loop starts at index 0.
      if (value >= 1) {
        gNotedComPort = Param(param::CC);
        gCommandLineIndex = 0;
        gParamsOnController = 1;
        SetParamFileCommandsEnabled(false);
        GoTo(64);
      } else {
        SetOEMMode();
        gParamsOnController = 0;
        SetParamFileCommandsEnabled(true);
        GoTo(12);
      }
      return;
    }
    case 64:
      // The controller counts from 1 and the table from 0, so index 21 is asked for as "&V22".
      std::snprintf(gCommandLines[0], kCommandLineSize, "&V%d\r", gCommandLineIndex + 1);
      ClearAndSend(gCommandLines[0]);
      GoTo(65);
      return;
    case 65: {
      if (!AwaitReply()) return;
      // "V22,1000": a value outside the parameter's range, or none, is ignored.
      const TParamEntry& entry = gParamTable[gCommandLineIndex];
      int32_t value = 0;
      // Parameters of class pcLocal are still queried, but their replies are passed over.
      if (entry.paramClass != pcLocal && NumberAfter(LastReply(), ',', value) && value >= entry.minimum &&
          value <= entry.maximum) {
        TakeControllerValue(gCommandLineIndex, value);
      }
      ++gCommandLineIndex;
      // An entry without a name ends the table.
      GoTo(gParamTable[gCommandLineIndex].name != nullptr ? 64 : 66);
      return;
    }
    case 66:
      // C488 is the setting TakeOptions reads into gParamSetOrigin. With 1 in place of 2, the next
      // connect does not start the read-back unless PCC asks for it.
      ClearAndSend("#C488,1\r");
      GoTo(67);
      return;
    case 67:
      if (!AwaitReply()) return;
      ClearAndSend("#W\r");
      GoTo(68);
      return;
    case 68:
      if (!AwaitReply()) return;
      // Restored before WriteParamFiles, so that the files hold the noted port and not one read
      // from the controller.
      gParamTable[param::CC].value = gNotedComPort;
      SetOEMMode();
      MainView().ApplyProductName();
      WriteParamFiles();
      GoTo(12);
      return;
    default:
      return;
  }
}
