// ApplyLanguageTexts: the one routine through which every form gets its
// texts, by form number, and the load of the selected language (form 0).
// Each form's texts are rows of one table (form_text_table.h) set onto the
// form's open window by component name, so a form needs no code of its own
// for them.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

// Form numbers; 12 and 18 are not used.
enum class TUiForm : int32_t {
  LoadLanguage = 0,  // loads the selected language and re-labels the main window
  Editor = 1,
  ParamDialog = 2,
  MoveMessage = 3,
  ManualJog = 4,
  SignalTest = 5,
  MotorTest = 6,
  StatusInformation = 7,
  Question = 8,
  AboutBox = 9,
  JoystickCalibration = 10,
  JoystickJog = 11,
  JobProgress = 13,
  ToolChoice = 14,
  StartQuestion = 15,  // the question window again, with the texts of form 8
  Digitizing = 16,
  FileList = 17,
  PictureMessage = 19,
  TeachIn = 20,
  StartFrom = 21,
  Stopwatch = 22,
  PositionWindow = 23,
};
inline constexpr int32_t kUiFormCount = 24;

// What a form's own code adds to its labelling, run after the form's table
// rows and rules (the parameter dialog labels itself this way). Installed
// once by the form's code; an empty one removes it.
using TFormLabeller = std::function<void()>;
void SetFormLabeller(TUiForm form, TFormLabeller labeller);

// Forms 1..23: window, just made by its creator, becomes the form's open
// window (the one later calls with the form number reach), then is labelled
// as below.
void ApplyLanguageTexts(TUiForm form, QWidget& window);

// Form 0: loads language gLanguageIndex; when its file opened, re-labels the
// main window, sets its caption to the program title (keeping the loaded
// file's name), and announces the language to the windows that do not read
// the text tables: the default QLocale becomes German for "deutsch" (and
// while no language file was ever loaded), English for any other, and every
// window receives QEvent::LanguageChange. Forms 1..23: the
// form's table rows onto its open window, then the form's rules and its
// labeller; only once a language was loaded (until then every form keeps
// the captions it was built with). A form without an open window gets only
// its labeller.
void ApplyLanguageTexts(TUiForm form);

// The form's open window; nullptr when none is open.
QWidget* OpenForm(TUiForm form);

// No labellers and no open forms (tests).
void ResetFormLabellers();
