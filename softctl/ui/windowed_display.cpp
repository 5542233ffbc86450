// Opening, changing and closing the controller's windows through the
// hand-over to the application's thread.
#include "windowed_display.h"

#include <QApplication>

#include <string>

#include "platform/qt_window_placement.h"
#include "window_position.h"

namespace tvlink {
namespace {

constexpr int kDefaultPlace = 1;

}  // namespace

WindowedDisplay::~WindowedDisplay() {
  delete log_form_;
  delete info_form_;
}

void WindowedDisplay::choose_windows() {
  const bool windowed = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (windowed) queue_.bind_to_application_thread();
  windowed_.store(windowed, std::memory_order_release);
}

void WindowedDisplay::change_log_form(std::function<void(TMainform&)> change) {
  queue_.run([this, change = std::move(change)] {
    if (log_form_) change(*log_form_);
  });
}

void WindowedDisplay::change_info_form(std::function<void(Tinfo&)> change) {
  queue_.run([this, change = std::move(change)] {
    if (info_form_) change(*info_form_);
  });
}

void WindowedDisplay::open_log_window() {
  choose_windows();
  if (!windowed()) return headless_.open_log_window();
  queue_.run([this] {
    delete log_form_;
    log_form_ = new TMainform;
  });
}

void WindowedDisplay::close_log_window() {
  if (!windowed()) return headless_.close_log_window();
  queue_.run([this] { delete log_form_; });
}

void WindowedDisplay::show_log_window() {
  if (!windowed()) return headless_.show_log_window();
  change_log_form([](TMainform& form) { form.show_centred(); });
}

void WindowedDisplay::minimise_log_window() {
  if (!windowed()) return headless_.minimise_log_window();
  change_log_form([](TMainform& form) { form.minimise(); });
}

void WindowedDisplay::open_status_window() {
  choose_windows();
  if (!windowed()) return headless_.open_status_window();
  handed_boxes_.store(kNoBoxesShown, std::memory_order_relaxed);
  queue_.run([this] {
    delete info_form_;
    info_form_ = new Tinfo;
    const std::optional<int32_t> left = load_window_position(WindowCoordinate::kLeft);
    const std::optional<int32_t> top = load_window_position(WindowCoordinate::kTop);
    platform::AskedPlace asked{std::nullopt, QPoint(kDefaultPlace, kDefaultPlace)};
    if (left || top) asked.stored = QPoint(left.value_or(kDefaultPlace), top.value_or(kDefaultPlace));
    // Its stored place when the whole window lies on a screen there and
    // covers neither the host's main window nor another window shown (the
    // host's position window); else beside the main window; where the screen
    // has no room for that (1280 x 800), over the main window's working area
    // below its menu and tool bars. The host opens the link before it shows
    // its main window: the window shows with it.
    platform::ShowFloatingWindow(*info_form_, asked);
  });
}

void WindowedDisplay::close_status_window() {
  if (!windowed()) return headless_.close_status_window();
  queue_.run([this] {
    if (!info_form_) return;
    store_window_position(WindowCoordinate::kLeft, info_form_->x());
    store_window_position(WindowCoordinate::kTop, info_form_->y());
    delete info_form_;
  });
}

void WindowedDisplay::set_status_height(int32_t height) {
  if (!windowed()) return headless_.set_status_height(height);
  change_info_form([height](Tinfo& form) { form.set_client_height(height); });
}

void WindowedDisplay::show_signal_boxes(bool shown) {
  if (!windowed()) return headless_.show_signal_boxes(shown);
  change_info_form([shown](Tinfo& form) { form.show_signal_boxes(shown); });
}

void WindowedDisplay::show_fourth_axis(bool shown) {
  if (!windowed()) return headless_.show_fourth_axis(shown);
  change_info_form([shown](Tinfo& form) { form.show_fourth_axis(shown); });
}

void WindowedDisplay::append_log_line(std::string_view line) {
  if (!windowed()) return headless_.append_log_line(line);
  change_log_form([line = std::string(line)](TMainform& form) { form.append_line(line); });
}

void WindowedDisplay::set_status_label(StatusLabel label, std::string_view text) {
  if (!windowed()) return headless_.set_status_label(label, text);
  change_info_form([label, text = std::string(text)](Tinfo& form) { form.set_label(label, text); });
}

void WindowedDisplay::set_signal_boxes(uint32_t ticked) {
  if (!windowed()) return headless_.set_signal_boxes(ticked);
  if (handed_boxes_.exchange(ticked, std::memory_order_relaxed) == ticked) return;
  change_info_form([ticked](Tinfo& form) { form.set_signal_boxes(ticked); });
}

WindowedDisplay& library_windowed_display() {
  // Never destroyed: the cycle thread may still write while the process ends.
  static auto* display = new WindowedDisplay;
  return *display;
}

}  // namespace tvlink
