// Tests of the debug manager's handshake with the trace viewer: with the
// class library's test viewer running, activation maps the viewer's debug
// table and the process's debug messages land in it; without a viewer the
// activation succeeds without a table.
#include <bvc/program.h>
#include <bvc/sync_objects.h>
#include <bvc/trace_channel.h>
#include <signal.h>

#include <string>
#include <vector>

#include "driver/debug_mgr.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

std::string readLine(BVC::FilePipe& pipe) {
  std::string line;
  char c;
  while (pipe.read(&c, 1) == 1 && c != '\n') line += c;
  return line;
}

class TraceViewerTest : public DriverFixture {
 protected:
  TraceViewerTest() {
    putKernelFile();
    // The class library's own trace channel makes its one handshake now,
    // while no viewer runs, so that the viewer's one client is the debug manager.
    BVC::logMessage("before the viewer");
  }
  ~TraceViewerTest() override {
    if (viewer_ != nullptr && !viewer_->wait(1)) kill(static_cast<pid_t>(viewer_->processId()), SIGKILL);
  }

  void startViewer() {
    viewer_ = std::make_unique<BVC::Program>("bvc_test_trace_viewer");
    const std::string arguments = "\"" + platform::ObjectNamespace() + "\"";
    ASSERT_TRUE(viewer_->start(arguments.c_str(), BVC::Program::kRedirectOutput, ""));
    ASSERT_EQ(readLine(*viewer_->outputPipe()), "READY");
  }
  // The viewer's lines after the test's end was signalled, until it ends.
  std::vector<std::string> viewerLines() {
    BVC::Event("BvlogTestEnd", false).set();
    std::vector<std::string> lines;
    for (std::string line; !(line = readLine(*viewer_->outputPipe())).empty();) lines.push_back(line);
    EXPECT_TRUE(viewer_->wait(600000000));  // a minute at most
    return lines;
  }

  std::unique_ptr<BVC::Program> viewer_;
};

TEST_F(TraceViewerTest, TheHandshakeMapsTheViewersDebugTable) {
  startViewer();
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_NE(traceChannelBlocks().debug_table, nullptr);
  static const char kTag[] = "axis";
  EXPECT_EQ(BV_dbgMessage(kTag, 7, "following error"), 0u);
  EXPECT_EQ(BV_dbgMessage(kTag, 7, "following error again"), 0u);

  const std::vector<std::string> lines = viewerLines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string module = BVC::moduleFileName().text();
  const std::string hello = BVC::formatString(
      "HELLO marker=45504950 version=8119 request=2 pipe=BvlogSharedPipe(%s) sync=BvlogSharedSync%08x(%s) pid=%u "
      "module=%s program=%s", module.c_str(), BVC::currentProcessId(), module.c_str(), BVC::currentProcessId(),
      module.c_str(), BVC::exeFileName().text()).text();
  EXPECT_EQ(lines[0], hello);
  EXPECT_EQ(lines[1], "ENTRY tag=axis code=7 count=2 message=following error again");

  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(traceChannelBlocks().debug_table, nullptr);
}

TEST_F(TraceViewerTest, WithoutAViewerActivationSucceedsWithoutATable) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(traceChannelBlocks().debug_table, nullptr);
  EXPECT_EQ(BV_dbgMessage("tag", 1, "text"), 0x100A0000u);
  EXPECT_EQ(BV_closeDriver(), 0u);
}

}  // namespace
}  // namespace vemrel::test
