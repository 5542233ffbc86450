// Plays the scripted test controller on a pseudo terminal, for trying the
// main program by hand, taking screenshots or the program's scripted tests:
// prints the device to point TORVIK_COM1 at, then answers until it is
// terminated, and then prints what it received and sent (its transcript),
// with every line written to it before the end, answered or not.
//   controller_sim_pty [--version 1.60/40R] [--fourth-axis] [--tool-changer] [--probe] [--length-sensor]
//                      [--digitizing] [--macros] [--referenced]
//                      [--reference-switches] [--fourth-axis-reference] [--moves <units per ms>]
//                      [--silent-after <line>] [--stall-after <line> <ms>] [--hood-opens-after <line>] [--hood-open]
//                      [--error-reply <line>=<error>] [--moving-after <line>] [--unanswered <line>]
//                      [--key-on-file <path> <code>] [--hood-delay <ms>] [--report-moves]
//                      [--chatter-after <line> <ms>] [--restart-on-file <path> <ms>]
//                      [--line-times]
// --digitizing offers the digitizing option with its probe, --macros the
// macro option (so that the program runs its macros); --reference-switches
// assigns the reference switches of X, Y and Z (inputs 235 to 237), so that
// the program offers homing, --fourth-axis-reference the 4th axis's (input
// 238), which is then homed first; --moves makes the positions
// follow the moves (see ControllerSim::moveUnitsPerTick); --silent-after
// breaks the reply path once that line (without its CR) has been answered
// (--stall-after: for that many milliseconds, then it answers again),
// --hood-opens-after opens the protective hood then, once (see
// ControllerSim::silentAfterLine and hoodOpensAfterLine); with either hood
// option the hood's switch is assigned, and --hood-open has it open from the
// start, so that the connect sequence finds it open. --error-reply answers
// that line with the controller error (see ControllerSim::errorReplies);
// --moving-after has "@X" report the machine moving for good once that line
// has been answered, "@B" or not (a homing the controller never ends);
// --unanswered carries that line out without a word back, neither its reply
// nor its events (see ControllerSim::unansweredLines); --hood-opens-after
// "A>B" opens the hood after the first line B that follows a line A,
// --hood-delay that many milliseconds (ticks) later;
// --key-on-file sends the key line of that code once the file exists (a
// UI script's "touch": the machine's start signal 552 while a window is
// open); --report-moves has "@X" report a positioning move that still runs;
// --chatter-after sends the positions as position lines every millisecond
// (tick) for that long once that line ("A>B" as for the hood) has been
// answered, and then breaks the reply path (see ControllerSim::chatterAfterLine).
// --restart-on-file breaks the reply path once the file exists, for that
// many milliseconds, and the controller then comes back as after its power
// was cut: in mode 0, unreferenced, counting from 0 where the machine stands,
// its job and its outputs gone.
// --line-times adds to the transcript, as it ends, each line the program
// sent with the milliseconds since the controller started at which it took
// it ("t <ms> <line>"), so that a test can tell how long the program took
// from one line to another.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_port.h"
#include "sim/controller_sim.h"
#include "sim/pty_controller.h"

namespace {
std::atomic<bool> gStop{false};
void Stop(int) { gStop = true; }
}  // namespace

int main(int argc, char** argv) {
  ControllerSim sim;
  // A key line sent once the file exists: a test's cue (its UI script's
  // "touch") for a machine signal at a moment the program is in.
  std::string keyFile;
  int32_t keyCode = 0;
  bool lineTimes = false;
  std::string restartFile;
  int32_t restartStall_ms = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) sim.version = argv[++i];
    if (std::strcmp(argv[i], "--fourth-axis") == 0) sim.config[489] = 1;
    if (std::strcmp(argv[i], "--tool-changer") == 0) sim.config[495] = 1;
    if (std::strcmp(argv[i], "--probe") == 0) sim.config[491] = 1;
    if (std::strcmp(argv[i], "--length-sensor") == 0) sim.AddLengthSensor();
    if (std::strcmp(argv[i], "--digitizing") == 0) sim.AddDigitizingProbe();
    if (std::strcmp(argv[i], "--macros") == 0) sim.config[492] = 1;
    if (std::strcmp(argv[i], "--referenced") == 0) sim.referenced = true;
    if (std::strcmp(argv[i], "--reference-switches") == 0) sim.AssignReferenceSwitches();
    if (std::strcmp(argv[i], "--fourth-axis-reference") == 0) sim.AssignFourthAxisReference();
    if (std::strcmp(argv[i], "--moves") == 0 && i + 1 < argc) sim.moveUnitsPerTick = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--report-moves") == 0) sim.reportsMoves = true;
    if (std::strcmp(argv[i], "--line-times") == 0) lineTimes = true;
    if (std::strcmp(argv[i], "--silent-after") == 0 && i + 1 < argc) sim.silentAfterLine = argv[++i];
    if (std::strcmp(argv[i], "--stall-after") == 0 && i + 2 < argc) {
      sim.silentAfterLine = argv[++i];
      sim.silentForTicks = std::atoi(argv[++i]);
    }
    if (std::strcmp(argv[i], "--hood-opens-after") == 0 && i + 1 < argc) {
      sim.hoodOpensAfterLine = argv[++i];
      sim.AssignHood(false);
    }
    if (std::strcmp(argv[i], "--hood-open") == 0) sim.AssignHood(true);
    if (std::strcmp(argv[i], "--chatter-after") == 0 && i + 2 < argc) {
      sim.chatterAfterLine = argv[++i];
      sim.chatterTicks = std::atoi(argv[++i]);
    }
    if (std::strcmp(argv[i], "--hood-delay") == 0 && i + 1 < argc) sim.hoodOpensDelayTicks = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--error-reply") == 0 && i + 1 < argc) {
      const std::string rule = argv[++i];
      const std::size_t equals = rule.rfind('=');
      if (equals != std::string::npos) sim.errorReplies[rule.substr(0, equals)] = std::atoi(rule.c_str() + equals + 1);
    }
    if (std::strcmp(argv[i], "--moving-after") == 0 && i + 1 < argc) sim.movingAfterLine = argv[++i];
    if (std::strcmp(argv[i], "--unanswered") == 0 && i + 1 < argc) sim.unansweredLines.insert(argv[++i]);
    if (std::strcmp(argv[i], "--restart-on-file") == 0 && i + 2 < argc) {
      restartFile = argv[++i];
      restartStall_ms = std::atoi(argv[++i]);
    }
    if (std::strcmp(argv[i], "--key-on-file") == 0 && i + 2 < argc) {
      keyFile = argv[++i];
      keyCode = std::atoi(argv[++i]);
    }
  }
  // When each line the program sent was taken, in milliseconds since the start.
  const auto start = std::chrono::steady_clock::now();
  std::vector<int64_t> taken_ms;
  const auto stampNewLines = [&] {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    while (taken_ms.size() < sim.Lines().size()) taken_ms.push_back(now.count());
  };
  PtyController pty(1, TPtyReader::AnotherProcess);
  sim.AttachToPty(pty);
  std::printf("%s\n", platform::ComDevicePath(1).c_str());
  std::fflush(stdout);
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  while (!gStop) {
    sim.Tick();
    stampNewLines();
    if (!keyFile.empty() && std::filesystem::exists(keyFile)) {
      sim.SendKey(keyCode);
      keyFile.clear();
    }
    if (!restartFile.empty() && std::filesystem::exists(restartFile)) {
      sim.Stall(restartStall_ms, true);
      restartFile.clear();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // What the program wrote before it ended may not have been read yet (a
  // loaded machine lets this loop wait): into the transcript with the rest,
  // unanswered. The pty's slave stays open here, so a read gets every byte
  // written to it.
  sim.mute = true;
  sim.Receive(pty.Received());
  stampNewLines();
  std::fputs(sim.Transcript().c_str(), stdout);
  if (lineTimes) {
    for (std::size_t i = 0; i < taken_ms.size(); ++i) {
      std::printf("t %lld %s\n", static_cast<long long>(taken_ms[i]), sim.Lines()[i].c_str());
    }
  }
  return 0;
}
