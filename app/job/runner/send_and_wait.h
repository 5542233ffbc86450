// The sending and waiting conventions of the job states: a state sends at
// most one awaited line, and a later tick looks at the reply flag under the
// watchdog (TOP by default); waits of their own count from the state time.
#pragma once

#include <cstdint>
#include <string>

// A command line or note of this program's own printf format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends a command line of this program's own printf format.
void SendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// *Send*: clears gReplyArrived, sends the line and re-arms the watchdog.
void SendAwaited(const char* line);
// *On the reply*: true when a reply arrived; otherwise the watchdog runs with timeout_ms.
bool ReplyArrived(int32_t timeout_ms);
bool ReplyArrived();  // with TOP
// The watchdog of the reply waits: timeout_ms 0 (re)arms it for the current
// state; above 0, a state unchanged for longer takes the link offline with
// error 100 (ReportLinkBroken, which stops the job first when it may move: it
// then ends as jsLinkLost) and goes to state 20.
void CheckJobStateTimeout(int32_t timeout_ms);
// State time := now; the wait that follows starts here.
void StartWait();
// True on the first tick more than ms after the state time.
bool WaitedLongerThan(int32_t ms);
// *Override check*: a pending override request goes to state 700 and returns to selector.
bool OverrideCheck(int32_t selector);
