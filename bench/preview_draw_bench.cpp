// The toolpath preview on large jobs: one redraw (coordinate system, job,
// markers) of an HPGL job of 10 k, 100 k and 1 M drawn segments into the
// 1600 x 1000 preview component of a shown window, and the peak memory of
// the process once the job is loaded and drawn.
//   Contours: closed spirals of 100 segments, 0.5 to 6 mm across, over a
//             400 x 250 mm plate, as engraving and CAD output hold them.
//   LongLines: segments between random points of a 1000 x 1000 mm area, the
//             worst case for the rasterizer (about 500 pixels each).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

#include "bench_qt_app.h"
#include "core/base/file_names.h"
#include "core/base/state_stack.h"
#include "core/program/core_reset.h"
#include "core/program/program_flags.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_host.h"
#include "job/load/job_loader.h"
#include "job/model/element_builder.h"
#include "job/model/element_pool.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "process_status.h"
#include "support/temp_folder.h"
#include "ui/preview/preview_job_host.h"
#include "ui/preview/preview_widget.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr double kMiB = 1024.0 * 1024.0;

enum class TShape { Contours, LongLines };

// The generated job files, one per shape and size, in a folder removed at exit.
class TJobFiles {
 public:
  const std::string& Dir() const { return dir_; }

  const std::string& File(TShape shape, int64_t segments) {
    const std::string name = (shape == TShape::Contours ? "CONT" : "LINE") + std::to_string(segments) + ".PLT";
    auto found = files_.find(name);
    if (found != files_.end()) return found->second;
    const std::string path = dir_ + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("IN;SP1;\r\n", file);
    if (shape == TShape::Contours) {
      WriteContours(file, segments);
    } else {
      WriteLongLines(file, segments);
    }
    std::fputs("PU0,0;SP0;\r\n", file);
    std::fclose(file);
    return files_[name] = path;
  }

 private:
  // Units of 1/40 mm.
  static void WriteContours(std::FILE* file, int64_t segments) {
    constexpr int kPerContour = 100;
    constexpr int kColumns = 100;
    const int64_t contours = segments / kPerContour;
    const int64_t rows = (contours + kColumns - 1) / kColumns;
    const double pitchX = 16000.0 / kColumns;
    const double pitchY = 10000.0 / static_cast<double>(rows);
    for (int64_t c = 0; c < contours; ++c) {
      const double cx = 400 + static_cast<double>(c % kColumns) * pitchX;
      const double cy = 400 + static_cast<double>(c / kColumns) * pitchY;
      const double radius = 20 + static_cast<double>((c * 7) % 220);
      for (int i = 0; i <= kPerContour; ++i) {
        const double a = 2 * std::numbers::pi * i / kPerContour;
        const double r = radius * (1.0 - 0.3 * i / kPerContour);
        std::fprintf(file, i == 0 ? "PU%d,%d;PD" : (i == 1 ? "%d,%d" : ",%d,%d"),
                     static_cast<int>(cx + r * std::cos(a)), static_cast<int>(cy + r * std::sin(a)));
      }
      std::fputs(";\r\n", file);
    }
  }
  static void WriteLongLines(std::FILE* file, int64_t segments) {
    constexpr int64_t kPerPath = 50;
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>(seed >> 16) % 40000;
    };
    for (int64_t done = 0; done < segments; done += kPerPath) {
      std::fprintf(file, "PU%d,%d;PD", next(), next());
      for (int64_t i = 0; i < kPerPath; ++i) std::fprintf(file, i == 0 ? "%d,%d" : ",%d,%d", next(), next());
      std::fputs(";\r\n", file);
    }
  }

  torvik_test::TempFolder folder_{"torvik-preview-bench"};
  std::string dir_ = folder_.path().string() + "/";
  std::map<std::string, std::string> files_;
};

TJobFiles& Files() {
  static TJobFiles files;
  return files;
}

void DrawJob(benchmark::State& state, TShape shape) {
  BenchQtApplication();
  ResetCoreState();
  ResetJobState();
  platform::ScriptedMessageBoxes boxes;
  platform::SetMessageBoxService(&boxes);
  platform::SetProgramPath(Files().Dir() + "TORVIK");
  InitProgramFileNames();
  InstallJob();
  gViewMode = 2;
  const std::string& path = Files().File(shape, state.range(0));

  TPreviewWidget widget;
  widget.resize(kWidth, kHeight);
  widget.show();
  QApplication::processEvents();
  TPreviewJobHost host(widget.Preview());
  SetJobHost(&host);
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();  // converts
  LoadConvertStep();  // fits and draws once, as after loading
  QApplication::processEvents();

  for (auto _ : state) {
    // The coordinate system drawn afresh, then the job: what every view command costs.
    widget.Preview().SetPreviewGrid(false);
    widget.Preview().RedrawPreview();
  }
  QApplication::processEvents();

  state.counters["segments"] = static_cast<double>(state.range(0));
  state.counters["elements"] = GetElementCount();
  state.counters["peak_resident_MiB"] = static_cast<double>(StatusBytes("VmHWM")) / kMiB;
  state.counters["element_store_MiB"] = static_cast<double>(JobElementPool().ReservedBytes()) / kMiB;
  state.counters["bitmap_MiB"] = static_cast<double>(widget.Bitmap().sizeInBytes()) / kMiB;
  if (gLoadSubState != 1 || !boxes.Shown().empty() || widget.Bitmap().width() != kWidth ||
      !widget.Preview().ShowsJob()) {
    state.SkipWithError("the job was not loaded and drawn");
  }
  SetJobHost(nullptr);
  ResetJobState();
  ResetCoreState();
  platform::SetMessageBoxService(nullptr);
}

void Contours(benchmark::State& state) { DrawJob(state, TShape::Contours); }
void LongLines(benchmark::State& state) { DrawJob(state, TShape::LongLines); }

// Sizes ascending: the peak of each run is the peak of its own job.
BENCHMARK(Contours)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LongLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
