// The script that operates the program for its end-to-end test.
#include "program/ui_script.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/output_record.h"
#include "core/link/reply_parser.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"
#include "modes/manual/manual.h"
#include "platform/message_box.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/main_window.h"

namespace {

class TScriptDialogs final : public TDialogService {
 public:
  int Exec(QDialog& dialog) override {
    auto found = answers_.find(dialog.objectName().toStdString());
    if (found == answers_.end() || found->second.empty()) return dialog.exec();
    const int answer = found->second.front();
    found->second.pop_front();
    return answer;
  }
  std::optional<TFileChoice> OpenFile(const TFileDialogRequest& /*request*/) override { return NextFile(); }
  std::optional<TFileChoice> SaveFile(const TFileDialogRequest& /*request*/) override { return NextFile(); }

  std::deque<std::string> files;
  std::map<std::string, std::deque<int>> answers_;

 private:
  std::optional<TFileChoice> NextFile() {
    if (files.empty()) return std::nullopt;
    TFileChoice choice{files.front(), 1};
    files.pop_front();
    return choice;
  }
};

// Message boxes are answered with their first button and written to standard
// output, so that a script never waits for an operator.
class TScriptBoxes final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& request) override {
    std::printf("box %s\n", request.text.c_str());
    std::fflush(stdout);
    shown.push_back(request.text);
    // Held open, as an operator reading it would: the program's timers run
    // (the tick held) until the hood's opening has reached the link and the
    // outputs it stops are off (their lines written before they count off),
    // at most ten seconds.
    // A loop of its own that waits for events, as a box's does: the
    // program's tick held inside it is released to the timer's next ticks.
    if (holdNext) {
      holdNext = false;
      QElapsedTimer open;
      open.start();
      QEventLoop loop;
      QTimer poll;
      poll.setInterval(10);
      QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (open.elapsed() >= kHoldLimit_ms || (HoodOpeningArrived() && OutputsOff())) loop.quit();
      });
      poll.start();
      loop.exec();
      std::printf("box held %lld ms\n", static_cast<long long>(open.elapsed()));
      std::fflush(stdout);
    }
    return request.buttons == platform::MbButtons::YesNo || request.buttons == platform::MbButtons::YesNoCancel
               ? platform::MbResult::Yes
               : platform::MbResult::Ok;
  }

  // The texts shown, in order; "wait box" takes them one by one.
  std::deque<std::string> shown;

  // "hold": the next box stays open as described above.
  bool holdNext = false;

 private:
  static constexpr qint64 kHoldLimit_ms = 10000;
  // The spindle, the coolant and the dosing off, by hand, in the job's byte
  // and in the record of the outputs switched on.
  static bool OutputsOff() {
    const int32_t byte = SetOutputBits(-kKeepOnlyCollet, 0, false);
    for (int32_t code : {kSpindle, kCoolant, kDosing}) {
      if ((byte & (1 << (code - 1))) != 0 || OutputKnownOn(NamedOutput(code))) return false;
    }
    return gSpindleOn == 0 && gCoolantOn == 0;
  }
};

// The spindle on: by hand, in the job's output byte, or as a line that went
// out switched it (the record of the outputs switched on).
bool SpindleOn() {
  const int32_t byte = SetOutputBits(-kKeepOnlyCollet, 0, false);
  return gSpindleOn != 0 || (byte & (1 << (kSpindle - 1))) != 0 || OutputKnownOn(NamedOutput(kSpindle));
}

bool JobRuns() {
  if (gProgramState == psJob) return true;
  for (int32_t i = 0; i < gStateDepth; ++i) {
    if (gStateStack[i] == psJob) return true;
  }
  return false;
}

class TScriptRunner final : public TUiScript {
 public:
  static constexpr int kPoll_ms = 50;

  TScriptRunner(TTorvik& window, std::deque<std::string> steps) : window_(window), steps_(std::move(steps)) {
    SetDialogService(&dialogs_);
    platform::SetMessageBoxService(&boxes_);
    timer_.setInterval(kPoll_ms);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~TScriptRunner() override {
    platform::SetMessageBoxService(nullptr);
    SetDialogService(nullptr);
  }

 private:
  void Poll() {
    if (JobRuns()) jobSeen_ = true;
    // A step may open a modal window whose loop takes this timer again.
    if (busy_ || steps_.empty()) return;
    busy_ = true;
    std::istringstream line(steps_.front());
    std::string verb;
    std::string argument;
    line >> verb >> argument;
    // What a wait names after its condition: "wait box <word>", "wait state <n>".
    std::string text;
    std::string passed;
    std::istringstream(steps_.front()) >> passed >> passed >> text;
    if (Ready(verb, argument, text)) {
      steps_.pop_front();
      Run(verb, argument, line);
    }
    busy_ = false;
  }

  bool Ready(const std::string& verb, const std::string& argument, const std::string& text) {
    if (pauseUntil_ > 0) {
      if (--pauseUntil_ > 0) return false;
    }
    if (verb != "wait") return true;
    const bool idle = gProgramState == psIdle || gProgramState == psFileLoaded;
    if (argument == "online") return !gOffline && idle && gStateDepth == 0;
    if (argument == "loaded") return gProgramState == psFileLoaded && gLoadSubState == 1 && gStateDepth == 0;
    if (argument == "job") return JobRuns();
    if (argument == "jobend") return jobSeen_ && !JobRuns();
    if (argument == "manual") return gProgramState == psManual && (gManualSubStep == 6 || gManualSubStep == 74);
    if (argument == "digitize") {
      return gProgramState == psDigitize &&
             (text.empty() ? gDigitizeSubStep == kDigitizeIdle : InRange(gDigitizeSubStep, text));
    }
    if (argument == "offline") return gOffline != 0;
    if (argument == "connected") return !gOffline && gProgramState != psCommand;
    if (argument == "state") return gProgramState == std::atoi(text.c_str());
    if (argument == "moving") return gMachineMoving != 0;
    if (argument == "spindle") return SpindleOn();
    if (argument == "window") {
      QWidget* modal = QApplication::activeModalWidget();
      return modal != nullptr && modal->objectName() == QString::fromStdString(text);
    }
    if (argument == "box") return TakeBox(text);
    return true;
  }

  // "<first>-<last>" or a single number.
  static bool InRange(int32_t value, const std::string& range) {
    const std::size_t dash = range.find('-');
    const int32_t first = std::atoi(range.c_str());
    const int32_t last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
    return value >= first && value <= last;
  }

  // The next box not taken yet whose text holds the word; the ones before it
  // are passed over.
  bool TakeBox(const std::string& word) {
    while (!boxes_.shown.empty()) {
      const bool found = boxes_.shown.front().find(word) != std::string::npos;
      boxes_.shown.pop_front();
      if (found) return true;
    }
    return false;
  }

  void Run(const std::string& verb, const std::string& argument, std::istringstream& rest) {
    if (verb == "file") {
      dialogs_.files.push_back(argument);
    } else if (verb == "answer") {
      int result = 0;
      rest >> result;
      dialogs_.answers_[argument].push_back(result);
    } else if (verb == "shot") {
      std::printf("shot %s\n", argument.c_str());
      std::fflush(stdout);
      pauseUntil_ = 20;  // a second for the picture to be taken
    } else if (verb == "sleep") {
      pauseUntil_ = std::atoi(argument.c_str()) / kPoll_ms;
    } else if (verb == "touch") {
      std::ofstream(argument).put('\n');
    } else if (verb == "hold") {
      boxes_.holdNext = true;
    } else if (verb == "quit") {
      window_.close();
    } else if (verb == "click") {
      QObject* component = Component(argument);
      // Queued, so that a modal window the command opens does not run inside this timer.
      QTimer::singleShot(0, &window_, [component] {
        if (auto* action = qobject_cast<QAction*>(component)) {
          action->trigger();
          // As a click on it would, the choice closes its menu.
          if (auto* menu = qobject_cast<QMenu*>(action->parent())) menu->hide();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(component)) button->click();
      });
    } else if (verb == "press" || verb == "release") {
      if (auto* button = qobject_cast<QAbstractButton*>(Component(argument))) Mouse(*button, verb == "press");
    } else if (verb == "keydown" || verb == "keyup") {
      Key(argument, verb == "keydown");
    } else if (verb == "type") {
      std::string text;
      rest >> text;
      if (auto* field = qobject_cast<QLineEdit*>(Component(argument))) Type(*field, QString::fromStdString(text));
    }
  }

  QObject* Component(const std::string& name) {
    const QString objectName = QString::fromStdString(name);
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (QObject* found = modal->findChild<QObject*>(objectName)) return found;
    }
    return window_.Component(objectName);
  }

  static void Mouse(QAbstractButton& button, bool press) {
    const QPointF centre(button.width() / 2.0, button.height() / 2.0);
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, centre,
                      button.mapToGlobal(centre), Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
  }

  // To the control with the focus in the modal window shown (else that
  // window, else the main window), as the keyboard delivers it.
  void Key(const std::string& name, bool down) {
    const bool keypad = name.size() == 3 && name.rfind("KP", 0) == 0;
    const QChar character = name.empty() ? QChar() : QChar(name.back());
    if (character.isNull()) return;
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) window = &window_;
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, character.toUpper().unicode(),
                    keypad ? Qt::KeypadModifier : Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &event);
  }

  static void Type(QLineEdit& field, const QString& text) {
    // Leaving the field only counts in the active window: wait for it.
    field.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != field.window(); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    field.setFocus(Qt::TabFocusReason);
    field.selectAll();
    for (const QChar character : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
      QApplication::sendEvent(&field, &press);
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&field, &tab);
  }

  TTorvik& window_;
  std::deque<std::string> steps_;
  TScriptDialogs dialogs_;
  TScriptBoxes boxes_;
  QTimer timer_;
  bool busy_ = false;
  bool jobSeen_ = false;
  int pauseUntil_ = 0;
};

}  // namespace

std::unique_ptr<TUiScript> TUiScript::FromEnvironment(TTorvik& window) {
  const char* path = std::getenv("TORVIK_UI_SCRIPT");
  if (path == nullptr) return nullptr;
  std::ifstream file(path);
  std::deque<std::string> steps;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') steps.push_back(line);
  }
  return std::make_unique<TScriptRunner>(window, std::move(steps));
}
