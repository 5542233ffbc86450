// The service functions, the joystick modes, digitizing and teach-in end to end: the main window's
// commands push the states, the display timer shows their Qt windows, the
// operator works the windows while the ticks go on, and the states end.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/link/controller_caps.h"
#include "modes/joystick/main_joystick.h"
#include "modes/digitize/digitize.h"
#include "modes/modes_install.h"
#include "modes/teach_in/teach_in.h"
#include "modes/modes_reset.h"
#include "modes/special/special.h"
#include "platform/joystick.h"
#include "sim/fake_tvlink.h"
#include "ui/commands/main_commands.h"
#include "ui/modes/service_led.h"
#include "ui/modes/pin_test_window.h"
#include "ui/modes/qt_mode_windows.h"
#include "ui/texts/language_texts.h"
#include "ui/tests/ui_fixture.h"
#include "ui/widgets/auto_led.h"
#include "ui/widgets/var_edit.h"

namespace {

// Runs each test on two levels that share the same time. The outer level sets the operator
// callback, gives a main window command and ticks until the stack is back to its resting state.
// The inner level is the callback, which works the open window and has to tick as well, since the
// program answers a click only while UiStep goes on. Each callback finishes by clicking the
// window's closing button, so that the states can unwind for the outer wait. Values to be checked
// after the window has closed leave the callback through captured locals, and the lines counted in
// sim_ show what reached the controller.
class ServiceWindowsTest : public UiTest {
 protected:
  // Prepare comes last because it puts the stack to psFileLoaded alone, the state RunUntilIdle
  // later waits for, and clears the dialogs recorded until then.
  void SetUp() override {
    UiTest::SetUp();
    ResetModesState();
    InstallModes();
    InstallModeWindows();
    Prepare(true, true);
  }
  // Goes in the reverse order of SetUp: the modes are reset while the fixture below them still
  // stands.
  void TearDown() override {
    ResetModesState();
    UiTest::TearDown();
  }

 public:
  // Runs the operator's part inside each window's modal loop.
  void WhileOpen(std::function<void(QDialog&)> operate) { dialogs_.whileOpen = std::move(operate); }
  // One UiStep counts as 5 ms, so a span that is no multiple of 5 is rounded up: 12 runs three
  // steps, at 0, 5 and 10.
  void Ticks(int32_t ms) {
    for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) UiStep();
  }
  // The condition is tested before each step, so one that already holds costs no time, and once
  // more after the last step. The default limit of 10000 ms allows 2000 steps; past it the result
  // is false.
  bool TicksUntil(const std::function<bool()>& done, int32_t limit_ms = 10000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      if (done()) return true;
      UiStep();
    }
    return done();
  }
  bool RunUntilIdle() {
    // Stack() lists the current state last, so equality with this single entry means that nothing
    // is left below it either.
    return TicksUntil([] { return Stack() == std::vector<int32_t>{psFileLoaded}; });
  }
  template <typename T>
  static T* Find(QDialog& dialog, const char* name) {
    // Both the object name and the class T must match. A miss is reported with the name but does
    // not stop the test, and the null pointer goes back to the caller.
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Stands in for the operator's mouse on widgets such as TAutoLed. sendEvent delivers at once and
  // does not take ownership, so the events can live on the stack and the widget has reacted when
  // Click returns.
  static void Click(QWidget* widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The release names the left button as its cause but reports no button as still held, as Qt
    // does for a real mouse.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
  }
  // Loads a language file of the given entries, CR LF lines "table entry "text"".
  void LoadLanguageFile(const std::string& entries) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before ListLanguages looks for it. Binary mode keeps the CR LF line ends as written.
    std::ofstream(programDir_ + "torvik.lng", std::ios::binary) << "[english]\r\n" << entries;
    ListLanguages();
    ApplyLanguageTexts(TUiForm::LoadLanguage);
  }
  // The controller answers "@Y" (the simulator does not know it).
  void AnswerLimitSwitches(const std::string& reply) {
    sim_->silentLines.insert("@Y");
    // The lambda is mutable because it gathers the bytes of the current line in its own captured
    // string, which lives on from one byte to the next.
    fake_tvlink::SetSentByteObserver([this, reply, line = std::string()](char byte) mutable {
      // The byte goes on to the simulator first, so its answers and line counts keep working
      // beside the extra reply.
      sim_->Receive(std::string_view(&byte, 1));
      if (byte != '\r') {
        line += byte;
        return;
      }
      // The whole line up to the carriage return must be "@Y"; a longer line that merely starts so
      // gets no queued reply.
      if (line == "@Y") fake_tvlink::QueueReply(reply + "\r");
      line.clear();
    });
  }
};

TEST_F(ServiceWindowsTest, TheSignalTestShowsItsLedsAndEndsWithEnde) {
  sim_->inputs[239] = {0x379, 6, 0};  // X-
  gAnalogSpindleAvailable = 1;
  AnswerLimitSwitches("@Y0002");
  bool xMinusOn = false;
  uint32_t xMinusColour = 0;
  QString voltage;
  // Counted before the window opens, since the same line may have gone out earlier; the check at
  // the end looks at the difference of one.
  const int32_t spindleOffBefore = sim_->CountLines("@Q242,0");
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TSignaltestform");
    // 200 ms cover two rounds of the display timers, which run once per 100 ms, so the LEDs have
    // had time to take the input state.
    Ticks(200);
    auto* xMinus = Find<TAutoLed>(dialog, "AutoLed1");
    xMinusOn = xMinus->Value();
    xMinusColour = xMinus->TrueColor();
    auto* yMinus = Find<TAutoLed>(dialog, "AutoLed3");
    EXPECT_FALSE(yMinus->Value());
    // This test sets up an input for X- but none for this LED, and the two differ in their off
    // colour: plain grey here, kInputOffColor there.
    EXPECT_EQ(yMinus->FalseColor(), 0xC0C0C0u);
    EXPECT_EQ(xMinus->FalseColor(), kInputOffColor);
    // Position 50 of the scroll bar is shown as 5.0V in the label, and the label follows at once,
    // without a tick between.
    Find<QScrollBar>(dialog, "ScrollBar1")->setValue(50);
    voltage = Find<QLabel>(dialog, "Label29")->text();
    ASSERT_TRUE(TicksUntil([&] { return sim_->CountLines("$D127") >= 2; }));
    Find<QPushButton>(dialog, "BitBtn1")->click();
  });
  SIGNALTEST1Click();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TSignaltestform"});
  EXPECT_TRUE(xMinusOn);
  EXPECT_EQ(xMinusColour, kInputOnColor);
  EXPECT_EQ(voltage, "5.0V");
  EXPECT_EQ(sim_->CountLines("@Q242,0"), spindleOffBefore + 1);
  EXPECT_EQ(gSpindleOn, 0);
}

// The window does not exist yet when the language is loaded, so its texts must be put on while it
// is being made. The file has four entries; the label without one keeps its German text.
TEST_F(ServiceWindowsTest, TheSignalTestOpenedAfterALanguageLoadShowsItsTexts) {
  LoadLanguageFile("5 7 \"Signal test\"\r\n8 0 \"Inputs and outputs\"\r\n8 55 \"Collet\"\r\n3 4 \"End\"\r\n");
  WhileOpen([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Signal test");
    EXPECT_EQ(Find<QLabel>(dialog, "Label1")->text(), "Inputs and outputs");
    EXPECT_EQ(Find<QLabel>(dialog, "Label30")->text(), "Collet");
    EXPECT_EQ(Find<QLabel>(dialog, "Label26")->text(), "Schutzhaube");  // built-in text
    auto* end = Find<QPushButton>(dialog, "BitBtn1");
    EXPECT_EQ(end->text(), "End");
    end->click();
  });
  SIGNALTEST1Click();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TSignaltestform"});
}

TEST_F(ServiceWindowsTest, TheMotorTestMovesUntilStopAndEndsWithEnde) {
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TMotortestform");
    EXPECT_EQ(Find<QComboBox>(dialog, "achse")->count(), 4);  // no 4th axis
    Find<QPushButton>(dialog, "FahrBtn")->click();
    // CountLines matches by the start of a line, so this counts moves in both directions. Two of
    // them mean that the move to 30000 and the one to -30000 are out, and Stop then falls into the
    // second.
    ASSERT_TRUE(TicksUntil([&] { return sim_->CountLines("$E99") >= 2; }));
    EXPECT_FALSE(Find<QPushButton>(dialog, "EndeBtn")->isEnabled());
    Find<QPushButton>(dialog, "StopBtn")->click();
    auto* ende = Find<QPushButton>(dialog, "EndeBtn");
    // Ende comes back only after ticks, because the running move has to finish first; clicking it
    // earlier would hit a disabled button.
    ASSERT_TRUE(TicksUntil([&] { return ende->isEnabled(); }));
    ende->click();
  });
  Motortest1Click();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TMotortestform"});
  // Stop came while the second move ran: it finished, and no further move went out.
  EXPECT_EQ(sim_->CountLines("$E99,x30000"), 1);
  EXPECT_EQ(sim_->CountLines("$E99,x-30000"), 1);
  EXPECT_EQ(sim_->CountLines("#MX,"), 2);  // the test value, then the parameter
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServiceWindowsTest, TheStatusWindowShowsTheControllersValues) {
  QString version;
  QString softPlc;
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TSteuerung");
    // The texts are copied while the window is open and compared after the states have ended, when
    // the labels may be gone.
    version = Find<QLabel>(dialog, "Label6")->text();
    softPlc = Find<QLabel>(dialog, "Label20")->text();
    EXPECT_TRUE(Find<QLabel>(dialog, "Label13")->isHidden());
    Find<QPushButton>(dialog, "BitBtn1")->click();
  });
  Steuerung1Click();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(version, "1.60/40R");
  EXPECT_EQ(softPlc, "inactive");
}

TEST_F(ServiceWindowsTest, ThePinTestSwitchesAClickedOutputAndResetsWhenFertig) {
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TSigTestRK");
    // The window is worked only after the state has reached step 103; before that the click on the
    // output would come too early.
    ASSERT_TRUE(TicksUntil([] { return gSpecialStep == 103; }));
    EXPECT_FALSE(Find<TAutoLed>(dialog, "AutoLed26")->isEnabled());
    Click(Find<TAutoLed>(dialog, "AutoLed6"));
    ASSERT_TRUE(TicksUntil([&] { return sim_->CountLines("@Q0,1") == 1; }));
    // The line has gone out by now, and four more steps give the LED time to show the new state.
    Ticks(20);
    EXPECT_TRUE(Find<TAutoLed>(dialog, "AutoLed6")->Value());
    Find<QPushButton>(dialog, "fertigbtn")->click();
  });
  RunPinTest(nullptr, false);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(sim_->CountLines("#W"), 1);
  EXPECT_EQ(sim_->CountLines("#Q11,0,0,0"), 1);
}

// Adds a scripted stick that rests in its centre and is already calibrated, so the jogging tests
// can start without going through the calibration window. The polls are made by hand with
// Translate, which lets a test decide when a new stick position is seen.
class JoystickWindowsTest : public ServiceWindowsTest {
 protected:
  void SetUp() override {
    ServiceWindowsTest::SetUp();
    platform::SetJoystickService(&sticks_);
    sticks_.PlugIn(0);
    // 32768 is the middle of the raw range 0 to 65535, and the same value serves as the centre in
    // the calibration below.
    sticks_.Move(0, 32768, 32768);
    SetParam(param::JSTCK, 1);
    SetParam(param::JSNR, 20);
    SetParam(param::JSMIN, 5);
    SetParam(param::GM1X, 15000);
    // Calibrated: 1638 raw units per unit of deflection, so that a full
    // deflection reads 20.
    TJoystickSetup setup;
    setup.port = TGamePort::One;
    setup.notifyRange = 20;
    setup.pollRate = 50;
    setup.calibrated = true;
    // The centre of both axes comes first, then four scale values. Full right is 65535 - 32768 =
    // 32767 raw units, and 32767 / 1638 gives 20, the notify range.
    const int32_t calibration[6] = {32768, 32768, 1638, 1638, 1638, 1638};
    std::copy(std::begin(calibration), std::end(calibration), setup.calibration);
    ConfigureMainJoystick(setup);
  }
  void TearDown() override {
    // The service points at the member sticks_, so it must be taken away before the fixture object
    // is destroyed.
    platform::SetJoystickService(nullptr);
    ServiceWindowsTest::TearDown();
  }

 public:
  // The stick pushed and released at a raw position; the poll timer's polls.
  void PushAt(uint32_t x, uint32_t y) {
    // The button goes down and then up at the same position, which makes one complete press. Each
    // half lasts four polls of one 5 ms step, so a call takes 40 ms.
    for (uint32_t buttons : {1u, 0u}) {
      sticks_.Move(0, x, y, buttons);
      for (int32_t poll = 0; poll < 4; ++poll) {
        MainJoystick().Translate();
        UiStep();
      }
    }
  }

  platform::ScriptedJoysticks sticks_;
};

TEST_F(JoystickWindowsTest, CalibrationLeadsThroughTheFourPositions) {
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "Tjoycal");
    EXPECT_FALSE(Find<QLabel>(dialog, "Label3")->isEnabled());
    PushAt(32768, 32768);
    EXPECT_TRUE(Find<QLabel>(dialog, "Label4")->isEnabled());
    // Low raw values on both axes, then high ones, and the centre again at the end. The distances
    // from the centre differ on purpose of the check: 30000 and 20000 here, 32000 and 24000 next.
    PushAt(2768, 12768);
    PushAt(64768, 56768);
    PushAt(32768, 32768);
    Ticks(20);
    auto* ok = Find<QPushButton>(dialog, "okbtn");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, "cancelbtn")->isEnabled());
    ok->click();
  });
  joycal1Click();
  ASSERT_TRUE(RunUntilIdle());
  // The stored value is the distance from the centre divided by the 20 steps of the range: (32768
  // - 2768) / 20 = 1500 for x, and (56768 - 32768) / 20 = 1200 for y.
  EXPECT_EQ(Param(param::DNX), 1500);
  EXPECT_EQ(Param(param::DPY), 1200);
}

TEST_F(JoystickWindowsTest, JoggingFromTheButtonShowsThePanelUntilEnde) {
  QString machineX;
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TManJoyPanel");
    EXPECT_EQ(Find<QLabel>(dialog, "Label1")->text(), "Position anfahren");
    Ticks(100);
    sticks_.Move(0, 65535, 32768);  // full right
    // Moving the scripted stick changes nothing by itself; this poll is what makes the program
    // notice the new position.
    MainJoystick().Translate();
    ASSERT_TRUE(TicksUntil([&] { return sim_->CountLines("!X") >= 1; }));
    Ticks(20);
    EXPECT_TRUE(Find<QPushButton>(dialog, "stopbtn")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, "endebtn")->isEnabled());
    sticks_.Move(0, 32768, 32768);
    MainJoystick().Translate();
    // Back in the centre the axis gets a line with zero. Ende is enabled some ticks later, hence
    // the second wait.
    ASSERT_TRUE(TicksUntil([&] { return sim_->CountLines("!X0") == 1; }));
    auto* ende = Find<QPushButton>(dialog, "endebtn");
    ASSERT_TRUE(TicksUntil([&] { return ende->isEnabled(); }));
    machineX = Find<QLabel>(dialog, "AbsPosX")->text();
    ende->click();
  });
  joystickbtnClick();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(sim_->Lines().back(), "@M1");
  // The start of line "!X" covers both the command for full right and the closing "!X0". Two in
  // total mean that holding the stick did not send the command again.
  EXPECT_EQ(sim_->CountLines("!X"), 2);
  EXPECT_EQ(machineX, " 0.000");
  EXPECT_FALSE(MainJoystick().Active());
}

// The panel's mode text, which the mode writes, stays beside the loaded texts.
TEST_F(JoystickWindowsTest, ThePanelOpenedAfterALanguageLoadShowsItsTexts) {
  LoadLanguageFile("5 11 \"Joystick jogging\"\r\n6 4 \"Machine\"\r\n6 5 \"Workpiece\"\r\n3 4 \"End\"\r\n");
  WhileOpen([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Joystick jogging");
    EXPECT_EQ(Find<QGroupBox>(dialog, "Maschinenkoordinaten")->title(), "Machine");
    EXPECT_EQ(Find<QGroupBox>(dialog, "Werkstueckkoordinaten")->title(), "Workpiece");
    EXPECT_EQ(Find<QLabel>(dialog, "Label1")->text(), "Position anfahren");
    auto* end = Find<QPushButton>(dialog, "endebtn");
    EXPECT_EQ(end->text(), "End");
    // The panel is closed without a stick movement, so the check below shows that the joystick is
    // released even when no jog took place.
    end->click();
  });
  joystickbtnClick();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_FALSE(MainJoystick().Active());
}

}  // namespace

namespace {

// The digitizing window: a measurement file loaded through the open dialog,
// mirrored by its button and saved through the save dialog; Ende ends.
TEST_F(ServiceWindowsTest, TheDigitizingWindowLoadsMirrorsAndSavesAGrid) {
  const std::string loaded = programDir_ + "GRID.MES";
  const std::string saved = programDir_ + "MIRROR.MES";
  // The header gives 3 columns and 2 rows, X from 0 to 10000 and Y from 0 to 5000, and six points
  // follow. Mirroring in X shares the edge column, so 3 columns become 2 * 3 - 1 = 5 and the X end
  // moves to 20000, which the window shows as 20.0.
  std::ofstream(loaded, std::ios::binary) << "3 2 0 10000 0 5000 5000 5000 -2000\r\n"
                                             "X:0 Y:0 Z:1\r\nX:5000 Y:0 Z:2\r\nX:10000 Y:0 Z:3\r\n"
                                             "X:0 Y:5000 Z:4\r\nX:5000 Y:5000 Z:5\r\nX:10000 Y:5000 Z:6\r\n";
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TMessForm");
    ASSERT_TRUE(TicksUntil([] { return gDigitizeSubStep == 10; }));
    EXPECT_FALSE(Find<QPushButton>(dialog, "StopBtn")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(dialog, "SpeichBtn1")->isEnabled());
    // The answer must be queued before the click, because the click itself opens the file dialog
    // and takes it.
    dialogs_.QueueFile(TFileChoice{loaded, 1});
    Find<QPushButton>(dialog, "LadBtn")->click();
    EXPECT_TRUE(Find<QPushButton>(dialog, "SpeichBtn1")->isEnabled());
    EXPECT_EQ(Find<QLabel>(dialog, "Label11")->text(), "6 / 6");
    Find<QToolButton>(dialog, "mduprebtn")->click();
    EXPECT_DOUBLE_EQ(VariantToDouble(Find<TVarEdit>(dialog, "maxx")->GetErgebnis()), 20.0);
    dialogs_.QueueFile(TFileChoice{saved, 1});
    Find<QPushButton>(dialog, "SpeichBtn1")->click();
    Find<QPushButton>(dialog, "EndeBtn")->click();
  });
  flaecheClick();
  // The form is shown by a direct call here, and the state has to stand at sub step 1 before that;
  // the callback then waits for sub step 10.
  ASSERT_TRUE(TicksUntil([] { return gDigitizeSubStep == 1; }));
  ShowDigitizeForm();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TMessForm"});
  std::ifstream in(saved, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Searching backwards from position 0 can match at the very start only, so this tests the
  // beginning of the file and prints the whole text on failure.
  EXPECT_EQ(text.rfind("5 2 0 20000 0 5000 5000 5000 -2000\r\nX:0 Y:0 Z:1\r\n", 0), 0u) << text;
}

// The teach-in window: the drill format started, the position taken over,
// and Ende saving the unsaved list through the save dialog.
TEST_F(ServiceWindowsTest, TheTeachInWindowRecordsAndSavesOnEnde) {
  AnswerLimitSwitches("@Y0000");
  const std::string path = programDir_ + "TEACHIN.DRL";
  WhileOpen([&](QDialog& dialog) {
    ASSERT_EQ(dialog.objectName(), "TTeachinForm");
    ASSERT_TRUE(TicksUntil([] { return gTeachInSubStep == 10; }));
    Find<QRadioButton>(dialog, "rbBohren")->click();
    Find<QPushButton>(dialog, "Button1")->click();
    // Starting the drill format puts three lines into the list. Taking the position over with
    // Button4 adds X0Y0, which makes the four lines of the saved file.
    EXPECT_EQ(Find<QListWidget>(dialog, "ListBox1")->count(), 3);
    EXPECT_FALSE(Find<QGroupBox>(dialog, "Panel1")->isEnabled());
    Find<QPushButton>(dialog, "Button4")->click();
    // The list is unsaved at this point, so the click on Ende asks for a file name and needs the
    // answer ready.
    dialogs_.QueueFile(TFileChoice{path, 1});
    Find<QPushButton>(dialog, "EndeBtn")->click();
  });
  teachinClick();
  ASSERT_TRUE(TicksUntil([] { return gTeachInSubStep == 1; }));
  ShowTeachInForm();
  ASSERT_TRUE(RunUntilIdle());
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "%drill\r\nT1\r\nX0Y0\r\n   \r\n");
}

}  // namespace
