// Product-name substitution over the text tables.
#include "core/base/texts/product_name.h"

#include <cstring>
#include <string_view>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/text_edit.h"
#include "core/base/texts/ui_text_tables.h"

namespace {

constexpr const char* kProductName = "Torvik";
// By OEM value 2..5.
constexpr const char* kVariantNames[] = {"Pemrix", "Olvane", "Tarsel", "Brimot"};
constexpr int32_t kFirstVariant = 2;
// Signal names (table 9) never carry the product name.
constexpr int32_t kLastNamedTable = 8;
constexpr int32_t kHintTable = 7;

// Checked at compile time. Equal lengths let ApplyProductName write a name over the old one inside
// the string's own buffer, with no change of size.
constexpr bool SameLengths() {
  for (const char* name : kVariantNames) {
    if (std::string_view(name).size() != std::string_view(kProductName).size()) return false;
  }
  return true;
}
static_assert(SameLengths(), "a variant name must not change the length of a text");

}  // namespace

const char* ProductName(int32_t oem) {
  // OEM 2 gives index 0, "Pemrix", and 5 gives index 3, "Brimot"; 1 gives -1 and 6 gives 4, both
  // outside the list.
  const int32_t variant = oem - kFirstVariant;
  return variant >= 0 && variant < static_cast<int32_t>(std::size(kVariantNames)) ? kVariantNames[variant]
                                                                                  : kProductName;
}

void ApplyProductName() {
  const char* name = ProductName(gParamTable[param::OEM].value);
  if (std::strcmp(name, kProductName) == 0) return;
  TUiTextTables& tables = UiTextTables();
  for (int32_t table = 0; table <= kLastNamedTable; ++table) {
    const int32_t passes = table == kHintTable ? 2 : 1;
    for (int32_t entry = 0; entry <= kUiTextMaxIndex[table]; ++entry) {
      // Not null here, since both loops stay within the bounds that Entry checks.
      TUiText* text = tables.Entry(table, entry);
      for (int32_t pass = 0; pass < passes; ++pass) {
        // Both encodings are stored separately and need the same change. Writing in place, not
        // through StoreUtf8, lets pointers taken earlier, such as gProgramTitle, show the new
        // name.
        OverwriteSubstring(kProductName, name, text->utf8.data());
        OverwriteSubstring(kProductName, name, text->cp1252.data());
      }
    }
  }
}
