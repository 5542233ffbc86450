// The labellers of the service and joystick windows.
#include "ui/modes/mode_form_texts.h"

#include <QDialog>

#include <span>

#include "ui/modes/qt_joystick_windows.h"
#include "ui/modes/qt_special_windows.h"
#include "ui/texts/form_texts.h"
#include "ui/texts/language_texts.h"

namespace {

// Ties five dialogs to static tables that pair component names with text-table entries.
// InstallModeFormTexts gives Label a form, a window getter and a table for each dialog, and Label
// registers a labeller for it. When that labeller runs, it asks the getter for the dialog and
// hands dialog and table to ApplyFormTexts.
constexpr TTextTarget kCaption = TTextTarget::Caption;

constexpr TFormText kSignalTestTexts[] = {
    {"", kCaption, 5, 7}, {"Label30", kCaption, 8, 0}, {"Label28", kCaption, 8, 51}};
// Label1 is the heading; Label2 to Label6 are the captions TMotortestform numbers in row order, so
// reordering its rows would move these texts to other fields.
constexpr TFormText kMotorTestTexts[] = {
    {"", kCaption, 5, 8},        {"Label1", kCaption, 8, 12}, {"Label2", kCaption, 8, 13},
    {"Label3", kCaption, 8, 14}, {"Label4", kCaption, 8, 15}, {"Label5", kCaption, 8, 16},
    {"Label6", kCaption, 8, 17},
};
constexpr TFormText kStatusTexts[] = {
    {"", kCaption, 5, 9},         {"Label2", kCaption, 8, 18},  {"Label3", kCaption, 8, 19},
    {"Label4", kCaption, 8, 22},  {"Label5", kCaption, 8, 28},  {"Label11", kCaption, 8, 29},
    {"Label10", kCaption, 8, 30}, {"Label15", kCaption, 8, 20}, {"Label16", kCaption, 8, 21},
    {"Label19", kCaption, 8, 31}, {"Label21", kCaption, 8, 33},
};
constexpr TFormText kCalibrationTexts[] = {
    {"", kCaption, 5, 10},       {"Label1", kCaption, 6, 30}, {"Label2", kCaption, 6, 31},
    {"Label3", kCaption, 6, 32}, {"Label4", kCaption, 6, 33}, {"Label5", kCaption, 6, 34},
    {"Label6", kCaption, 6, 35}, {"Label7", kCaption, 6, 36}, {"Label8", kCaption, 6, 37},
};
constexpr TFormText kPanelTexts[] = {
    {"", kCaption, 5, 11}, {"GroupBox1", kCaption, 6, 4}, {"GroupBox2", kCaption, 6, 5}};

// The form just made, taken from its window's slot when the labeller runs.
void Label(TUiForm form, QDialog* (*window)(), std::span<const TFormText> texts) {
  // The labeller keeps only the span, a pointer and a length, so texts must outlive it; the
  // constexpr tables do.
  SetFormLabeller(form, [window, texts] {
    // With no window there is nothing to label, and the call ends quietly.
    if (QDialog* made = window()) ApplyFormTexts(*made, texts);
  });
}

}  // namespace

void InstallModeFormTexts() {
  Label(TUiForm::SignalTest, [] { return QtSpecialWindows().SignalTestWindow(); }, kSignalTestTexts);
  Label(TUiForm::MotorTest, [] { return QtSpecialWindows().MotorTestWindow(); }, kMotorTestTexts);
  Label(TUiForm::StatusInformation, [] { return QtSpecialWindows().StatusWindow(); }, kStatusTexts);
  Label(TUiForm::JoystickCalibration, [] { return QtJoystickWindows().CalibrationWindow(); }, kCalibrationTexts);
  Label(TUiForm::JoystickJog, [] { return QtJoystickWindows().Panel(); }, kPanelTexts);
}
