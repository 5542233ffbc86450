// The sending and waiting conventions of the job states.
#include "job/runner/send_and_wait.h"

#include <cstdarg>
#include <cstdio>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"

namespace {

// Text beyond 99 characters is cut, the closing "\r" included, so a line must fit with it.
constexpr int32_t kLineSize = 100;

}  // namespace

std::string Format(const char* format, ...) {
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void SendLine(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  SendCommand(Link(), line);
}

void SendAwaited(const char* line) {
  // Cleared before the send, so a flag left by an earlier reply cannot pass for the answer to this
  // line.
  gReplyArrived = 0;
  SendCommand(Link(), line);
  CheckJobStateTimeout(0);
}

bool ReplyArrived(int32_t timeout_ms) {
  if (gReplyArrived) return true;
  // The watchdog may have changed gJobState by the time false is returned, so a caller must leave
  // the state as it finds it.
  CheckJobStateTimeout(timeout_ms);
  return false;
}

bool ReplyArrived() { return ReplyArrived(Param(param::TOP)); }

void CheckJobStateTimeout(int32_t timeout_ms) {
  TJobRunner& r = gRunner;
  if (!r.watchdog.Expired(gJobState, timeout_ms)) return;
  ReportLinkBroken();
  // Waits in the state that follows count from here, not from the state that timed out.
  r.stateTime_ms = gMsClock;
  // A job that the loss stopped reports it as it ends (jsLinkLost).
  if (gJobState == jsLinkLost) return;
  gJobState = jsProgressQuery;
}

void StartWait() { gRunner.stateTime_ms = gMsClock; }

// With ms 50, 50 ms elapsed is still false and 51 ms is true.
bool WaitedLongerThan(int32_t ms) { return MsSince(gRunner.stateTime_ms) > ms; }

bool OverrideCheck(int32_t selector) {
  if (gJobOverrideStep == 0) return false;
  // The request itself stays pending here; only the way back is stored before the state changes.
  gRunner.overrideReturn = selector;
  gJobState = jsOverride;
  return true;
}
