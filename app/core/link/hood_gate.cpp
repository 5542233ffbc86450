// The protective hood's interlock.
#include "core/link/hood_gate.h"

#include <optional>
#include <string_view>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/probe_direction.h"
#include "core/base/protocol_trace.h"
#include "core/link/line_kinds.h"
#include "core/link/output_record.h"

namespace {

uint32_t gRefusals = 0;

// Whether the caller's word that the line is the operator's own slow move
// holds, by what the line does: a slow jog of the axis its row is for (the
// operator moves it either way, by hand); the panel's lift of Z only away
// from the work, which is up by the probe's direction. A lift that would go
// down, and every other motion (the fast jog among them), is held.
bool SentAsOperatorsMove(std::string_view line, TMotion sentAs) {
  switch (sentAs) {
    case TMotion::SlowJog: return IsSlowJogLine(line);
    case TMotion::PanelLift: {
      const std::optional<int32_t> distance = PanelLiftDistance(line);
      return distance && ZDown(*distance) < 0;
    }
    default: return false;
  }
}

// Which outputs the hood keeps from being switched on: every one. The
// spindle, the coolant and the collet by name; the others too, as the signal
// test refuses every switch-on with the hood open: the dosing and the
// blow-out spray, the job's signals and M70..M77 may start whatever is wired
// to them, and the pin test's port pins may drive any of these.
bool HoodKeepsOff(TOutputKind kind) {
  switch (kind) {
    case TOutputKind::Spindle:
    case TOutputKind::Coolant:
    case TOutputKind::Collet:
    case TOutputKind::Other:
      return true;
  }
  return true;
}

bool HoldsOne(std::string_view line, TMotion sentAs) {
  const TLineEffect effect = ClassifyLine(line);
  switch (effect.kind) {
    case TLineKind::Motion: return !SentAsOperatorsMove(line, sentAs);
    case TLineKind::Homing: return true;
    case TLineKind::Outputs:
      for (int32_t i = 0; i < effect.switchCount; ++i) {
        const TOutputSwitch& change = effect.switches[i];
        if (change.on && !OutputKnownOn(change.output) && HoodKeepsOff(OutputKind(change.output))) return true;
      }
      return false;
    default: return false;
  }
}

}  // namespace

bool HoodAllows(TMotion motion) {
  if (!gHoodOpen) return true;
  switch (motion) {
    // The operator's own moves at the open machine, at the slow speeds: the
    // jog (a fast one falls back to it) and the panel's lift of the tool.
    case TMotion::SlowJog:
    case TMotion::PanelLift:
      return true;
    // Everything else: every program state that moves, the fast jog, the
    // point moves and probing, the macros' commands, the joystick's speeds,
    // the lift to the safe height that a stopped job makes on its own, and
    // an output switched on.
    default:
      return false;
  }
}

bool HoodRefuses(TMotion motion) {
  if (HoodAllows(motion)) return false;
  ShowError(kHoodOpenError, 0, nullptr);
  return true;
}

bool HoodHoldsLine(const char* line, TMotion sentAs) {
  if (!gHoodOpen || line == nullptr) return false;
  bool held = false;
  ForEachLine(line, [&](std::string_view one) { held = held || HoldsOne(one, sentAs); });
  return held;
}

void RefuseHeldLine(const char* line) {
  ProtocolHeldLine("Protective hood open", line);
  ++gRefusals;
}

uint32_t HoodRefusals() { return gRefusals; }
