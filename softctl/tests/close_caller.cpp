// A program linked with libtvlink.so and libvemrel.so as the main program
// links them, run by the library's tests in a Windows system of their own:
// the link opens and the controller answers; then the driver's last close
// comes from outside the controller (as the developer tray's "Close Driver"
// closes it). The controller answers error 18 on the next poll, and the
// link's close that follows ends normally. With "hold" it keeps its link
// open until it is killed; with "second <pid>" it is a second program of
// the same Windows system, refused the machine that program <pid> holds.
// Prints what differs and "<n> failures".
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "rtlib/tests/library/probe_checks.h"
#include "tvlink/tv_comm.h"
#include "vemrel/vemrel.h"

namespace {

using probe::expect;

// Polls as the main program does until the text came or 30 s passed (the
// cycle runs in real time on a machine that may be busy).
std::string repliesUntil(const std::string& awaited) {
  std::string replies;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (replies.find(awaited) == std::string::npos && std::chrono::steady_clock::now() < limit) {
    while (tv_comm_avail() != 0) replies.push_back(static_cast<char>(tv_comm_getc()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return replies;
}

}  // namespace

// The machine held by the program of that pid: the open answers error 18,
// the main program is told who holds it, and the link closes normally.
int second(const std::string& holder_pid) {
  expect(tv_comm_open() == 1, "tv_comm_open");
  const std::string replies = repliesUntil("*018\r");
  const std::string note = "#Error - RTModul machine in use by pid " + holder_pid + " (tvlink_close_caller)\r";
  expect(replies.find(note) != std::string::npos, "no note naming the holder: " + replies);
  expect(replies.find("*018\r") != std::string::npos, "no error 18: " + replies);
  expect(tv_comm_close() == 1, "tv_comm_close");
  return probe::failures();
}

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "second") return second(argc > 2 ? argv[2] : "");
  expect(tv_comm_open() == 1, "tv_comm_open");
  std::string replies = repliesUntil("");
  expect(replies.find("*018") == std::string::npos, "the open failed: " + replies);
  tv_comm_puts("@@\r");
  expect(repliesUntil("\r") == "\r", "no answer to @@");
  if (mode == "hold") {
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  expect(BV_closeDriver() == 0, "BV_closeDriver");
  replies = repliesUntil("*018\r");
  expect(replies.find("*018\r") != std::string::npos, "no error 18 after the close: " + replies);
  expect(tv_comm_close() == 1, "tv_comm_close");
  return probe::failures();
}
