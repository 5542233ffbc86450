// The GUI thread's stand-in for the threaded timer's tests and benchmark: a
// thread that runs posted tasks one at a time, taking ticks through a
// blocking hand-over as the program's GUI thread does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// Invoke runs a task on the loop's thread and waits until it ran, or until
// the loop ended without running it, like a blocking queued call.
class GuiLoop {
 public:
  GuiLoop() : thread_([this] { Run(); }) {}
  ~GuiLoop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  std::thread::id Id() const { return thread_.get_id(); }

  void Invoke(const std::function<void()>& task) {
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(mutex_);
    queue_.push_back({task, done});
    changed_.notify_all();
    changed_.wait(lock, [&] { return *done || stopped_; });
  }

  // Invoke with a limit: a hang in the code under test ends the test program
  // instead of the test run.
  void InvokeWithin(const std::function<void()>& task, std::chrono::milliseconds limit) {
    auto finished = std::async(std::launch::async, [&] { Invoke(task); });
    if (finished.wait_for(limit) != std::future_status::ready) {
      std::fprintf(stderr, "GUI task hung for more than %lld ms\n", static_cast<long long>(limit.count()));
      std::abort();
    }
  }

 private:
  struct Task {
    std::function<void()> run;
    std::shared_ptr<bool> done;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
      if (stopped_) break;
      Task task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task.run();
      lock.lock();
      *task.done = true;
      changed_.notify_all();
    }
    for (Task& task : queue_) *task.done = true;
    queue_.clear();
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> queue_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace platform
