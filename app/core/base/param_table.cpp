// Parameter table access: reset to the factory defaults, labels, lookup by key.
#include "core/base/param_table.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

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
  // Every line of a parameter file looks its key up: an index of the
  // factory's names (which the table's entries keep) finds it without
  // comparing it with all of them. Of two equal names the first counts. The
  // index is never destroyed, so that a look-up at the program's exit finds
  // it still.
  static const auto* const index = [] {
    auto* made = new std::unordered_map<std::string_view, int32_t>;
    for (int32_t n = 0; n < kParamCount; ++n) made->emplace(kParamDefaults[n].name, n);
    return made;
  }();
  const auto found = index->find(key);
  if (found == index->end()) return -1;
  const char* name = gParamTable[found->second].name;
  return name != nullptr && std::strcmp(name, key) == 0 ? found->second : -1;
}
