// The way into the GUI thread from other threads: a blocking call (the
// threaded timer's hand-over of a tick) and a posted call (a second
// instance's request), both safe while the GUI side is shutting down.
#pragma once

#include <functional>
#include <memory>

#include "platform/threaded_timer.h"

class TGuiThreadGate {
 public:
  // Made and destroyed in the GUI thread, while the application object lives.
  TGuiThreadGate();
  ~TGuiThreadGate();
  TGuiThreadGate(const TGuiThreadGate&) = delete;
  TGuiThreadGate& operator=(const TGuiThreadGate&) = delete;

  // Runs fn in the GUI thread and returns once it has run, or once it is
  // certain never to run (the gate was destroyed before the GUI thread got to
  // it), or once fn sits in a modal window whose loop waits for events (so
  // the next call can be taken by that loop). Called in the GUI thread
  // itself, fn runs at once.
  void Call(const std::function<void()>& fn) const;
  // Queues fn for the GUI thread and returns at once; dropped when the gate
  // is destroyed first.
  void Post(std::function<void()> fn) const;

  // A function that posts to this gate, usable from any thread for as long
  // as it is kept; what it posts after the gate is gone is dropped.
  using Poster = std::function<void(std::function<void()>)>;
  Poster MakePoster() const;

  // The dispatch of a threaded timer whose ticks run in the GUI thread. It
  // holds the gate's shared state, not the gate or the timer.
  platform::TThreadedTimer::Dispatch TimerDispatch() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};
