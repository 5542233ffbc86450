// Loading a large HPGL file: elements converted per second and memory per element,
// for a first load and for a reload of the changed file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/program/core_reset.h"
#include "job/job_reset.h"
#include "job/load/job_loader.h"
#include "job/model/element_builder.h"
#include "job/model/element_pool.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "process_status.h"
#include "support/temp_folder.h"

namespace {

// A program folder in the temp directory with the generated files; removed at exit.
class TBenchFolder {
 public:
  TBenchFolder() {
    dir_ = folder_.path().string() + "/";
  }
  const std::string& Dir() const { return dir_; }

  // An HPGL file of polylines with points drawn in total; made once per size.
  const std::string& HpglFile(int64_t points) {
    auto found = files_.find(points);
    if (found != files_.end()) return found->second;
    const std::string path = dir_ + "LARGE" + std::to_string(points) + ".PLT";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("IN;SP1;\r\n", file);
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>(seed >> 16) % 40000;
    };
    constexpr int64_t kPointsPerPath = 50;
    for (int64_t done = 0; done < points; done += kPointsPerPath) {
      std::fprintf(file, "PU%d,%d;PD", next(), next());
      for (int64_t i = 0; i < kPointsPerPath; ++i) std::fprintf(file, i == 0 ? "%d,%d" : ",%d,%d", next(), next());
      std::fputs(";\r\n", file);
    }
    std::fputs("PU0,0;SP0;\r\n", file);
    std::fclose(file);
    return files_[points] = path;
  }

 private:
  torvik_test::TempFolder folder_{"torvik-bench"};
  std::string dir_;
  std::map<int64_t, std::string> files_;
};

TBenchFolder& Folder() {
  static TBenchFolder folder;
  return folder;
}

void LoadLargeFile(const std::string& path) {
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();
}

// freshMemory: every iteration is the first load of the program, whose
// elements land in pages the process never touched; otherwise a reload,
// built in the memory of the job before it.
void ConvertLargeHpgl(benchmark::State& state, bool freshMemory) {
  ResetCoreState();
  ResetJobState();
  platform::ScriptedMessageBoxes boxes;
  platform::SetMessageBoxService(&boxes);
  platform::SetProgramPath(Folder().Dir() + "TORVIK");
  InitProgramFileNames();
  const std::string& path = Folder().HpglFile(state.range(0));
  const int64_t baselineRss = StatusBytes("VmRSS");
  if (!freshMemory) LoadLargeFile(path);

  for (auto _ : state) {
    if (freshMemory) {
      state.PauseTiming();
      ResetJobLoader();
      state.ResumeTiming();
    }
    LoadLargeFile(path);
    benchmark::DoNotOptimize(GetElementCount());
  }

  const double elements = GetElementCount() > 0 ? GetElementCount() : 1;
  state.counters["elements"] = elements;
  state.counters["elements_per_s"] =
      benchmark::Counter(elements * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pool_bytes_per_element"] = static_cast<double>(JobElementPool().ReservedBytes()) / elements;
  state.counters["peak_bytes_per_element"] =
      static_cast<double>(StatusBytes("VmHWM") - baselineRss) / elements;
  if (gLoadSubState != 1 || !boxes.Shown().empty()) state.SkipWithError("the file did not load");

  ResetJobState();
  ResetCoreState();
  platform::SetMessageBoxService(nullptr);
}

void FirstLoad(benchmark::State& state) { ConvertLargeHpgl(state, true); }
void Reload(benchmark::State& state) { ConvertLargeHpgl(state, false); }

BENCHMARK(FirstLoad)->Arg(300000)->Arg(3000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Reload)->Arg(3000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
