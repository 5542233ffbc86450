// What the main window's start-up sets up without widgets: the joystick from
// its parameters, the variants by OEM, and the order of the display timers.
#include <string>
#include <vector>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/oem_mode.h"
#include "core/program/joystick_setup.h"
#include "core/program/window_timers.h"
#include "core/seams/main_view.h"
#include "testing/startup_fixture.h"

namespace {

using MainWindowLogicTest = StartupTest;


// Reads back what was last recorded for one control of the main window. The result is an int32_t
// because it has three states: 1, 0, and -1 for a control nothing has touched.
int32_t MainEnabled(const char* name) { return RecordingView().Enabled(TViewForm::MainWindow, name); }
int32_t MainVisible(const char* name) { return RecordingView().Visible(TViewForm::MainWindow, name); }
int32_t DialogVisible(const char* name) { return RecordingView().Visible(TViewForm::ParamDialog, name); }
int32_t DialogEnabled(const char* name) { return RecordingView().Enabled(TViewForm::ParamDialog, name); }

TEST_F(MainWindowLogicTest, TheJoystickPortAndCalibrationComeFromTheParameters) {
  struct Case {
    int32_t jstck;
    TGamePort port;
    int32_t jcx, jcy;
    bool calibrated;
  };
  // JSTCK is not the port number: 3 selects port One again. Rows 1 and 3 share that port, yet
  // (5,5) must leave the joystick uncalibrated while (100,200) calibrates it.
  const Case cases[] = {
      {0, TGamePort::None, 1, 2, false}, {1, TGamePort::One, 5, 5, false},
      {2, TGamePort::Two, 100, 200, true}, {3, TGamePort::One, 100, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jstck);
    gParamTable[param::JSTCK].value = c.jstck;
    gParamTable[param::JSNR].value = 7;
    gParamTable[param::JSPR].value = 30;
    gParamTable[param::JCX].value = c.jcx;
    gParamTable[param::JCY].value = c.jcy;
    gParamTable[param::DNY].value = 66;
    // Starts each case from an empty setup. Otherwise row 3 could pass on the poll rate 30 and the
    // value 66 that row 2 left behind.
    seams_.modes.joystick = TJoystickSetup{};
    InitJoystick();
    const TJoystickSetup& configured = seams_.modes.joystick;
    EXPECT_EQ(configured.port, c.port);
    EXPECT_EQ(configured.calibrated, c.calibrated);
    EXPECT_EQ(configured.pollRate, c.port == TGamePort::None ? 0 : 30);
    // DNY lands in calibration slot 5, but only for a calibrated joystick; rows 0 and 1 must show
    // 0 there although DNY is 66 in every case.
    EXPECT_EQ(configured.calibration[5], c.calibrated ? 66 : 0);
    const int32_t enabled = c.port == TGamePort::None ? 0 : 1;
    // Without a port the expected value is 0, not -1, so InitJoystick has to disable these
    // controls itself rather than leave them alone.
    for (const char* name : {"joycal1", "JoystickFahren1", "joystickbtn"}) EXPECT_EQ(MainEnabled(name), enabled);
  }
}

TEST_F(MainWindowLogicTest, TheVariantsOfferTheirFunctions) {
  gToolChangerPresent = 1;
  gMacrosAvailable = 1;
  gParamTable[param::OMAK].value = 0;
  gParamTable[param::OEM].value = 0;
  SetOEMMode();
  EXPECT_EQ(MainVisible("Maschine1"), 1);
  EXPECT_EQ(MainVisible("Makro1"), 1);
  EXPECT_EQ(DialogVisible("TSSignale"), 1);
  EXPECT_EQ(DialogEnabled("Button16"), 1);
  EXPECT_EQ(DialogEnabled("Button17"), -1);  // no length sensor
  EXPECT_EQ(gParamDialogStartPage, nullptr);

  struct Case {
    int32_t oem;
    int32_t rehoming, makro, oeffnen;  // visible, -1 untouched
  };
  // 1, the factory default, is a reduced variant too: no machine, speed and
  // signal pages, the dialog's start page on the tool speeds.
  const Case cases[] = {{1, -1, 1, -1}, {2, -1, 1, -1}, {3, 0, 1, -1}, {4, -1, 0, -1}, {5, -1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    // Clear has to come before SetMainVisible: it makes -1 mean "untouched by this variant", and
    // the 1 then recorded for Makro1 is what variant 4 must turn into 0.
    RecordingView().Clear();
    SetMainVisible("Makro1", true);
    gParamTable[param::OEM].value = c.oem;
    // Both parameters are set again in each round because the variants overwrite them. Variant 4
    // sets AC to 0, so without this line variant 5 would find 0 where 1 is expected.
    gParamTable[param::AC].value = 1;
    gParamTable[param::SP].value = 3;
    SetOEMMode();
    EXPECT_EQ(MainVisible("Maschine1"), 0);
    EXPECT_EQ(DialogVisible("TSGeschw"), 0);
    EXPECT_STREQ(gParamDialogStartPage, "TSWerk2");
    EXPECT_EQ(MainVisible("rehoming"), c.rehoming);
    EXPECT_EQ(MainVisible("Makro1"), c.makro);
    EXPECT_EQ(MainVisible("Oeffnen1"), c.oeffnen);
    EXPECT_EQ(gParamTable[param::AC].value, c.oem == 4 ? 0 : 1);
    EXPECT_EQ(gParamTable[param::SP].value, c.oem == 5 ? 0 : 3);
  }
}

TEST_F(MainWindowLogicTest, TheDisplayTimersRunTheirCompanionsInOrder) {
  ShowTimerW1Timer();
  ShowTimerW2Timer();
  // The log may hold ShowStopwatch only once, so of the two calls the one made before STOPUHR is
  // set to 1 must add nothing. The whole log is compared, so a missing, extra or reordered entry
  // fails too.
  ShowStopwatchAtStart();
  gParamTable[param::STOPUHR].value = 1;
  ShowStopwatchAtStart();
  EXPECT_EQ(seams_.calls, (TCallLog{"ShowToolChangeProgress", "ShowPendingMoveMessage", "ShowHomingProgress",
                                    "ShowPositionMoveProgress", "ShowPendingJobDialog", "ShowSpecialForms",
                                    "ShowJoystickCalibration", "ShowJoystickPanel", "ShowPendingExtMessages",
                                    "ShowStopwatch"}));
}

}  // namespace
