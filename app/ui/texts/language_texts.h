// ApplyLanguageTexts: the one routine through which every form gets its
// texts, by form number, and the load of the selected language (form 0).
#pragma once

#include <cstdint>
#include <functional>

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

// Labels the single instance of a form class, which its creator made just
// before (typically ApplyFormTexts with the form's list, plus the form's own
// rules). Installed once by the form's code; an empty one removes it.
using TFormLabeller = std::function<void()>;
void SetFormLabeller(TUiForm form, TFormLabeller labeller);

// Form 0: loads language gLanguageIndex; when its file opened, re-labels the
// main window and sets its caption to the program title. Forms 1..23: runs
// the form's labeller, only once a language was loaded (until then every
// form keeps the captions it was built with).
void ApplyLanguageTexts(TUiForm form);

// No labellers (tests).
void ResetFormLabellers();
