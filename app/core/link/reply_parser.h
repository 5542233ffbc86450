// Link supervision and the receive side: keep-alive, reconnect polling, the
// receive ring, and the parse of event bytes, key lines, position lines and
// reply lines. The parser only latches what the controller reported
// (core/base/controller_status.h, the key queue); the program states act on it.
#pragma once

#include <cstdint>

// Link supervision: gMsClock of the last reply line and of the last poll
// while offline.
extern int32_t gLastReplyTime;
extern int32_t gLastOfflinePoll;

// One pass of supervision, receive and parse; never waits.
void PollController();
// The last reply line: up to 100 characters, CR, NUL.
const char* LastReply();
// The reply that arrived is a controller error ("*" and its number): the
// controller refused the line it answers. An answer all the same: a wait
// for that line's result ends on it, and the link is not lost.
bool ReplyRefused();
// gCommandNumber := 2 and push psCommand: the connect sequence, pushed by
// the link's supervision above whatever the loss left. Lines that act are
// held back until it has completed (gConnectPending).
void StartConnect();

// While a modal box holds the tick: what the controller sent is taken from
// the link and kept for the parse after the box (the state under the box
// waits for its replies), and read only for the hood's event byte. True
// when the hood's opening (byte 8) is among the bytes not parsed yet.
bool HoodOpeningArrived();

// The link's keep-alive while a modal box holds the tick, with nothing of
// the parse: StartSupervisionUnderBox at the first tick the box holds, then
// LinkSilentUnderBox at every one. Online, what the controller sent is taken
// from the link and kept for the parse after the box; every reply line that
// ends among it counts as a reply (gLastReplyTime), as the parse will count
// it; "@X\r" goes out after 750 ms without sending, as outside the box (its
// answer is parsed after the box; gReplyArrived is left as it is). True when
// no reply came for 1500 ms: the caller takes the link offline. Offline it
// does nothing (the reconnect waits for the box's end). A box may stay open
// longer than the receive ring holds: once it is full, what the parse after
// the box does not need is left out of it (a line that a later one of its
// kind repeats, an event byte repeated later, the bytes of a line beyond
// what its buffer keeps), so that the controller is read on and a silence
// is counted however long the box stays open.
void StartSupervisionUnderBox();
bool LinkSilentUnderBox();

// The link's silence counts from now: the keep-alive's send and reply times
// and every reply watchdog (RestartStepWatchdogs) start afresh.
void RestartLinkSilence();

// What the link received and has not parsed yet is dropped, with the lines
// begun: a link opened again starts with what its controller sends.
void DropReceivedBytes();

// Back to the state at program start (empty ring, no line begun).
void ResetReplyParser();
