// The script that operates the program for its end-to-end test.
#include "program/ui_script.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/output_record.h"
#include "core/link/reply_parser.h"
#include "core/seams/sent_line_watch.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"
#include "modes/manual/manual.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/main_window.h"

namespace {

// The texts of a dialog's labels, one after the other.
std::string DialogText(const QDialog& dialog) {
  std::string text;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    if (!text.empty()) text += ' ';
    text += label->text().toStdString();
  }
  return text;
}

class TScriptDialogs final : public TDialogService {
 public:
  int Exec(QDialog& dialog) override {
    if (std::getenv("TORVIK_UI_SCRIPT_TRACE") != nullptr) {
      std::printf("script: dialog %s %s\n", dialog.objectName().toStdString().c_str(), DialogText(dialog).c_str());
      std::fflush(stdout);
    }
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

// A box as a script sees it: its text written to standard output, its
// answer the first button.
platform::MbResult ShowAsScriptBox(const platform::MessageBoxRequest& request) {
  std::printf("box %s\n", request.text.c_str());
  std::fflush(stdout);
  return request.buttons == platform::MbButtons::YesNo || request.buttons == platform::MbButtons::YesNoCancel
             ? platform::MbResult::Yes
             : platform::MbResult::Ok;
}

// Message boxes are answered with their first button and written to standard
// output, so that a script never waits for an operator; "wait box" looks
// through their texts.
class TScriptBoxes final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& request) override {
    const platform::MbResult answer = ShowAsScriptBox(request);
    texts.push_back(request.text);
    // Held open, as an operator reading it would: the program's timers run
    // (the tick held) until the hood's opening has reached the link, or the
    // link was found lost, and the outputs that stops are off (their lines
    // written before they count off), at most ten seconds.
    // A loop of its own that waits for events, as a box's does: the
    // program's tick held inside it is released to the timer's next ticks.
    // The script's steps go on meanwhile; "letgo" closes it at once.
    if (holdNext) {
      holdNext = false;
      letGo = false;
      QElapsedTimer open;
      open.start();
      QEventLoop loop;
      QTimer poll;
      poll.setInterval(10);
      QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (letGo || open.elapsed() >= kHoldLimit_ms || ((gOffline != 0 || HoodOpeningArrived()) && OutputsOff())) {
          loop.quit();
        }
      });
      poll.start();
      loop.exec();
      if (letGo) std::printf("box let go\n");
      std::printf("box held %lld ms\n", static_cast<long long>(open.elapsed()));
      std::fflush(stdout);
    }
    return answer;
  }

  // The texts shown, in order, for "wait box".
  std::vector<std::string> texts;

  // "hold": the next box stays open as described above; "letgo" closes it.
  bool holdNext = false;
  bool letGo = false;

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

// The lines the program sent, each command of a line on its own, for "wait sent".
class TScriptSentLines final : public TSentLineWatch {
 public:
  void LineSent(std::string_view line) override {
    while (!line.empty()) {
      const std::size_t end = line.find('\r');
      if (end != 0) lines.emplace_back(line.substr(0, end));
      if (end == std::string_view::npos) break;
      line.remove_prefix(end + 1);
    }
  }

  std::vector<std::string> lines;
};

// A line of "wait sent": the line itself, or with a last '*' any line that starts so.
bool LineMatches(const std::string& line, const std::string& wanted) {
  if (wanted.empty() || wanted.back() != '*') return line == wanted;
  return line.starts_with(std::string_view(wanted).substr(0, wanted.size() - 1));
}

// Something a step may operate: shown and enabled.
bool Operable(const QObject* component) {
  if (const auto* action = qobject_cast<const QAction*>(component)) return action->isVisible() && action->isEnabled();
  if (const auto* widget = qobject_cast<const QWidget*>(component)) return widget->isVisible() && widget->isEnabled();
  return false;
}

bool JobRuns() {
  if (gProgramState == psJob) return true;
  for (int32_t i = 0; i < gStateDepth; ++i) {
    if (gStateStack[i] == psJob) return true;
  }
  return false;
}

// Long past anything a step of a test waits for, even on a busy machine;
// TORVIK_UI_SCRIPT_GIVE_UP_MS (a positive whole number) sets another, for the
// test of the giving up itself.
std::chrono::milliseconds GiveUpTime() {
  constexpr std::chrono::milliseconds kDefault{120000};
  const char* text = std::getenv("TORVIK_UI_SCRIPT_GIVE_UP_MS");
  if (text == nullptr) return kDefault;
  long long value = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value <= 0) return kDefault;
  return std::chrono::milliseconds(value);
}

class TScriptRunner final : public TUiScript {
 public:
  static constexpr int kPoll_ms = 50;
  static constexpr int kGaveUpExitCode = 3;

  TScriptRunner(TTorvik& window, std::deque<std::string> steps) : window_(window), steps_(std::move(steps)) {
    SetDialogService(&dialogs_);
    platform::SetMessageBoxService(&boxes_);
    InstallSentLineWatch(&sent_);
    timer_.setInterval(kPoll_ms);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~TScriptRunner() override {
    InstallSentLineWatch(nullptr);
    platform::SetMessageBoxService(nullptr);
    SetDialogService(nullptr);
  }

 private:
  using TClock = std::chrono::steady_clock;

  void Poll() {
    if (JobRuns()) jobSeen_ = true;
    if (quitSince_ && TClock::now() - *quitSince_ > giveUp_) {
      // A window left open (a modal one the main window's closing does not
      // end) keeps the program: the test would wait for its end for ever.
      GiveUp("the program still runs after quit");
      return;
    }
    // A step may open a modal window whose loop takes this timer again.
    if (busy_ || steps_.empty()) return;
    busy_ = true;
    std::istringstream line(steps_.front());
    std::string verb;
    std::string argument;
    line >> verb >> argument;
    if (!stepWaits_) {
      stepWaits_ = true;
      stepSince_ = TClock::now();
    }
    if (Ready(verb, argument, line)) {
      stepWaits_ = false;
      positionAtStep_.reset();
      positionReported_ = false;
      if (trace_) {
        std::printf("script: %s\n", steps_.front().c_str());
        std::fflush(stdout);
      }
      steps_.pop_front();
      Run(verb, argument, line);
    } else if (TClock::now() - stepSince_ > giveUp_) {
      GiveUp("at " + steps_.front());
    }
    busy_ = false;
  }

  void GiveUp(const std::string& why) {
    std::printf("script: gave up %s\n", why.c_str());
    std::fflush(stdout);
    steps_.clear();
    quitSince_.reset();
    // Every event loop ends, a modal window's too, whatever the program
    // would still do on closing: the test has failed already.
    QCoreApplication::exit(kGaveUpExitCode);
  }

  bool Ready(const std::string& verb, const std::string& argument, std::istringstream& rest) {
    if (pauseUntil_ > 0) {
      if (--pauseUntil_ > 0) return false;
    }
    // The click before has not reached its component yet.
    if (clickPending_) return false;
    if (verb == "click" || verb == "press" || verb == "release" || verb == "type" || verb == "choose") {
      return Component(argument) != nullptr;
    }
    if (verb != "wait") return true;
    const bool idle = gProgramState == psIdle || gProgramState == psFileLoaded;
    if (argument == "online") return !gOffline && idle && gStateDepth == 0;
    if (argument == "loaded") return gProgramState == psFileLoaded && gLoadSubState == 1 && gStateDepth == 0;
    if (argument == "job") return JobRuns();
    if (argument == "jobend") return jobSeen_ && !JobRuns();
    if (argument == "manual") return gProgramState == psManual && (gManualSubStep == 6 || gManualSubStep == 74);
    if (argument == "digitize") {
      const std::string range = Rest(rest);
      return gProgramState == psDigitize &&
             (range.empty() ? gDigitizeSubStep == kDigitizeIdle : InRange(gDigitizeSubStep, range));
    }
    if (argument == "offline") return gOffline != 0;
    if (argument == "connected") return !gOffline && gProgramState != psCommand;
    if (argument == "state") return gProgramState == std::atoi(Rest(rest).c_str());
    if (argument == "moving") return gMachineMoving != 0;
    if (argument == "element") return gReportedElement >= std::atoi(Rest(rest).c_str());
    if (argument == "spindle") return SpindleOn();
    if (argument == "window") {
      QWidget* modal = QApplication::activeModalWidget();
      return modal != nullptr && modal->objectName() == QString::fromStdString(Rest(rest));
    }
    if (argument == "idle") return idle && gStateDepth == 0;
    if (argument == "hood") return gHoodOpen != 0;
    if (argument == "sent") return FoundSent(Rest(rest));
    if (argument == "box") return FoundBox(Rest(rest));
    if (argument == "position") return PositionReached(rest);
    std::printf("script: unknown wait %s\n", argument.c_str());
    std::fflush(stdout);
    return true;
  }

  // "<first>-<last>" or a single number.
  static bool InRange(int32_t value, const std::string& range) {
    const std::size_t dash = range.find('-');
    const int32_t first = std::atoi(range.c_str());
    const int32_t last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
    return value >= first && value <= last;
  }

  // The rest of the step's line after one blank.
  static std::string Rest(std::istringstream& rest) {
    std::string text;
    std::getline(rest >> std::ws, text);
    return text;
  }

  // The next line sent that matches, after the one the last "wait sent" found.
  bool FoundSent(const std::string& wanted) {
    for (std::size_t i = sentSeen_; i < sent_.lines.size(); ++i) {
      if (LineMatches(sent_.lines[i], wanted)) {
        sentSeen_ = i + 1;
        return true;
      }
    }
    return false;
  }

  bool FoundBox(const std::string& wanted) {
    for (std::size_t i = boxesSeen_; i < boxes_.texts.size(); ++i) {
      if (boxes_.texts[i].find(wanted) != std::string::npos) {
        boxesSeen_ = i + 1;
        return true;
      }
    }
    return false;
  }

  // "X below 295": the machine position in millimetres, as reported after
  // the step began. The position known then may be old (a move the program
  // did not follow, a limit switch's stop): it counts only once a report has
  // changed it. "X by -10": the axis has moved 10 mm in minus since the step
  // began, for a move whose start is not known beforehand (X held off a
  // limit switch's stop).
  bool PositionReached(std::istringstream& rest) {
    std::string axis;
    std::string side;
    double limit_mm = 0.0;
    rest >> axis >> side >> limit_mm;
    static constexpr std::string_view kAxes = "XYZU";
    const std::size_t index = axis.size() == 1 ? kAxes.find(axis[0]) : std::string_view::npos;
    if (index == std::string_view::npos || (side != "below" && side != "above" && side != "by")) return true;
    if (!positionAtStep_) positionAtStep_ = gMachinePos[index];
    if (gMachinePos[index] != *positionAtStep_) positionReported_ = true;
    if (!positionReported_) return false;
    if (side == "by") {
      const double moved_mm = (gMachinePos[index] - *positionAtStep_) / 1000.0;
      return limit_mm < 0 ? moved_mm <= limit_mm : moved_mm >= limit_mm;
    }
    const double position_mm = gMachinePos[index] / 1000.0;
    return side == "below" ? position_mm < limit_mm : position_mm > limit_mm;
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
      if (std::FILE* cue = platform::OpenFileAsNamed(argument, "wb")) {
        std::fputc('\n', cue);
        std::fclose(cue);
      }
    } else if (verb == "hold") {
      boxes_.holdNext = true;
    } else if (verb == "letgo") {
      boxes_.letGo = true;
    } else if (verb == "quit") {
      quitSince_ = TClock::now();
      window_.close();
    } else if (verb == "click") {
      QPointer<QObject> component = Component(argument);
      // Queued, so that a modal window the command opens does not run inside
      // this timer; the next step waits until it has reached the component.
      clickPending_ = true;
      QTimer::singleShot(0, &window_, [this, component] {
        clickPending_ = false;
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
    } else if (verb == "choose") {
      int index = 0;
      rest >> index;
      if (auto* combo = qobject_cast<QComboBox*>(Component(argument)); combo != nullptr && index < combo->count()) {
        // As the operator's choice: the box tells what was chosen.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
      }
    }
  }

  // The first component of that name that is shown and enabled: in the modal
  // window shown, else the main window's; null while there is none.
  QObject* Component(const std::string& name) {
    const QString objectName = QString::fromStdString(name);
    if (QWidget* modal = QApplication::activeModalWidget()) {
      for (QObject* found : modal->findChildren<QObject*>(objectName)) {
        if (Operable(found)) return found;
      }
    }
    if (QObject* registered = window_.Component(objectName); registered != nullptr && Operable(registered)) {
      return registered;
    }
    for (QObject* found : window_.findChildren<QObject*>(objectName)) {
      if (Operable(found)) return found;
    }
    return nullptr;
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
  TScriptSentLines sent_;
  QTimer timer_;
  bool busy_ = false;
  bool jobSeen_ = false;
  bool clickPending_ = false;
  const bool trace_ = std::getenv("TORVIK_UI_SCRIPT_TRACE") != nullptr;
  const std::chrono::milliseconds giveUp_ = GiveUpTime();
  int pauseUntil_ = 0;
  std::size_t sentSeen_ = 0;   // lines sent before it are passed for "wait sent"
  std::size_t boxesSeen_ = 0;  // boxes before it are passed for "wait box"
  bool stepWaits_ = false;     // the first step has been looked at since stepSince_
  std::optional<TClock::time_point> quitSince_;  // the main window was closed
  std::optional<int32_t> positionAtStep_;  // "wait position": the position known as it began
  bool positionReported_ = false;          // and a report has changed it since
  TClock::time_point stepSince_;
};

}  // namespace

namespace {

// Before the main window: what the script's own boxes do, without a hold.
class TStartScriptBoxes final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& request) override { return ShowAsScriptBox(request); }
};

}  // namespace

std::unique_ptr<platform::MessageBoxService> TUiScript::StartBoxesFromEnvironment() {
  if (std::getenv("TORVIK_UI_SCRIPT") == nullptr) return nullptr;
  return std::make_unique<TStartScriptBoxes>();
}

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
