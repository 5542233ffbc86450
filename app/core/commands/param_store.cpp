// Chains of the sequencer that store parameters in the controller (20, and 25
// while the controller keeps them), read them all from it (21) and restore its
// delivery state (26).
#include <cstdio>

#include "core/base/controller_status.h"
#include "core/commands/command_chain.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/reply_fields.h"
#include "core/link/reply_parser.h"
#include "core/params/param_files.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"

namespace {

// Writes changed parameters to the controller in small sub steps: a call sends at most one line or
// checks for one reply, then names its successor with GoTo. The full store and the kept store both
// loop over SendNextChangedParam, a wait for the reply and an increment, with gCommandLineIndex as
// their place in gParamTable. The restore chain only asks its questions and then hands over to sub
// step 58.
constexpr int32_t kModalYes = 1;

// From gCommandLineIndex on, the next parameter whose changed flag is set:
// clears the flag and sends "#V<number + 1>,<value>", built in line 0. False
// at the table's end, where nothing is sent.
bool SendNextChangedParam() {
  // Here gCommandLineIndex counts parameters, not lines: callers set it to 0 before the first call
  // and raise it after the reply. Index 4 with value 250 gives "#V5,250".
  for (; gParamTable[gCommandLineIndex].name != nullptr; ++gCommandLineIndex) {
    TParamEntry& entry = gParamTable[gCommandLineIndex];
    if (!entry.changed) continue;
    entry.changed = 0;
    std::snprintf(gCommandLines[0], kCommandLineSize, "#V%d,%d\r", gCommandLineIndex + 1, entry.value);
    ClearAndSend(gCommandLines[0]);
    return true;
  }
  return false;
}

void SetParamStoreButtonEnabled(bool enabled) {
  SetDialogEnabled("BitBtn4", enabled);
}

}  // namespace

void RunParamStoreStep(int32_t subStep) {
  switch (subStep) {
    case 58:
      if (gOffline) {
        GoTo(17);
        return;
      }
      MakeMoveWindow(UiText(6, 18));
      gCommandWindowRequest = 1;
      GoTo(59);
      return;
    case 59:
      if (!gCommandWindowRequest) GoTo(60);
      return;
    case 80:
      if (gOffline) {
        EndChain();
        return;
      }
      MakeMoveWindow(UiText(6, 19));
      gCommandWindowRequest = 1;
      ClearAndSend("@M0\r");
      GoTo(81);
      return;
    case 81:
      if (AwaitReply()) GoTo(82);
      return;
    // The synchronisation enters here as well: its window was already requested and its list began
    // with "@M0", so it can pass over 80 and 81.
    case 82:
      ClearAndSend("&V0\r");
      gControllerError = 0;
      GoTo(83);
      return;
    case 83: {
      const bool replied = gReplyArrived;
      if (replied) {
        gCommandLineIndex = 0;
        gParamsOnController = 1;
        SetParamStoreButtonEnabled(false);
        GoTo(84);
      }
      // When a reply and an error are seen in the same pass, this branch runs last and takes back
      // the step to 84, the flag and the button state set above.
      if (gControllerError) {
        EndChain();
        CloseCommandWindow();
        gControllerError = 0;
        gParamsOnController = 0;
        SetParamStoreButtonEnabled(true);
        return;
      }
      if (!replied) AwaitReply();
      return;
    }
    case 84:
      if (SendNextChangedParam()) {
        GoTo(85);
      } else {
        ClearAndSend("#C488,2\r");
        GoTo(86);
      }
      return;
    case 85:
      if (!AwaitReply()) return;
      ++gCommandLineIndex;
      GoTo(84);
      return;
    case 86:
      if (!AwaitReply()) return;
      ClearAndSend("#W\r");
      GoTo(87);
      return;
    case 87:
      if (!AwaitReply()) return;
      // The files are written only once "#W" has been answered; a chain that ended on an error in
      // 83 never gets here.
      WriteParamFiles();
      EndChain();
      CloseCommandWindow();
      ClearKeys();
      return;
    default:
      return;
  }
}

void RunKeptParamStoreStep(int32_t subStep) {
  switch (subStep) {
    case 100:
      if (gOffline || !gParamsOnController) {
        EndChain();
        return;
      }
      // The present mode is asked for first because the store runs under "@M0"; sub step 105 puts
      // it back, so a saved 1 goes out as "@M1".
      ClearAndSend("@M\r");
      GoTo(101);
      return;
    case 101:
      if (!AwaitReply()) return;
      gSavedMode = ModeFromReply(LastReply());
      ClearAndSend("@M0\r");
      GoTo(102);
      return;
    case 102:
      if (!AwaitReply()) return;
      gCommandLineIndex = 0;
      GoTo(103);
      return;
    case 103:
      if (SendNextChangedParam()) {
        GoTo(104);
      } else {
        ClearAndSend("#W\r");
        GoTo(105);
      }
      return;
    case 104:
      if (!AwaitReply()) return;
      ++gCommandLineIndex;
      GoTo(103);
      return;
    case 105:
      if (!AwaitReply()) return;
      ClearAndSend(CommandLine("@M%d\r", gSavedMode));
      GoTo(106);
      return;
    case 106:
      if (AwaitReply()) EndChain();
      return;
    default:
      return;
  }
}

// Each call asks one question, 110 the first and 111 the second. Any answer but yes ends the chain
// before gParamSetOrigin is touched.
void RunRestoreDeliveryStep(int32_t subStep) {
  const char* question = UiText(6, subStep == 110 ? 68 : 69);
  if (Windows().AskQuestion(question) != kModalYes) {
    EndChain();
    return;
  }
  if (subStep == 110) {
    GoTo(111);
    return;
  }
  gParamSetOrigin = 2;
  GoTo(58);
}
