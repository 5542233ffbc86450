// The command line: options as whole words, the job file that is left, and
// the start-up steps they drive.
#include <string>
#include <vector>

#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/params/registry_settings.h"
#include "core/program/program_options.h"
#include "testing/startup_fixture.h"

namespace {

using ProgramOptionsTest = StartupTest;

// Words are compared whole and with their case, so "PRO" is no option and the -m inside
// "part-m1.plt" switches nothing. Words that match no option are joined with single blanks in
// their order, wherever the options stand: "my", "job.plt", "-m" gives the job "my job.plt", which
// lets an unquoted path with a blank survive.
TEST(ProgramOptions, OptionsAreWholeWordsAndTheRestIsTheJobFile) {
  struct Case {
    std::vector<std::string> words;
    bool protocol, minimized, noQuit, noRegistry;
    const char* jobFile;
  };
  const Case cases[] = {
      {{"pro", "-x", "job.plt"}, true, false, true, false, "job.plt"},
      {{"job.plt", "-m", "-x"}, false, true, true, false, "job.plt"},
      {{"prot"}, true, false, false, false, ""},
      {{"-prot", "-reg"}, true, false, false, true, ""},
      {{"part-m1.plt"}, false, false, false, false, "part-m1.plt"},
      {{"/home/projects/a-x.plt"}, false, false, false, false, "/home/projects/a-x.plt"},
      {{"my", "job.plt", "-m"}, false, true, false, false, "my job.plt"},
      {{"C:\\My Jobs\\a.plt", "pro"}, true, false, false, false, "C:\\My Jobs\\a.plt"},
      {{"PRO", "-X"}, false, false, false, false, "PRO -X"},
      {{"-m", "-m"}, false, true, false, false, ""},
      {{}, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    // The brackets show the word borders in a failure message: "my job.plt" as one word and as two
    // would otherwise look alike.
    for (const std::string& word : c.words) line += "[" + word + "]";
    SCOPED_TRACE(line);
    const TProgramOptions options = ParseCommandLine(c.words);
    EXPECT_EQ(options.protocol, c.protocol);
    EXPECT_EQ(options.startMinimized, c.minimized);
    EXPECT_EQ(options.noQuit, c.noQuit);
    EXPECT_EQ(options.noRegistry, c.noRegistry);
    EXPECT_EQ(options.jobFile, c.jobFile);
  }
}

TEST(ProgramOptions, SplitsACommandLineAtBlanksOutsideQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Quotes only switch splitting off and on and are dropped themselves, even inside a word: a"b
  // c"d gives "ab cd". A tab splits like a blank, a run of blanks makes no empty words, but an
  // empty pair of quotes does make one.
  const Case cases[] = {
      {"pro -x job.plt", {"pro", "-x", "job.plt"}},
      {"  \"C:\\My Jobs\\part-m1.plt\"   -m ", {"C:\\My Jobs\\part-m1.plt", "-m"}},
      {"a\"b c\"d\t-x", {"ab cd", "-x"}},
      {"\"\" -reg", {"", "-reg"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.words);
  }
  // Both steps together: the quoted text arrives as one word, so its -m is not taken as an option,
  // while the -x outside is removed from the job name.
  EXPECT_EQ(ParseCommandLine(SplitCommandLine("\"my -m job.plt\" -x")).jobFile, "my -m job.plt");
}

TEST_F(ProgramOptionsTest, StartsTheTraceSetsTheFlagsAndNamesTheJob) {
  TProgramOptions options;
  options.protocol = true;
  options.noQuit = true;
  options.startMinimized = true;
  options.jobFile = "job.plt";
  ApplyProgramOptions(options);

  EXPECT_EQ(gProtocolFile, programDir_ + "TORVIK.PRO");
  const std::string trace = ReadProgramFile("TORVIK.PRO");
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // trace begins with its header line.
  EXPECT_EQ(trace.rfind("--- 2.00/57 ---\r\n", 0), 0u) << trace;
  EXPECT_NE(trace.find("(CommandStartMinimized)"), std::string::npos);
  EXPECT_NE(trace.find("(CommandNoQuit)"), std::string::npos);
  // noRegistry was left at its default, and only options that are set leave a note in the trace.
  EXPECT_EQ(trace.find("CommandNoRegistry"), std::string::npos);
  EXPECT_EQ(gStartMinimized, 1);
  EXPECT_EQ(gNoQuit, 1);
  EXPECT_EQ(gNoRegistry, 0);
  EXPECT_EQ(gJobFile, "job.plt");
  // With the registry in use, the program's path is stored without a file extension.
  EXPECT_EQ(RegString("EXEPath"), programDir_ + "TORVIK");
}

TEST_F(ProgramOptionsTest, WithoutRegistryThePathIsNotStoredAndWithoutProNoTraceIsWritten) {
  // Only noRegistry is set; the checks below rely on the other fields starting out false and the
  // protocol flag among them.
  TProgramOptions options;
  options.noRegistry = true;
  ApplyProgramOptions(options);
  EXPECT_EQ(gNoRegistry, 1);
  EXPECT_TRUE(gProtocolFile.empty());
  EXPECT_EQ(ReadProgramFile("TORVIK.PRO"), "");
  // Asks for the value's absence, since an empty string stored under the name would also be wrong.
  EXPECT_FALSE(RegString("EXEPath").has_value());
  EXPECT_EQ(gStartMinimized, 0);
  EXPECT_EQ(gNoQuit, 0);
}

}  // namespace
