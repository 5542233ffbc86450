// The parameter synchronisation chain and the lines it sends.
#include "core/commands/param_sync.h"

#include <cstdio>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/protocol_trace.h"
#include "core/commands/command_chain.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/signal_assignments.h"
#include "core/params/speed_limits.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"
#include "platform/program_files.h"

// Compares the parameters with the values last sent, turns the differences into a list of command
// lines and feeds that list to the controller, one line per reply. RunParamSyncStep requests the
// command window, clears both flags, has BuildSyncLines fill gCommandLines, then alternates
// between sending (30) and waiting (31) until it meets an empty slot. The list starts with "@M0"
// and closes with "#W". The sentValue fields and changed flags are updated while the list is
// built, before any reply, and signals that found no slot set gParamsToSync again for a later run.
uint8_t gParamsToSync = 0;
uint8_t gOptionsToSync = 0;

namespace {

// Encoded as major * 10000 + minor * 100 + patch, so these three stand for 1.60.0, 1.60.20 and
// 1.0.10.
constexpr int32_t kVersionWithAxisSpeeds = 16000;
constexpr int32_t kVersionWithPositionDelay = 16020;
constexpr int32_t kVersionKeepingParams = 10010;
// Lines of torvik.dfl are added while the list holds fewer than this.
constexpr int32_t kExtraLinesUpTo = 30;
// A line of torvik.dfl with its CR must fit a slot.
constexpr std::size_t kExtraLineMax = kCommandLineSize - 2;
// Slots kept free while the signal lines are added: "#W" and the end of the list.
constexpr int32_t kSlotsAfterSignals = 1;

// Decides whether the list closes with "#W". BuildSyncLines clears it at the start, so it belongs
// to one build.
bool gStoreRequested = false;

struct ParamLine {
  const char* format;
  int32_t param;
};

bool Differs(int32_t number) { return gParamTable[number].value != gParamTable[number].sentValue; }

void AppendIfChanged(const ParamLine& line) {
  if (Differs(line.param)) AppendCommandLine(CommandLine(line.format, Param(line.param)).c_str());
}

// Must follow the appending of the lines: once value and sentValue agree, AppendIfChanged adds
// nothing for that parameter.
void MarkSent(std::initializer_list<int32_t> numbers) {
  for (int32_t number : numbers) gParamTable[number].sentValue = gParamTable[number].value;
}

void AppendAxisLines() {
  static constexpr ParamLine kAxisLines[] = {
      {"#ZX,%d\r", param::AZX},    {"#ZY,%d\r", param::AZY},    {"#ZZ,%d\r", param::AZZ},
      {"#NX,%d\r", param::ANX},    {"#NY,%d\r", param::ANY},    {"#NZ,%d\r", param::ANZ},
      {"#YX,%d\r", param::FX},     {"#YY,%d\r", param::FY},     {"#YZ,%d\r", param::FZ},
      {"#UX,%d\r", param::SPIELX}, {"#UY,%d\r", param::SPIELY}, {"#UZ,%d\r", param::SPIELZ},
  };
  for (const ParamLine& line : kAxisLines) AppendIfChanged(line);
  // TAKTLAENGE goes out times ten, so 5 becomes "#C23,50"; TAKTINV is reduced to 0 or 1.
  if (Differs(param::TAKTLAENGE)) AppendCommandLine(CommandLine("#C23,%d\r", Param(param::TAKTLAENGE) * 10).c_str());
  if (Differs(param::TAKTINV)) AppendCommandLine(CommandLine("#C45,%d\r", Param(param::TAKTINV) != 0 ? 1 : 0).c_str());
  AppendIfChanged({"#ZU,%d\r", param::X4AZ});
  AppendIfChanged({"#NU,%d\r", param::X4AN});
  // X4GE is overwritten with X4GM at each build; no line is sent for it here.
  gParamTable[param::X4GE].value = Param(param::X4GM);
  AppendIfChanged({"#YU,%d\r", param::X4F});
}

// The common speed limits of the path, for controllers that know no per-axis
// speeds: micrometres per second and ramp units, as the parameters.
struct TPathLimits {
  int32_t maxSpeed;
  int32_t ramp;
  int32_t startSpeed;
};

// From 1.60.0 on, each axis value that changed gets its own line; older controllers get at most
// the three common limits. For those, the sentValue fields of GMAX, RMPX and GSX hold the limits
// of the previous build, recorded at the end of BuildSyncLines.
void AppendSpeedLines(const TPathLimits& limits) {
  if (gControllerVersion >= kVersionWithAxisSpeeds) {
    static constexpr ParamLine kSpeedLines[] = {
        {"#MX,%d\r", param::GMX},  {"#MY,%d\r", param::GMY},  {"#MZ,%d\r", param::GMZ},  {"#MU,%d\r", param::X4GM},
        {"#RX,%d\r", param::RMPX}, {"#RY,%d\r", param::RMPY}, {"#RZ,%d\r", param::RMPZ}, {"#RU,%d\r", param::X4RMP},
        {"#SX,%d\r", param::GSX},  {"#SY,%d\r", param::GSY},  {"#SZ,%d\r", param::GSZ},  {"#SU,%d\r", param::X4GS},
    };
    for (const ParamLine& line : kSpeedLines) AppendIfChanged(line);
    MarkSent({param::GMX, param::GMY, param::GMZ, param::X4GM, param::RMPX, param::RMPY, param::RMPZ, param::X4RMP,
              param::GSX, param::GSY, param::GSZ, param::X4GS, param::SPIELX, param::SPIELY, param::SPIELZ,
              param::TAKTLAENGE, param::TAKTINV});
    return;
  }
  if (limits.maxSpeed != gParamTable[param::GMAX].sentValue) AppendCommandLine(CommandLine("#M%d\r", limits.maxSpeed).c_str());
  if (limits.ramp != gParamTable[param::RMPX].sentValue) AppendCommandLine(CommandLine("#R%d\r", limits.ramp).c_str());
  if (limits.startSpeed != gParamTable[param::GSX].sentValue) {
    AppendCommandLine(CommandLine("#S%d\r", limits.startSpeed).c_str());
  }
}

void AppendDisplayAndKeypadLines() {
  if (gControllerVersion >= kVersionWithPositionDelay) {
    // With the position window closed or POSANZ at 0 the delay goes out as 0, whatever POSANZDEL
    // holds.
    const bool delayed = Param(param::POSANZ) != 0 && gPositionWindowOpen;
    AppendCommandLine(CommandLine("#C52,%d\r", delayed ? Param(param::POSANZDEL) : 0).c_str());
  }
  if (Param(param::SS) == 0) {
    AppendCommandLine("#C36,0\r");
    gKeypadActive = 0;
  } else {
    AppendCommandLine("#C36,2\r");
    gKeypadActive = 1;
  }
}

// Options are sent at each build, changed or not, as either the checked or the clear line. That
// makes 10 lines (six, one for CBMATC, then three), and up to 13 when the boxes with a probe line
// are checked.
void AppendOptionLines() {
  struct Option {
    const char* box;
    const char* checkedLine;
    const char* probeLine;  // follows the checked line, or null
    const char* clearLine;
  };
  static constexpr Option kOptions[] = {
      {"CBMMakro", "#C492,1\r", nullptr, "#C492,0\r"},
      {"CBMDigitalisieren", "#C486,1\r", "#C35,3\r", "#C486,0\r"},
      {"CBMRundgravur", "#C496,1\r", nullptr, "#C496,0\r"},
      {"CBMMeldung", "#C47,1\r", nullptr, "#C47,0\r"},
      {"CBM4Achse", "#C489,1\r", nullptr, "#C489,0\r"},
      {"CBMTangential", "#C497,1\r", nullptr, "#C497,0\r"},
  };
  static constexpr Option kSensorOptions[] = {
      {"CBMLaenge", "#C490,1\r", "#C35,3\r", "#C490,0\r"},
      {"CBMTaster", "#C491,1\r", "#C35,3\r", "#C491,0\r"},
      {"CBMDoppelkopf", "#C487,1\r", nullptr, "#C487,0\r"},
  };
  auto append = [](const Option& option) {
    if (!DialogChecked(option.box)) {
      AppendCommandLine(option.clearLine);
      return;
    }
    AppendCommandLine(option.checkedLine);
    if (option.probeLine != nullptr) AppendCommandLine(option.probeLine);
  };
  for (const Option& option : kOptions) append(option);
  if (!DialogChecked("CBMATC")) {
    AppendCommandLine("#C495,0\r");
  } else {
    AppendCommandLine(DialogChecked("CBMATCX4") ? "#C495,2\r" : "#C495,1\r");
  }
  for (const Option& option : kSensorOptions) append(option);
}

// The lines of torvik.dfl, each with its CR, while the list is short. A line
// too long for a slot is skipped: cut, it would be another command. The file
// is the program's own: a link in its place is never read (what it names
// would go to the controller and into the trace), nor a FIFO or device.
void AppendExtraLines() {
  std::FILE* file = platform::OpenOwnFile(kExtraSyncLinesFile);
  if (file == nullptr) return;
  std::string line;
  bool more = true;
  while (more && CommandLineCount() < kExtraLinesUpTo) {
    line.clear();
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
      // Up to kExtraLineMax + 2 characters are kept: a full line with its CR needs one less, so
      // the spare one shows that a line is too long. The remainder is still read up to the
      // newline, or it would be taken for a line of its own.
      if (line.size() <= kExtraLineMax + 1) line += static_cast<char>(c);
    }
    // A last line without a newline is still handled below, since the loop tests this only
    // afterwards.
    more = c != EOF;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() > kExtraLineMax) {
      ProtocolNote(("torvik.dfl: line too long, skipped: " + line.substr(0, kExtraLineMax)).c_str());
      continue;
    }
    AppendCommandLine((line + "\r").c_str());
  }
  std::fclose(file);
}

bool IsReferenceSwitch(int32_t signal) { return signal >= 235 && signal <= 238; }

// Changed assignments as "#I"/"#Q" lines while the list holds them; the rest
// stay marked for the next synchronisation. True when some were left.
bool AppendSignalLines(TSignalAssignment* table, const char* format) {
  bool leftOver = false;
  for (int32_t i = 0; i < kSignalTableSize && table[i].number != 0; ++i) {
    TSignalAssignment& record = table[i];
    if (!record.changed) continue;
    // With two slots free one more signal line fits; with one free, that slot stays for "#W". The
    // loop runs on without appending, so the records left over keep their changed flag.
    if (CommandLinesFree() <= kSlotsAfterSignals) {
      leftOver = true;
      continue;
    }
    AppendCommandLine(CommandLine(format, record.number, record.port, record.bit, record.inverted).c_str());
    record.changed = 0;
    gStoreRequested = true;
    // A reference switch that is assigned anew takes away the machine's reference, as the old one
    // was found with the previous assignment.
    if (table == gInputSignals && IsReferenceSwitch(record.number)) gMachineReferenced = 0;
    if (table == gOutputSignals && record.number == 218) gOutput218Assigned = record.port != 0 ? 1 : 0;
  }
  return leftOver;
}

// Looks at the whole input table, not just at changed records; port 0 counts as not assigned. One
// assigned switch from 235 to 238 is enough to enable the three controls.
void TakeReferenceSwitches() {
  bool any = false;
  for (int32_t i = 0; i < kSignalTableSize && gInputSignals[i].number != 0; ++i) {
    if (IsReferenceSwitch(gInputSignals[i].number) && gInputSignals[i].port != 0) any = true;
  }
  gHasReferenceSwitches = any ? 1 : 0;
  SetMainEnabled("rehoming", any);
  SetMainEnabled("Referenz1", any);
  SetMainEnabled("RefBtn", any);
}

bool ContinuesWithStore() {
  return Param(param::PCC) != 0 && gControllerVersion >= kVersionKeepingParams;
}

}  // namespace

void BuildSyncLines() {
  ClearCommandLines();
  gStoreRequested = false;
  AppendCommandLine("@M0\r");
  AppendAxisLines();
  LimitSpeeds();
  // Copied once after LimitSpeeds, so that the figures compared, sent and recorded as sent at the
  // end are the same three.
  const TPathLimits limits{gPathMaxSpeed, gPathRamp, gPathStartSpeed};
  AppendSpeedLines(limits);
  AppendDisplayAndKeypadLines();
  AppendOptionLines();
  gStoreRequested = true;
  AppendExtraLines();
  const bool inputsLeft = AppendSignalLines(gInputSignals, "#I%d,%d,%d,%d\r");
  TakeReferenceSwitches();
  const bool outputsLeft = AppendSignalLines(gOutputSignals, "#Q%d,%d,%d,%d\r");
  if (inputsLeft || outputsLeft) {
    ProtocolNote("Command list full: changed signals left for the next synchronisation");
    gParamsToSync = 1;
  }
  if (gStoreRequested) AppendCommandLine("#W\r");
  gCommandLineIndex = 0;
  MarkSent({param::AZX, param::AZY, param::AZZ, param::ANX, param::ANY, param::ANZ, param::FX, param::FY, param::FZ});
  gParamTable[param::GMAX].sentValue = limits.maxSpeed;
  gParamTable[param::RMPX].sentValue = limits.ramp;
  gParamTable[param::GSX].sentValue = limits.startSpeed;
}

void RunParamSyncStep(int32_t subStep) {
  switch (subStep) {
    case 28:
      if (gOffline) {
        EndChain();
      } else if (gParamsToSync || gOptionsToSync) {
        MakeMoveWindow(UiText(6, 19));
        gCommandWindowRequest = 1;
        GoTo(29);
      } else if (ContinuesWithStore()) {
        GoTo(80);
      } else {
        EndChain();
      }
      return;
    case 29:
      // The chain stays in this sub step until the window request is cleared, which this function
      // itself does not do.
      if (gCommandWindowRequest) return;
      SetCommandWindowText(UiText(6, 19));
      if (!gParamsToSync && !gOptionsToSync) {
        GoTo(12);
        return;
      }
      // Cleared before the build because BuildSyncLines may set gParamsToSync again for signals
      // left over; clearing it afterwards would lose that mark.
      gParamsToSync = 0;
      gOptionsToSync = 0;
      BuildSyncLines();
      if (CommandLineCount() > 1) {
        GoTo(30);
      } else {
        GoTo(Param(param::PCC) != 0 ? 82 : 12);
      }
      return;
    case 30:
      ClearAndSend(gCommandLines[gCommandLineIndex]);
      GoTo(31);
      return;
    case 31:
      if (!AwaitReply()) return;
      ++gCommandLineIndex;
      if (gCommandLines[gCommandLineIndex][0] != '\0') {
        GoTo(30);
      } else {
        // After a list the store is entered at 82, as the window and "@M0" are done. From sub step
        // 28, where nothing was sent yet, it starts at 80.
        GoTo(ContinuesWithStore() ? 82 : 12);
      }
      return;
    default:
      return;
  }
}

void ResetParamSync() {
  gParamsToSync = 0;
  gOptionsToSync = 0;
}
