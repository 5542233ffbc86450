// A script that operates the program as a user would, for the program's own
// end-to-end tests and the screenshots: named by TORVIK_UI_SCRIPT, one step a
// line ('#' starts a comment line), each run once what it waits for holds
// (looked at every 50 ms). A test waits for the state it checks, never for a
// time: on a busy machine any time may be too short.
//   wait online | wait loaded | wait job | wait jobend   the condition
//   wait manual                                           manual jogging at rest
//   wait digitize [<first>-<last>]                        digitizing at rest, its window waiting; or
//                                                         in one of these sub-steps (a single number too)
//   wait offline                                          the link counts as offline
//   wait connected                                        online, no command chain on top (a
//                                                         reconnect ended), whatever state runs below
//   wait state <n>                                        program state n is the current one
//   wait moving                                           the controller last reported motion
//   wait element <n>                                      the controller reported a job's element
//                                                         counter ("@N") at n or beyond: where the
//                                                         machine is in a job, whose positions the
//                                                         program does not follow
//   wait spindle                                          the spindle is on (by hand, in a job's output
//                                                         byte, or switched by a line that went out)
//   wait window <name>                                    the modal window of that name is shown
//   touch <path>                                          the file is made (a cue for the test's
//                                                         controller: a key it sends then)
//   hold                                                  the next message box stays open, the
//                                                         program's timers running, until the
//                                                         hood's opening has reached the link, or
//                                                         the link is offline, and the spindle,
//                                                         the coolant and the dosing are off (at
//                                                         most 10 s); the steps after it run
//                                                         while it is open
//   letgo                                                 the held box closes now ("box let go")
//   wait idle                                             at rest (idle or a loaded file, nothing
//                                                         above it), online or offline
//   wait hood                                             the protective hood counts as open
//   wait sent <line>                                      the program has sent the line (without its
//                                                         CR; a last '*' stands for any rest), after
//                                                         the line the last "wait sent" found
//   wait box <text>                                       a message box whose text holds the text has
//                                                         been shown, after the box the last
//                                                         "wait box" found
//   wait position <axis> below|above <mm>                 the machine position of X, Y, Z or U in
//                                                         millimetres, as the controller reports it
//                                                         after the step began (a report that changed
//                                                         the position known then)
//   click <component>                                     a menu item or button, once it is shown and
//                                                         enabled; the next step waits for the click
//   press <button> | release <button>                     the mouse on a button, once it is shown and enabled
//   keydown <key> | keyup <key>                           a key held, let go: a character, or KP and a
//                                                         digit for the numeric keypad (KP6)
//   type <field> <text>                                   the text typed into the field (once it is shown
//                                                         and enabled), which is then left
//   choose <box> <index>                                  the item (0 the first) chosen in the list box,
//                                                         once it is shown and enabled
//   file <path>                                           the next file dialog's answer
//   answer <window> <result>                              the next such window answered unseen
//   shot <name>                                           "shot <name>" to standard output, then 1 s pause
//   sleep <ms>                                            a pause, for the pictures of the screenshot
//                                                         scripts only (scripts/ui-session.sh refuses
//                                                         it in a test)
//   quit                                                  the main window closes (as the operator can
//                                                         only once no modal window is shown: wait for
//                                                         rest first, or the window left keeps the
//                                                         program running)
// A step that still waits after 120 s gives up: "script: gave up at <step>"
// to standard output, and the program ends at once (exit code 3); so does a
// program that still runs 120 s after "quit" ("script: gave up the program
// still runs after quit"). TORVIK_UI_SCRIPT_GIVE_UP_MS sets another time
// than 120 s (in milliseconds), for the test of the giving up. With
// TORVIK_UI_SCRIPT_TRACE set, each step is written there as it runs
// ("script: <step>").
// Components are looked up in the modal window shown, then in the main
// window: the first of that name that is shown and enabled. Every other
// window is shown as in the program; message boxes are answered with their
// first button and written to standard output ("box <text>").
#pragma once

#include <memory>

class TTorvik;
namespace platform {
class MessageBoxService;
}

class TUiScript {
 public:
  // Nothing when TORVIK_UI_SCRIPT is not set; otherwise the script, its
  // dialog service installed and its timer running.
  static std::unique_ptr<TUiScript> FromEnvironment(TTorvik& window);
  // The message boxes before the main window exists (a start that is
  // refused, the controller's start inside the window's): under a script,
  // written to standard output ("box <text>") and answered with their first
  // button, as the script's own; nullptr without one.
  static std::unique_ptr<platform::MessageBoxService> StartBoxesFromEnvironment();
  virtual ~TUiScript() = default;
};
