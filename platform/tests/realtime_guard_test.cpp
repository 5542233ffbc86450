// The kernel's guard of real-time threads as read from a stand-in root.
#include "platform/realtime_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/temp_folder.h"

namespace {

// The root set for the guard outlives a single test, so the destructor sets it again. Its body
// runs before folder_ is destroyed, while the last root still belongs to this fixture.
class RealTimeGuardTest : public ::testing::Test {
 protected:
  ~RealTimeGuardTest() override { platform::SetRealTimeGuardRoot(""); }
  // A fresh root with the files given (path below the root: content).
  std::string Root(const std::map<std::string, std::string>& files) {
    // The counter rises before it is used, so the roots are numbered 1, 2, 3 and no case sees
    // files left by another.
    const std::filesystem::path root = folder_.path() / std::to_string(++roots_);
    for (const auto& [path, content] : files) {
      std::filesystem::create_directories((root / path).parent_path());
      // The stream is a temporary that closes at the end of the statement, so the content is on
      // disk before the guard reads it.
      std::ofstream(root / path) << content << "\n";
    }
    // With no files the loop creates nothing, and the root must exist all the same.
    std::filesystem::create_directories(root);
    return root.string();
  }

  torvik_test::TempFolder folder_{"torvik-rt-guard"};
  int roots_ = 0;
};

constexpr const char* kRuntime = "proc/sys/kernel/sched_rt_runtime_us";
constexpr const char* kPeriod = "proc/sys/kernel/sched_rt_period_us";
constexpr const char* kRelease = "proc/sys/kernel/osrelease";
constexpr const char* kFair = "sys/kernel/debug/sched/fair_server/";

TEST_F(RealTimeGuardTest, SaysWhatTheGuardTakesFromAThreadThatNeverSleeps) {
  // The sched_rt values count microseconds: 1000000 less 950000 leaves 50000, or 50 ms. The fair
  // server's files count nanoseconds, so 50000000 of 1000000000 is also 50 ms. A cpu whose runtime
  // is 0 is passed over, and a runtime that is no number yields no text.
  const struct {
    std::map<std::string, std::string> files;
    std::string said;
  } cases[] = {
      {{{kRuntime, "950000"}, {kPeriod, "1000000"}, {kRelease, "6.8.0-45-generic"}},
       "kernel.sched_rt_runtime_us is 950000 of 1000000: the thread stops for 50 ms of every 1000 ms"},
      {{{kRuntime, "-1"}, {kPeriod, "1000000"}, {kRelease, "6.8.0"}}, ""},
      // A runtime of the whole period takes nothing.
      {{{kRuntime, "1000000"}, {kPeriod, "1000000"}, {kRelease, "6.8.0"}}, ""},
      {{{kRuntime, "999000"}, {kPeriod, "1000000"}, {kRelease, "6.8.0"}},
       "kernel.sched_rt_runtime_us is 999000 of 1000000: the thread stops for 1 ms of every 1000 ms"},
      {{{kRuntime, "-1"},
        {kPeriod, "1000000"},
        {kRelease, "6.12.1"},
        {std::string(kFair) + "cpu0/runtime", "0"},
        {std::string(kFair) + "cpu0/period", "1000000000"},
        {std::string(kFair) + "cpu1/runtime", "50000000"},
        {std::string(kFair) + "cpu1/period", "1000000000"}},
       "the fair server of cpu1 stops it for 50 ms of every 1000 ms"},
      {{{kRuntime, "-1"},
        {kPeriod, "1000000"},
        {kRelease, "6.13.0"},
        {std::string(kFair) + "cpu0/runtime", "0"},
        {std::string(kFair) + "cpu0/period", "1000000000"}},
       ""},
      {{{kRuntime, "950000"}, {kPeriod, "1000000"}, {kRelease, "6.12.0"}},
       "kernel.sched_rt_runtime_us is 950000 of 1000000: the thread stops for 50 ms of every 1000 ms; since Linux "
       "6.12 the fair server (ROOT/sys/kernel/debug/sched/fair_server, not readable here) may stop it for up to 50 "
       "ms of every 1000 ms"},
      {{{kRuntime, "garbage"}, {kPeriod, "1000000"}, {kRelease, "5.15.0"}}, ""},
  };
  for (const auto& c : cases) {
    const std::string root = Root(c.files);
    platform::SetRealTimeGuardRoot(root);
    std::string expected = c.said;
    // The root's path is known only at run time, so the table writes ROOT for it. The 4 is the
    // length of that word, and only its first occurrence is replaced.
    if (const auto at = expected.find("ROOT"); at != std::string::npos) expected.replace(at, 4, root);
    EXPECT_EQ(platform::RealTimeThrottle(), expected) << root;
  }
}

}  // namespace
