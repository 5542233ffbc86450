// velinst on a kit of n small files (single copies into one folder, removed
// again by the kit's Uninstall section), beside the plain copy and removal
// of the same files on the host, in a fresh Windows root each round. The
// install should stay within 4x and the removal within 3x of the plain
// figures, and both grow linearly with n. BM_RemovalAgainstRmR measures the
// removal and "rm -r" of the same installed tree in the same rounds and
// reports their ratio.
#include <benchmark/benchmark.h>

#include <velinst/setup_application.h>

#include <bvc/application.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/special_folders.h"
#include "platform/tests/windows_system_for_test.h"
#include "quick_run.h"

namespace {

namespace fs = std::filesystem;

std::string fileName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "f%05d.txt", index);
  return name;
}

// A fresh root with the kit in C:\kit.
std::unique_ptr<platform::WindowsSystemForTest> rootWithKit(int files) {
  auto system = std::make_unique<platform::WindowsSystemForTest>();
  platform::CreateStandardWindowsLayout();
  std::string inf =
      "[Version]\r\nBvVersion=8\r\n\r\n[DestinationDirs]\r\nDefaultDestDir=C:\\App\r\n\r\n"
      "[Install]\r\nCopyFiles=Files\r\n\r\n[Uninstall]\r\nDelFiles=Files\r\nCleanDir=Dirs\r\n\r\n"
      "[Dirs]\r\nC:\\App,1\r\n\r\n[Files]\r\n";
  for (int index = 0; index < files; ++index) {
    inf += fileName(index) + "\r\n";
    system->put("kit/" + fileName(index), "small file " + std::to_string(index) + "\n");
  }
  system->put("kit/kit.inf", inf);
  return system;
}

int velinst(const std::vector<const char*>& words) {
  BVC::_Vector<BVC::String> arguments;
  for (const char* word : words) arguments.pushBack(word);
  return BVC::runApplication(new velinst::BrenvoRuntimeSetup, arguments);
}

void BM_VelinstInstall(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const auto system = rootWithKit(files);
    state.ResumeTiming();
    if (velinst({"/D:C:\\kit", "kit.inf", "/Q"}) != 0) state.SkipWithError("the install failed");
  }
  state.SetItemsProcessed(state.iterations() * files);
}

void BM_VelinstRemove(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const auto system = rootWithKit(files);
    if (velinst({"/D:C:\\kit", "kit.inf", "/Q"}) != 0) state.SkipWithError("the install failed");
    state.ResumeTiming();
    if (velinst({"/D:C:\\kit", "kit.inf", "Uninstall", "/Q"}) != 0) state.SkipWithError("the removal failed");
    if (fs::exists(system->host("App"))) state.SkipWithError("the folder stayed");
  }
  state.SetItemsProcessed(state.iterations() * files);
}

// The baseline: the same files copied, and removed with their folder, by the host.
void plainCopy(const platform::WindowsSystemForTest& system, int files) {
  fs::create_directory(system.host("App"));
  for (int index = 0; index < files; ++index) {
    fs::copy_file(system.host("kit/" + fileName(index)), system.host("App/" + fileName(index)));
  }
}

void BM_PlainCopy(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const auto system = rootWithKit(files);
    state.ResumeTiming();
    plainCopy(*system, files);
  }
  state.SetItemsProcessed(state.iterations() * files);
}

void BM_PlainRemove(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const auto system = rootWithKit(files);
    plainCopy(*system, files);
    state.ResumeTiming();
    for (int index = 0; index < files; ++index) fs::remove(system->host("App/" + fileName(index)));
    fs::remove(system->host("App"));
  }
  state.SetItemsProcessed(state.iterations() * files);
}

// The same installed tree twice: velinst removes the one, the host removes
// the copy as "rm -r" does (fs::remove_all); the time is velinst's, the
// counters give both and their ratio over all rounds.
void BM_RemovalAgainstRmR(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int files = static_cast<int>(state.range(0));
  Clock::duration velinst_total{};
  Clock::duration rm_total{};
  for (auto _ : state) {
    const auto system = rootWithKit(files);
    if (velinst({"/D:C:\\kit", "kit.inf", "/Q"}) != 0) state.SkipWithError("the install failed");
    fs::copy(system->host("App"), system->host("Copy"), fs::copy_options::recursive);
    const Clock::time_point start = Clock::now();
    if (velinst({"/D:C:\\kit", "kit.inf", "Uninstall", "/Q"}) != 0) state.SkipWithError("the removal failed");
    const Clock::time_point removed = Clock::now();
    fs::remove_all(system->host("Copy"));
    const Clock::time_point plain = Clock::now();
    if (fs::exists(system->host("App"))) state.SkipWithError("the folder stayed");
    velinst_total += removed - start;
    rm_total += plain - removed;
    state.SetIterationTime(std::chrono::duration<double>(removed - start).count());
  }
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  state.counters["velinst_ms"] = benchmark::Counter(ms(velinst_total), benchmark::Counter::kAvgIterations);
  state.counters["rm_r_ms"] = benchmark::Counter(ms(rm_total), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ms(velinst_total) / ms(rm_total);
  state.SetItemsProcessed(state.iterations() * files);
}

// Each figure is a round of 3, repeated 3 times: the mean, and the slowest
// round as its tail. A quick run (quick_run.h) makes one round of the
// smallest kit.
void Sizes(benchmark::internal::Benchmark* bench) {
  if (QuickBenchRun()) {
    bench->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
    return;
  }
  bench->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
  bench->ComputeStatistics("max", [](const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
  });
  bench->ReportAggregatesOnly(true);
}

BENCHMARK(BM_PlainCopy)->Apply(Sizes);
BENCHMARK(BM_VelinstInstall)->Apply(Sizes);
BENCHMARK(BM_PlainRemove)->Apply(Sizes);
BENCHMARK(BM_VelinstRemove)->Apply(Sizes);
BENCHMARK(BM_RemovalAgainstRmR)->Apply(Sizes)->UseManualTime();

}  // namespace
