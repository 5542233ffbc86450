// The command sequencer's framework: its state, the watchdog, the dispatch of
// sub-steps to the chains, the line-list sender and the shared chain end.
#include "core/commands/command_sequencer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/step_watchdog.h"
#include "core/commands/command_chain.h"
#include "core/commands/command_progress.h"
#include "core/link/hood_gate.h"
#include "core/link/offline_gate.h"
#include "core/link/key_queue.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "core/params/macro_file.h"
#include "platform/program_files.h"

int32_t gCommandSubStep = 0;
char gCommandLines[kCommandLineCount][kCommandLineSize] = {};
int32_t gCommandLineIndex = 0;
char gCommandReplies[kCommandLineCount][kCommandLineSize] = {};
uint8_t gReadAllPositions = 0;
int32_t gSavedMode = 0;
int32_t gStartMacroDone = 0;
int32_t gInputQuery = 0;

namespace {


TStepWatchdog gWatchdog;
// Lines in gCommandLines before the empty one that ends the list.
int32_t gCommandLineFill = 0;

struct ChainStart {
  int32_t command;
  int32_t firstSubStep;
};
constexpr ChainStart kChainStarts[] = {
    {cmdTakeOverPositions, 1}, {cmdConnect, 5},       {cmdSyncParams, 28},       {cmdSendOutputs, 32},
    {cmdReadX, 40},            {cmdReadY, 41},        {cmdReadZ, 42},            {cmdReadAllPositions, 44},
    {cmdSendZeroPoint, 140},   {cmdStoreParams, 80},  {cmdReadParams, 58},       {cmdStoreKeptParams, 100},
    {cmdRestoreDelivery, 110}, {cmdCollet, 120},      {cmdQueryInput, 131},
};

// Requests and the chains that serve them. A chain runs in the psCommand
// entry on top of the state stack. A request pushed directly on a running
// chain (a button, the link supervision: a psCommand entry on top of the
// chain's own) waits until that chain has ended: each chain end pops one
// entry, and the next waiting request runs in the entry left on top. So a
// connect is never cut short and leaves no half-evaluated controller, and a
// request pushed meanwhile is not lost. A request pushed above some other
// state that runs on top of a chain (a macro the connect's end started) runs
// at once, a level further up; the chain below goes on where it was when its
// entry is on top again.
constexpr int32_t kMaxWaiting = 32;
constexpr int32_t kMaxLevels = 16;

struct TChainLevel {
  int32_t baseDepth = 0;  // gStateDepth of the level's lowest psCommand entry
  int32_t waiting[kMaxWaiting] = {};  // requested commands, oldest first
  int32_t waitingCount = 0;
  int32_t command = 0;  // the command of the running chain, or of the next to start
  // The running chain's sub-step and watchdog, kept while a level above runs.
  int32_t subStep = 0;
  uint8_t readAllPositions = 0;

  int32_t TopDepth() const { return baseDepth + waitingCount; }
};
TChainLevel gLevels[kMaxLevels];
int32_t gLevelCount = 0;

TChainLevel& ActiveLevel() { return gLevels[gLevelCount - 1]; }

// The psCommand entry at this depth is still on the stack (depth is below the
// current one), or is the current state.
bool CommandEntryAt(int32_t depth) {
  if (depth == gStateDepth) return gProgramState == psCommand;
  return depth >= 0 && depth < gStateDepth && gStateStack[depth] == psCommand;
}

bool LevelIntact(const TChainLevel& level) {
  if (level.TopDepth() > gStateDepth) return false;
  for (int32_t depth = level.baseDepth; depth <= level.TopDepth(); ++depth) {
    if (!CommandEntryAt(depth)) return false;
  }
  return true;
}

void SuspendActiveLevel() {
  TChainLevel& level = ActiveLevel();
  level.subStep = gCommandSubStep;
  level.readAllPositions = gReadAllPositions;
}

// The level below goes on; its watchdog starts afresh, the time above it not counted.
void ResumeActiveLevel() {
  const TChainLevel& level = ActiveLevel();
  gCommandSubStep = level.subStep;
  gReadAllPositions = level.readAllPositions;
  gWatchdog.Reset();
}

void OpenLevel() {
  if (gLevelCount > 0) SuspendActiveLevel();
  gLevels[gLevelCount++] = TChainLevel{gStateDepth, {}, 0, gCommandNumber};
  gCommandSubStep = 0;
}

// Levels whose entries left the stack without their chains ending (the
// state was set over them) are forgotten.
void DropBrokenLevels() {
  bool dropped = false;
  while (gLevelCount > 0 && !LevelIntact(ActiveLevel())) {
    if (!dropped && gCommandSubStep != 0) {
      ProtocolNote(CommandLine("Command chain abandoned at step %d", gCommandSubStep).c_str());
      CloseCommandWindow();
    }
    dropped = true;
    --gLevelCount;
  }
  if (dropped) {
    if (gLevelCount > 0) {
      ResumeActiveLevel();
    } else {
      gCommandSubStep = 0;
    }
  }
}

void DropNewestEntry(const char* why) {
  ProtocolNote(CommandLine("%s %d", why, gCommandNumber).c_str());
  StateStackOp(soPop);
}

bool IsRequested(const TChainLevel& level, int32_t command) {
  if (level.command == command) return true;
  for (int32_t i = 0; i < level.waitingCount; ++i) {
    if (level.waiting[i] == command) return true;
  }
  return false;
}

// psCommand entries pushed directly on the level's top: only the newest
// one's command is known (gCommandNumber), so entries pushed before it in
// the same tick are dropped. A connect already running or waiting serves a
// further connect request: the link supervision asks on every tick until
// the controller is online.
void QueueRequests(TChainLevel& level) {
  while (gStateDepth > level.TopDepth() + 1) {
    ProtocolNote("Command request dropped, its number overwritten by a later one");
    StateStackOp(soPop);
  }
  if (gCommandNumber == cmdConnect && IsRequested(level, cmdConnect)) {
    StateStackOp(soPop);
  } else if (level.waitingCount == kMaxWaiting) {
    DropNewestEntry("Command request dropped, too many waiting:");
  } else {
    level.waiting[level.waitingCount++] = gCommandNumber;
  }
  gCommandNumber = level.command;
}

bool OnlyCommandEntriesFrom(int32_t depth) {
  for (; depth < gStateDepth; ++depth) {
    if (gStateStack[depth] != psCommand) return false;
  }
  return true;
}

// Sorts out what was pushed since the last step: a new request waits, or
// starts a level of its own above another state.
void TakeNewRequests() {
  DropBrokenLevels();
  if (gLevelCount == 0) {
    OpenLevel();
    return;
  }
  TChainLevel& level = ActiveLevel();
  if (gStateDepth == level.TopDepth()) return;
  if (OnlyCommandEntriesFrom(level.TopDepth())) {
    QueueRequests(level);
  } else if (gLevelCount < kMaxLevels) {
    OpenLevel();
  } else {
    DropNewestEntry("Command request dropped, too deeply nested:");
  }
}

void StartChain() {
  const TChainLevel& level = ActiveLevel();
  gCommandNumber = level.command;
  gReadAllPositions = 0;
  gWatchdog.Reset();
  for (const ChainStart& start : kChainStarts) {
    if (start.command == gCommandNumber) {
      GoTo(start.firstSubStep);
      return;
    }
  }
  StateStackOp(soPop);
}

// The chain popped its entry: the next waiting request starts on the next
// step, or the level is done and the one below goes on.
void ChainEnded() {
  TChainLevel& level = ActiveLevel();
  if (level.waitingCount > 0) {
    level.command = level.waiting[0];
    std::copy(level.waiting + 1, level.waiting + level.waitingCount, level.waiting);
    --level.waitingCount;
    gCommandNumber = level.command;
    return;
  }
  --gLevelCount;
  if (gLevelCount > 0) ResumeActiveLevel();
}

void RunLineListSender(int32_t subStep) {
  switch (subStep) {
    case 2:
      ClearAndSend(gCommandLines[gCommandLineIndex]);
      GoTo(3);
      return;
    case 3:
      if (!AwaitReply()) return;
      ++gCommandLineIndex;
      GoTo(gCommandLines[gCommandLineIndex][0] != '\0' ? 2 : 4);
      return;
    case 4:
      EndChain();
      return;
    default:
      return;
  }
}

// The machine list is the program's own file: a link in its place is no list.
bool MachineListExists() {
  return platform::OwnFileExists(platform::ProgramDir() + NameWithExt(platform::ProgramPath(), "MAT"));
}

void RunChainEnd(int32_t subStep) {
  switch (subStep) {
    case 12:
      // The connect has read the controller back (or found none: the link
      // stays offline then, which holds lines that act as well).
      if (gCommandNumber == cmdConnect) {
        gConnectPending = 0;
        EndActivityThatOutlivedTheLink();
      }
      if (gSplashShown) SetCommandWindowText("");
      GoTo(16);
      return;
    case 16:
      // The session-start macro starts a step after the connect's end: the
      // dispatcher has stopped what outlived the link by then, and that stop
      // does not meet the macro instead.
      if (MacroDefined(kSessionStartMacro) && !gOffline && !gStartMacroDone) {
        gMacroNumber = kSessionStartMacro;
        StateStackOp(soPush, psMacro);
        gStartMacroDone = 1;
        return;
      }
      if (gCommandWindowRequest) return;
      if (gSplashShown && MsSince(gSplashStart) <= kSplashMinimum_ms) return;
      gReplyArrived = 0;
      gCommandNumber = 0;
      gCommandSubStep = 0;
      StateStackOp(soPop);
      CloseCommandWindow();
      ClearKeys();
      if (MachineListExists() && !gOffline) StateStackOp(soPush, psMachineType);
      return;
    case 17:
      if (gCommandWindowRequest) return;
      EndChain();
      ClearKeys();
      return;
    default:
      return;
  }
}

struct SubStepRange {
  int32_t first;
  int32_t last;
  void (*run)(int32_t subStep);
};
// Which chain group owns which sub-steps. Numbers without an action do nothing.
constexpr SubStepRange kSubStepRanges[] = {
    {1, 1, RunTakeOverPositionsStep}, {2, 4, RunLineListSender},      {5, 10, RunConnectStep},
    {12, 12, RunChainEnd},            {13, 15, RunConnectStep},       {16, 17, RunChainEnd},
    {18, 27, RunConnectStep},         {28, 31, RunParamSyncStep},     {32, 38, RunOutputsStep},
    {40, 48, RunPositionReadStep},    {58, 59, RunParamStoreStep},    {60, 68, RunReadBackStep},
    {80, 87, RunParamStoreStep},      {100, 106, RunKeptParamStoreStep}, {110, 111, RunRestoreDeliveryStep},
    {120, 124, RunColletStep},        {131, 132, RunInputQueryStep},  {140, 144, RunZeroPointStep},
};

}  // namespace

bool ClearAndSend(const char* line) {
  CommandWatchdog(0);
  gReplyArrived = 0;
  const uint32_t hoodRefusals = HoodRefusals();
  const uint32_t offlineRefusals = OfflineRefusals();
  SendCommand(Link(), line);
  return HoodRefusals() == hoodRefusals && OfflineRefusals() == offlineRefusals;
}

std::string CommandLine(const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

bool AwaitReply() {
  if (gReplyArrived) return true;
  CommandWatchdog(Param(param::TOP));
  return false;
}

bool AwaitPosition() {
  if (gPositionArrived) return true;
  CommandWatchdog(Param(param::TOP));
  return false;
}

void GoTo(int32_t subStep) { gCommandSubStep = subStep; }

void EndChain() {
  gReplyArrived = 0;
  gCommandNumber = 0;
  gCommandSubStep = 0;
  StateStackOp(soPop);
}

void EndChainKeepingNumber() {
  gCommandSubStep = 0;
  StateStackOp(soPop);
}

void CommandWatchdog(int32_t timeout_ms) {
  if (!gWatchdog.Expired(gCommandSubStep, timeout_ms)) return;
  ReportLinkBroken();
  gCommandSubStep = gCommandSubStep == 3 ? 4 : 12;
}

void CommandStep() {
  TakeNewRequests();
  const uint32_t refusals = HoodRefusals();
  const uint32_t offlineRefusals = OfflineRefusals();
  const int32_t subStep = gCommandSubStep;
  if (subStep == 0) {
    StartChain();
  } else {
    for (const SubStepRange& range : kSubStepRanges) {
      if (subStep >= range.first && subStep <= range.last) {
        range.run(subStep);
        break;
      }
    }
  }
  // The protective hood held a line of the chain back (an output switched
  // on): error 12, and as its reply will not come, the chain ends here.
  if (HoodRefusals() != refusals && gCommandSubStep != 0) {
    ShowError(kHoodOpenError, 0, nullptr);
    ProtocolNote(CommandLine("Command chain %d ended: protective hood open", gCommandNumber).c_str());
    EndChain();
  } else if (OfflineRefusals() != offlineRefusals && gCommandSubStep != 0) {
    // The lost link held a line back: the chain ends as the hood's does,
    // without a box of its own (the loss has its own).
    ProtocolNote(CommandLine("Command chain %d ended: link offline", gCommandNumber).c_str());
    EndChain();
  }
  if (gCommandSubStep == 0) ChainEnded();
}

void ResetCommandSequencer() {
  gCommandNumber = 0;
  gCommandSubStep = 0;
  ClearCommandLines();
  std::memset(gCommandReplies, 0, sizeof gCommandReplies);
  gCommandLineIndex = 0;
  gReadAllPositions = 0;
  gSavedMode = 0;
  gStartMacroDone = 0;
  gInputQuery = 0;
  gWatchdog.Reset();
  gLevelCount = 0;
  ResetCommandProgress();
}

void ClearCommandLines() {
  std::memset(gCommandLines, 0, sizeof gCommandLines);
  gCommandLineFill = 0;
}

bool AppendCommandLine(const char* line) {
  const std::size_t length = std::strlen(line);
  if (length == 0) return false;
  const char* refusal = nullptr;
  if (length >= static_cast<std::size_t>(kCommandLineSize)) {
    refusal = "Command line too long, not sent: ";
  } else if (CommandLinesFree() == 0) {
    refusal = "Command list full, not sent: ";
  }
  if (refusal != nullptr) {
    std::string note = refusal;
    for (const char* c = line; *c != '\0' && note.size() < 100; ++c) {
      if (*c != '\r') note += *c;
    }
    ProtocolNote(note.c_str());
    return false;
  }
  std::memcpy(gCommandLines[gCommandLineFill], line, length + 1);
  ++gCommandLineFill;
  return true;
}

int32_t CommandLineCount() { return gCommandLineFill; }
int32_t CommandLinesFree() { return kCommandLineCount - 1 - gCommandLineFill; }
