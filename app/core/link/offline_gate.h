// What a lost link holds back: from the moment the link goes offline until a
// connect sequence has completed, no line that moves, homes or switches an
// output on leaves for the controller, whoever sends it. A state the loss
// left behind (a homing under its macro, a mode's next step, a window's
// button) may still believe its controller is there, and a controller that
// answers the offline poll gives it the reply it waits for; the controller
// it would reach may have restarted, its count and reference gone. The
// connect's own lines, the queries, the stops and every output switched off
// still go. The rule holds where every line leaves (SendCommand,
// core/link/serial_link.h); the table of core/link/line_kinds.h tells what a
// line does.
#pragma once

#include <cstdint>

// Whether the link takes a line that acts: online, and the connect
// sequence that brought it online has completed (gConnectPending clear).
// An activity that outlived the link holds them back too while it ends
// (below).
bool LinkTakesActingLines();

// A connect brought the link back, or a status showed that the controller
// restarted behind a link that stayed up (core/link/reply_parser.h): an
// activity that was open then (a move waiting for its end, the manual
// panel, digitizing) goes on with a controller whose word was lost (a
// move's end, a restart that dropped its count). It ends as when the lost
// link held one of its lines back (LatchLinkLost): the dispatcher stops it
// before its next step. The machine stands (the connect stopped it and read
// it standing, a restarted controller stands), so every move sent before
// has ended (gEvMoveDone). The activity ends without a move of its own: from
// here until it has come to rest (SettleActivityEnd), every line that moves,
// homes or switches an output on is held back as on a lost link, whoever
// sends it, and a mode's ending asks MovesOnItsOwn before its way back, lift
// or park, which stays undone; the operator moves next. At rest nothing
// waits: the event stays as the controller left it.
void EndActivityThatOutlivedTheLink();
// The activity that outlived the link is still ending (above).
bool ActivityEndsWithoutMoves();
// Whether a mode may make a move of its own now (a way back, a lift): the
// hood lets it (core/link/hood_gate.h) and no activity ends after a
// reconnect.
bool MovesOnItsOwn();
// After every step of the dispatcher: the ending above is over once the
// stop it latched has been taken and the state that owns the motion stands
// by its table (core/link/link_loss.h: MotionMayRun) or is gone.
void SettleActivityEnd();

// Whether the link holds the line back: it does not take lines that act,
// or an activity that outlived the link ends (above), and the line moves,
// homes or switches an output on. A text of
// several lines is held when one of them is.
bool OfflineHoldsLine(const char* line);

// A line held back (SendCommand): the protocol trace names it, the count
// below grows, and the activity that owns the motion is to end before its
// next step (LatchLinkLost, core/base/controller_status.h): the
// dispatcher ends it as the hood's opening would, the job excepted, which
// the loss of the link stopped itself. A command chain ends at once
// (CommandStep) rather than wait for the reply that will not come; a macro
// does not run on a lost link (RunMacroStep).
void RefuseOfflineLine(const char* line);
// How many lines the lost link held back since the program started.
uint32_t OfflineRefusals();

// The link went offline (an ending above has nothing more to end: the next
// connect starts its own), or the program starts: no activity ends.
void ForgetActivityEnd();
void ResetOfflineGate();
