// Position labels and signal boxes of the status window.
#include "io/status_window.h"

#include <charconv>

#include "base/axis_setup.h"
#include "base/controller_display.h"
#include "base/time_base.h"
#include "io/signal_table.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Keeps the status window in step with the controller: positions become label texts, signal states
// become one word of tick bits. The position refresh is rate limited and rewrites only the axes
// whose position or relative offset differs from the values kept in g_status, while the signal
// refresh passes on its full word at each call. Offsets are written through the returned reference
// and show up at a later position refresh.
constexpr int32_t kRefreshAfterMs = 10;  // refresh when more than this has passed
constexpr int32_t kLabelWidth = 6;

// What the labels show, in length units: a label changes when its value
// does, also when the same step count means another length (a resolution
// set after the position).
struct StatusPositions {
  int32_t refresh_time_ms = 0;
  std::array<int32_t, kAxisCount> shown_units{};
  std::array<int32_t, kAxisCount> shown_offsets_units{};
  std::array<int32_t, kAxisCount> relative_offsets_units{};
};

StatusPositions g_status;

struct SignalBox {
  int32_t signal;
  // Lets an unused second input be skipped by its sign, as 0 is a valid signal number.
  int32_t alternative_input;  // also ticks the box; -1 for none
  bool output;
};

// Check boxes 1..24 in order.
constexpr SignalBox kSignalBoxes[] = {
    {235, -1, false}, {239, 229, false}, {243, 229, false}, {236, -1, false}, {240, 230, false},
    {244, 230, false}, {237, -1, false}, {241, 231, false}, {245, 231, false}, {238, -1, false},
    {242, 232, false}, {246, 232, false}, {247, -1, false}, {221, -1, false}, {242, -1, true},
    {243, -1, true},  {244, -1, true},  {245, -1, true},  {246, -1, true},  {247, -1, true},
    {248, -1, true},  {255, -1, true},  {250, -1, true},  {251, -1, true},
};

constexpr StatusLabel kAbsoluteLabels[kAxisCount] = {StatusLabel::kAbsoluteX, StatusLabel::kAbsoluteY,
                                                     StatusLabel::kAbsoluteZ, StatusLabel::kAbsolute4};
constexpr StatusLabel kRelativeLabels[kAxisCount] = {StatusLabel::kRelativeX, StatusLabel::kRelativeY,
                                                     StatusLabel::kRelativeZ, StatusLabel::kRelative4};

}  // namespace

std::array<int32_t, kAxisCount>& relative_display_offsets_units() { return g_status.relative_offsets_units; }

// The relative offsets stay as they are: one that is not 0 then differs from the cleared shown
// value, so the next due refresh writes that axis.
void reset_status_positions() {
  g_status.refresh_time_ms = 0;
  g_status.shown_units.fill(0);
  g_status.shown_offsets_units.fill(0);
}

void refresh_status_positions() {
  if (time_base_elapsed_ms(g_status.refresh_time_ms) <= kRefreshAfterMs) return;
  ControllerDisplay& display = controller_display();
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    const int32_t position_units = steps_to_units(get_axis_position(axis), axis);
    const int32_t offset_units = g_status.relative_offsets_units[axis];
    // The offset is compared too, since changing it alone moves the relative label while the axis
    // stands still.
    if (position_units == g_status.shown_units[axis] && offset_units == g_status.shown_offsets_units[axis]) {
      continue;
    }
    display.set_status_label(kAbsoluteLabels[axis], format_position_label(position_units * 0.001));
    // Subtracting as double keeps two far apart int32 values from overflowing. Position 12345 with
    // offset 2345 gives 10.000.
    display.set_status_label(kRelativeLabels[axis],
                             format_position_label((static_cast<double>(position_units) - offset_units) * 0.001));
    g_status.shown_units[axis] = position_units;
    g_status.shown_offsets_units[axis] = offset_units;
  }
  // Stamped even when no axis changed, so the conversions also wait out the interval.
  g_status.refresh_time_ms = time_base_ms();
}

void refresh_signal_boxes() {
  uint32_t ticked = 0;
  for (uint32_t box = 0; box < std::size(kSignalBoxes); ++box) {
    const SignalBox& signal_box = kSignalBoxes[box];
    // The flag picks the table, as numbers occur in both: input 242 ticks box 11, output 242 box
    // 15.
    const bool on = signal_box.output ? output_is_on(signal_box.signal)
                                      : input_active(signal_box.signal) ||
                                            (signal_box.alternative_input >= 0 &&
                                             input_active(signal_box.alternative_input));
    // Box 1 is bit 0, so the 24 boxes use bits 0 to 23.
    if (on) ticked |= 1u << box;
  }
  controller_display().set_signal_boxes(ticked);
}

std::string format_position_label(double value) {
  char digits[48];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
  std::string text(digits, result.ptr);
  // Pads on the left only: 0.005 becomes six characters with one blank, longer texts stay whole.
  if (text.size() < kLabelWidth) text.insert(0, kLabelWidth - text.size(), ' ');
  return text;
}

}  // namespace tvlink
