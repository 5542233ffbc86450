// A script that operates the program as a user would, for the program's own
// end-to-end test and the screenshots: named by TORVIK_UI_SCRIPT, one step a
// line, each run once its wait condition holds (checked every 50 ms):
//   wait online | wait loaded | wait job | wait jobend   the condition
//   wait manual                                           manual jogging at rest
//   wait digitize [<first>-<last>]                        digitizing at rest, its window waiting; or
//                                                         in one of these sub-steps (a single number too)
//   wait offline                                          the link counts as offline
//   wait connected                                        online, no command chain on top (a
//                                                         reconnect ended), whatever state runs below
//   wait box <word>                                       the next message box whose text holds the
//                                                         word has been shown (earlier ones passed over)
//   wait state <n>                                        program state n is the current one
//   wait moving                                           the controller last reported motion
//   wait spindle                                          the spindle is on (by hand, in a job's output
//                                                         byte, or switched by a line that went out)
//   wait window <name>                                    the modal window of that name is shown
//   touch <path>                                          the file is made (a cue for the test's
//                                                         controller: a key it sends then)
//   hold                                                  the next message box stays open, the
//                                                         program's timers running, until the
//                                                         hood's opening has reached the link and
//                                                         the spindle, the coolant and the dosing
//                                                         are off (at most 10 s)
//   click <component>                                     a menu item or button
//   press <button> | release <button>                     the mouse on a button
//   keydown <key> | keyup <key>                           a key held, let go: a character, or KP and a
//                                                         digit for the numeric keypad (KP6)
//   type <field> <text>                                   the text typed into the field, which is then left
//   sleep <ms>                                            a pause
//   file <path>                                           the next file dialog's answer
//   answer <window> <result>                              the next such window answered unseen
//   shot <name>                                           "shot <name>" to standard output, then 1 s pause
//   quit                                                  the main window closes
// Components are looked up in the modal window shown, then in the main window.
// Every other window is shown as in the program; message boxes are answered
// with their first button and written to standard output ("box <text>").
#pragma once

#include <memory>

class TTorvik;

class TUiScript {
 public:
  // Nothing when TORVIK_UI_SCRIPT is not set; otherwise the script, its
  // dialog service installed and its timer running.
  static std::unique_ptr<TUiScript> FromEnvironment(TTorvik& window);
  virtual ~TUiScript() = default;
};
