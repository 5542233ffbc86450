// The main window's commands: each checks its guards in order, asks the
// operator where needed (the save, homing and job-limit questions, TFrage),
// sets the request of a program state and pushes it. None drives the machine
// itself. The window's menu items and buttons call them by name; tests call
// them directly.
#pragma once

#include <cstdint>

// The save question: asked when parameters were changed and the controller
// does not keep them (PCC 0); OK saves. False when the operator cancelled or
// the save failed, which ends the command that asked (the exit too). The changed flag stays set when the
// save failed or the operator cancelled, so nothing is lost unasked.
bool AskSaveChangedParameters();
// The job-limit question before a start: true to go on. OK on code 3 lowers
// the tool lift (TLIFT := UZ - ABNZ). The start-from command does not ask
// about code 6.
bool AskJobLimits(bool startFrom);
// The homing question: 1 OK, 7 No (not offered with FORCEHOM), 2 cancel;
// psQuestion is current while it is open.
int32_t AskHomingQuestion();

// Datei
void Oeffnen1Click();
void Oeffnen2Click();
void DateiInfoClick();
void Editor1Click();
// The exit, from whatever state runs: what that state may have set moving
// gets the stop first (StopBeforeLeaving), then the session-end macro runs
// or the window closes. An exit while leaving (the session-end macro the
// first one started still runs) stops and closes: the macro never starts
// again.
void Beenden1Click();
// Leaving the program (the exit, the window's closing): the stop of the
// link's loss as far as the port lets a line out (StopOnLeaving,
// core/link/link_loss.h: a running job stops with "D0" and its outputs off,
// any other state but idle and a loaded file gets "@B", with the zero speeds
// when a joystick jog is among the states; the spindle and the coolant go
// off wherever they are on); then every state is popped and psIdle set, so
// that none of the states runs on.
void StopBeforeLeaving();
// Parameter: false when the files could not be written (error 41 shown).
bool ParamSichernClick();
void ParamSichernalsClick();
void Laden1Click();
void ParameterBtnClick();
// The parameter pages by their menu item (Koordinaten1, Sonstige1, ...).
void ParamPageClick(const char* item);
void werk1Click(int32_t tool);
// Fahren
void Referenz1Click();
void rehomingClick();
void Manuell1Click();
void joystickbtnClick();
void Start1Click();
void Startab1Click();
void NullpunktXY1Click();
void Parken1Click();
void flaecheClick();
void teachinClick();
void SpannzangebtnClick();
// Sonderfunktionen
void SIGNALTEST1Click();
void Motortest1Click();
void Steuerung1Click();
void joycal1Click();
void paramresetClick();
// Hilfe: topic "bedienung" (HelpBtn), "verzeichnis" (Index1), "haftung" (Haftung1).
void HelpClick(const char* topic);
// Preview tool bar, by the button's name.
void zoombtnClick(const char* button);
void drehbtnClick();
void ansichtbtnClick(const char* button);
// Ctrl+N (character 14) and the keys "s" and "k" of the main window.
void FormKeyPress(char key);

// The view fitting's undo store is empty again.
void ResetMainCommands();
