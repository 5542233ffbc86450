// Tests of the application framework: the command-line words, the program
// entry with and without an application, and every message box against the
// scripted message-box service.
#include <bvc/application.h>
#include <bvc/message_boxes.h>
#include <bvc/system_info.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace BVC {
namespace {

using platform::MbButtons;
using platform::MbIcon;
using platform::MbResult;

// Runs the application framework and the message boxes and compares what they report with fixed
// expectations. The entry tests pass a factory to WinMain; the application it makes is destroyed
// before WinMain returns, so its findings are left in static members. The box tests put a scripted
// service in place of the platform's, queue an answer, call a box function and then examine the
// recorded request. Title and default caption are shared by the whole process, so the fixture
// resets them after each test.
std::vector<std::string> texts(const _Vector<String>& words) {
  std::vector<std::string> result;
  for (const String& word : words) result.emplace_back(word.text());
  return result;
}

TEST(ApplicationTest, CommandLineWordsFollowTheQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Has to outlive the table, which keeps only a pointer to its characters. A word is cut at 255
  // characters, so 45 of these 300 are dropped.
  const std::string long_word(300, 'w');
  // Quotes join and then vanish, even in the middle of a word. An unclosed quote runs to the end
  // of the line, and an empty pair yields no word at all.
  const Case cases[] = {
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"a  b\t\tc\nd", {"a", "b", "c", "d"}},
      {"a \"b c", {"a", "b c"}},
      {"\"\" x \"\"", {"x"}},
      {"pre\"quoted part\"post", {"prequoted partpost"}},
      {"", {}},
      {long_word.c_str(), {std::string(255, 'w')}},
  };
  for (const Case& test : cases) EXPECT_EQ(texts(commandLineWords(test.line)), test.words) << test.line;
  EXPECT_TRUE(commandLineWords(nullptr).empty());
}

class RecordingApplication : public WindowApplication {
 public:
  int run() override {
    ran_with = texts(arguments());
    path = programPath().text();
    return 42;
  }
  ~RecordingApplication() override { destroyed = true; }

  static inline std::vector<std::string> ran_with;
  static inline std::string path;
  static inline bool destroyed = false;
};

TEST(ApplicationTest, EntryRunsTheApplicationWithItsWords) {
  // This form takes the arguments alone, so the first word is already an argument. The 42 is the
  // result of run passed through.
  EXPECT_EQ(WinMain([]() -> Application* { return new RecordingApplication; }, "-q \"C:\\My Setup\\x.inf\""), 42);
  EXPECT_EQ(RecordingApplication::ran_with, (std::vector<std::string>{"-q", "C:\\My Setup\\x.inf"}));
  EXPECT_EQ(RecordingApplication::path, programPath().text());
  EXPECT_TRUE(RecordingApplication::destroyed);

  // The argv form skips the program name and takes each entry as one finished word: the space does
  // not split it and the quotes stay.
  const char* argv[] = {"velinst", "a b", "\"quoted\""};
  EXPECT_EQ(WinMain([]() -> Application* { return new RecordingApplication; }, 3, argv), 42);
  EXPECT_EQ(RecordingApplication::ran_with, (std::vector<std::string>{"a b", "\"quoted\""}));

  // A factory that returns null gives kNoApplication, and nothing is run.
  EXPECT_EQ(WinMain([]() -> Application* { return nullptr; }, "x"), kNoApplication);
  EXPECT_EQ(WindowApplication().run(), 0);
}

class MessageBoxesTest : public ::testing::Test {
 protected:
  MessageBoxesTest() { platform::SetMessageBoxService(&boxes_); }
  ~MessageBoxesTest() override {
    // The service must be detached here, because boxes_ is destroyed right after this body and the
    // platform would keep a dangling pointer.
    platform::SetMessageBoxService(nullptr);
    setAppTitle("");
    setDefaultCaption("Brenvo Software");
  }
  platform::ScriptedMessageBoxes boxes_;
};

TEST_F(MessageBoxesTest, EveryBoxHasItsCaptionIconButtonsAndModality) {
  // A text too long for the error code's box is cut where its code line
  // still fits whole.
  static const std::string kLongest(300, 'x');
  // The code line with its leading period and line break takes 24 characters, so 231 of the text
  // remain within the limit of 255.
  static const std::string kLongestWithCode = std::string(231, 'x') + ".\nERROR = 101e0000 ('').";
  struct Case {
    // A plain function pointer, so the lambdas in the table cannot capture; this is why kLongest
    // is static.
    int (*show)();
    const char* caption;
    const char* text;
    MbIcon icon;
    MbButtons buttons;
    bool task_modal;
  };
  // The formatting functions take the caption first, while those ending in Box, and askYesNo, take
  // the text first. The default family and showErrorCode are not task modal, the others are. A
  // null caption falls back to the default one.
  const Case cases[] = {
      {[] { return defaultMessage(nullptr, "n=%d", 1); }, "Brenvo Software", "n=1", MbIcon::None, MbButtons::Ok, false},
      {[] { return defaultQuestion("Q", "%s?", "go"); }, "Q", "go?", MbIcon::Question, MbButtons::YesNo, false},
      {[] { return defaultWarning("W", "w"); }, "W", "w", MbIcon::Warning, MbButtons::OkCancel, false},
      {[] { return showInfoF("I", "%u", 7u); }, "I", "7", MbIcon::Information, MbButtons::Ok, true},
      {[] { return showInfoBox("info", "I"); }, "I", "info", MbIcon::Information, MbButtons::Ok, true},
      {[] { return showErrorF("E", "e%c", '!'); }, "E", "e!", MbIcon::Stop, MbButtons::Ok, true},
      {[] { return showErrorBox("err", "E"); }, "E", "err", MbIcon::Stop, MbButtons::Ok, true},
      {[] { return showWarningF("W", "w"); }, "W", "w", MbIcon::Warning, MbButtons::Ok, true},
      {[] { return showWarningBox("warn", "W"); }, "W", "warn", MbIcon::Warning, MbButtons::Ok, true},
      {[] { return askOkCancelF("A", "ok?"); }, "A", "ok?", MbIcon::Question, MbButtons::OkCancel, true},
      {[] { return askOkCancelBox("ok?", "A"); }, "A", "ok?", MbIcon::Question, MbButtons::OkCancel, true},
      {[] { return askYesNoF("Y", "yes?"); }, "Y", "yes?", MbIcon::Question, MbButtons::YesNo, true},
      {[] { return askYesNo("yes?", "Y"); }, "Y", "yes?", MbIcon::Question, MbButtons::YesNo, true},
      {[] { return messageBox("M", "m", nullptr, kMbIconError | kMbOkCancel); }, "M", "m", MbIcon::Stop,
       MbButtons::OkCancel, true},
      {[] { return showErrorCode(0x101E0000, "C", "File %s", "missing"); }, "C",
       "File missing.\nERROR = 101e0000 ('').", MbIcon::Warning, MbButtons::Ok, false},
      {[] { return showErrorCode(0x101E0000, "C", "%s", kLongest.c_str()); }, "C", kLongestWithCode.c_str(),
       MbIcon::Warning, MbButtons::Ok, false},
  };
  for (const Case& test : cases) {
    boxes_.Clear();
    // No is queued even for boxes that have only an OK button, to show that the service's answer
    // is returned unchanged.
    boxes_.QueueAnswer(MbResult::No);
    EXPECT_EQ(test.show(), kIdNo) << test.text;
    // Stops the test here if no box was shown, since the next line takes the first entry.
    ASSERT_EQ(boxes_.Shown().size(), 1u) << test.text;
    const platform::MessageBoxRequest& shown = boxes_.Shown()[0];
    EXPECT_EQ(shown.caption, test.caption) << test.text;
    EXPECT_EQ(shown.text, test.text);
    EXPECT_EQ(shown.icon, test.icon) << test.text;
    EXPECT_EQ(shown.buttons, test.buttons) << test.text;
    EXPECT_EQ(shown.taskModal, test.task_modal) << test.text;
  }
}

TEST_F(MessageBoxesTest, TitleBecomesTheDefaultCaption) {
  EXPECT_EQ(appTitle(), "");
  defaultMessage(nullptr, "a");
  // Setting the title also replaces the default caption. The reverse does not hold:
  // setDefaultCaption changes later boxes but leaves appTitle as it was. Boxes already shown keep
  // the caption they had.
  setAppTitle("Brenvo Setup");
  defaultMessage(nullptr, "b");
  setDefaultCaption("Other");
  defaultMessage(nullptr, "c");
  ASSERT_EQ(boxes_.Shown().size(), 3u);
  EXPECT_EQ(boxes_.Shown()[0].caption, "Brenvo Software");
  EXPECT_EQ(boxes_.Shown()[1].caption, "Brenvo Setup");
  EXPECT_EQ(boxes_.Shown()[2].caption, "Other");
  EXPECT_EQ(appTitle(), "Brenvo Setup");
}

// Texts longer than a family's buffer are cut to it, never written past it.
TEST_F(MessageBoxesTest, LongTextsAreCutToTheirBuffer) {
  const std::string long_text(10000, 'x');
  defaultMessage("D", "%s", long_text.c_str());
  showInfoF("I", "%s", long_text.c_str());
  showErrorCode(1, "C", "%s", long_text.c_str());
  ASSERT_EQ(boxes_.Shown().size(), 3u);
  // One byte of each buffer is kept for the terminator. The 255 characters of the error box
  // include its code line, so the text itself is cut further.
  EXPECT_EQ(boxes_.Shown()[0].text.size(), kDefaultBoxTextBytes - 1);
  EXPECT_EQ(boxes_.Shown()[1].text.size(), kTaskBoxTextBytes - 1);
  EXPECT_EQ(boxes_.Shown()[2].text.size(), 255u);
}

}  // namespace
}  // namespace BVC
