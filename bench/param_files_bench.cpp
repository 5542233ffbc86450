// Loading and saving the full parameter set: the program's TPI and TPW with
// every parameter, as the operator waits for them at start and on "Sichern".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "support/temp_folder.h"

namespace {

// A program folder of its own holding a full set of parameter files.
class ProgramFolder {
 public:
  ProgramFolder() {
    dir_ = folder_.path().string() + "/";
    platform::SetProgramPath(dir_ + "TORVIK");
    platform::SetMessageBoxService(&boxes_);
    InitProgramFileNames();
    ResetParamTable();
    ResetMacroFile();
    for (int32_t macro = 1; macro <= 26; ++macro) AppendMacroNode(macro, 1, macro * 100, 0, 0);
    gMacrosChanged = 1;
    WriteParamFiles();
  }
  ~ProgramFolder() {
    ResetMacroFile();
    platform::SetMessageBoxService(nullptr);
    platform::SetProgramPath("");
  }

 private:
  torvik_test::TempFolder folder_{"torvik-bench"};
  std::string dir_;
  platform::ScriptedMessageBoxes boxes_;
};

void BM_LoadProgramParameters(benchmark::State& state) {
  ProgramFolder folder;
  for (auto _ : state) GetParameters();
}
BENCHMARK(BM_LoadProgramParameters)->Unit(benchmark::kMicrosecond);

void BM_SaveProgramParameters(benchmark::State& state) {
  ProgramFolder folder;
  for (auto _ : state) benchmark::DoNotOptimize(WriteParamFiles());
}
BENCHMARK(BM_SaveProgramParameters)->Unit(benchmark::kMicrosecond);

}  // namespace
