// What a lost link holds back.
#include "core/link/offline_gate.h"

#include <string_view>

#include "core/base/controller_status.h"
#include "core/base/protocol_trace.h"
#include "core/link/line_kinds.h"

namespace {

uint32_t gRefusals = 0;

bool Acts(std::string_view line) {
  const TLineEffect effect = ClassifyLine(line);
  switch (effect.kind) {
    case TLineKind::Motion:
    case TLineKind::Homing:
      return true;
    case TLineKind::Outputs:
      for (int32_t i = 0; i < effect.switchCount; ++i) {
        if (effect.switches[i].on) return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

bool LinkTakesActingLines() { return !gOffline && !gConnectPending; }

bool OfflineHoldsLine(const char* line) {
  if (LinkTakesActingLines() || line == nullptr) return false;
  bool held = false;
  ForEachLine(line, [&](std::string_view one) { held = held || Acts(one); });
  return held;
}

void RefuseOfflineLine(const char* line) {
  ProtocolHeldLine("Link offline", line);
  ++gRefusals;
  LatchLinkLost();
}

uint32_t OfflineRefusals() { return gRefusals; }
