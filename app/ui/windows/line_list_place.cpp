// The line list's scroll rule.
#include "ui/windows/line_list_place.h"

#include <algorithm>

namespace {

// Lines up to this one leave the list at its top.
constexpr int32_t kContextLines = 3;

}  // namespace

int32_t LineListVisibleCount(int32_t listHeight, int32_t itemHeight) {
  return itemHeight > 0 ? listHeight / itemHeight - 1 : 0;
}

TLineListPlace PlaceLine(int32_t line, int32_t top, int32_t visible, int32_t count) {
  if (count <= 0) return {0, -1};
  line = std::clamp(line, 1, count);
  if (line < top || line >= top + visible) top = line <= kContextLines ? 0 : line - kContextLines;
  const int32_t selected = line - 1;
  // The rows the list shows whole: the page and the one below it.
  const int32_t rows = std::max(visible + 1, 1);
  if (selected < top) top = selected;
  if (selected >= top + rows) top = selected - rows + 1;
  top = std::clamp(top, 0, std::max(count - rows, 0));
  return {top, selected};
}
