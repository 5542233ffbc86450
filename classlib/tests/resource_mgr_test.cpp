// Tests of the named texts: the text set format, first entry wins, loading
// a resource file beside the program, and printMessage with its fallback to
// the default when a named text's conversions differ.
#include <bvc/buffer.h>
#include <bvc/resource_mgr.h>
#include <platform/program_files.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace BVC {
namespace {

// The texts live in one process-wide manager, so each test releases it at the end and the next
// starts without named texts.
class BvcResourceMgr : public ::testing::Test {
 protected:
  void TearDown() override { releaseResourceMgr(); }

  static void loadText(const std::string& text) {
    Buffer source(String(text.c_str()));
    ResourceMgr::instance().load(source);
  }
};

TEST_F(BvcResourceMgr, TextSetFormat) {
  // Blanks, tabs, commas and semicolons part a name from its text, and white space and the CR at
  // the line's end are dropped. A line whose first character is # or ; is a comment.
  loadText(
      "# comment line\n"
      "MSG_A first text  \t\r\n"
      "MSG_A second text\r\n"
      "  MSG_B,;\t\tafter tabs\n"
      "#MSG_C not a name\n"
      ";MSG_D not a name either\n"
      "\n"
      "MSG_EMPTY\n"
      "MSG_LAST without line end");
  const ResourceMgr& texts = ResourceMgr::instance();
  // The four are MSG_A, counted once despite its second line, MSG_B, MSG_EMPTY and MSG_LAST.
  EXPECT_EQ(texts.size(), 4u);
  // A name without text is still an entry and gives "", not the default. Names are matched with
  // their case, so msg_a finds nothing.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"MSG_A", "first text"},  {"MSG_B", "after tabs"}, {"MSG_EMPTY", ""}, {"MSG_LAST", "without line end"},
      {"#MSG_C", "default"},    {"MSG_D", "default"},    {"msg_a", "default"},
  };
  for (const auto& c : cases) EXPECT_STREQ(texts.text(c.name, "default").text(), c.expected) << c.name;

  loadText("MSG_B other\n");  // a load replaces the whole set
  EXPECT_STREQ(messageText("MSG_A", "built in").text(), "built in");
  EXPECT_STREQ(messageText("MSG_B", "built in").text(), "other");
}

TEST_F(BvcResourceMgr, LoadResourceReadsTheFileBesideTheProgram) {
  torvik_test::TempFolder folder("bvc-resources");
  // Only the folder of this path matters; no program file is put there.
  platform::SetProgramPath(folder.file("velinst"));
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(folder.file("TEXTS.BIN"), std::ios::binary) << "MSG_X from the resource\r\n";

  loadText("MSG_X before\n");
  EXPECT_FALSE(ResourceMgr::instance().loadResource("MISSING.BIN"));
  EXPECT_FALSE(ResourceMgr::instance().loadResource(""));
  EXPECT_STREQ(messageText("MSG_X", "").text(), "before");  // unchanged
  // The file was written as TEXTS.BIN, so the lookup ignores case.
  EXPECT_TRUE(ResourceMgr::instance().loadResource("texts.bin"));
  EXPECT_STREQ(messageText("MSG_X", "").text(), "from the resource");
  // The program path is process-wide and would otherwise point later tests to a deleted folder.
  platform::SetProgramPath("");
}

TEST_F(BvcResourceMgr, PrintMessage) {
  EXPECT_STREQ(printMessage("MSG_DELSVC_OK", "Stopping kernel: %s", "drv"), "Stopping kernel: drv");

  // A loaded text is formatted with the caller's arguments, so it is used only if its conversions
  // equal those of the default. A differing %d, a second %s or a %n would misread the arguments or
  // write through them; %% takes none and does not count.
  loadText(
      "MSG_SAME Kernel %s wird gestartet\n"
      "MSG_WIDTH Kernel %-8s|\n"
      "MSG_OTHER Kernel %d started\n"
      "MSG_MORE Kernel %s on %s\n"
      "MSG_COUNT Kernel %s%n\n"
      "MSG_PERCENT 100%% %s\n");
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"MSG_SAME", "Kernel drv wird gestartet"},
      {"MSG_WIDTH", "Starting kernel: drv"},  // a conversion written differently is a different one
      {"MSG_OTHER", "Starting kernel: drv"},
      {"MSG_MORE", "Starting kernel: drv"},
      {"MSG_COUNT", "Starting kernel: drv"},
      {"MSG_PERCENT", "100% drv"},
  };
  for (const auto& c : cases) EXPECT_STREQ(printMessage(c.name, "Starting kernel: %s", "drv"), c.expected) << c.name;
}

TEST_F(BvcResourceMgr, PrintMessageStaysInItsBuffers) {
  const std::string long_format = std::string(3000, 'f') + "%s";
  const std::string cut = printMessage("MSG_LONG", long_format.c_str(), "arg");
  // Of 3002 format bytes 1023 remain, so the %s is lost and the argument never appears.
  EXPECT_EQ(cut, std::string(1023, 'f'));  // the format is cut before its conversion

  const std::string long_argument(10000, 'a');
  const std::string message = printMessage("MSG_ARG", "<%s>", long_argument.c_str());
  // One byte of the message buffer is left for the NUL, which also cuts off the closing ">".
  EXPECT_EQ(message.size(), kMessageBytes - 1);
  EXPECT_EQ(message.substr(0, 3), "<aa");
}

}  // namespace
}  // namespace BVC
