// External messages end to end: the texts of the program's parameter file,
// the inputs the connect sequence assigns, the controller's key code of an
// input, and the message window the display timer then shows.
#include <fstream>
#include <string>

#include "core/base/ext_messages.h"
#include "core/params/param_files.h"
#include "core/seams/windows.h"
#include "sim/fake_tvlink.h"
#include "ui/dialogs/qt_windows.h"
#include "ui/tests/ui_fixture.h"

namespace {

class ExtMessagesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::ofstream(programDir_ + "TORVIK.TPI", std::ios::binary)
        << "MMELD1=Haube offen\r\nMMELD2=T\xFCr offen\r\nMQUIT2=1\r\nMMELD3=Luft fehlt\r\n";
    GetParameters();
    sim_->config[47] = 1;
    sim_->inputs[182] = {0x300, 1, 0};
    Connect();
    Prepare(true, true);
    LoadHpgl("IN;SP1;PU0,0;PD4000,0;PU;SP0;");  // messages are shown while a job is loaded
    SetWindows(&windows_);
  }
  void TearDown() override {
    SetWindows(&seams_.windows);
    UiTest::TearDown();
  }
  // The controller's key line, then a few display-timer periods.
  void ControllerSends(const char* keyLine) {
    fake_tvlink::QueueReply(keyLine);
    for (int32_t ms = 0; ms < 300; ms += 5) UiStep();
  }

  TQtWindows windows_;
};

TEST_F(ExtMessagesTest, InputOfMessageKShowsTheTextOfMmeldK) {
  EXPECT_EQ(ExtMessage(2).inputNumber, 182);
  EXPECT_EQ(ExtMessage(1).inputNumber, 0);  // input 181 is unassigned

  ControllerSends("=482\r");  // input 182 on
  ASSERT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TEMeldForm"});
  EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label1"), "T\u00fcr offen");
  EXPECT_EQ(ExtMessage(2).active, 0);  // MQUIT2: shown once

  dialogs_.Clear();
  ControllerSends("=483\r");  // input 183 on: shown until switched off
  ASSERT_FALSE(dialogs_.Shown().empty());
  EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label1"), "Luft fehlt");
  ControllerSends("=739\r");
  dialogs_.Clear();
  ControllerSends("");
  EXPECT_TRUE(dialogs_.Shown().empty());
}

}  // namespace
