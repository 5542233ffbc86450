// The form-text table. Component names are those of the forms; a component a
// form does not hold is skipped, so a form may be built without some of them.
#include "ui/texts/form_text_table.h"

namespace {

using enum TTextTarget;
using F = TUiForm;

// "" is the form itself: its window caption.
constexpr TFormTextRow kRows[] = {
    // 1, the editor TEditForm (its own code sets the window caption).
    {F::Editor, {"File1", Caption, 1, 27}},
    {F::Editor, {"Edit1", Caption, 1, 28}},
    {F::Editor, {"Character1", Caption, 1, 29}},
    {F::Editor, {"New1", Caption, 1, 30}},
    {F::Editor, {"Open1", Caption, 1, 31}},
    {F::Editor, {"Save1", Caption, 1, 32}},
    {F::Editor, {"Saveas1", Caption, 1, 33}},
    {F::Editor, {"Print1", Caption, 1, 34}},
    {F::Editor, {"Printersetup1", Caption, 1, 35}},
    {F::Editor, {"Exit1", Caption, 1, 36}},
    {F::Editor, {"Cut1", Caption, 1, 37}},
    {F::Editor, {"Copy1", Caption, 1, 38}},
    {F::Editor, {"Paste1", Caption, 1, 39}},
    {F::Editor, {"Delete1", Caption, 1, 40}},
    {F::Editor, {"Selectall1", Caption, 1, 41}},
    {F::Editor, {"Left1", Caption, 1, 42}},
    {F::Editor, {"Right1", Caption, 1, 43}},
    {F::Editor, {"Center1", Caption, 1, 44}},
    {F::Editor, {"Wordwrap1", Caption, 1, 45}},
    {F::Editor, {"Font1", Caption, 1, 46}},
    {F::Editor, {"Cut2", Caption, 1, 37}},
    {F::Editor, {"Copy2", Caption, 1, 38}},
    {F::Editor, {"Paste2", Caption, 1, 39}},

    // 3, the move message TFahrMeldung.
    {F::MoveMessage, {"", Caption, 5, 4}},
    {F::MoveMessage, {"Label1", Caption, 6, 0}},
    {F::MoveMessage, {"BitBtn1", Caption, 3, 1}},

    // 4, manual jogging TManuellPanel: its caption and Z labels follow rules.
    {F::ManualJog, {"SpindelSignal", Caption, 6, 2}},
    {F::ManualJog, {"KuehlerSignal", Caption, 6, 3}},
    {F::ManualJog, {"BitBtn1", Caption, 3, 4}},
    {F::ManualJog, {"BitBtn2", Caption, 3, 1}},
    {F::ManualJog, {"Maschinenkoordinaten", Caption, 6, 4}},
    {F::ManualJog, {"Werkstueckkoordinaten", Caption, 6, 5}},
    {F::ManualJog, {"Nullpunkt1", Caption, 6, 6}},
    {F::ManualJog, {"NullpunktX1", Caption, 6, 8}},
    {F::ManualJog, {"NullpunktY1", Caption, 6, 9}},
    {F::ManualJog, {"NullpunktZ1", Caption, 6, 10}},
    {F::ManualJog, {"NullpunktXY1", Caption, 6, 7}},
    {F::ManualJog, {"Parkposition1", Caption, 6, 11}},
    {F::ManualJog, {"Nullpunkt2", Caption, 6, 6}},
    {F::ManualJog, {"NullpunktX2", Caption, 6, 8}},
    {F::ManualJog, {"NullpunktY2", Caption, 6, 9}},
    {F::ManualJog, {"NullpunktZ2", Caption, 6, 10}},
    {F::ManualJog, {"NullpunktXY2", Caption, 6, 7}},
    {F::ManualJog, {"ZTiefe", Caption, 6, 49}},
    {F::ManualJog, {"MaxZTiefe", Caption, 6, 50}},
    {F::ManualJog, {"Parkposition2", Caption, 6, 11}},
    {F::ManualJog, {"SBNullpunktZ", Caption, 6, 53}},
    {F::ManualJog, {"SBTiefeZ", Caption, 6, 54}},
    {F::ManualJog, {"SBMaxZ", Caption, 6, 55}},
    {F::ManualJog, {"SpeichernButton", Caption, 6, 13}},
    {F::ManualJog, {"SpeichernButton", Hint, 7, 32}},
    {F::ManualJog, {"AnfahrenButton", Caption, 6, 14}},
    {F::ManualJog, {"AnfahrenButton", Hint, 7, 33}},
    {F::ManualJog, {"RasterBox", Item, 6, 12, 0}},
    {F::ManualJog, {"Nullpunkt4", Caption, 6, 62}},
    {F::ManualJog, {"Nullpunkt42", Caption, 6, 62}},

    // 5, the signal test TSignaltestform.
    {F::SignalTest, {"", Caption, 5, 7}},
    {F::SignalTest, {"Label1", Caption, 8, 0}},
    {F::SignalTest, {"Label5", Caption, 8, 1}},
    {F::SignalTest, {"Label6", Caption, 8, 2}},
    {F::SignalTest, {"Label7", Caption, 8, 3}},
    {F::SignalTest, {"Label8", Caption, 8, 4}},
    {F::SignalTest, {"Label9", Caption, 8, 5}},
    {F::SignalTest, {"Label10", Caption, 8, 6}},
    {F::SignalTest, {"Label11", Caption, 8, 7}},
    {F::SignalTest, {"Label12", Caption, 8, 8}},
    {F::SignalTest, {"Label2", Caption, 8, 9}},
    {F::SignalTest, {"Label3", Caption, 8, 10}},
    {F::SignalTest, {"Label4", Caption, 8, 11}},
    {F::SignalTest, {"BitBtn1", Caption, 3, 4}},
    {F::SignalTest, {"Label14", Caption, 8, 36}},
    {F::SignalTest, {"Label15", Caption, 8, 37}},
    {F::SignalTest, {"Label16", Caption, 8, 38}},
    {F::SignalTest, {"Label24", Caption, 8, 39}},
    {F::SignalTest, {"Label25", Caption, 8, 40}},
    {F::SignalTest, {"Label26", Caption, 8, 41}},
    {F::SignalTest, {"Label13", Caption, 8, 42}},
    {F::SignalTest, {"Label17", Caption, 8, 43}},
    {F::SignalTest, {"Label18", Caption, 8, 44}},
    {F::SignalTest, {"Label19", Caption, 8, 45}},
    {F::SignalTest, {"Label20", Caption, 8, 46}},
    {F::SignalTest, {"Label21", Caption, 8, 47}},
    {F::SignalTest, {"Label22", Caption, 8, 48}},
    {F::SignalTest, {"Label23", Caption, 8, 49}},
    {F::SignalTest, {"Label27", Caption, 8, 50}},
    {F::SignalTest, {"Label28", Caption, 8, 51}},
    {F::SignalTest, {"Label30", Caption, 8, 55}},
    {F::SignalTest, {"Label31", Caption, 8, 56}},

    // 6, the motor test TMotortestform.
    {F::MotorTest, {"", Caption, 5, 8}},
    {F::MotorTest, {"Label1", Caption, 8, 12}},
    {F::MotorTest, {"Label2", Caption, 8, 13}},
    {F::MotorTest, {"Label3", Caption, 8, 14}},
    {F::MotorTest, {"Label4", Caption, 8, 15}},
    {F::MotorTest, {"Label5", Caption, 8, 16}},
    {F::MotorTest, {"Label6", Caption, 8, 17}},
    {F::MotorTest, {"FahrBtn", Caption, 3, 6}},
    {F::MotorTest, {"StopBtn", Caption, 3, 1}},
    {F::MotorTest, {"EndeBtn", Caption, 3, 4}},

    // 7, the status information TSteuerung.
    {F::StatusInformation, {"", Caption, 5, 9}},
    {F::StatusInformation, {"Label3", Caption, 8, 18}},
    {F::StatusInformation, {"Label4", Caption, 8, 19}},
    {F::StatusInformation, {"Label5", Caption, 8, 22}},
    {F::StatusInformation, {"Label2", Caption, 8, 28}},
    {F::StatusInformation, {"Label9", Caption, 8, 29}},
    {F::StatusInformation, {"Label10", Caption, 8, 30}},
    {F::StatusInformation, {"Label19", Caption, 8, 31}},
    {F::StatusInformation, {"Label15", Caption, 8, 20}},
    {F::StatusInformation, {"Label16", Caption, 8, 21}},
    {F::StatusInformation, {"Label21", Caption, 8, 33}},
    {F::StatusInformation, {"BitBtn1", Caption, 3, 0}},

    // 8 (and 15), the question TFrage; the asking code sets Label1 and Label2.
    {F::Question, {"", Caption, 5, 0}},
    {F::Question, {"BitBtn2", Caption, 3, 0}},
    {F::Question, {"BitBtn1", Caption, 3, 2}},
    {F::Question, {"BitBtn3", Caption, 3, 3}},

    // 9, the About box TAboutBox.
    {F::AboutBox, {"", Caption, 5, 2}},
    {F::AboutBox, {"Label2", Caption, 8, 23}},
    {F::AboutBox, {"Label3", Caption, 8, 24}},
    {F::AboutBox, {"Label12", Caption, 8, 35}},
    {F::AboutBox, {"Label4", Caption, 8, 34}},
    {F::AboutBox, {"BitBtn1", Caption, 3, 0}},

    // 10, the joystick calibration Tjoycal.
    {F::JoystickCalibration, {"", Caption, 5, 10}},
    {F::JoystickCalibration, {"cancelbtn", Caption, 3, 3}},
    {F::JoystickCalibration, {"savebtn", Caption, 3, 7}},
    {F::JoystickCalibration, {"okbtn", Caption, 3, 0}},
    {F::JoystickCalibration, {"Label1", Caption, 6, 30}},
    {F::JoystickCalibration, {"Label2", Caption, 6, 31}},
    {F::JoystickCalibration, {"Label3", Caption, 6, 32}},
    {F::JoystickCalibration, {"Label4", Caption, 6, 33}},
    {F::JoystickCalibration, {"Label5", Caption, 6, 34}},
    {F::JoystickCalibration, {"Label6", Caption, 6, 35}},
    {F::JoystickCalibration, {"Label7", Caption, 6, 36}},
    {F::JoystickCalibration, {"Label8", Caption, 6, 37}},

    // 11, joystick jogging TManJoyPanel.
    {F::JoystickJog, {"", Caption, 5, 11}},
    {F::JoystickJog, {"Maschinenkoordinaten", Caption, 6, 4}},
    {F::JoystickJog, {"Werkstueckkoordinaten", Caption, 6, 5}},
    {F::JoystickJog, {"endebtn", Caption, 3, 4}},
    {F::JoystickJog, {"stopbtn", Caption, 3, 1}},

    // 13, the job progress TPlottenPanel.
    {F::JobProgress, {"", Caption, 5, 13}},
    {F::JobProgress, {"Label1", Caption, 6, 27}},
    {F::JobProgress, {"Label7", Caption, 6, 63}},
    {F::JobProgress, {"Label3", Caption, 6, 66}},
    {F::JobProgress, {"Label5", Caption, 6, 2}},
    {F::JobProgress, {"StopBtn", Caption, 3, 1}},
    {F::JobProgress, {"WeiterBtn", Caption, 3, 19}},
    {F::JobProgress, {"ResetBtn", Caption, 3, 18}},

    // 14, the tool choice Twerkwaehlenform: Label1..Label10 and the two
    // group boxes follow rules.
    {F::ToolChoice, {"", Caption, 5, 14}},
    {F::ToolChoice, {"OkBtn", Caption, 3, 0}},
    {F::ToolChoice, {"OkBtn", Hint, 7, 34}},
    {F::ToolChoice, {"BitBtn1", Caption, 6, 58}},
    {F::ToolChoice, {"StopBtn", Caption, 3, 1}},
    {F::ToolChoice, {"BitBtn1", Hint, 7, 19}},
    {F::ToolChoice, {"BitBtn11", Hint, 7, 17}}, {F::ToolChoice, {"BitBtn12", Hint, 7, 17}},
    {F::ToolChoice, {"BitBtn13", Hint, 7, 17}}, {F::ToolChoice, {"BitBtn14", Hint, 7, 17}},
    {F::ToolChoice, {"BitBtn15", Hint, 7, 17}}, {F::ToolChoice, {"BitBtn16", Hint, 7, 17}},
    {F::ToolChoice, {"BitBtn17", Hint, 7, 17}}, {F::ToolChoice, {"BitBtn18", Hint, 7, 17}},
    {F::ToolChoice, {"BitBtn19", Hint, 7, 17}}, {F::ToolChoice, {"BitBtn20", Hint, 7, 17}},
    {F::ToolChoice, {"BitBtn31", Hint, 7, 18}}, {F::ToolChoice, {"BitBtn32", Hint, 7, 18}},
    {F::ToolChoice, {"BitBtn33", Hint, 7, 18}}, {F::ToolChoice, {"BitBtn34", Hint, 7, 18}},
    {F::ToolChoice, {"BitBtn35", Hint, 7, 18}}, {F::ToolChoice, {"BitBtn36", Hint, 7, 18}},
    {F::ToolChoice, {"BitBtn37", Hint, 7, 18}}, {F::ToolChoice, {"BitBtn38", Hint, 7, 18}},
    {F::ToolChoice, {"BitBtn39", Hint, 7, 18}}, {F::ToolChoice, {"BitBtn40", Hint, 7, 18}},
    {F::ToolChoice, {"SpeedBtn1", Hint, 7, 15}},

    // 16, digitizing TMessForm.
    {F::Digitizing, {"", Caption, 5, 19}},
    {F::Digitizing, {"GroupBox1", Caption, 6, 73}},
    {F::Digitizing, {"GroupBox2", Caption, 6, 80}},
    {F::Digitizing, {"Label1", Caption, 6, 75}},
    {F::Digitizing, {"Label2", Caption, 6, 76}},
    {F::Digitizing, {"Label3", Caption, 6, 78}},
    {F::Digitizing, {"Label4", Caption, 6, 81}},
    {F::Digitizing, {"Label5", Caption, 6, 82}},
    {F::Digitizing, {"Label6", Caption, 6, 83}},
    {F::Digitizing, {"Label7", Caption, 6, 84}},
    {F::Digitizing, {"Label9", Caption, 6, 77}},
    {F::Digitizing, {"Label13", Caption, 6, 79}},
    {F::Digitizing, {"Label24", Caption, 6, 74}},
    {F::Digitizing, {"cbvorrueck", Caption, 6, 86}},
    {F::Digitizing, {"cbmvorrueck", Caption, 6, 86}},
    {F::Digitizing, {"cbkreuz", Caption, 6, 85}},
    {F::Digitizing, {"LadBtn", Caption, 3, 24}},
    {F::Digitizing, {"SpeichBtn1", Caption, 3, 25}},
    {F::Digitizing, {"SpeichBtn2", Caption, 3, 25}},
    {F::Digitizing, {"StartBtn", Caption, 3, 23}},
    {F::Digitizing, {"StopBtn", Caption, 3, 1}},
    {F::Digitizing, {"EndeBtn", Caption, 3, 4}},
    {F::Digitizing, {"AnfahrBtn1", Caption, 3, 26}},
    {F::Digitizing, {"AnfahrBtn2", Caption, 3, 26}},
    {F::Digitizing, {"StartBtn", Hint, 7, 24}},
    {F::Digitizing, {"StopBtn", Hint, 7, 25}},
    {F::Digitizing, {"EndeBtn", Hint, 7, 26}},
    {F::Digitizing, {"minvertbtn", Hint, 7, 27}},
    {F::Digitizing, {"mduprebtn", Hint, 7, 28}},
    {F::Digitizing, {"mduplibtn", Hint, 7, 29}},
    {F::Digitizing, {"mdupobbtn", Hint, 7, 30}},
    {F::Digitizing, {"mdupunbtn", Hint, 7, 31}},

    // 17, the file list TFileList.
    {F::FileList, {"", Caption, 5, 20}},

    // 19, the message with picture TEMeldForm.
    {F::PictureMessage, {"", Caption, 5, 4}},
    {F::PictureMessage, {"OKBtn", Caption, 3, 0}},

    // 20, teach-in TTeachinForm.
    {F::TeachIn, {"", Caption, 5, 22}},
    {F::TeachIn, {"rbHPGL", Caption, 6, 91}},
    {F::TeachIn, {"rbBohren", Caption, 6, 92}},
    {F::TeachIn, {"rbDINISO", Caption, 6, 93}},
    {F::TeachIn, {"RadioButton11", Caption, 6, 94}},
    {F::TeachIn, {"RadioButton12", Caption, 6, 95}},
    {F::TeachIn, {"CheckBox1", Caption, 6, 98}},
    {F::TeachIn, {"CheckBox2", Caption, 6, 99}},
    {F::TeachIn, {"Label1", Caption, 6, 100}},
    {F::TeachIn, {"Button1", Caption, 3, 32}},
    {F::TeachIn, {"Button2", Caption, 3, 31}},
    {F::TeachIn, {"Button3", Caption, 3, 33}},
    {F::TeachIn, {"Button7", Caption, 3, 34}},
    {F::TeachIn, {"Button4", Caption, 3, 35}},
    {F::TeachIn, {"Button5", Caption, 3, 36}},
    {F::TeachIn, {"Button6", Caption, 3, 37}},
    {F::TeachIn, {"BitBtn1", Caption, 3, 38}},
    {F::TeachIn, {"EndeBtn", Caption, 3, 39}},

    // 21, the start-from dialog Tstartab.
    {F::StartFrom, {"", Caption, 5, 23}},
    {F::StartFrom, {"RadioButton1", Caption, 6, 103}},
    {F::StartFrom, {"RadioButton2", Caption, 6, 104}},
    {F::StartFrom, {"RadioButton3", Caption, 6, 105}},
    {F::StartFrom, {"RadioButton4", Caption, 6, 106}},
    {F::StartFrom, {"BitBtn1", Caption, 3, 23}},
    {F::StartFrom, {"BitBtn2", Caption, 3, 3}},
    {F::StartFrom, {"Label1", Caption, 6, 107}},

    // 22, the stopwatch Tuhrform.
    {F::Stopwatch, {"", Caption, 5, 24}},
    {F::Stopwatch, {"BitBtn1", Caption, 3, 40}},
    {F::Stopwatch, {"BitBtn2", Caption, 3, 41}},
    {F::Stopwatch, {"BitBtn3", Caption, 3, 42}},

    // 23, the position window TPosInfo.
    {F::PositionWindow, {"", Caption, 5, 26}},
};

}  // namespace

// The span views kRows itself, which has static storage, so it copies nothing and stays valid for
// the whole run; its length follows the array, so a row added there needs no count changed here.
// Rows of all forms come back together, and a reader has to pick those whose form matches. Form
// and component alone do not identify a row: SpeichernButton of ManualJog has one row for its
// caption (6, 13) and another for its hint (7, 32), and in ToolChoice the two rows of BitBtn1 are
// not even neighbours. A search that stops at the first match would lose the second text.
std::span<const TFormTextRow> FormTextTable() { return kRows; }

// Map a form through this before comparing it with the rows' form: no row carries StartQuestion,
// so a search with the unmapped value finds nothing and that window would get no texts from the
// table. For example, StartQuestion becomes Question, whose four rows give the window caption (5,
// 0) and the buttons BitBtn2 (3, 0), BitBtn1 (3, 2) and BitBtn3 (3, 3). Every other value comes
// back unchanged, also one that has no rows, so the result is no proof that texts exist. Mapping
// twice gives the same form as mapping once.
TUiForm FormOfTexts(TUiForm form) { return form == TUiForm::StartQuestion ? TUiForm::Question : form; }
