// The control table expanded: runs into their ten controls, captions from
// their text entries, and the lookups by name and parameter.
#include "setupdlg/logic/param_controls.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "core/base/texts/built_in_texts.h"
#include "setupdlg/logic/param_control_entry.h"

namespace {

// Takes the first entry whose table and entry both match; a reference without a match gives an
// empty string, not null.
const char* BuiltInText(TTextRef text) {
  for (const TBuiltInText& entry : BuiltInTexts()) {
    if (entry.table == text.table && entry.entry == text.entry) return entry.utf8;
  }
  return "";
}

// The spans and both maps point into controls, so that vector must not change once they are
// filled.
struct TExpandedTable {
  std::vector<TParamControl> controls;
  std::array<std::span<const TParamControl>, kParamPageCount> pages;
  // std::less<> lets FindControl search with a string_view without building a std::string.
  std::map<std::string, const TParamControl*, std::less<>> byName;
  std::map<int32_t, const TParamControl*> byParam;
};

void AppendRun(const TControlEntry& entry, TParamPage page, std::vector<TParamControl>& out) {
  for (int32_t i = 0; i < entry.count; ++i) {
    TParamControl control;
    static_cast<TControlData&>(control) = entry;
    control.page = page;
    const std::string number = std::to_string(entry.first + i);
    const bool unnamed = entry.name[0] == '\0';
    // The "Button" run of eight from 37 becomes Button37 to Button44; a single entry keeps its
    // bare name.
    control.name = unnamed || entry.count == 1 ? entry.name : entry.name + number;
    if (entry.count > 1) {
      control.row = static_cast<int8_t>(entry.row + i);
      // kNoParam is -1, so adding i would give the second control of a run parameter 0.
      if (entry.param != kNoParam) control.param = entry.param + i;
    }
    // A literal caption wins over the text entry, which stays in control.text.
    if (control.caption[0] == '\0' && control.text.Exists()) control.caption = BuiltInText(control.text);
    // An unnamed run of labels numbers the rows beside it.
    static constexpr const char* kNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    if (unnamed && entry.count > 1) control.caption = kNumbers[i % 10];
    out.push_back(std::move(control));
  }
}

const TExpandedTable& Table() {
  static const TExpandedTable table = [] {
    TExpandedTable t;
    // Page p runs from starts[p] to starts[p + 1], so ParamPages() must list the pages in
    // ascending enum order; the extra slot ends the last page.
    std::array<std::size_t, kParamPageCount + 1> starts{};
    for (const TParamPageInfo& info : ParamPages()) {
      starts[static_cast<std::size_t>(info.page)] = t.controls.size();
      for (const TControlEntry& entry : PageEntries(info.page)) AppendRun(entry, info.page, t.controls);
    }
    starts[kParamPageCount] = t.controls.size();
    // Taken after the last append, because growth of the vector would move the controls.
    const std::span<const TParamControl> all = t.controls;
    for (std::size_t page = 0; page < kParamPageCount; ++page) {
      t.pages[page] = all.subspan(starts[page], starts[page + 1] - starts[page]);
    }
    for (const TParamControl& control : t.controls) {
      if (!control.name.empty()) t.byName.emplace(control.name, &control);
      // Radio buttons and hex fields stay out, so SP and LPT1PORT find no control. On a duplicate,
      // emplace keeps the first.
      const bool showsParam = control.kind == TControlKind::ValueField || control.kind == TControlKind::CheckBox ||
                              control.kind == TControlKind::ComboBox;
      if (showsParam && control.param != kNoParam) t.byParam.emplace(control.param, &control);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::span<const TParamControl> ParamControls() { return Table().controls; }

// The page indexes the array directly and must be below kParamPageCount.
std::span<const TParamControl> PageControls(TParamPage page) {
  return Table().pages[static_cast<std::size_t>(page)];
}

const TParamControl* FindControl(std::string_view name) {
  const auto& byName = Table().byName;
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

const TParamControl* ControlOfParam(int32_t param) {
  const auto& byParam = Table().byParam;
  const auto found = byParam.find(param);
  return found == byParam.end() ? nullptr : found->second;
}
