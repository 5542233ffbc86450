// Draws a job file on the preview component as the main window would after
// loading it, and saves a picture of the component with the tool panels:
//   preview_screenshot [--size WxH] [--view N] [--machine X,Y]
//                      [NAME=VALUE ...] <job file> <picture.png>
// NAME=VALUE sets a parameter (e.g. SP=3 for DIN/ISO, WA3=0); --view sets the
// view mode (default 2); --machine shows the machine as referenced at X, Y
// micrometres.
// The program folder is the current folder (the NC listing is written there).
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/program/core_reset.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_host.h"
#include "job/load/job_loader.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "ui/preview/preview_job_host.h"
#include "ui/preview/preview_widget.h"

namespace {

struct TOptions {
  int width = 900;
  int height = 600;
  int viewMode = 2;
  bool referenced = false;
  int32_t machineX = 0;
  int32_t machineY = 0;
  std::vector<std::pair<std::string, int32_t>> params;
  std::string job;
  std::string picture;
};

bool ParseOptions(int argc, char** argv, TOptions& options) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return false;
    } else if (arg == "--view" && i + 1 < argc) {
      options.viewMode = std::atoi(argv[++i]);
    } else if (arg == "--machine" && i + 1 < argc) {
      options.referenced = std::sscanf(argv[++i], "%d,%d", &options.machineX, &options.machineY) == 2;
    } else if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) != 0) {
      options.params.emplace_back(arg.substr(0, eq), std::atoi(arg.c_str() + eq + 1));
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return false;
  options.job = files[0];
  options.picture = files[1];
  return true;
}

// The row of tool panels werk1..werk10 above the component, as in the main window.
QWidget* ToolPanelRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(2, 2, 2, 2);
  for (int tool = 1; tool <= 10; ++tool) {
    auto* panel = new QToolButton(row);
    panel->setObjectName(QStringLiteral("werk%1").arg(tool));
    panel->setText(QString::number(tool));
    panel->setMinimumWidth(28);
    layout->addWidget(panel);
  }
  layout->addStretch(1);
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: preview_screenshot [--size WxH] [--view N] [--machine X,Y] [NAME=VALUE ...] "
                 "<job file> <picture.png>\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  ResetCoreState();
  ResetJobState();
  platform::ScriptedMessageBoxes boxes;
  platform::SetMessageBoxService(&boxes);
  platform::SetProgramPath((std::filesystem::current_path() / "PREVIEW").string());
  InitProgramFileNames();
  InstallJob();
  for (const auto& [name, value] : options.params) {
    const int32_t number = FindParam(name.c_str());
    if (number < 0) {
      std::fprintf(stderr, "no parameter %s\n", name.c_str());
      return 2;
    }
    gParamTable[number].value = value;
  }
  gViewMode = options.viewMode;
  gMachineReferenced = options.referenced ? 1 : 0;
  gMachinePos[0] = options.machineX;
  gMachinePos[1] = options.machineY;

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolPanelRow());
  auto* preview = new TPreviewWidget;
  layout->addWidget(preview, 1);
  auto* status = new QLabel;
  layout->addWidget(status);
  window.resize(options.width, options.height);
  window.show();
  QApplication::processEvents();

  TPreviewJobHost host(preview->Preview());
  SetJobHost(&host);
  gJobFile = options.job;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();  // converts
  LoadConvertStep();  // fits, colours the tool panels and draws
  for (const platform::MessageBoxRequest& box : boxes.Shown()) std::fprintf(stderr, "%s\n", box.text.c_str());
  if (gLoadSubState != 1) {
    std::fprintf(stderr, "the job did not load\n");
    return 1;
  }
  status->setText(QStringLiteral("  %1    copies %2    rotation %3    view mode %4")
                      .arg(QString::fromStdString(std::filesystem::path(options.job).filename().string()),
                           QString::fromStdString(RecordingView().PanelText(5)),
                           QString::fromStdString(RecordingView().PanelText(4)), QString::number(gViewMode)));
  QApplication::processEvents();
  if (!window.grab().save(QString::fromStdString(options.picture))) {
    std::fprintf(stderr, "cannot write %s\n", options.picture.c_str());
    return 1;
  }
  SetJobHost(nullptr);
  return 0;
}
