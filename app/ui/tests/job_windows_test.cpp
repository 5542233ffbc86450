// The job progress dialog and the job runner's other windows, with a job
// running against the simulated controller behind the open dialog: Esc
// stops the job, a held keypad plus repeats the Z correction, "Fortsetzen"
// on the first element restarts, and the dialog keeps its place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "core/base/param_table.h"
#include "core/base/session_log.h"
#include "core/base/state_stack.h"
#include "core/params/registry_settings.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "ui/dialogs/move_message.h"
#include "ui/job/job_progress_dialog.h"
#include "ui/job/qt_job_windows.h"
#include "ui/tests/ui_fixture.h"

namespace {

class JobWindowsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetJobWindows(&windows_);
    gSessionLogFile = programDir_ + "TORVIK.LOG";
    SetParam(param::LOG, 1);
  }
  void TearDown() override {
    SetJobWindows(nullptr);
    UiTest::TearDown();
  }
  // A referenced machine with a job of many short strokes, started.
  void StartLongJob() {
    Prepare(true, true);
    sim_->referenced = true;
    std::string hpgl = "IN;SP1;PU0,0;PD";
    for (int i = 1; i <= 400; ++i) hpgl += std::to_string(i * 40) + "," + std::to_string((i % 2) * 40) + (i < 400 ? "," : ";");
    LoadHpgl(hpgl + "PU;SP0;");
    sim_->ClearLog();
    gJobCopies = 0;
    StateStackOp(soPush, psJob);
  }
  static void Key(QWidget& target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(&target, &event);
  }
  void Run(int32_t ms) {
    for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) UiStep();
  }

  TQtJobWindows windows_;
};

TEST_F(JobWindowsTest, EscOnTheOpenDialogStopsTheJobWhichThenClosesIt) {
  StartLongJob();
  bool dialogSeen = false;
  dialogs_.whileOpen = [this, &dialogSeen](QDialog& dialog) {
    dialogSeen = dialog.objectName() == "TPlottenPanel";
    Run(300);
    Key(dialog, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(gJobStopFlag);
    RunUntilJobEnds();  // the runner closes the dialog at the job's end
  };
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_TRUE(dialogSeen);
  EXPECT_NE(ReadProgramFile("TORVIK.LOG").find("Job canceled"), std::string::npos);
  EXPECT_GT(gJobResumeElement, 0);  // a stopped job can resume
  EXPECT_EQ(windows_.JobDialog(), nullptr);
}

TEST_F(JobWindowsTest, AHeldKeypadPlusRepeatsTheZCorrectionUntilReleased) {
  SetParam(param::OLZKORR, 20);
  StartLongJob();
  int32_t whileHeld = 0;
  int32_t afterRelease = 0;
  dialogs_.whileOpen = [&](QDialog& dialog) {
    Run(200);
    Key(dialog, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    Run(400);
    whileHeld = sim_->CountLines("@GZ20");
    Key(dialog, QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    Run(400);
    afterRelease = sim_->CountLines("@GZ20");
    EXPECT_EQ(sim_->CountLines("@GZ0"), 1);
    // The main keyboard's plus is no correction.
    Key(dialog, QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    Run(200);
    EXPECT_EQ(sim_->CountLines("@GZ20"), afterRelease);
    RunUntilJobEnds();
  };
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GE(whileHeld, 3);
  EXPECT_EQ(afterRelease, whileHeld);
}

// Only the keys of the numeric pad work the overrides; the same keys of the
// main keyboard do nothing.
TEST_F(JobWindowsTest, KeypadKeysWorkTheOverrides) {
  struct Case {
    int key;
    int32_t overrideStep;
  };
  const Case cases[] = {{Qt::Key_4, -1}, {Qt::Key_6, 1}, {Qt::Key_2, -2},
                        {Qt::Key_8, 2},  {Qt::Key_Plus, 0}, {Qt::Key_Minus, 0}};
  TPlottenPanel dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetJobOverrideKeyValue(0);
    Key(dialog, QEvent::KeyPress, c.key, Qt::NoModifier);
    EXPECT_EQ(GetJobOverrideKey(), 0);
    Key(dialog, QEvent::KeyPress, c.key, Qt::KeypadModifier);
    EXPECT_EQ(GetJobOverrideKey(), c.overrideStep);
  }
  for (auto [button, step] : {std::pair{dialog.BtnFOMinus, -1}, {dialog.BtnFOPlus, 1}, {dialog.BtnSOMinus, -2},
                              {dialog.BtnSOPlus, 2}}) {
    button->click();
    EXPECT_EQ(GetJobOverrideKey(), step);
  }
}

TEST_F(JobWindowsTest, FortsetzenOnTheFirstElementRestarts) {
  TPlottenPanel dialog;
  gJobResumeElement = 1;
  dialog.WeiterBtn->click();
  EXPECT_EQ(gJobResumeChoice, 3);
  gJobResumeElement = 7;
  dialog.WeiterBtn->click();
  EXPECT_EQ(gJobResumeChoice, 2);
  dialog.ResetBtn->click();
  EXPECT_EQ(gJobResumeChoice, 3);
}

TEST_F(JobWindowsTest, TheDialogOpensWhereTheOperatorLeftIt) {
  {
    TPlottenPanel dialog;
    dialog.move(123, 77);
  }
  EXPECT_EQ(Setting(setting::JobLeft), 123);
  EXPECT_EQ(Setting(setting::JobTop), 77);
  TPlottenPanel again;
  EXPECT_EQ(again.pos(), QPoint(123, 77));
  EXPECT_TRUE(seams_.Called("HighlightFileListLine 0"));
}

TEST_F(JobWindowsTest, TheRunnerFillsTheDialogAndTheToolChangeMessage) {
  windows_.MakeJobDialog();
  windows_.SetJobDialogText("Label2", "42%");
  windows_.SetJobDialogText("StopBtn", "Abbruch");
  windows_.SetJobDialogEnabled("WeiterBtn", true);
  windows_.SetJobDialogDefault("StopBtn");
  dialogs_.whileOpen = [this](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text(), "42%");
    EXPECT_EQ(dialog.findChild<QPushButton*>("StopBtn")->text(), "Abbruch");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("StopBtn")->isDefault());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("WeiterBtn")->isEnabled());
    windows_.CloseJobDialog();
  };
  windows_.ShowJobDialog();
  EXPECT_EQ(windows_.JobDialog(), nullptr);

  // The tool-change message: its result once the operator closed it with OK.
  windows_.MakeToolChangeMessage("Werkzeug wechseln", "Fr\xE4ser 3", true, true);
  EXPECT_EQ(windows_.ToolChangeMessageResult(), 0);
  dialogs_.whileOpen = [](QDialog& dialog) {
    auto& message = dynamic_cast<TFahrMeldung&>(dialog);
    EXPECT_EQ(message.Label2->text(), "Fräser 3");
    EXPECT_TRUE(message.spannzangebtn->isChecked());
    EXPECT_TRUE(message.BitBtn1->isHidden());
    message.BitBtn2->click();
  };
  windows_.ShowToolChangeMessage();
  EXPECT_EQ(windows_.ToolChangeMessageResult(), 1);
  windows_.FreeToolChangeMessage();

  // The tool-length question offers no No.
  dialogs_.whileOpen = nullptr;
  dialogs_.QueueAnswer(2);
  EXPECT_EQ(windows_.AskToolQuestion("a", "b"), 2);
  EXPECT_FALSE(dialogs_.Shown().back().visible.at("BitBtn1"));
}

}  // namespace
