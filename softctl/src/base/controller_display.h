// The controller's two windows as an interface: the log list of every line
// received and every reply sent, and the status window with version, driver
// mode, axis positions and signal boxes. The library starts with a headless
// display that keeps everything in memory; the windowed one replaces it and
// hands each change to its windows' own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace tvlink {

enum class StatusLabel : int32_t {
  kVersion,     // "Version 1.60/40" + build code
  kDriverMode,  // "T/R" or the phase-pattern mode's short name
  kAbsoluteX, kAbsoluteY, kAbsoluteZ, kAbsolute4,
  kRelativeX, kRelativeY, kRelativeZ, kRelative4,
};
inline constexpr int32_t kStatusLabelCount = 10;

class ControllerDisplay {
 public:
  virtual ~ControllerDisplay() = default;
  // Host thread, controller start-up and shutdown.
  virtual void open_log_window() = 0;  // with an empty list, hidden
  virtual void close_log_window() = 0;
  virtual void show_log_window() = 0;
  virtual void minimise_log_window() = 0;
  // Placed at left 1, top 1, or where the stored position says.
  virtual void open_status_window() = 0;
  // Stores the position, then frees the window.
  virtual void close_status_window() = 0;
  virtual void set_status_height(int32_t height) = 0;
  virtual void show_signal_boxes(bool shown) = 0;
  virtual void show_fourth_axis(bool shown) = 0;
  // Any thread (mostly the cycle thread).
  virtual void append_log_line(std::string_view line) = 0;
  virtual void set_status_label(StatusLabel label, std::string_view text) = 0;
  // Bit k-1 ticks check box k (1..24).
  virtual void set_signal_boxes(uint32_t ticked) = 0;
};

// Keeps the windows' contents in memory, for the library without windows and
// for tests. Every operation is thread-safe.
class HeadlessDisplay final : public ControllerDisplay {
 public:
  // The list keeps its newest lines up to this count.
  static constexpr std::size_t kMaxLogLines = 10000;

  void open_log_window() override;
  void close_log_window() override;
  void show_log_window() override;
  void minimise_log_window() override;
  void open_status_window() override;
  void close_status_window() override;
  void set_status_height(int32_t height) override;
  void show_signal_boxes(bool shown) override;
  void show_fourth_axis(bool shown) override;
  void append_log_line(std::string_view line) override;
  void set_status_label(StatusLabel label, std::string_view text) override;
  void set_signal_boxes(uint32_t ticked) override;

  std::deque<std::string> log_lines() const;
  std::string status_label(StatusLabel label) const;
  int32_t status_height() const;
  bool log_window_shown() const;
  bool log_window_minimised() const;
  bool signal_boxes_shown() const;
  bool fourth_axis_shown() const;
  uint32_t signal_boxes() const;
  int32_t status_label_writes() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> log_lines_;
  std::string labels_[kStatusLabelCount];
  int32_t label_writes_ = 0;
  int32_t status_height_ = 0;
  bool log_shown_ = false;
  bool log_minimised_ = false;
  bool boxes_shown_ = false;
  bool fourth_axis_shown_ = false;
  uint32_t boxes_ = 0;
};

ControllerDisplay& controller_display();
// Installs a display (not owned); nullptr restores the built-in headless one.
// Only while the link is closed.
void set_controller_display(ControllerDisplay* display);

// Start-up and shutdown of the log window; lines arriving while it does not
// exist are dropped.
void log_window_open();
void log_window_close();
// Appends a line to the log list.
void log_line(std::string_view text);
// Appends a reply line or event number, indented by four blanks.
void log_reply(std::string_view text);

}  // namespace tvlink
