// Terms the job states share: the stream of the data format, the safe
// height, the spindle value and its start group, the rapid move.
#include <cstdlib>

#include "core/params/units.h"
#include "job/load/conversion.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_runner_state.h"

namespace {

constexpr int32_t kMaxSpindleValue = 255;

}  // namespace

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

void SendRapidXY(int32_t fromX, int32_t fromY, int32_t x, int32_t y) {
  const int64_t dx = std::llabs(int64_t{x} - fromX);
  const int64_t dy = std::llabs(int64_t{y} - fromY);
  SendLine(dy < dx ? "V1,X%d,Y%d\r" : "V2,X%d,Y%d\r", x, y);
}
