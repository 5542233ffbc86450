// Hands changes of the controller's windows to the thread that owns them
// (the application's thread): any thread queues a change, and the owning
// thread runs every change in the order it was queued, at once when it
// queues one itself. Widgets are never touched from another thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

class QObject;

namespace tvlink {

class WindowsThreadQueue {
 public:
  WindowsThreadQueue() = default;
  ~WindowsThreadQueue();
  WindowsThreadQueue(const WindowsThreadQueue&) = delete;
  WindowsThreadQueue& operator=(const WindowsThreadQueue&) = delete;

  // Binds the queue to the application's thread; needs a QApplication.
  // Any thread; the first call binds, later ones change nothing.
  void bind_to_application_thread();
  void run(std::function<void()> change);

 private:
  void run_pending();

  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  bool run_posted_ = false;
  QObject* receiver_ = nullptr;  // lives in the application's thread
  bool running_ = false;         // owning thread only
};

}  // namespace tvlink
