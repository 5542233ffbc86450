// The record of the outputs switched on.
#include "core/link/output_record.h"

#include <set>

#include "core/base/job_outputs.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/link/line_kinds.h"

namespace {

std::set<int32_t> gOn;

// The collet's output is on while the tool is clamped, or while it is open
// when the collet is closed with its output off (SZDZ).
bool ColletOutputOn() { return (gToolClamped != 0) != (gParamTable[param::SZDZ].value != 0); }

}  // namespace

void LearnOutputs(std::string_view line, bool sent) {
  ForEachLine(line, [sent](std::string_view one) {
    const TLineEffect effect = ClassifyLine(one);
    if (effect.kind != TLineKind::Outputs) return;
    for (int32_t i = 0; i < effect.switchCount; ++i) {
      const TOutputSwitch& change = effect.switches[i];
      if (change.on) {
        gOn.insert(change.output);
      } else if (sent) {
        gOn.erase(change.output);
      }
    }
  });
}

bool OutputKnownOn(int32_t output) {
  if (output == NamedOutput(kCollet) && ColletOutputOn()) return true;
  return gOn.count(output) != 0;
}

std::vector<int32_t> OutputsKnownOn() { return {gOn.begin(), gOn.end()}; }

void ResetOutputRecord() { gOn.clear(); }
