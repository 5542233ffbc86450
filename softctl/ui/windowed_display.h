// The controller's display with real windows: TMainform and Tinfo when the
// process owns a QApplication, the headless display otherwise. Whichever
// thread calls, the windows change on the application's thread only.
#pragma once

#include <QPointer>

#include <atomic>
#include <cstdint>

#include "base/controller_display.h"
#include "info_form.h"
#include "log_form.h"
#include "windows_thread_queue.h"

namespace tvlink {

class WindowedDisplay final : public ControllerDisplay {
 public:
  WindowedDisplay() = default;
  ~WindowedDisplay() override;

  // Each opening chooses between windows and the headless display.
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

  bool windowed() const { return windowed_.load(std::memory_order_acquire); }
  HeadlessDisplay& headless() { return headless_; }
  // The windows, for the application's thread; null while closed.
  TMainform* log_form() const { return log_form_; }
  Tinfo* info_form() const { return info_form_; }

 private:
  void choose_windows();
  void change_log_form(std::function<void(TMainform&)> change);
  void change_info_form(std::function<void(Tinfo&)> change);

  std::atomic<bool> windowed_{false};
  // The boxes as last handed over: the cycle sets them every cycle, and
  // only a change is worth a trip to the application's thread.
  static constexpr uint32_t kNoBoxesShown = UINT32_MAX;
  std::atomic<uint32_t> handed_boxes_{kNoBoxesShown};
  HeadlessDisplay headless_;
  WindowsThreadQueue queue_;
  // Touched on the application's thread only.
  QPointer<TMainform> log_form_;
  QPointer<Tinfo> info_form_;
};

// The display that libtvlink.so installs when it is loaded; it lives as long
// as the process.
WindowedDisplay& library_windowed_display();

}  // namespace tvlink
