// The job runner streaming a large HPGL job: command lines produced per second
// of processor time, and per system tick, against a controller stand-in that
// takes every line at once and answers the set-up lines and queries. The link
// comes online as the program's does: the connect sequence runs against the
// stand-in to its end (until then the link holds back every line that acts).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/link/offline_gate.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/tv_comm_binding.h"
#include "core/program/core_reset.h"
#include "core/program/dispatcher.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_loader.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "platform/registry.h"
#include "support/temp_folder.h"

namespace {

// A controller with an endless buffer: counts the lines and answers the
// set-up lines and queries the runner waits for.
struct TLineSink {
  std::string line;
  std::deque<char> replies;
  int64_t lines = 0;
  int32_t elements = 0;

  void Answer(const std::string& text) {
    for (char c : text) replies.push_back(c);
    replies.push_back('\r');
  }
  void EndLine() {
    ++lines;
    if (line == "E") ++elements;
    // Job lines are taken without a reply; set-up and query lines get one.
    if (line.empty() || std::string_view("@#&$").find(line[0]) == std::string_view::npos) {
      line.clear();
      return;
    }
    if (line == "@N") {
      Answer("@N" + std::to_string(elements));
    } else if (line == "@V1") {
      Answer("@V1.60/40R");  // with element marks
    } else if (line == "@X") {
      Answer("@X04");
    } else if (line == "@M") {
      Answer("@M02");
    } else if (line.starts_with("@I")) {
      Answer(line + ",0");
    } else if (line.size() == 3 && line.starts_with("@P")) {
      Answer(line + "0");
    } else {
      Answer("");
    }
    line.clear();
  }
};
TLineSink gSink;

int SinkPutc(char c) {
  if (c == '\r') {
    gSink.EndLine();
  } else {
    gSink.line += c;
  }
  return 1;
}
int SinkPuts(const char* text) {
  while (*text != '\0') SinkPutc(*text++);
  return 1;
}
int SinkGetc() {
  const char c = gSink.replies.front();
  gSink.replies.pop_front();
  return static_cast<unsigned char>(c);
}
int SinkAvail() { return gSink.replies.empty() ? 0 : 1; }
int SinkOne() { return 1; }
const TvCommApi kSinkApi = {SinkOne, SinkOne, SinkPutc, SinkPuts, SinkGetc, SinkAvail, SinkOne};

// A program folder with the library file and a large HPGL job; removed at exit.
class TBenchProgram {
 public:
  TBenchProgram() {
    dir_ = folder_.path().string() + "/";
    std::ofstream(dir_ + kTvLinkLibraryFile) << "";
    std::FILE* file = std::fopen((dir_ + "LARGE.PLT").c_str(), "wb");
    std::fputs("IN;SP1;\r\n", file);
    uint32_t seed = 4711;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>(seed >> 16) % 40000;
    };
    for (int path = 0; path < 2000; ++path) {
      std::fprintf(file, "PU%d,%d;PD", next(), next());
      for (int i = 0; i < 50; ++i) std::fprintf(file, i == 0 ? "%d,%d" : ",%d,%d", next(), next());
      std::fputs(";\r\n", file);
    }
    std::fputs("PU0,0;SP0;\r\n", file);
    std::fclose(file);
  }
  const std::string& Dir() const { return dir_; }

 private:
  torvik_test::TempFolder folder_{"torvik-runner"};
  std::string dir_;
};

// A job that has not ended after this many ticks has hung.
constexpr int64_t kMaxTicks = 50000000;
// The fastest system tick, 2 ms with the library link.
constexpr int32_t kTick_ms = 2;
// The main window's display timer, which shows the connect's window.
constexpr int32_t kDisplayTimer_ms = 100;
// A connect that has not ended after this long has hung.
constexpr int32_t kMaxConnect_ms = 60000;

void Tick() {
  AdvanceMsClock(kTick_ms);
  PollController();
  RunStateStep();
}

// The connect sequence InitCOMPort started, tick by tick as the program runs
// it, to its end: whether the link came online and takes lines that act.
bool CompleteConnect() {
  for (int32_t elapsed = 0; gProgramState == psCommand && elapsed < kMaxConnect_ms; elapsed += kTick_ms) {
    Tick();
    if ((elapsed + kTick_ms) % kDisplayTimer_ms == 0) ShowCommandProgress();
  }
  return gProgramState != psCommand && LinkTakesActingLines();
}

void RunWholeJob(benchmark::State& state) {
  static TBenchProgram program;
  ResetCoreState();
  ResetJobState();
  platform::ScriptedMessageBoxes boxes;
  platform::SetMessageBoxService(&boxes);
  platform::SetProgramPath(program.Dir() + "TORVIK");
  platform::RegistryStore registry(program.Dir() + "windows");
  platform::SetRegistry(&registry);
  InitProgramFileNames();
  SetTvCommApi(&kSinkApi);
  InitCOMPort();
  const bool online = CompleteConnect();
  InstallJob();
  gJobFile = program.Dir() + "LARGE.PLT";
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();
  LoadConvertStep();

  int64_t lines = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    gSink.lines = 0;
    gSink.elements = 0;
    StateStackOp(soSet, psFileLoaded);
    StateStackOp(soPush, psJob);
    while (online && gProgramState != psFileLoaded && ticks < kMaxTicks) {
      Tick();
      ++ticks;
    }
    lines += gSink.lines;
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["lines_per_tick"] = ticks > 0 ? static_cast<double>(lines) / static_cast<double>(ticks) : 0.0;
  state.counters["lines_per_job"] = static_cast<double>(gSink.lines);
  if (!online) {
    state.SkipWithError("the connect did not bring the link online");
  } else if (!boxes.Shown().empty()) {
    state.SkipWithError(boxes.Shown()[0].text.c_str());
  } else if (ticks >= kMaxTicks) {
    state.SkipWithError("the job did not end");
  } else if (OfflineRefusals() != 0 || lines == 0) {
    state.SkipWithError("the job's lines did not reach the controller");
  }

  ResetJobState();
  ResetCoreState();
  platform::SetRegistry(nullptr);
  platform::SetMessageBoxService(nullptr);
}

BENCHMARK(RunWholeJob)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
