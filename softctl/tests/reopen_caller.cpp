// A program linked with libtvlink.so and libvemrel.so as the main program
// links them, run by the library's tests in a Windows system of their own:
// what one session of the link left unanswered is never answered, nor
// executed, in the next one. The first session's controller cannot answer
// (its driver was closed under it) while "@" lines and the start of another
// reach it; the link is closed and opened again, and the new session
// answers its own "@@" with CR and nothing else. Prints what differs and
// "<n> failures".
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "rtlib/tests/library/probe_checks.h"
#include "tvlink/tv_comm.h"
#include "vemrel/vemrel.h"

namespace {

using probe::expect;

// Polls as the main program does until the text came or the time passed
// (the cycle runs in real time on a machine that may be busy).
std::string repliesUntil(const std::string& awaited, std::chrono::milliseconds limit) {
  std::string replies;
  const auto end = std::chrono::steady_clock::now() + limit;
  while ((awaited.empty() || replies.find(awaited) == std::string::npos) && std::chrono::steady_clock::now() < end) {
    while (tv_comm_avail() != 0) replies.push_back(static_cast<char>(tv_comm_getc()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return replies;
}

// Shown with the CRs as "\r".
std::string visible(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
  return shown;
}

}  // namespace

int main() {
  constexpr std::chrono::seconds kPatience{30};
  expect(tv_comm_open() == 1, "tv_comm_open");
  std::string replies = repliesUntil("", std::chrono::milliseconds(50));
  expect(replies.find("*018") == std::string::npos, "the open failed: " + visible(replies));
  tv_comm_puts("@@\r");
  expect(repliesUntil("\r", kPatience) == "\r", "no answer to @@");

  // The controller stops answering; what the host sends meanwhile stays
  // in its link: three whole "@" lines and the start of a fourth.
  expect(BV_closeDriver() == 0, "BV_closeDriver");
  replies = repliesUntil("*018\r", kPatience);
  expect(replies.find("*018\r") != std::string::npos, "no error 18 after the driver's close: " + visible(replies));
  tv_comm_puts("@LX\r@V\r@Y\r@P");
  expect(tv_comm_close() == 1, "tv_comm_close");

  // Anything of the first session would come before the answer to the new
  // session's first line, with it or just after it.
  expect(tv_comm_open() == 1, "tv_comm_open again");
  replies = repliesUntil("", std::chrono::milliseconds(50));
  tv_comm_puts("@@\r");
  replies += repliesUntil("\r", kPatience);
  replies += repliesUntil("", std::chrono::milliseconds(300));
  expect(replies == "\r", "the new session said \"" + visible(replies) + "\", not \"\\r\" alone");
  expect(tv_comm_close() == 1, "tv_comm_close at the end");
  return probe::failures();
}
