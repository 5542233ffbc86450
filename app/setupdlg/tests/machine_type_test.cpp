// The first start against the simulated controller: the machine list and
// set-up file lines, the lines sent one per reply, the machine's parameter
// file, the language, and the machine list kept when the controller refuses
// a line or stays silent.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/program/dispatcher.h"
#include "core/seams/ui_texts.h"
#include "setupdlg/logic/machine_list.h"
#include "setupdlg/machine_type_setup.h"
#include "setupdlg/typwahl_form.h"
#include "ui/tests/ui_fixture.h"

namespace {

// After the name, content and not position decides: "MILL.TPI,MILL.SYS" still fills the right
// fields, X.DAT and empty fields are dropped, and SYSTEM.TPI counts as the set-up file in spite of
// its ending. File names come out in capitals, while the name keeps its spaces.
TEST(MachineList, FieldsAreClassifiedByContent) {
  struct TCase {
    const char* line;
    TMachineEntry entry;
  };
  const TCase cases[] = {
      {"Mill,MILL.SYS,MILL.TPI", {"Mill", "MILL.SYS", "MILL.TPI"}},
      {"Mill,mill.tpi", {"Mill", "", "MILL.TPI"}},
      {"Mill,,MILL.TPI,MILL.SYS", {"Mill", "MILL.SYS", "MILL.TPI"}},
      {"Mill,X.DAT,MILL.TPI", {"Mill", "", "MILL.TPI"}},
      {"Mill,MILL.SYS,X.DAT", {"Mill", "MILL.SYS", ""}},
      {"Mill,SYSTEM.TPI", {"Mill", "SYSTEM.TPI", ""}},
      {" Mill ,MILL.SYS", {" Mill ", "MILL.SYS", ""}},
  };
  for (const TCase& c : cases) {
    const TMachineEntry entry = ParseMachineLine(c.line);
    EXPECT_EQ((std::vector{entry.name, entry.setupFile, entry.paramFile}),
              (std::vector{c.entry.name, c.entry.setupFile, c.entry.paramFile}))
        << c.line;
  }
}

// Each line of a set-up file gives none, one or several controller lines, each ended by "\r". A1
// sends one line per value, A3 ignores its fifth value, and R2 uses only its fourth and fifth, so
// three values give nothing. Keys must match exactly: small letters or a space before the "=" give
// nothing.
TEST(MachineList, SetupKeyTable) {
  struct TCase {
    const char* line;
    std::vector<std::string> produced;
  };
  const std::vector<TCase> cases = {
      {"RZ1=100", {"#RX,100\r"}},
      {"SG4=7", {"#SU,7\r"}},
      {"RES22=3", {"#C478,3\r"}},
      {"ESRAMP==,9", {"#C49,9\r"}},
      {"A1=10,20,30", {"#ZY,10\r", "#NY,20\r", "#UY,30\r"}},
      {"A3=1,2,3,4,5", {"#ZU,1\r", "#NU,2\r", "#UU,3\r", "#YU,4\r"}},
      {"R2=1,2,3,4,5", {"#D0Z,4\r", "#OZ,5\r"}},
      {"R2=1,2,3", {}},
      {"I3=1,10,0", {"#I3,1,10,0\r"}},
      {"Q1=1,2,3", {"#Q1,1,2,3\r"}},
      {"Q1=1,2", {}},
      {"I=1,2,3", {}},
      {"IX=1,2,3", {}},
      {"rz1=5", {}},
      {"RZ1 =5", {}},
      {"RZ1", {}},
      {"; comment", {}},
      {"", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SetupLinesOf(c.line), c.produced) << c.line;
}

// Puts a list with two machines into the program directory and answers the selection through a
// recording window instead of a real one.
class MachineTypeTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterStateStep(psMachineType, SelectMachineTypeStep);
    SetMachineTypeWindow(&window_);
    // The files mix "\r\n" and "\n", and MILL.SYS ends without a line end, so the reader has to
    // cope with each of these.
    Write("TORVIK.MAT", "Mill,MILL.SYS,MILL.TPI\r\nLathe,LATHE.TPI\n");
    Write("MILL.SYS", "RZ1=100\r\nrz1=5\r\nA1=10,20,30\nI3=1,10,0\r\nTINV=1");
    Write("MILL.TPI", "MX=123000\r\n");
  }
  void TearDown() override {
    ResetMachineTypeSetup();
    UiTest::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the line ends exactly as written. The temporary stream is closed at the
    // end of the statement, so the file is complete when the test reads it.
    std::ofstream(programDir_ + name, std::ios::binary) << bytes;
  }
  bool MachineListKept() const { return std::filesystem::exists(programDir_ + "TORVIK.MAT"); }
  // Connects (which brings up the selection) and answers it.
  void ConnectAndChoose(int32_t language, int32_t machine, const std::string& text) {
    Connect();
    // Stops at the first window, or after 100 ticks, when the check below fails.
    for (int i = 0; i < 100 && window_.created == 0; ++i) Step();
    ASSERT_EQ(window_.created, 1);
    // Drops the lines of the connection, so that the log starts with the set-up's own "@M0".
    sim_->ClearLog();
    MachineTypeChosen(true, language, machine, text);
  }
  // Ticks until the set-up has ended.
  void RunSetup() {
    // The limit turns a set-up that never ends into a failed test instead of a hang.
    for (int i = 0; i < 20000 && StateStackOp(soGet) == psMachineType; ++i) Step();
    ASSERT_NE(StateStackOp(soGet), psMachineType);
  }

  TRecordingMachineTypeWindow window_;
};

TEST_F(MachineTypeTest, TheChosenMachineIsSentLoadedAndTheListDeleted) {
  gLanguageCount = 2;
  gLanguageNames[0] = "Deutsch";
  gLanguageNames[1] = "English";
  // The delay leaves ticks in which a second line could go out too early; the transcript checks
  // below would show it.
  sim_->replyDelayTicks = 3;
  ConnectAndChoose(1, 1, "Mill");
  EXPECT_EQ(window_.machines, (std::vector<std::string>{"Standard", "Mill", "Lathe"}));
  EXPECT_EQ(window_.languages.size(), 2u);
  RunSetup();
  // Seven lines: "@M0", one from RZ1, three from A1, one from I3 and one from TINV. The "rz1=5"
  // line adds none. "#W" follows only after them.
  const std::vector<std::string> sent(sim_->Lines().begin(), sim_->Lines().begin() + 7);
  EXPECT_EQ(sent, (std::vector<std::string>{"@M0", "#RX,100", "#ZY,10", "#NY,20", "#UY,30", "#I3,1,10,0", "#C45,1"}));
  EXPECT_EQ(sim_->Lines()[7], "#W");
  // One line per reply: every line of the set-up is answered before the next goes.
  const std::string transcript = sim_->Transcript();
  const std::size_t from = transcript.find("> #RX,100");
  ASSERT_NE(from, std::string::npos);
  // A "<" right after the sent line means that the next entry is the controller's, not another
  // line sent.
  EXPECT_NE(transcript.find("> #RX,100\n<", from), std::string::npos);
  EXPECT_NE(transcript.find("> #ZY,10\n<"), std::string::npos);
  EXPECT_NE(transcript.find("> #C45,1\n<"), std::string::npos);
  EXPECT_EQ(Param(FindParam("MX")), 123000);
  EXPECT_EQ(gLanguageIndex, 1);
  EXPECT_EQ(Param(param::TX), 1);
  EXPECT_TRUE(ProgramParamsSaved());
  EXPECT_FALSE(MachineListKept());
  EXPECT_EQ(window_.destroyed, 1);
  EXPECT_EQ(StateStackOp(soGet), psCommand);
  EXPECT_EQ(gCommandNumber, 2);
}

// Entry 0 stands ahead of the machines from the list. Choosing it counts as a completed selection,
// so the list goes although nothing was stored.
TEST_F(MachineTypeTest, StandardAndCancelSendNothingAndDeleteTheList) {
  ConnectAndChoose(-1, 0, "Standard");
  RunSetup();
  EXPECT_EQ(sim_->CountLines("#W"), 0);
  EXPECT_FALSE(ProgramParamsSaved());
  EXPECT_FALSE(MachineListKept());
  EXPECT_EQ(gCommandNumber, 2);
}

// "#ZY,10" is the first of the three lines from A1, so the set-up stops in the middle of one file
// line. The parameter file is not loaded either, which the unchanged MX shows.
TEST_F(MachineTypeTest, ARefusedLineStopsTheSetupAndKeepsTheList) {
  sim_->errorReplies["#ZY,10"] = 5;
  ConnectAndChoose(-1, 1, "Mill");
  RunSetup();
  EXPECT_EQ(sim_->CountLines("#NY"), 0);  // nothing after the refused line
  EXPECT_EQ(sim_->CountLines("#W"), 0);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(Param(FindParam("MX")), 123000);
  EXPECT_TRUE(MachineListKept());
  EXPECT_EQ(window_.destroyed, 1);
}

TEST_F(MachineTypeTest, ASilentControllerTimesOutAndKeepsTheList) {
  ConnectAndChoose(-1, 1, "Mill");
  // Muted only now, because connecting needs the controller's replies.
  sim_->mute = true;
  RunSetup();
  EXPECT_EQ(sim_->CountLines("#RX"), 0);  // nothing after the unanswered "@M0"
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  EXPECT_TRUE(MachineListKept());
}

// The window's timer shows the selection; OK with a machine starts its set-up.
TEST_F(MachineTypeTest, TheWindowShowsTheChoiceAndAnswersIt) {
  TQtMachineTypeWindow qtWindow;
  SetMachineTypeWindow(&qtWindow);
  std::vector<std::string> offered;
  dialogs_.whileOpen = [&offered](QDialog& dialog) {
    auto* machines = dialog.findChild<QComboBox*>("CBMaschine");
    for (int i = 0; i < machines->count(); ++i) offered.push_back(machines->itemText(i).toStdString());
    // Entry 2 is Lathe, after Standard and Mill.
    machines->setCurrentIndex(2);
    dialog.accept();
  };
  Connect();
  // Step drives the state machine, processEvents lets the window's timer fire, and the sleep gives
  // that timer real time to run down.
  for (int i = 0; i < 2000 && offered.empty(); ++i) {
    Step();
    QApplication::processEvents();
    QThread::msleep(1);
  }
  // The handler refers to the local list, so it is taken out once the dialog has been answered.
  dialogs_.whileOpen = nullptr;
  EXPECT_EQ(offered, (std::vector<std::string>{"Standard", "Mill", "Lathe"}));
  RunSetup();
  EXPECT_EQ(sim_->CountLines("#W"), 0);  // Lathe names no set-up file
  EXPECT_FALSE(MachineListKept());
}

}  // namespace
