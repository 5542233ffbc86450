// The ordered hand-over of window changes to the application's thread.
#include "windows_thread_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace tvlink {

WindowsThreadQueue::~WindowsThreadQueue() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Queued runs still name this queue; the receiver's end drops them.
  delete receiver_;
  receiver_ = nullptr;
}

void WindowsThreadQueue::bind_to_application_thread() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (receiver_ != nullptr || QCoreApplication::instance() == nullptr) return;
  receiver_ = new QObject;
  receiver_->moveToThread(QCoreApplication::instance()->thread());
}

void WindowsThreadQueue::run(std::function<void()> change) {
  bool on_owning_thread = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (receiver_ == nullptr) return;
    pending_.push_back(std::move(change));
    on_owning_thread = QThread::currentThread() == receiver_->thread();
    if (!on_owning_thread && !run_posted_) {
      run_posted_ = true;
      QMetaObject::invokeMethod(receiver_, [this] { run_pending(); }, Qt::QueuedConnection);
    }
  }
  // A change queued by a change that is running is taken by the running loop.
  if (on_owning_thread && !running_) run_pending();
}

void WindowsThreadQueue::run_pending() {
  running_ = true;
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(pending_);
      run_posted_ = false;
    }
    if (batch.empty()) break;
    for (const std::function<void()>& change : batch) change();
  }
  running_ = false;
}

}  // namespace tvlink
