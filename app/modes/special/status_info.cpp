// The status information (request 1, sub-steps 1 to 16): the controller's
// firmware, number, running times, buffer underruns and soft PLC, the program's
// version and the size of the session log, shown in TSteuerung.
#include <cstdio>
#include <string>

#include "core/base/session_log.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_fields.h"
#include "core/seams/mode_control.h"
#include "core/seams/ui_texts.h"
#include "modes/special/special_steps.h"
#include "modes/special/special_windows.h"

namespace {

// The controller reports running times from this firmware on, buffer
// underruns and the soft PLC from the second.
constexpr int32_t kRunningTimesVersion = 12000;
constexpr int32_t kUnderrunsVersion = 12002;
// Bits of the capability mask ("&C16").
constexpr int32_t kHasMachineTime = 4;
constexpr int32_t kHasSpindleTime = 8;
constexpr const char* kNotAvailable = "n/a";

int32_t gCapabilities = 0;

void Show(TStatusLabel label, const std::string& text) { SpecialWindows().SetStatusText(label, text); }

void Query(const char* line, int32_t next) {
  SpecialSteps().ClearAndSend(line);
  SpecialSteps().GoTo(next);
}

// The number from character `at` of the reply on; 0 when the reply is shorter.
int32_t NumberFrom(const std::string& reply, std::size_t at) {
  return reply.size() > at ? DecimalAt(reply.c_str() + at) : 0;
}

// What follows the first 'V' or blank of a "@V" reply.
std::size_t AfterVersionMark(const std::string& reply) {
  const std::size_t mark = reply.find_first_of("V ");
  return mark == std::string::npos ? reply.size() : mark + 1;
}

// The text from `from` up to the next blank (or the end).
std::string Word(const std::string& reply, std::size_t from) {
  if (from >= reply.size()) return {};
  return reply.substr(from, reply.find(' ', from) - from);
}

void ShowVersionAndDate(const std::string& reply) {
  const std::size_t version = AfterVersionMark(reply);
  Show(TStatusLabel::FirmwareVersion, Word(reply, version));
  const std::size_t blank = reply.find(' ', version);
  Show(TStatusLabel::FirmwareDate, blank == std::string::npos ? std::string() : Word(reply, blank + 1));
}

std::string RunningTime(int32_t seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", static_cast<long>(seconds / 3600),
                static_cast<long>(seconds / 60 % 60), static_cast<long>(seconds % 60));
  return text;
}

// "second-to-last/last" of the numbers after the last two commas.
std::string Underruns(const std::string& reply) {
  const std::size_t last = reply.rfind(',');
  if (last == std::string::npos || last == 0) return kNotAvailable;
  const std::size_t before = reply.rfind(',', last - 1);
  if (before == std::string::npos) return kNotAvailable;
  return std::to_string(DecimalAt(reply.c_str() + before + 1)) + "/" + std::to_string(DecimalAt(reply.c_str() + last + 1));
}

std::string SoftPlc(int32_t state) {
  switch (state) {
    case 0: return "inactive";
    case 1: return "active";
    case 2: return "mode2";
    default: return std::to_string(state);
  }
}

std::string LogSize() {
  const int32_t size = SessionLog(nullptr);
  return size > 0 ? std::to_string(size / 1024) + " kB" : kNotAvailable;
}

// A query when the controller offers the value, else "n/a" and on.
void QueryIf(bool offered, const char* line, int32_t next, TStatusLabel label, int32_t skipTo) {
  if (offered) {
    Query(line, next);
    return;
  }
  Show(label, kNotAvailable);
  SpecialSteps().GoTo(skipTo);
}

bool OnReply() { return SpecialSteps().AwaitReply(); }

}  // namespace

void RunStatusStep(int32_t subStep) {
  TModeSteps& steps = SpecialSteps();
  switch (subStep) {
    case 1:
      Query("@V\r", 2);
      SpecialWindows().CreateStatusWindow(gExtendedView != 0);
      SpecialRun().statusWindowMade = true;
      return;
    case 2:
      if (!OnReply()) return;
      ShowVersionAndDate(SpecialReply());
      Query("@V4\r", 3);
      return;
    case 3:
      if (!OnReply()) return;
      Show(TStatusLabel::ControllerNumber, Word(SpecialReply(), AfterVersionMark(SpecialReply())));
      Query("@M0\r", 4);
      return;
    case 4:
      if (OnReply()) Query("&C16\r", 5);
      return;
    case 5:
      if (!OnReply()) return;
      gCapabilities = NumberFrom(SpecialReply(), 5);
      steps.GoTo(6);
      return;
    case 6:
      QueryIf((gCapabilities & kHasMachineTime) != 0 && gControllerVersion >= kRunningTimesVersion, "&H3\r", 7,
              TStatusLabel::MachineTime, 8);
      return;
    case 7:
    case 9:
      if (!OnReply()) return;
      Show(subStep == 7 ? TStatusLabel::MachineTime : TStatusLabel::SpindleTime,
           RunningTime(NumberFrom(SpecialReply(), 4)));
      steps.GoTo(subStep + 1);
      return;
    case 8:
      QueryIf((gCapabilities & kHasSpindleTime) != 0 && gControllerVersion >= kRunningTimesVersion, "&H4\r", 9,
              TStatusLabel::SpindleTime, 10);
      return;
    case 10:
      QueryIf(gControllerVersion >= kUnderrunsVersion, "&C10\r", 11, TStatusLabel::BufferUnderruns, 12);
      return;
    case 11:
      if (!OnReply()) return;
      Show(TStatusLabel::BufferUnderruns, Underruns(SpecialReply()));
      steps.GoTo(12);
      return;
    case 12:
      QueryIf(gControllerVersion >= kUnderrunsVersion, "&C39\r", 13, TStatusLabel::SoftPlc, 16);
      return;
    case 13:
      if (!OnReply()) return;
      Show(TStatusLabel::SoftPlc, SoftPlc(NumberFrom(SpecialReply(), 5)));
      steps.GoTo(16);
      return;
    case 16:
      Show(TStatusLabel::LogSize, LogSize());
      Show(TStatusLabel::ProgramVersion, UiText(0, 2));
      Show(TStatusLabel::ProgramDate, UiText(0, 1));
      steps.GoTo(kSpecialEnd);
      SpecialRun().statusWindowMade = false;
      SpecialWindows().ShowStatusWindow();
      return;
    default:
      return;
  }
}

// The window goes with the state: the signal test's end path has nothing to
// switch off here.
void EndStatusOnError() { SpecialSteps().GoTo(kSpecialEnd); }
