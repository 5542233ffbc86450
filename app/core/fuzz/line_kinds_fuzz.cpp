// Fuzz target: any bytes as the text of lines to the controller (a macro's
// values and a job's numbers end up in them): the table of what a line does,
// the hood's hold and the record of the outputs. A byte line names the eight
// outputs 242..249, a single output line one, a spindle speed its nine; the
// hood with its switch-on held by the record: what the record knows on after
// a line that went out is no switch-on any more. The operator's moves pass
// only in their own shape: the panel's lift never toward the work.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/controller_status.h"
#include "core/link/hood_gate.h"
#include "core/link/line_kinds.h"
#include "core/link/output_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ResetOutputRecord();
  ForEachLine(text, [](std::string_view line) {
    const TLineEffect effect = ClassifyLine(line);
    if (effect.switchCount < 0 || effect.switchCount > 9) std::abort();
    if (effect.kind == TLineKind::Outputs && effect.switchCount != 1 && effect.switchCount != 8 &&
        effect.switchCount != 9) {
      std::abort();
    }
    if (effect.kind != TLineKind::Outputs && effect.switchCount != 0) std::abort();
  });
  gHoodOpen = 1;
  const std::string line = text.substr(0, text.find('\0'));
  const bool held = HoodHoldsLine(line.c_str(), TMotion::Any);
  // What passes as the panel's lift and moves is that lift, and goes up (Z
  // counts down toward the work unless the axis is turned: the fuzzer's
  // parameters are at their defaults).
  if (!HoodHoldsLine(line.c_str(), TMotion::PanelLift)) {
    ForEachLine(line, [](std::string_view one) {
      if (ClassifyLine(one).kind != TLineKind::Motion) return;
      const std::optional<int32_t> distance = PanelLiftDistance(one);
      if (!distance || *distance >= 0) std::abort();
    });
  }
  LearnOutputs(line, true);
  // Once the record holds what the line switched on, a line that only
  // switches outputs is no switch-on any more.
  bool onlyOutputs = !line.empty();
  ForEachLine(line, [&](std::string_view one) {
    onlyOutputs = onlyOutputs && ClassifyLine(one).kind == TLineKind::Outputs;
  });
  if (held && onlyOutputs && HoodHoldsLine(line.c_str(), TMotion::Any)) {
    // A text that switches one output on and later off again leaves it off:
    // it holds again. Only a text where each output's last word is on may not.
    bool lastWordsOn = true;
    ForEachLine(line, [&](std::string_view one) {
      const TLineEffect effect = ClassifyLine(one);
      for (int32_t i = 0; i < effect.switchCount; ++i) lastWordsOn = lastWordsOn && effect.switches[i].on;
    });
    if (lastWordsOn) std::abort();
  }
  gHoodOpen = 0;
  return 0;
}
