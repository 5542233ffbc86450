// A command-line loader for timing whole processes against other converters:
// loads one job file the way the main program does (first load, post passes,
// the watch step after it) and prints the element count.
// Usage: job_load_cli hpgl|din|ps <file> [reloads]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/program/core_reset.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "platform/message_box.h"
#include "platform/program_files.h"

namespace {

int32_t FormatNamed(std::string_view name) {
  if (name == "hpgl") return dfHpgl;
  if (name == "din") return dfDinIso;
  if (name == "ps") return dfPostScript;
  return -1;
}

int Usage() {
  std::fputs("usage: job_load_cli hpgl|din|ps <file> [reloads]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const int32_t format = FormatNamed(argv[1]);
  if (format < 0) return Usage();
  const int reloads = argc > 3 ? std::atoi(argv[3]) : 0;

  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(argv[2], ec);
  ResetCoreState();
  ResetJobState();
  platform::ScriptedMessageBoxes boxes;
  platform::SetMessageBoxService(&boxes);
  // The program folder is the file's own: the NC listing would go there.
  platform::SetProgramPath((file.parent_path() / "TORVIK").string());
  InitProgramFileNames();
  InstallJob();
  gParamTable[param::SP].value = format;

  gJobFile = file.string();
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();
  LoadConvertStep();  // the watch: dispensing pass, origin
  for (int i = 0; i < reloads && gLoadSubState == 1; ++i) {
    gReloadPending = 1;
    LoadConvertStep();
    LoadConvertStep();
    LoadConvertStep();
  }
  if (gLoadSubState != 1 || !boxes.Shown().empty()) {
    std::fprintf(stderr, "%s did not load%s%s\n", argv[2], boxes.Shown().empty() ? "" : ": ",
                 boxes.Shown().empty() ? "" : boxes.Shown()[0].text.c_str());
    return 1;
  }
  std::printf("%d elements\n", GetElementCount());
  std::fflush(stdout);
  // The process ends here; giving the job's memory back first would only add time.
  std::_Exit(0);
}
