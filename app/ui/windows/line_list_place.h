// Where the NC-file line list stands when it follows the running job: which
// item is its top one and which is selected. Widget-free, so the scroll rule
// is tested alone.
#pragma once

#include <cstdint>

struct TLineListPlace {
  int32_t top = 0;        // index of the first item shown
  int32_t selected = -1;  // index of the selected item, -1 none
};

// The items the list counts as its page: the whole items its height holds,
// minus one.
int32_t LineListVisibleCount(int32_t listHeight, int32_t itemHeight);

// Source line `line` (from 1) selected in a list of count items showing a
// page of visible items from top. The list stays where it is while the line
// is on the page (line >= top and line < top + visible, the line counted
// from 1 and top from 0); otherwise it scrolls so that the line rests third
// from the top (top = line - 3, or 0 for the first three lines). A line
// beyond the list is its last item. As the list box itself does, it never
// scrolls past its last page, and a selected item just above the top scrolls
// into view. An empty list selects nothing.
TLineListPlace PlaceLine(int32_t line, int32_t top, int32_t visible, int32_t count);
