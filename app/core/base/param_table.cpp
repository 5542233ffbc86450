// Parameter table access: reset to the factory defaults, labels, lookup by key.
#include "core/base/param_table.h"

#include <cstring>

#include "core/base/ext_messages.h"
#include "core/base/param_factory.h"

namespace {

constexpr char kNoToolName[] = "---";

}  // namespace

constinit char gToolNames[kToolCount][kToolNameSize] = {
    "---", "---", "---", "---", "---", "---", "---", "---", "---", "---",
};
constinit char gExternalEditor[kExternalEditorSize] = {};

void ResetParamTable() {
  for (int32_t n = 0; n < kParamCount; ++n) {
    gParamTable[n] = FactoryEntry(n);
  }
  gParamTable[kParamCount] = TParamEntry{};
  for (char* name : gToolNames) {
    std::memset(name, 0, kToolNameSize);
    std::memcpy(name, kNoToolName, sizeof kNoToolName);
  }
  std::memset(gExternalEditor, 0, sizeof gExternalEditor);
  ResetExtMessageParams();
}

const char* ParamLabel(int32_t number) {
  if (number < 0 || number >= kParamCount) return "";
  return kParamDefaults[number].label;
}

int32_t FindParam(const char* key) {
  if (key == nullptr) return -1;
  for (int32_t n = 0; gParamTable[n].name != nullptr; ++n) {
    if (std::strcmp(gParamTable[n].name, key) == 0) return n;
  }
  return -1;
}
