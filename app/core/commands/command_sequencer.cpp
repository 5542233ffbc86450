// The command sequencer's framework: its state, the watchdog, the dispatch of
// sub-steps to the chains, the line-list sender and the shared chain end.
#include "core/commands/command_sequencer.h"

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
#include "core/link/key_queue.h"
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
// The running chain: the depth of the state stack and the command it began
// with, and whether it has sent a line yet. A psCommand pushed on top of a
// running chain (a reconnect) shares its sub-step variable.
int32_t gChainDepth = 0;
int32_t gChainCommand = 0;
bool gChainHasSent = false;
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

void StartChain() {
  gReadAllPositions = 0;
  gWatchdog.Reset();
  gChainDepth = gStateDepth;
  gChainCommand = gCommandNumber;
  gChainHasSent = false;
  for (const ChainStart& start : kChainStarts) {
    if (start.command == gCommandNumber) {
      GoTo(start.firstSubStep);
      return;
    }
  }
  StateStackOp(soPop);
}

// A psCommand pushed while a chain runs. The same request again before the
// chain sent anything (the link supervision asks for the connect on every tick
// until the connect's first poll goes out) is served by the running chain.
// Any other request takes over the sub-step variable: the old chain is dropped
// with its window, and its psCommand below pops itself once the new chain has
// ended.
void TakeNewRequest() {
  if (gCommandNumber == gChainCommand && !gChainHasSent) {
    gChainDepth = gStateDepth;
    return;
  }
  ProtocolNote(CommandLine("Command chain abandoned at step %d", gCommandSubStep).c_str());
  CloseCommandWindow();
  gCommandSubStep = 0;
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

bool MachineListExists() { return FileBesideProgram(NameWithExt(platform::ProgramPath(), "MAT")); }

void RunChainEnd(int32_t subStep) {
  switch (subStep) {
    case 12:
      if (gSplashShown) SetCommandWindowText("");
      if (MacroDefined(kSessionStartMacro) && !gOffline && !gStartMacroDone) {
        gMacroNumber = kSessionStartMacro;
        StateStackOp(soPush, psMacro);
        gStartMacroDone = 1;
      }
      GoTo(16);
      return;
    case 16:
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

void ClearAndSend(const char* line) {
  gChainHasSent = true;
  CommandWatchdog(0);
  gReplyArrived = 0;
  SendCommand(Link(), line);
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
  ShowError(kLinkBrokenError, 0, nullptr);
  gCommandSubStep = gCommandSubStep == 3 ? 4 : 12;
}

void CommandStep() {
  if (gCommandSubStep != 0 && gStateDepth != gChainDepth) TakeNewRequest();
  const int32_t subStep = gCommandSubStep;
  if (subStep == 0) {
    StartChain();
    return;
  }
  for (const SubStepRange& range : kSubStepRanges) {
    if (subStep >= range.first && subStep <= range.last) {
      range.run(subStep);
      return;
    }
  }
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
  gChainDepth = 0;
  gChainCommand = 0;
  gChainHasSent = false;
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
