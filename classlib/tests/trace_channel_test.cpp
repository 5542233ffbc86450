// Tests of the trace channel end to end: a client program of each build
// logs through the channel while the test viewer serves the handshake and
// dumps what arrives; and the channel without a viewer.
#include <bvc/program.h>
#include <bvc/trace_channel.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/object_namespace_for_test.h"
#include "platform/named_objects.h"
#include "platform/program_files.h"
#include "platform/tests/windows_root_for_test.h"

namespace BVC {
namespace {

// A record line of the viewer as its fields ("kind" -> "1", "text" -> "...").
std::map<std::string, std::string> fieldsOf(const std::string& line) {
  std::map<std::string, std::string> fields;
  const std::size_t text_at = line.find(" text=[");
  if (text_at != std::string::npos) fields["text"] = line.substr(text_at + 7, line.size() - text_at - 8);
  std::istringstream words(line.substr(0, text_at));
  for (std::string word; words >> word;) {
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return fields;
}

std::string readLine(FilePipe& pipe) {
  std::string line;
  char c;
  while (pipe.read(&c, 1) == 1 && c != '\n') line += c;
  return line;
}

std::vector<std::string> readLines(FilePipe& pipe) {
  std::vector<std::string> lines;
  for (std::string line; !(line = readLine(pipe)).empty();) lines.push_back(line);
  return lines;
}

class TraceChannelTest : public ::testing::Test {
 protected:
  ~TraceChannelTest() override {
    // Not reaped, so the ids still name these children.
    for (const std::uint32_t id : running_) kill(static_cast<pid_t>(id), SIGKILL);
  }

  // Waits for a started program (a minute at most, so that a hang fails the
  // test instead of stalling it); true when it ended.
  bool finished(Program& program) {
    if (!program.wait(600000000)) return false;
    std::erase(running_, program.processId());
    return true;
  }

  // A test program beside this one, its standard output into a pipe.
  std::unique_ptr<Program> start(const char* program_name, const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += "\"" + argument + "\" ";
    auto program = std::make_unique<Program>(program_name);
    EXPECT_TRUE(program->start(line.c_str(), Program::kRedirectOutput, "")) << program_name;
    running_.push_back(program->processId());
    return program;
  }

  struct Run {
    std::vector<std::string> hello;                          // the hello's fields, as one record line
    std::vector<std::map<std::string, std::string>> records;  // the records, ticks included
    std::string last;                                         // "STOP", "END" or "BAD ..."
    std::vector<std::string> client;                          // the client's own lines
    std::uint32_t client_id = 0;
  };

  // The client runs the steps while the viewer serves it; both have ended on return.
  Run runWithViewer(const char* client_name, const std::vector<std::string>& steps, const char* viewer_option = "") {
    const std::string object_namespace = platform::ObjectNamespace();
    auto viewer = start("bvc_test_trace_viewer", {object_namespace, viewer_option});
    EXPECT_EQ(readLine(*viewer->outputPipe()), "READY");
    std::vector<std::string> arguments{object_namespace};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    auto client = start(client_name, arguments);
    Run run;
    run.client_id = client->processId();
    run.client = readLines(*client->outputPipe());
    EXPECT_TRUE(finished(*client));
    for (const std::string& line : readLines(*viewer->outputPipe())) {
      if (line.starts_with("HELLO")) {
        run.hello.push_back(line);
      } else if (line.starts_with("RECORD")) {
        run.records.push_back(fieldsOf(line));
      } else {
        run.last = line;
      }
    }
    EXPECT_TRUE(finished(*viewer));
    return run;
  }

  // The records other than the logger thread's empty ones.
  static std::vector<std::map<std::string, std::string>> logged(const Run& run) {
    std::vector<std::map<std::string, std::string>> records;
    for (const auto& record : run.records) {
      if (record.at("kind") != "0") records.push_back(record);
    }
    return records;
  }

  platform::ObjectNamespaceForTest namespace_;
  std::vector<std::uint32_t> running_;  // the programs not waited for, killed at the end
};

TEST_F(TraceChannelTest, SetupBuildSendsItsHelloNumberedRecordsTicksAndStop) {
  const Run run = runWithViewer("bvc_trace_client_setup", {"log:first", "sleep:500", "log:second", "level:5:third",
                                                           "release"});
  ASSERT_EQ(run.hello.size(), 1u);
  char pipe[64];
  std::snprintf(pipe, sizeof pipe, "BvlogSystemPipe%08x(bvc_trace_client_setup)", run.client_id);
  const auto hello = fieldsOf(run.hello[0]);
  EXPECT_EQ(hello.at("marker"), "45504950");
  EXPECT_EQ(hello.at("version"), "8100");
  EXPECT_EQ(hello.at("request"), "1");
  EXPECT_EQ(hello.at("pipe"), pipe);
  EXPECT_EQ(hello.at("sync"), std::string(pipe).replace(11, 4, "Sync"));
  EXPECT_EQ(hello.at("pid"), std::to_string(run.client_id));
  EXPECT_EQ(hello.at("module"), "bvc_trace_client_setup");
  EXPECT_EQ(hello.at("program"), "BVC_TRACE_CLIENT_SETUP");

  const auto records = logged(run);
  ASSERT_EQ(records.size(), 3u);
  const char* texts[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].at("kind"), "1");
    EXPECT_EQ(records[i].at("seq"), std::to_string(i + 1));
    EXPECT_EQ(records[i].at("clock"), "1");
    EXPECT_EQ(records[i].at("text"), texts[i]);
  }
  EXPECT_EQ(records[2].at("level"), "5");
  EXPECT_EQ(run.last, "STOP");

  // Empty records, unnumbered, come at least 100 ms apart and at least one
  // while the client slept between its first two lines.
  std::vector<long long> tick_times;
  bool tick_between = false;
  bool after_first = false;
  for (const auto& record : run.records) {
    if (record.at("kind") != "0") {
      after_first = after_first || record.at("text") == "first";
      if (record.at("text") == "second") after_first = false;
      continue;
    }
    EXPECT_EQ(record.at("seq"), "0");
    EXPECT_EQ(record.at("level"), "1");
    EXPECT_EQ(record.at("text"), "");
    tick_times.push_back(std::stoll(record.at("ts")));
    tick_between = tick_between || after_first;
  }
  EXPECT_TRUE(tick_between);
  for (std::size_t i = 1; i < tick_times.size(); ++i) EXPECT_GE(tick_times[i] - tick_times[i - 1], 1000000 - 20000);
}

TEST_F(TraceChannelTest, DriverBuildSaysItsVersionAndReportsFailedCreations) {
  const Run run = runWithViewer("bvc_trace_client_rt", {"log:one", "mutexfail", "release"});
  ASSERT_EQ(run.hello.size(), 1u);
  EXPECT_EQ(fieldsOf(run.hello[0]).at("version"), "8119");
  const auto records = logged(run);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].at("kind"), "7");
  EXPECT_EQ(records[1].at("level"), "1021");
  EXPECT_EQ(records[1].at("code").substr(0, 4), "1021");
  EXPECT_EQ(records[1].at("text"),
            "ERROR " + records[1].at("code") + " (Cannot create mutex 'BvDriverOpen') - ..\\..\\src\\cpl\\thread (115)");
  EXPECT_EQ(records[1].at("seq"), "2");
}

TEST_F(TraceChannelTest, EveryLoggingCallSendsItsRecord) {
  const Run run = runWithViewer("bvc_trace_client_setup",
                                {"api:3:api text", "trace:65280:traced", "debug:debugged", "object:9:42:object",
                                 "buffer:buffered", "usb:usb", "error:101e0000:File missing", "assert", "mapfail",
                                 "long", "release"});
  const auto records = logged(run);
  ASSERT_EQ(records.size(), 10u);
  struct Expected {
    const char* kind;
    const char* level;
    const char* text;
  };
  const Expected expected[] = {
      {"2", "3", "api text"},
      {"3", "ff00", "traced"},
      {"4", "0", "debugged"},
      {"6", "9", "object"},
      {"8", "3", "buffered"},
      {"9", "3", "usb"},
      {"7", "101e", "ERROR 101e0000 (File missing) - file.cpp (12)"},
      {"7", "1020", "Assertion failed: x > 0 - file.cpp (12)"},
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(records[i].at("kind"), expected[i].kind) << i;
    EXPECT_EQ(records[i].at("level"), expected[i].level) << i;
    EXPECT_EQ(records[i].at("text"), expected[i].text) << i;
  }
  EXPECT_EQ(records[2].at("pid"), std::to_string(run.client_id));
  EXPECT_EQ(records[2].at("prio"), "8");
  EXPECT_EQ(records[3].at("value"), "42");
  EXPECT_EQ(records[4].at("data"), "616263");
  EXPECT_EQ(records[5].at("data"), "7a");
  EXPECT_EQ(records[5].at("block"), "0400aabb");
  EXPECT_EQ(records[6].at("code"), "101e0000");
  EXPECT_EQ(records[8].at("text").substr(0, 6), "ERROR ");
  EXPECT_EQ(records[8].at("text").substr(14),
            " (Cannot create file mapping) - ..\\..\\src\\cpl\\thread (226)");
  // A text longer than the format buffer is cut to it.
  EXPECT_EQ(records[9].at("text"), std::string(kTraceTextBytes - 1, 'x'));
  ASSERT_EQ(run.client.size(), 1u);
  EXPECT_EQ(run.client[0], "THROWN 10200000 Assertion failed: x > 0 - file.cpp (12)");
}

// Threads whose first calls meet make one logger and one handshake; calls
// made while it runs are dropped, the rest numbered without gaps.
TEST_F(TraceChannelTest, FirstCallsOfManyThreadsMakeOneLogger) {
  const Run run = runWithViewer("bvc_trace_client_setup", {"burst", "log:after", "release"});
  EXPECT_EQ(run.hello.size(), 1u);
  const auto records = logged(run);
  ASSERT_FALSE(records.empty());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].at("seq"), std::to_string(i + 1));
    EXPECT_EQ(records[i].at("text"), i + 1 < records.size() ? "burst" : "after");
  }
  EXPECT_EQ(run.last, "STOP");
}

// Logging after the logger's release finds no logger and returns.
TEST_F(TraceChannelTest, CallsAfterReleaseReturnAtOnce) {
  const Run run = runWithViewer("bvc_trace_client_setup", {"log:before", "release", "log:after", "debug:after",
                                                           "error:101e0000:after", "status"});
  const auto records = logged(run);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("text"), "before");
  EXPECT_EQ(run.last, "STOP");
  EXPECT_EQ(run.client, std::vector<std::string>{"STATUS active=1 state=2 waits=0"});
}

TEST_F(TraceChannelTest, ViewerSelectingSourceSevenZeroesTheTimeStamps) {
  const Run run = runWithViewer("bvc_trace_client_setup", {"log:before", "await7", "log:after", "release"},
                                "select7");
  const auto records = logged(run);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].at("clock"), "7");
  EXPECT_EQ(records[1].at("ts"), "0");
}

// Without a viewer only the wait for "BvlogSync" is made (3 s at most, and
// without another process holding it, none at all); later calls wait for
// nothing, so three lines end well within 3.5 s.
TEST_F(TraceChannelTest, WithoutViewerOnlyTheFirstCallWaitsAndAtMostThreeSeconds) {
  auto client = start("bvc_trace_client_setup",
                      {platform::ObjectNamespace(), "log:1", "status", "log:2", "log:3", "status"});
  const std::vector<std::string> lines = readLines(*client->outputPipe());
  EXPECT_TRUE(finished(*client));
  EXPECT_EQ(lines, (std::vector<std::string>{"STATUS active=0 state=1 waits=3000", "STATUS active=0 state=1 waits=3000"}));
}

// A text file's line, not part of the channel: written whatever the channel does.
TEST_F(TraceChannelTest, AppendLogLineAddsALineInTextMode) {
  platform::WindowsRootForTest root;
  appendLogLine("C:\\setup.log", "step %d", 1);
  appendLogLine("C:\\setup.log", "%s", "done");
  EXPECT_EQ(root.contents("setup.log"), "step 1\r\ndone\r\n");
  appendLogLine("C:\\missing\\folder\\x.log", "lost");
}

// The viewer under its name and under its short name (eight characters with
// its extension).
TEST_F(TraceChannelTest, TheViewerProgramNeverConnects) {
  platform::WindowsRootForTest root;
  std::filesystem::create_directories(root.host("tools"));
  for (const std::string name : {"BVTRACE", "BVTRAC"}) {
    std::filesystem::copy_file(platform::ProgramDir() + "bvc_trace_client_setup", root.host("tools/" + name));
    auto client = start(("C:\\tools\\" + name + ".exe").c_str(), {platform::ObjectNamespace(), "log:1", "status"});
    EXPECT_EQ(readLines(*client->outputPipe()), std::vector<std::string>{"STATUS active=0 state=1 waits=0"}) << name;
    EXPECT_TRUE(finished(*client)) << name;
  }
}

}  // namespace
}  // namespace BVC
