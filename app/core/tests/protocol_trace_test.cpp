// Protocol trace and session log records, byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/tests/windows_root_for_test.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "testing/core_fixture.h"
#include "testing/test_program.h"

namespace {

class ProtocolTraceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "2.00/57");
  }
  std::string Trace() const { return ReadProgramFile("TORVIK.PRO"); }
  // Trace without its header line.
  std::string Records() const {
    const std::string trace = Trace();
    return trace.substr(trace.find('\n') + 1);
  }
};

TEST_F(ProtocolTraceTest, RecordFormats) {
  gMsClock = 1234;
  ProtocolSentLine("@X\r");
  gSentElementCount = 17;
  ProtocolSentLine("E100,200\r");
  ProtocolEvent(4);
  ProtocolNote("Start job");
  ProtocolReply("@X05");
  ProtocolKeyLine("=123");
  gMsClock = -5;
  ProtocolNote("negative clock");
  EXPECT_EQ(Trace(),
            "--- 2.00/57 ---\r\n"
            "    0 :     1234 : @X \r\n"
            "    1 :     1234 : E100,200  -17-\r\n"
            "    2 :     1234 :   #04\r\n"
            "    3 :     1234 :   (Start job)\r\n"
            "    4 :     1234 :   @X05\r\n"
            "    5 :     1234 :    =123\r\n"
            "    6 :       -5 :   (negative clock)\r\n");
  EXPECT_EQ(gProtocolLineNumber, 7);
}

TEST_F(ProtocolTraceTest, StartingAgainBeginsAFreshFile) {
  ProtocolNote("old session");
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "2.00/57");
  EXPECT_EQ(Trace(), "--- 2.00/57 ---\r\n");
  EXPECT_EQ(gProtocolLineNumber, 0);
}

TEST_F(ProtocolTraceTest, TraceOffWritesNothing) {
  StopProtocolTrace();
  ProtocolNote("not written");
  ProtocolSentLine("@X\r");
  EXPECT_EQ(Trace(), "--- 2.00/57 ---\r\n");
  EXPECT_EQ(gProtocolLineNumber, 0);
}

TEST_F(ProtocolTraceTest, OverlongRecordsAreCutNotOverrun) {
  ProtocolNote(std::string(800, 'n').c_str());
  ProtocolSentLine((std::string(300, 'V') + "\r").c_str());
  const std::string records = Records();
  const std::size_t firstEnd = records.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  EXPECT_EQ(firstEnd, 499u - 1);  // 499 characters, the last one the line break
  EXPECT_EQ(records.substr(0, 25), "    0 :        0 :   (nnn");
  const std::string second = records.substr(firstEnd + 2);
  EXPECT_EQ(second.size(), 99u + 1);  // 99 characters with LF written as CR LF
  EXPECT_EQ(second.substr(second.size() - 2), "\r\n");
}

// Said once on standard error, never silently.
TEST_F(ProtocolTraceTest, UnwritableFileIsSkippedAndSaidOnce) {
  testing::internal::CaptureStderr();
  StartProtocolTrace(programDir_ + "no-such-dir/TORVIK.PRO", "x");
  ProtocolNote("lost");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gProtocolLineNumber, 0);  // only written records are counted
  EXPECT_EQ(said, programDir_ + "no-such-dir/TORVIK.PRO: the protocol trace cannot be written; its records are lost "
                                "until it can be\n");
}

// A link in the Windows root where the trace or the session log belongs is
// never written through: their records are lost, which standard error says
// once, and the first record written once the link is gone says how many
// were lost before it.
TEST(LostRecordsTest, ALinkAtALogsPlaceIsSaidOnceAndItsGapNamedInTheNextRecord) {
  platform::ScriptedMessageBoxes boxes;
  const TTestProgram program("torvik-lost-records", boxes);
  const platform::WindowsRootForTest root;
  const std::filesystem::path folder = root.host("TORVIK");
  std::filesystem::create_directories(folder);
  const torvik_test::TempFolder outside("torvik-lost-outside");
  const std::filesystem::path target = outside.path() / "private.txt";
  std::ofstream(target) << "private\n";
  platform::ManualClock clock;
  clock.SetLocalNow({2026, 3, 7, 23, 5, 9});
  platform::SetClock(&clock);
  gParamTable[param::LOG].value = 1;
  gSessionLogFile = (folder / "TORVIK.LOG").string();
  const struct {
    const char* name;
    std::function<void()> start;
    std::function<void(const char*)> write;
    const char* what;
    std::string expected;
  } logs[] = {
      {"TORVIK.PRO", [&] { StartProtocolTrace((folder / "TORVIK.PRO").string(), "2.00/57"); },
       [](const char* text) { ProtocolNote(text); }, "protocol trace",
       "    0 :        0 :   (3 records of the protocol trace could not be written)\r\n"
       "    1 :        0 :   (written)\r\n"},
      {"TORVIK.LOG", [] {}, [](const char* text) { SessionLog(text); }, "session log",
       "07.03.2026 23:05:09   2 records of the session log could not be written\r\n"
       "07.03.2026 23:05:09   written\r\n"},
  };
  for (const auto& log : logs) {
    SCOPED_TRACE(log.name);
    std::filesystem::create_symlink(target, folder / log.name);
    testing::internal::CaptureStderr();
    log.start();
    log.write("lost");
    log.write("lost too");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, (folder / log.name).string() +
                        ": no file of the program's log lies there (a link, a FIFO or a device); it is neither "
                        "followed nor opened, and the log is not written there\n" +
                        (folder / log.name).string() + ": the " + log.what +
                        " cannot be written; its records are lost until it can be\n");
    std::filesystem::remove(folder / log.name);
    log.write("written");
    EXPECT_EQ(torvik_test::FileBytes(folder / log.name), log.expected);
  }
  EXPECT_EQ(torvik_test::FileBytes(target), "private\n");
  ResetProtocolTrace();
  ResetSessionLog();
  gParamTable[param::LOG].value = 0;
  platform::SetClock(nullptr);
}

// Runs call on a thread of its own and waits for it at most 30 s; a call
// that is still blocked then (opening the FIFO at fifo) is released by a
// writer's and a reader's open of the FIFO. True when it ended in time.
bool EndsWithoutWaitingOn(const std::filesystem::path& fifo, const std::function<void()>& call) {
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  std::thread runner([&] {
    call();
    done.set_value();
  });
  const bool inTime = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!inTime) {
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    runner.join();
    if (writer >= 0) close(writer);
    if (reader >= 0) close(reader);
  } else {
    runner.join();
  }
  return inTime;
}

// The trace and the session log open only a file of their own name, in the
// Windows root and outside it: a link to another file is never followed
// (that file keeps its bytes), a FIFO never opened nor waited on (the log's
// size is asked of the entry, as the status window asks it), and each
// stays as it lies; a log with a second name (a backup made with hard
// links) becomes a file of its own, written, while the backup keeps its
// bytes.
TEST(LostRecordsTest, NoLogFollowsALinkNorWaitsOnAFifoNorWritesIntoABackup) {
  platform::ScriptedMessageBoxes boxes;
  const TTestProgram program("torvik-log-entries", boxes);
  enum class Laid { kLink, kFifo, kSecondName };
  for (const bool in_root : {true, false}) {
    const platform::WindowsRootForTest root;
    const torvik_test::TempFolder elsewhere("torvik-log-outside");
    const std::filesystem::path folder = in_root ? root.host("TORVIK") : elsewhere.path() / "TORVIK";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "other.txt") << "other\n";
    gParamTable[param::LOG].value = 1;
    gSessionLogFile = (folder / "TORVIK.LOG").string();
    for (const Laid laid : {Laid::kLink, Laid::kFifo, Laid::kSecondName}) {
      for (const char* name : {"TORVIK.PRO", "TORVIK.LOG"}) {
        SCOPED_TRACE(std::string(name) + (in_root ? ", in the root, " : ", outside it, ") +
                     std::to_string(static_cast<int>(laid)));
        const std::filesystem::path at = folder / name;
        if (laid == Laid::kFifo) {
          ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        } else if (laid == Laid::kLink) {
          std::filesystem::create_symlink("other.txt", at);
        } else {
          std::filesystem::create_hard_link(folder / "other.txt", at);
        }
        testing::internal::CaptureStderr();
        int32_t size = 0;
        EXPECT_TRUE(EndsWithoutWaitingOn(at, [&] {
          StartProtocolTrace((folder / "TORVIK.PRO").string(), "2.00/57");
          ProtocolNote("a note");
          SessionLog("a record");
          size = SessionLog(nullptr);
        }));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(torvik_test::FileBytes(folder / "other.txt"), "other\n");
        if (laid == Laid::kSecondName) {
          EXPECT_EQ(std::filesystem::hard_link_count(at), 1u);
          EXPECT_NE(torvik_test::FileBytes(at).find(std::string(name) == "TORVIK.PRO" ? "(a note)" : "a record"),
                    std::string::npos);
        } else {
          if (std::string(name) == "TORVIK.LOG") {
            EXPECT_EQ(size, -1);
          }
          EXPECT_EQ(laid == Laid::kFifo, std::filesystem::is_fifo(std::filesystem::symlink_status(at)));
          EXPECT_EQ(laid == Laid::kLink, std::filesystem::is_symlink(at));
        }
        std::filesystem::remove(folder / "TORVIK.PRO");
        std::filesystem::remove(folder / "TORVIK.LOG");
        ResetProtocolTrace();
        ResetSessionLog();
        gSessionLogFile = (folder / "TORVIK.LOG").string();
      }
    }
  }
  ResetSessionLog();
  gParamTable[param::LOG].value = 0;
}

class SessionLogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    clock_.SetLocalNow({2026, 3, 7, 23, 5, 9});
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    CoreTest::TearDown();
  }
  platform::ManualClock clock_;
};

TEST_F(SessionLogTest, RecordsCarryLocalDateAndTime) {
  gParamTable[param::LOG].value = 1;
  EXPECT_EQ(SessionLog("Start session"), 0);
  clock_.SetLocalNow({2027, 12, 31, 0, 0, 0});
  SessionLog("End session");
  const std::string expected =
      "07.03.2026 23:05:09   Start session\r\n"
      "31.12.2027 00:00:00   End session\r\n";
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG"), expected);
  EXPECT_EQ(SessionLog(nullptr), static_cast<int32_t>(expected.size()));
}

TEST_F(SessionLogTest, LogOffWritesNothingAndReportsNoSize) {
  gParamTable[param::LOG].value = 1;
  SessionLog("kept");
  gParamTable[param::LOG].value = 0;
  SessionLog("dropped");
  EXPECT_EQ(SessionLog(nullptr), 0);
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG"), "07.03.2026 23:05:09   kept\r\n");
}

TEST_F(SessionLogTest, MissingFileSizeIsMinusOne) {
  gParamTable[param::LOG].value = 1;
  EXPECT_EQ(SessionLog(nullptr), -1);
}

}  // namespace
