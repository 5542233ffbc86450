// Teach-in, program state psTeachIn: the operator builds a small program by
// moving the machine. For every point teach-in hands over to manual jogging
// (psManual); when jogging ends, the position reached becomes one line of
// HPGL, a drill list or DIN/ISO, relative to the taught zero point. Lines of
// tools, spindle, coolant, feed and program end are added by the window's
// buttons, and the list is saved as a text file ending with its marker line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Current sub-step; 10 idle.
extern int32_t gTeachInSubStep;

// The marker line the list always ends with; new lines go before the
// selected line.
inline constexpr const char* kTeachInMarker = "   ";

void TeachInStep();
// The window's timer: shows the window once it is requested and no
// controller error is pending.
void ShowTeachInForm();
// The modal window has closed: teach-in ends.
void TeachInWindowClosed();

// The window's buttons.
void StartRecording();             // Button1 "Teachin starten"
void TeachZeroPoint();             // Button2 "Nullpunkt anfahren"
void TeachLine();                  // Button3 "Linie fahren"
void TeachArc();                   // Button7 "Kreisbogen"
void TakeOverPosition();           // Button4 "übernehmen"
void DeleteTeachInLine();          // Button5 "löschen"
void AddProgramEnd();              // Button6 "Programmende"
void SelectTeachInTool(int32_t tool);     // RadioButton1..10
void SetTeachInSpindle(bool on);          // CheckBox1
void SetTeachInCoolant(bool on);          // CheckBox2
void SelectTeachInRapid(bool rapid);      // RadioButton11 (true) and RadioButton12
void SetTeachInFeed(double feed);         // VarEdit1 left
void SelectTeachInLine(int32_t index);
// BitBtn1 "Speichern": asks for the file and writes the list.
void SaveTeachIn();
// EndeBtn: offers to save an unsaved list first, then closes the window.
void EndTeachIn();
// The controller's keypad during idle.
void TeachInKeys();

// Inserts a line before the selected one.
void AddTeachInLine(const std::string& line);
const std::vector<std::string>& TeachInLines();
bool TeachInSaved();

void ResetTeachIn();
