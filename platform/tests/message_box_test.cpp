// Tests of the message box service: console default, scripted answers, the hook.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Puts back the default service whatever a test installed.
class MessageBoxTest : public ::testing::Test {
 protected:
  // The scripts in these tests are locals, already destroyed when TearDown runs, so no box may be
  // shown between the end of a test body and this reset.
  void TearDown() override { SetMessageBoxService(nullptr); }
};

MessageBoxRequest Box(std::string caption, std::string text, MbButtons buttons = MbButtons::Ok) {
  MessageBoxRequest request;
  request.caption = std::move(caption);
  request.text = std::move(text);
  request.buttons = buttons;
  return request;
}

struct FirstButtonCase {
  MbButtons buttons;
  MbResult first;
};
// The answer expected for each button set when nothing is queued: YesNo gives Yes, OkCancel gives
// Ok.
const FirstButtonCase kFirstButtons[] = {
    {MbButtons::Ok, MbResult::Ok},
    {MbButtons::OkCancel, MbResult::Ok},
    {MbButtons::YesNo, MbResult::Yes},
    {MbButtons::YesNoCancel, MbResult::Yes},
};

TEST_F(MessageBoxTest, DefaultWritesUtf8LineAndAnswersFirstButton) {
  for (const FirstButtonCase& c : kFirstButtons) {
    testing::internal::CaptureStderr();
    // The literal is split after \xD6 because a hex escape takes every hex digit that follows, so
    // the two f's of "ffnen" would be read into it. The single byte D6 must come out as the
    // two-byte UTF-8 Ö.
    const MbResult answer = ShowMessageBox(Box("Meldung", "Fehler beim \xD6" "ffnen", c.buttons));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Meldung: Fehler beim Öffnen\n");
    EXPECT_EQ(answer, c.first);
  }
}

TEST_F(MessageBoxTest, ScriptedAnswersInOrderThenFirstButton) {
  ScriptedMessageBoxes script;
  SetMessageBoxService(&script);
  script.QueueAnswer(MbResult::Cancel);
  script.QueueAnswer(MbResult::No);

  EXPECT_EQ(ShowMessageBox(Box("Meldung", "Programmpause, weiter mit OK", MbButtons::OkCancel)),
            MbResult::Cancel);
  EXPECT_EQ(ShowMessageBox(Box("Frage", "Sichern als X", MbButtons::YesNoCancel)), MbResult::No);
  // Both queued answers are used up by now, so each of these boxes falls back to its first button.
  for (const FirstButtonCase& c : kFirstButtons) {
    EXPECT_EQ(ShowMessageBox(Box("Leer", "", c.buttons)), c.first);
  }

  ASSERT_EQ(script.Shown().size(), 2u + std::size(kFirstButtons));
  EXPECT_EQ(script.Shown()[0].text, "Programmpause, weiter mit OK");
  EXPECT_EQ(script.Shown()[1].caption, "Frage");
  EXPECT_EQ(script.Shown()[1].buttons, MbButtons::YesNoCancel);

  // Clear must drop the queued answer along with the records: a No left in the queue would be
  // returned below instead of the first button, Yes.
  script.QueueAnswer(MbResult::No);
  script.Clear();
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_EQ(ShowMessageBox(Box("Frage", "?", MbButtons::YesNo)), MbResult::Yes);
}

TEST_F(MessageBoxTest, RestoringDefaultStopsUsingTheScript) {
  ScriptedMessageBoxes script;
  SetMessageBoxService(&script);
  EXPECT_EQ(&MessageBoxes(), &script);
  SetMessageBoxService(nullptr);
  testing::internal::CaptureStderr();
  ShowMessageBox(Box("A", "B"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "A: B\n");
  EXPECT_TRUE(script.Shown().empty());
}

// What the modal loop of an open box may run: here, a nested box.
struct WhileOpenProbe {
  // The hook is a plain function with a context pointer and captures nothing, so it reaches the
  // script through this probe.
  ScriptedMessageBoxes* script = nullptr;
  std::vector<std::size_t> shown_when_called;
};

TEST_F(MessageBoxTest, HookRunsWhileTheBoxIsOpenAndNestedBoxAnswersFirst) {
  ScriptedMessageBoxes script;
  SetMessageBoxService(&script);
  WhileOpenProbe probe{&script};
  script.SetWhileOpen(
      [](void* context) {
        auto* p = static_cast<WhileOpenProbe*>(context);
        p->shown_when_called.push_back(p->script->Shown().size());
        // The nested box runs the hook again; without this check every call would open another box
        // and the recursion would not end.
        if (p->shown_when_called.size() == 1) {
          EXPECT_EQ(ShowMessageBox(Box("Innen", "", MbButtons::YesNo)), MbResult::No);
        }
      },
      &probe);
  // The outer box takes its answer only after its hook returns, so the nested box gets No, the
  // first in the queue, and the outer one Cancel. The records keep the opposite order, that of
  // opening.
  script.QueueAnswer(MbResult::No);
  script.QueueAnswer(MbResult::Cancel);

  EXPECT_EQ(ShowMessageBox(Box("Aussen", "", MbButtons::OkCancel)), MbResult::Cancel);
  // Each box was already recorded when its hook ran.
  EXPECT_EQ(probe.shown_when_called, (std::vector<std::size_t>{1, 2}));
  ASSERT_EQ(script.Shown().size(), 2u);
  EXPECT_EQ(script.Shown()[0].caption, "Aussen");
  EXPECT_EQ(script.Shown()[1].caption, "Innen");
}

}  // namespace
}  // namespace platform
