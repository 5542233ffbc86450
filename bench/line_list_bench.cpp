// The NC-file line list on the longest listing it takes (32,699 lines): making
// and showing it after a conversion (target under 300 ms) and following the
// running job's line, each call scrolling to a new page (target under 0.2 ms
// per call; the painting follows once per pass of the event loop).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>

#include "bench_qt_app.h"
#include "core/base/file_names.h"
#include "core/params/registry_settings.h"
#include "support/temp_folder.h"
#include "ui/windows/file_list.h"

namespace {

constexpr int32_t kLines = 32699;

// A listing as the readers write it, in a folder of its own.
const torvik_test::TempFolder& Listing() {
  static const torvik_test::TempFolder folder("line-list-bench");
  static const bool written = [] {
    gNcfFile = folder.file("TORVIK.NCF");
    std::ofstream file(gNcfFile, std::ios::binary);
    char line[64];
    for (int32_t i = 1; i <= kLines; ++i) {
      std::snprintf(line, sizeof line, "%-6d PD%d,%d;PU%d,%d;\r\n", i, i * 10, i * 20, i * 10 + 5, i * 20 + 5);
      file << line;
    }
    return true;
  }();
  (void)written;
  return folder;
}

void Prepare() {
  BenchQtApplication();
  Listing();
  gNoRegistry = 1;  // the layout's place; nothing stored
}

void BM_ShowFileList(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    ShowFileList();
    QApplication::processEvents();
    benchmark::DoNotOptimize(FileListWindow()->ItemCount());
  }
  CloseFileList();
}
BENCHMARK(BM_ShowFileList)->Unit(benchmark::kMillisecond);

void BM_FollowLine(benchmark::State& state) {
  Prepare();
  ShowFileList();
  TFileList* list = FileListWindow();
  int32_t line = 1;
  for (auto _ : state) {
    // Two pages on, so that every call scrolls.
    line = line + 2 * list->VisibleCount() <= kLines ? line + 2 * list->VisibleCount() : 1;
    list->SelectLine(line);
    // The page painted as the event loop's next pass does it.
    if (state.range(0) != 0) QApplication::processEvents();
  }
  CloseFileList();
}
// 0: the call alone (the target); 1: with the painting of the new page.
BENCHMARK(BM_FollowLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
