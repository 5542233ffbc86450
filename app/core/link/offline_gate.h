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

// Whether the link takes a line that acts: online, and the connect sequence
// that brought it online has completed (gConnectPending clear).
bool LinkTakesActingLines();

// Whether the link holds the line back: it does not take lines that act
// (above), and the line moves, homes or switches an output on. A text of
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
