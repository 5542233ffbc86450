// Parameter-change lines: one fixed 44-character layout per parameter number.
#include "core/params/param_change_log.h"

#include <cstdio>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"

namespace {

// Parameters after this one have no label of their own.
constexpr int32_t kLastLabelledParam = param::POSANZ;

}  // namespace

void LogParamChange(int32_t number, int32_t oldValue, int32_t newValue) {
  if (gProtocolFile.empty()) return;
  char line[100];
  if (number == param::EXTEDIT) {
    // A path does not fit the line; only the fact of the change is traced.
    std::snprintf(line, sizeof line, "Param %3d Ext.Editor%24s", number, "");
  } else if (number < 0 || number > kLastLabelledParam) {
    std::snprintf(line, sizeof line, "Param %3d neuer Parameter          %d (%d)", number, newValue,
                  oldValue);
  } else {
    const char* label = ParamLabel(number);
    if (label[0] == '\0') return;
    // The labels are Windows-1252, one byte per character, so padding by
    // bytes lines the values up as the file has always shown them.
    std::snprintf(line, sizeof line, "Param %3d %-25s%d (%d)", number, label, newValue, oldValue);
  }
  ProtocolNote(line);
}
