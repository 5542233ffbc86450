// The floating windows: the NC-file line list on a listing, its scroll rule,
// its place in the settings and its close box; the stopwatch's count and
// place; the position window's texts and fourth-axis rows; the message
// window with its picture.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/registry_settings.h"
#include "core/seams/windows.h"
#include "platform/qt_window_placement.h"
#include "main_window_fixture.h"
#include "support/test_data.h"
#include "ui/dialogs/qt_windows.h"
#include "ui/windows/file_list.h"
#include "ui/windows/floating_windows.h"
#include "ui/windows/line_list_place.h"
#include "ui/windows/picture_file.h"
#include "ui/windows/position_texts.h"
#include "ui/windows/position_window.h"
#include "ui/windows/stopwatch_window.h"

namespace {

class FloatingWindowsTest : public StartupTest {
 protected:
  void SetUp() override {
    App();
    StartupTest::SetUp();
    gNcfFile = programDir_ + "TORVIK.NCF";
    StopwatchCount() = {};
  }
  void TearDown() override {
    CloseFloatingWindows();
    QApplication::processEvents();
    StopProtocolTrace();
    StartupTest::TearDown();
  }
  // A listing of count lines as the readers write it: "%-6d %s", CR LF.
  void WriteListing(int32_t count) const {
    std::ofstream file(gNcfFile, std::ios::binary);
    char line[64];
    for (int32_t i = 1; i <= count; ++i) {
      std::snprintf(line, sizeof line, "%-6d PD%d,%d;\r\n", i, i, i * 2);
      file << line;
    }
  }
};

TEST(LineListPlaceTest, TheLineRestsThirdAndTheListStaysWhileTheLineIsOnThePage) {
  EXPECT_EQ(LineListVisibleCount(453, 13), 33);
  struct Case {
    int32_t top, line, count, wantTop, wantSelected;
  };
  const Case cases[] = {
      {0, 1, 1000, 0, 0},       {0, 32, 1000, 0, 31},   {0, 33, 1000, 30, 32},  {30, 2, 1000, 0, 1},
      {0, 3, 1000, 0, 2},       {30, 62, 1000, 30, 61}, {30, 63, 1000, 60, 62}, {0, 4, 1000, 0, 3},
      {500, 40, 1000, 37, 39},
      // A line beyond the list is its last item; an empty list selects nothing.
      {0, 5000, 1000, 966, 999}, {0, 7, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " line " << c.line);
    const TLineListPlace place = PlaceLine(c.line, c.top, 33, c.count);
    EXPECT_EQ(place.top, c.wantTop);
    EXPECT_EQ(place.selected, c.wantSelected);
  }
}

TEST_F(FloatingWindowsTest, TheLineListShowsTheListingAndFollowsTheLine) {
  WriteListing(1000);
  ShowFileList();
  TFileList* list = FileListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(gFileListShown, 1);
  EXPECT_EQ(list->ItemCount(), 1000);
  EXPECT_EQ(list->LBNCFile->model()->index(9, 0).data().toString(), "10     PD10,20;");
  EXPECT_EQ(list->VisibleCount(), 33);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_EQ(GetFileListSelection(), 0);

  list->SelectLine(33);
  EXPECT_EQ(list->TopIndex(), 30);
  EXPECT_EQ(GetFileListSelection(), 32);
  list->SelectLine(2);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_EQ(GetFileListSelection(), 1);
  // Without a line table every element is line 1; 0 goes back to the top.
  list->SelectLine(500);
  HighlightFileListLine(250000);
  EXPECT_EQ(GetFileListSelection(), 0);
  list->SelectLine(500);
  HighlightFileListLine(0);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_EQ(GetFileListSelection(), 0);

  // As the parameter dialog closes it through the windows seam.
  TQtWindows windows;
  windows.CloseFileList();
  EXPECT_EQ(FileListWindow(), nullptr);
  EXPECT_EQ(gFileListShown, 0);
  HighlightFileListLine(3);  // no window: nothing
  EXPECT_EQ(GetFileListSelection(), -1);
}

TEST_F(FloatingWindowsTest, TheLineListKeepsItsPlaceInTheSettings) {
  WriteListing(10);
  SetRegDword("FileListWidth", 600);
  SetRegDword("FileListLeft", 2500);  // out of range: the layout's left
  ShowFileList();
  EXPECT_EQ(FileListWindow()->width(), 600);
  EXPECT_EQ(FileListWindow()->x(), 634);
  EXPECT_EQ(FileListWindow()->y(), 222);
  FileListWindow()->move(40, 50);
  CloseFileList();
  EXPECT_EQ(RegDword("FileListWidth"), 600u);
  EXPECT_EQ(RegDword("FileListLeft"), 40u);
  EXPECT_EQ(RegDword("FileListTop"), 50u);
  EXPECT_EQ(RegDword("FileListHeight"), 453u);

  // "-reg": the layout's place, nothing stored.
  gNoRegistry = 1;
  ShowFileList();
  EXPECT_EQ(FileListWindow()->width(), 246);
  EXPECT_EQ(FileListWindow()->x(), 634);
  FileListWindow()->move(70, 80);
  CloseFileList();
  gNoRegistry = 0;
  EXPECT_EQ(RegDword("FileListLeft"), 40u);
}

TEST_F(FloatingWindowsTest, ClosingTheLineListByHandSwitchesItsOptionOffAndLogsIt) {
  WriteListing(10);
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  gParamTable[param::NCFENSTER].value = 1;
  ShowFileList();
  FileListWindow()->move(12, 34);
  FileListWindow()->close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FileListWindow(), nullptr);
  EXPECT_EQ(gFileListShown, 0);
  EXPECT_EQ(Param(param::NCFENSTER), 0);
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("Param 353 Echtzeitfenster"), std::string::npos);
  EXPECT_EQ(RegDword("FileListLeft"), 12u);
  EXPECT_EQ(RegDword("FileListTop"), 34u);
}

TEST(StopwatchCountTest, TextsAndCommands) {
  EXPECT_EQ(StopwatchText(0), "00:00:00");
  EXPECT_EQ(StopwatchText(3725), "01:02:05");
  EXPECT_EQ(StopwatchText(360000), "100:00:00");
  TStopwatchCount count;
  count.Tick();
  EXPECT_EQ(count.seconds, 0);  // stopped: ticks do not count
  count.Control(1);
  count.Tick();
  count.Tick();
  count.Control(3);  // reset and start while running: from 0, still running
  EXPECT_EQ(count.seconds, 0);
  EXPECT_TRUE(count.running);
  count.Tick();
  count.Control(2);
  count.Tick();
  EXPECT_EQ(count.seconds, 1);
  EXPECT_FALSE(count.running);
  count.Control(0);
  EXPECT_EQ(count.seconds, 0);
}

TEST_F(FloatingWindowsTest, TheStopwatchCountsTicksAndOutlivesItsWindow) {
  SetRegDword("StopWatchTop", 2500);  // out of range: the default top
  ControlStopwatch(1);                // no window: nothing
  EXPECT_FALSE(StopwatchCount().running);
  ShowStopwatch();
  Tuhrform* watch = StopwatchWindow();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->pos(), QPoint(1, 200));
  EXPECT_EQ(watch->Panel1->text(), "00:00:00");
  ControlStopwatch(3);
  for (int i = 0; i < 3725; ++i) watch->ThreadedTimer1Timer();
  EXPECT_EQ(watch->Panel1->text(), "01:02:05");
  EXPECT_EQ(watch->Panel1->palette().color(QPalette::WindowText), QColor(Qt::red));
  watch->BitBtn2->click();
  watch->ThreadedTimer1Timer();
  EXPECT_EQ(watch->Panel1->text(), "01:02:05");
  EXPECT_EQ(watch->Panel1->palette().color(QPalette::WindowText), QColor(Qt::black));

  watch->move(30, 40);
  ShowStopwatch();  // re-created: the count stays
  EXPECT_EQ(RegDword("StopWatchLeft"), 30u);
  EXPECT_EQ(RegDword("StopWatchTop"), 40u);
  EXPECT_EQ(StopwatchWindow()->pos(), QPoint(30, 40));
  EXPECT_EQ(StopwatchWindow()->Panel1->text(), "01:02:05");
  StopwatchWindow()->BitBtn3->click();
  EXPECT_EQ(StopwatchWindow()->Panel1->text(), "00:00:00");
  CloseStopwatch();
  EXPECT_EQ(StopwatchWindow(), nullptr);
}

TEST_F(FloatingWindowsTest, PositionTextsInMillimetresAndInches) {
  gParamTable[param::UX].value = 2345;
  struct Case {
    int32_t unit;
    const char* machine;
    const char* workpiece;
  };
  const Case cases[] = {{0, "12.345", "10.000"}, {2, " 0.486", " 0.394"}};
  for (const Case& c : cases) {
    gParamTable[param::EINH].value = c.unit;
    const TPositionTexts texts = PositionTexts(0, 12345);
    EXPECT_EQ(texts.machine, c.machine);
    EXPECT_EQ(texts.workpiece, c.workpiece);
  }
  // Far apart 32-bit values: the difference does not wrap.
  gParamTable[param::EINH].value = 0;
  gParamTable[param::UY].value = -2000000000;
  EXPECT_EQ(PositionTexts(1, 2000000000).workpiece, "4000000.000");
}

TEST_F(FloatingWindowsTest, ThePositionWindowShowsEveryAxisAndTheFourthOnlyWithItsLetter) {
  gMachinePos[0] = 12345;
  gMachinePos[2] = -500;
  gParamTable[param::UX].value = 2345;
  ShowPositionWindow();
  TPosInfo* window = PositionWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(gPositionWindowOpen, 1);
  EXPECT_EQ(window->pos(), QPoint(1, 100));
  EXPECT_EQ(window->findChild<QLabel*>("PosX")->text(), "12.345");
  EXPECT_EQ(window->findChild<QLabel*>("RPosX")->text(), "10.000");
  EXPECT_EQ(window->findChild<QLabel*>("PosZ")->text(), "-0.500");
  EXPECT_TRUE(window->findChild<QLabel*>("Pos4")->isHidden());
  UpdatePositionWindow(4, 'A');
  EXPECT_FALSE(window->findChild<QLabel*>("RPos4")->isHidden());
  EXPECT_EQ(window->findChild<QLabel*>("Label13")->text(), "A");
  EXPECT_EQ(window->findChild<QLabel*>("Label19")->text(), "A");
  UpdatePositionWindow(4, 0);
  EXPECT_TRUE(window->findChild<QLabel*>("Label13")->isHidden());
  window->move(5, 6);
  ClosePositionWindow();
  EXPECT_EQ(gPositionWindowOpen, 0);
  EXPECT_EQ(RegDword("PosInfoLeft"), 5u);
  EXPECT_EQ(RegDword("PosInfoTop"), 6u);
}

// A stored or first place over the main window's menus gives way: the window
// opens right of the main window, level with its top.
TEST_F(FloatingWindowsTest, ThePositionWindowOpensBesideTheMainWindow) {
  QMainWindow main;
  main.setGeometry(0, 0, 300, 200);
  main.show();
  ShowPositionWindow();
  TPosInfo* window = PositionWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->frameGeometry().intersects(main.frameGeometry()));
  EXPECT_EQ(window->pos().y(), main.frameGeometry().top());
}

// The controller's status window opened first beside the main window: the
// position window opens where it covers neither of them.
TEST_F(FloatingWindowsTest, ThePositionWindowLeavesTheControllersStatusWindowFree) {
  QMainWindow main;
  main.setGeometry(0, 0, 300, 200);
  main.show();
  QWidget status(nullptr, Qt::Window);
  status.setFixedSize(234, 484);
  status.show();
  platform::MoveFloatingWindow(status, {std::nullopt, QPoint(1, 1)});
  ASSERT_FALSE(status.frameGeometry().intersects(main.frameGeometry()));
  // Neither a window not shown nor a dialog (the parameter dialog opens the
  // position window as it closes) holds a place: the window may open over it.
  QWidget hidden(nullptr, Qt::Window);
  hidden.setGeometry(status.frameGeometry().right() + 1, 0, 100, 100);
  QDialog dialog;
  dialog.setGeometry(status.frameGeometry().right() + 1, 0, 100, 100);
  dialog.show();
  ShowPositionWindow();
  TPosInfo* window = PositionWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->frameGeometry().intersects(main.frameGeometry()));
  EXPECT_FALSE(window->frameGeometry().intersects(status.frameGeometry()))
      << window->pos().x() << "," << window->pos().y() << " over " << status.pos().x() << "," << status.pos().y();
  EXPECT_TRUE(window->frameGeometry().intersects(hidden.geometry())) << "right of the status window";
}

TEST_F(FloatingWindowsTest, PicturesByTheirKind) {
  QImage bitmap(12, 7, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  ASSERT_TRUE(bitmap.save(QString::fromStdString(programDir_ + "pic.bmp"), "BMP"));
  std::ofstream(programDir_ + "pic.emf", std::ios::binary) << "\x01\x00\x00\x00 EMF";
  std::ofstream(programDir_ + "bad.jpg", std::ios::binary) << "no picture";
  EXPECT_EQ(LoadPicture(programDir_ + "pic.bmp").size(), QSize(12, 7));
  EXPECT_FALSE(LoadPicture(torvik_test::TestData("../../core/tests/fixtures/pictures/colour.jpg")).isNull());
  for (const char* name : {"pic.emf", "bad.jpg", "missing.bmp"}) {
    EXPECT_TRUE(LoadPicture(programDir_ + name).isNull()) << name;
  }
}

// An active message shows its text, with an empty panel when its picture is
// missing; a message to be acknowledged once goes inactive.
TEST_F(FloatingWindowsTest, TheMessageWindowShowsTextAndPicture) {
  TScriptedDialogs dialogs;
  SetDialogService(&dialogs);
  ResetExtMessages();
  gExtMessagesEnabled = 1;
  StateStackOp(soSet, psFileLoaded);
  std::snprintf(gExtMessages[2].text, sizeof gExtMessages[2].text, "T\xFCr offen");
  std::snprintf(gExtMessages[2].picture, sizeof gExtMessages[2].picture, "%s", (programDir_ + "none.bmp").c_str());
  gExtMessages[2].active = 1;
  gExtMessages[2].acknowledge = 1;
  bool emptyPicture = false;
  dialogs.whileOpen = [&emptyPicture](QDialog& window) {
    emptyPicture = window.findChild<QLabel*>("EMeldBild")->pixmap().isNull();
  };
  TQtWindows windows;
  windows.ShowExtMessages(1);
  windows.ShowPendingExtMessages();
  SetDialogService(nullptr);
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].name, "TEMeldForm");
  EXPECT_EQ(dialogs.Shown()[0].texts.at("Label1"), "T\xC3\xBCr offen");
  EXPECT_TRUE(emptyPicture);
  EXPECT_EQ(gExtMessages[2].active, 0);
  ResetExtMessages();
}

}  // namespace
