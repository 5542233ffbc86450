// Calls into the GUI thread: they run there, they never hang when the GUI
// side goes away first, and timer ticks arrive through them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/threaded_timer.h"
#include "ui/gui_thread_gate.h"

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "gui_thread_gate_test";
  static char* argv[] = {name, nullptr};
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// Serves the GUI thread's events until done or the time is up.
template <typename Done>
bool ServeUntil(Done done, int limit_ms = 2000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TEST(GuiThreadGate, ACallFromAnotherThreadRunsInTheGuiThreadAndWaitsForIt) {
  App();
  TGuiThreadGate gate;
  std::atomic<bool> returned{false};
  QThread* ranIn = nullptr;
  std::thread caller([&] {
    gate.Call([&] { ranIn = QThread::currentThread(); });
    returned = true;
  });
  EXPECT_TRUE(ServeUntil([&] { return returned.load(); }));
  caller.join();
  EXPECT_EQ(ranIn, QThread::currentThread());
}

TEST(GuiThreadGate, AWaitingCallerIsReleasedWhenTheGateGoesAway) {
  App();
  auto gate = std::make_unique<TGuiThreadGate>();
  std::atomic<bool> ran{false};
  // A timer's dispatch: it holds the gate's state, not the gate.
  auto call = std::async(std::launch::async, [dispatch = gate->TimerDispatch(), &ran] {
    dispatch([&ran] { ran = true; });
  });
  // The call is queued but the GUI thread serves no events; then the gate goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const TGuiThreadGate::Poster post = gate->MakePoster();
  gate.reset();
  EXPECT_EQ(call.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  post([&ran] { ran = true; });  // dropped
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(GuiThreadGate, TimerTicksRunInTheGuiThreadAndATimerMayGoDuringAHandOver) {
  App();
  TGuiThreadGate gate;
  auto timer = std::make_unique<platform::TThreadedTimer>(gate.TimerDispatch());
  int ticks = 0;
  bool allInGuiThread = true;
  timer->SetInterval(2);
  timer->SetOnTimer([&](platform::TThreadedTimer&) {
    ++ticks;
    allInGuiThread = allInGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  });
  timer->SetEnabled(true);
  EXPECT_TRUE(ServeUntil([&] { return ticks >= 5; }));
  EXPECT_TRUE(allInGuiThread);

  // Let the timer thread block in a hand-over, then destroy the timer.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  timer.reset();
  const int before = ticks;
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, before);
}

}  // namespace
