// The parameter dialog: building it, showing it (every sheet filled), OK
// (every control taken back), and the memory that ten language switches
// leave behind (the dialog's texts and the language box labelled again).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/program/core_reset.h"
#include "setupdlg/pages_dlg.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "param_dialog_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// Resident memory in kB.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// Target: under 300 ms.
void BM_BuildDialog(benchmark::State& state) {
  App();
  ResetCoreState();
  for (auto _ : state) {
    auto dialog = std::make_unique<TPagesDlg>();
    benchmark::DoNotOptimize(dialog.get());
  }
}
BENCHMARK(BM_BuildDialog)->Unit(benchmark::kMillisecond);

// Target: under 150 ms: the form's show handler with every sheet filled, and
// the window on screen.
void BM_ShowDialog(benchmark::State& state) {
  App();
  ResetCoreState();
  TPagesDlg dialog;
  for (auto _ : state) {
    dialog.FormShow();
    dialog.show();
    QApplication::processEvents();
    state.PauseTiming();
    dialog.hide();
    dialog.FormHide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowDialog)->Unit(benchmark::kMillisecond);

// Target: under 50 ms.
void BM_OkDialog(benchmark::State& state) {
  App();
  ResetCoreState();
  TPagesDlg dialog;
  dialog.FormShow();
  for (auto _ : state) {
    dialog.ParamFormOK();
    state.PauseTiming();
    ResetStateStack();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OkDialog)->Unit(benchmark::kMillisecond);

// Target: no growth: ten switches after a first one leave the resident memory as it was.
void BM_TenLanguageSwitches(benchmark::State& state) {
  App();
  ResetCoreState();
  gLanguageLoaded = 1;
  TPagesDlg dialog;
  dialog.ApplyTexts();
  long growth = 0;
  for (auto _ : state) {
    const long before = ResidentKb();
    for (int i = 0; i < 10; ++i) dialog.ApplyTexts();
    growth = ResidentKb() - before;
  }
  gLanguageLoaded = 0;
  state.counters["rss_growth_kb"] = static_cast<double>(growth);
}
BENCHMARK(BM_TenLanguageSwitches)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
