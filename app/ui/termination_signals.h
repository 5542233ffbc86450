// SIGTERM, SIGINT and SIGHUP as a request to end the session: the handler
// runs in the GUI thread, between events, never inside the signal.
#pragma once

#include <functional>

class QSocketNotifier;

class TTerminationSignals {
 public:
  // Installs the signal handlers; one object per program, made in the GUI thread.
  explicit TTerminationSignals(std::function<void()> onSignal);
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

 private:
  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};
