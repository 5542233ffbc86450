// Test fixture of the core.
#include "testing/core_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/ms_clock.h"
#include "core/base/session_log.h"
#include "core/link/reply_parser.h"
#include "core/link/tv_comm_binding.h"
#include "core/program/core_reset.h"
#include "core/program/dispatcher.h"
#include "platform/program_files.h"
#include "sim/fake_tvlink.h"

// Gives a test a freshly reset core with its own program folder, then moves time only when the
// test calls Tick or RunFor. SetUp may run repeatedly within one test.
void CoreTest::SetUp() {
  ResetCoreState();
  // emplace destroys the former program first, so its destructor can't unregister the new one's
  // services.
  program_.emplace("torvik-core", boxes_);
  programDir_ = program_->Dir();
  fake_tvlink::Reset();
  seams_.Install();
  gSessionLogFile = programDir_ + "TORVIK.LOG";
}

void CoreTest::TearDown() {
  ResetCoreState();
  program_.reset();
}

void CoreTest::Tick(int32_t ms) {
  // The clock goes first, so poll and step both work with the new time.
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
