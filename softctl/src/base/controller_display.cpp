// The log-line entry points and the headless display.
#include "base/controller_display.h"

#include <atomic>

namespace tvlink {
namespace {

// Passes log lines to the installed display, or to a built-in one that keeps the window contents
// in memory. log_line and log_reply forward only between log_window_open and log_window_close,
// tracked by an atomic flag. HeadlessDisplay guards its fields with one mutex, so one thread can
// write while another reads. The display pointer is a plain variable without a lock, so it may
// change only while no other thread logs.
ControllerDisplay* g_installed_display = nullptr;
std::atomic<bool> g_log_window_exists{false};

HeadlessDisplay& builtin_display() {
  static HeadlessDisplay display;
  return display;
}

}  // namespace

void HeadlessDisplay::open_log_window() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The list is emptied at opening rather than at closing, so the lines stay readable after
  // close_log_window.
  log_lines_.clear();
  log_shown_ = false;
  log_minimised_ = false;
}

void HeadlessDisplay::close_log_window() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_shown_ = false;
}

void HeadlessDisplay::show_log_window() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_shown_ = true;
  log_minimised_ = false;
}

void HeadlessDisplay::minimise_log_window() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_minimised_ = true;
}

void HeadlessDisplay::open_status_window() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::string& label : labels_) label.clear();
  // Labels from kAbsoluteX (2) to the last (9) are positions and start at 0.000; version and
  // driver mode stay empty until set.
  for (int32_t i = static_cast<int32_t>(StatusLabel::kAbsoluteX); i < kStatusLabelCount; ++i) {
    labels_[i] = "0.000";
  }
  label_writes_ = 0;
  boxes_ = 0;
}

void HeadlessDisplay::close_status_window() {}

void HeadlessDisplay::set_status_height(int32_t height) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_height_ = height;
}

void HeadlessDisplay::show_signal_boxes(bool shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_shown_ = shown;
}

void HeadlessDisplay::show_fourth_axis(bool shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  fourth_axis_shown_ = shown;
}

void HeadlessDisplay::append_log_line(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_lines_.emplace_back(line);
  // One line is added per call, so dropping one is enough to hold the limit.
  if (log_lines_.size() > kMaxLogLines) log_lines_.pop_front();
}

void HeadlessDisplay::set_status_label(StatusLabel label, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  labels_[static_cast<int32_t>(label)] = text;
  // Counts calls, also those that set the same text again.
  ++label_writes_;
}

void HeadlessDisplay::set_signal_boxes(uint32_t ticked) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_ = ticked;
}

std::deque<std::string> HeadlessDisplay::log_lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made under the lock, so the caller can walk it while other threads append.
  return log_lines_;
}

std::string HeadlessDisplay::status_label(StatusLabel label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return labels_[static_cast<int32_t>(label)];
}

int32_t HeadlessDisplay::status_height() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_height_;
}

bool HeadlessDisplay::log_window_shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_shown_;
}

bool HeadlessDisplay::log_window_minimised() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_minimised_;
}

bool HeadlessDisplay::signal_boxes_shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_shown_;
}

bool HeadlessDisplay::fourth_axis_shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fourth_axis_shown_;
}

uint32_t HeadlessDisplay::signal_boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

int32_t HeadlessDisplay::status_label_writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return label_writes_;
}

ControllerDisplay& controller_display() {
  return g_installed_display != nullptr ? *g_installed_display : builtin_display();
}

void set_controller_display(ControllerDisplay* display) { g_installed_display = display; }

void log_window_open() {
  controller_display().open_log_window();
  // Set after the display has opened its window; the release store pairs with the acquire load in
  // log_line, so a thread that sees true also sees the opened window.
  g_log_window_exists.store(true, std::memory_order_release);
}

void log_window_close() {
  // Cleared before the window closes, so that calls which find the flag false drop their lines
  // instead of reaching a closed window.
  g_log_window_exists.store(false, std::memory_order_release);
  controller_display().close_log_window();
}

void log_line(std::string_view text) {
  if (g_log_window_exists.load(std::memory_order_acquire)) controller_display().append_log_line(text);
}

void log_reply(std::string_view text) {
  if (!g_log_window_exists.load(std::memory_order_acquire)) return;
  std::string line = "    ";
  line.append(text);
  controller_display().append_log_line(line);
}

}  // namespace tvlink
