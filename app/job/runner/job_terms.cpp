// Terms and small services the job states share: the stream of the data
// format, the safe height, the spindle, the rapid move, and the requests to
// the macro executor, the command sequences, the trace and the windows.
#include "job/runner/job_terms.h"

#include <cstdlib>

#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/units.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "core/base/job_outputs.h"

namespace {


}  // namespace

bool ChangerWorks() { return Param(param::WW) == 4 && gToolChangerPresent; }

bool DinStream() {
  const int32_t format = Param(param::SP);
  return format == dfDinIso || format == dfIselNcp;
}

int32_t StreamState() {
  const int32_t format = Param(param::SP);
  if (DinStream()) return jsStreamDin;
  if (format == dfMultiCam3D || format == dfMultiCam2D) return jsStream3D;
  return jsStream2D;
}

int32_t DinStreamFeed_um_per_s(int32_t value) {
  if (Param(param::SP) == dfIselNcp) return value;
  return static_cast<int32_t>(SpeedFromDisplay(value));
}

int32_t SafeHeight() {
  // Z grows downwards: a smaller value is higher.
  const int32_t zeroZ = Saturate32(int64_t{Param(param::UZ)} + gMacroOffset[2]);
  int32_t z = Saturate32(int64_t{CorrectZForJobTool(zeroZ)} - Param(param::TLIFT));
  if (Param(param::ZAXDIS) == 0 && z < 0) z = 0;
  if (Param(param::ZAXDIS) != 0 && z > 0) z = 0;
  return z;
}

int32_t ToolSpindleValue(int32_t tool) {
  if (tool < 1 || tool > kToolCount) return 0;
  const int64_t maxSpeed = Param(param::DREH) > 0 ? Param(param::DREH) : 1;
  int64_t value = int64_t{Param(param::WD1 + tool - 1)} * kMaxSpindleValue / maxSpeed;
  if (value > kMaxSpindleValue) value = kMaxSpindleValue;
  return static_cast<int32_t>(value < 0 ? 0 : value);
}

void SendSpindleStart(int32_t value) {
  SendLine("D%d\r", value);
  if (Param(param::SZEIT) != 0) SendLine("W%d\r", Param(param::SZEIT));
  if (Param(param::WSP) != 0 && DialogBoxEnabled("wartenaufspindel")) SendLine("I228\r");
}

void StartSpindleBeforeLowering() {
  // Nothing set the speed when no change brought a tool (WW 4 without a
  // changer takes the tool as it finds it, the 3-D and DIN/NCP streams take
  // a new tool's speed only with DI) and the program named none. A tool
  // without a speed of its own (a pen, a drag knife) keeps 0.
  TJobRunner& r = gRunner;
  if (r.spindleValue != 0 || NoAutoOutputs()) return;
  const int32_t value = ToolSpindleValue(gActiveTool > 0 ? gActiveTool : 1);
  if (value == 0) return;
  r.spindleValue = value;
  SendSpindleStart(value);
}

void SendRapidXY(int32_t fromX, int32_t fromY, int32_t x, int32_t y) {
  const int64_t dx = std::llabs(int64_t{x} - fromX);
  const int64_t dy = std::llabs(int64_t{y} - fromY);
  SendLine(dy < dx ? "V1,X%d,Y%d\r" : "V2,X%d,Y%d\r", x, y);
}

int32_t ReduceTool(int32_t tool) {
  while (tool > 10) tool -= 10;
  return tool;
}

bool RunMacroIfDefined(int32_t n) {
  if (!MacroDefined(n) || !PushState(psMacro)) return false;
  gMacroNumber = n;
  return true;
}

bool PushCommand(int32_t command) {
  if (!PushState(psCommand)) return false;
  gCommandNumber = command;
  return true;
}

void PushParkMove() {
  if (PushState(psPositionMove)) gPositionMoveRequest = 0;
}

void JobNote(const char* text) {
  ProtocolNote(text);
  SessionLog(text);
}

void ShowStatusTool(int32_t tool) { MainView().SetStatusPanelText(1, std::to_string(tool).c_str()); }

void Stopwatch(int32_t command) {
  if (JobWindows().StopwatchOpen()) JobWindows().ControlStopwatch(command);
}

bool DialogBoxEnabled(const char* name) { return JobWindows().DialogBoxEnabled(name); }

std::string OverrideRequestLine(int32_t request) {
  // One step up or down; 100 % goes to the controller as 0.
  auto step = [request](int32_t& percent, char command, const char* label) {
    constexpr int32_t kMinOverride = 10;
    constexpr int32_t kMaxOverride = 200;
    constexpr int32_t kOverrideStep = 5;
    if (request > 0 && percent < kMaxOverride) percent += kOverrideStep;
    if (request < 0 && percent > kMinOverride) percent -= kOverrideStep;
    JobWindows().SetJobDialogText(label, Format("%d%%", percent).c_str());
    return percent == 100 ? Format("@%c0\r", command) : Format("@%c%d\r", command, percent);
  };
  switch (request) {
    case 1:
    case -1: return step(gFeedOverride, 'O', "Label4");
    case 2:
    case -2: return step(gSpindleOverride, 'C', "Label6");
    case 10: return "@GZ0\r";
    case 3: return Format("@GZ%d\r", Param(param::OLZKORR));
    case -3: return Format("@GZ-%d\r", Param(param::OLZKORR));
    default: return "";
  }
}
