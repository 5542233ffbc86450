// The Qt tray host and the pictures it draws.
#include "platform/qt_tray_host.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/qt_cp1252.h"

namespace platform {
namespace {

// Whether the application's event loop has ended (aboutToQuit): then no
// queued work runs any more. Watched from the first call that queues work
// for an application.
class LoopWatch {
 public:
  void watch(QCoreApplication* application) {
    const std::lock_guard lock(mutex_);
    if (watched_ == application) return;
    watched_ = application;
    ended_ = false;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [this] { ended_ = true; });
    // A later application at the same address is watched afresh.
    QObject::connect(application, &QObject::destroyed, [this] {
      const std::lock_guard forgetting(mutex_);
      watched_ = nullptr;
    });
  }
  bool ended() const { return ended_; }

 private:
  std::mutex mutex_;
  QCoreApplication* watched_ = nullptr;
  std::atomic<bool> ended_{false};
};
LoopWatch gLoopWatch;

// How often a waiting call looks whether the event loop has ended.
constexpr auto kLoopCheck = std::chrono::milliseconds(20);

// Runs the work on the application's thread and waits for its result. The
// work and the result live in a shared state, not on the waiting stack: a
// tray thread that is ended while it waits (its driver closed by the
// application's thread) leaves nothing behind that the work would touch.
// Once the application has gone (a program that ends with the driver still
// open), or its event loop has ended so that the work would never run,
// nothing can be shown or taken away: the call fails (false, 0).
template <class Result>
Result onGuiThread(std::function<Result()> work) {
  if (qApp == nullptr) return Result{};
  if (QThread::currentThread() == qApp->thread()) return work();
  gLoopWatch.watch(qApp);
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result> result;
  };
  auto state = std::make_shared<State>();
  QMetaObject::invokeMethod(
      qApp,
      [state, work = std::move(work)] {
        Result result = work();
        const std::lock_guard lock(state->mutex);
        state->result = result;
        state->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  while (!state->done.wait_for(lock, kLoopCheck, [&] { return state->result.has_value(); })) {
    if (gLoopWatch.ended()) return Result{};
  }
  return *state->result;
}

// The icon: a blue disc with a light ring, 16 x 16 pixels.
QPixmap iconPicture() {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x1f, 0x5f, 0xaf));
  painter.setPen(QPen(QColor(0xd0, 0xe4, 0xff), 2));
  painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return picture;
}

// The intro: the product's name on a dark gradient, 290 x 220 pixels.
QPixmap introPicture(const QString& caption) {
  QPixmap picture(290, 220);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, 220);
  gradient.setColorAt(0, QColor(0x10, 0x28, 0x50));
  gradient.setColorAt(1, QColor(0x05, 0x0a, 0x18));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(QColor(0xd0, 0xe4, 0xff));
  QFont font("Tahoma", 14, QFont::Bold);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, caption);
  return picture;
}

// The box: closed by its timer, or by a click when closable (result 1).
class PictureDialog final : public QDialog {
 public:
  explicit PictureDialog(const PictureBox& box) : closable_(box.closable) {
    setWindowTitle(QStringFromCp1252(box.caption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(this);
    label->setPixmap(introPicture(QStringFromCp1252(box.caption)));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(label);
    if (box.time_ms != 0) QTimer::singleShot(static_cast<int>(box.time_ms), this, [this] { done(1); });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && closable_) done(1);
  }
  void reject() override {
    if (closable_) done(1);
  }

 private:
  bool closable_;
};

void addItems(QMenu& menu, const std::vector<PopupMenuItem>& items) {
  for (const PopupMenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
    } else if (!item.submenu.empty()) {
      addItems(*menu.addMenu(QStringFromCp1252(item.text)), item.submenu);
    } else {
      QAction* action = menu.addAction(QStringFromCp1252(item.text));
      action->setData(item.command);
      if (item.default_item) menu.setDefaultAction(action);
    }
  }
}

}  // namespace

QtTrayHost::QtTrayHost() = default;

QtTrayHost::~QtTrayHost() {
  // An icon that outlived the application cannot be destroyed any more.
  if (qApp == nullptr) {
    (void)icon_.release();
    return;
  }
  if (icon_ != nullptr) {
    onGuiThread<bool>([this] {
      icon_.reset();
      return true;
    });
  }
}

void QtTrayHost::queueMouseMessage(uint32_t mouse_message) {
  std::optional<NotifyIconData> icon;
  {
    const std::lock_guard lock(mutex_);
    icon = data_;
  }
  if (icon) PostMouseMessage(*icon, mouse_message);
}

bool QtTrayHost::NotifyIcon(uint32_t action, const NotifyIconData& data) {
  return onGuiThread<bool>([this, action, data] {
    if (action == kNimAdd && icon_ == nullptr) {
      icon_ = std::make_unique<QSystemTrayIcon>(QIcon(iconPicture()));
      icon_->setToolTip(QStringFromCp1252(data.tip.substr(0, kMaxTrayTip)));
      QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) queueMouseMessage(kWmLButtonDown);
        if (reason == QSystemTrayIcon::DoubleClick) queueMouseMessage(kWmLButtonDblClk);
        if (reason == QSystemTrayIcon::Context) queueMouseMessage(kWmRButtonDown);
      });
      {
        const std::lock_guard lock(mutex_);
        data_ = data;
      }
      icon_->show();
      return true;
    }
    if (action == kNimDelete && icon_ != nullptr) {
      icon_.reset();
      const std::lock_guard lock(mutex_);
      data_.reset();
      return true;
    }
    return false;
  });
}

uint32_t QtTrayHost::TrackPopupMenu(const std::vector<PopupMenuItem>& items, uint32_t) {
  return onGuiThread<uint32_t>([items] {
    QMenu menu;
    addItems(menu, items);
    const QAction* action = menu.exec(QCursor::pos());
    return action != nullptr ? action->data().toUInt() : 0u;
  });
}

int32_t QtTrayHost::ShowPictureBox(const PictureBox& box) {
  return onGuiThread<int32_t>([box] {
    PictureDialog dialog(box);
    return static_cast<int32_t>(dialog.exec());
  });
}

}  // namespace platform
