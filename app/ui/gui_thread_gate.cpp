// Calls into the GUI thread as posted events to a receiver object. An event
// that is deleted unrun (its receiver went away) still releases its caller.
// A call that opens a modal window (an error box inside a tick) releases its
// caller as soon as the window's own loop waits for events: the timer thread
// then goes on posting ticks, which that loop takes, so the clock keeps
// advancing while the GUI thread sits in the window.
#include "ui/gui_thread_gate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

const QEvent::Type kGateCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Tells a blocked caller that its call has run or never will.
struct TCompletion {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;

  void Signal() {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return done; });
  }
};

class TGateCallEvent final : public QEvent {
 public:
  TGateCallEvent(std::function<void()> fn, std::shared_ptr<TCompletion> completion)
      : QEvent(kGateCallEvent), fn_(std::move(fn)), completion_(std::move(completion)) {}
  ~TGateCallEvent() override {
    if (completion_) completion_->Signal();
  }
  TGateCallEvent(const TGateCallEvent&) = delete;
  TGateCallEvent& operator=(const TGateCallEvent&) = delete;

  void Run() { fn_(); }
  const std::shared_ptr<TCompletion>& Completion() const { return completion_; }

 private:
  std::function<void()> fn_;
  std::shared_ptr<TCompletion> completion_;
};

class TGateReceiver final : public QObject {
 public:
  explicit TGateReceiver(std::mutex& postMutex) : postMutex_(postMutex) {
    // A loop about to wait while a call runs is a nested one, inside the call.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (running_) running_->Signal();
      });
    }
  }

  bool event(QEvent* event) override {
    // Events are posted under this mutex; taking it here orders the event's
    // contents before their use in terms the standard library (and the
    // thread checker) see, not only through Qt's event queue.
    { std::lock_guard lock(postMutex_); }
    if (event->type() != kGateCallEvent) return QObject::event(event);
    auto* call = static_cast<TGateCallEvent*>(event);
    const std::shared_ptr<TCompletion> outer = running_;
    running_ = call->Completion();
    call->Run();
    running_ = outer;
    return true;
  }

 private:
  std::mutex& postMutex_;
  // The blocking call that runs now (GUI thread only).
  std::shared_ptr<TCompletion> running_;
};

}  // namespace

struct TGuiThreadGate::State {
  std::mutex mutex;
  TGateReceiver* receiver = nullptr;  // null once the gate is gone
  QThread* guiThread = nullptr;

  // Posts under the lock, so the receiver cannot be deleted meanwhile; false
  // when the gate is gone.
  bool Send(std::function<void()> fn, std::shared_ptr<TCompletion> completion) {
    std::lock_guard lock(mutex);
    if (receiver == nullptr) return false;
    QCoreApplication::postEvent(receiver, new TGateCallEvent(std::move(fn), std::move(completion)));
    return true;
  }

  void Call(const std::function<void()>& fn) {
    if (QThread::currentThread() == guiThread) {
      fn();
      return;
    }
    auto completion = std::make_shared<TCompletion>();
    if (Send(fn, completion)) completion->Wait();
  }
};

TGuiThreadGate::TGuiThreadGate() : state_(std::make_shared<State>()) {
  state_->receiver = new TGateReceiver(state_->mutex);
  state_->guiThread = QThread::currentThread();
}

TGuiThreadGate::~TGuiThreadGate() {
  TGateReceiver* receiver = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    receiver = state_->receiver;
    state_->receiver = nullptr;
  }
  // Deleting the receiver deletes the events still queued for it, which
  // releases the callers waiting on them.
  delete receiver;
}

void TGuiThreadGate::Call(const std::function<void()>& fn) const {
  const std::shared_ptr<State> state = state_;
  state->Call(fn);
}

void TGuiThreadGate::Post(std::function<void()> fn) const { state_->Send(std::move(fn), nullptr); }

TGuiThreadGate::Poster TGuiThreadGate::MakePoster() const {
  return [state = state_](std::function<void()> fn) { state->Send(std::move(fn), nullptr); };
}

platform::TThreadedTimer::Dispatch TGuiThreadGate::TimerDispatch() const {
  return [state = state_](const std::function<void()>& tick) { state->Call(tick); };
}
