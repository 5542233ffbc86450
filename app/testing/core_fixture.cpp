// Test fixture of the core.
#include "testing/core_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "platform/program_files.h"
#include "sim/fake_tvlink.h"

void CoreTest::SetUp() {
  programFolder_.emplace("torvik-core");
  programDir_ = programFolder_->path().string() + "/";
  platform::SetProgramPath(programDir_ + "TORVIK");
  platform::SetMessageBoxService(&boxes_);
  registry_ = std::make_unique<platform::RegistryStore>(programDir_ + "windows");
  platform::SetRegistry(registry_.get());
  gNoRegistry = 0;
  CloseLink();
  SetTvCommApi(nullptr);
  fake_tvlink::Reset();
  ResetStateStack();
  ResetDispatcher();
  ResetReplyParser();
  ResetParamTable();
  ResetControllerCaps();
  seams_.Install();
  RecordingView().Clear();
  SetMainView(nullptr);
  SetUiTextSource(nullptr);
  gPositionWindowOpen = 0;
  StopProtocolTrace();
  gSessionLogFile = programDir_ + "TORVIK.LOG";
  gMsClock = 0;
  gMsPerTick = 5;
  gLastSendTime = 0;
}

void CoreTest::TearDown() {
  CloseLink();
  SetTvCommApi(nullptr);
  platform::SetMessageBoxService(nullptr);
  TRecordingSeams::Uninstall();
  platform::SetRegistry(nullptr);
  registry_.reset();
  platform::SetProgramPath("");
  StopProtocolTrace();
  programFolder_.reset();
}

void CoreTest::Tick(int32_t ms) {
  AdvanceMsClock(ms);
  PollController();
  RunStateStep();
}

void CoreTest::RunFor(int32_t ms, int32_t tickMs) {
  for (int32_t elapsed = 0; elapsed < ms; elapsed += tickMs) Tick(tickMs);
}

std::string CoreTest::ReadProgramFile(const std::string& name) const {
  std::ifstream file(programDir_ + name, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

void CoreTest::UseFakeLibrary() {
  std::ofstream(programDir_ + kTvLinkLibraryFile) << "";
  SetTvCommApi(&FakeTvCommApi());
}
