// The loss of the link while the machine may move: the one answer to "may a
// motion be running?" for every program state, and the one place the link
// goes offline (TakeLinkOffline), which sends the stop first. The keep-alive's
// silence, every reply watchdog's error 100 (ReportLinkBroken) and a connect
// that finds no controller pass it; a failed write ends in the keep-alive's
// silence. A connection made again begins with its own stop.
#pragma once

#include <cstdint>

// The program states in which this program moves nothing itself: idle, a
// file loaded, the joystick's calibration, the teach-in (it hands jogging
// over to the manual mode) and the machine-type set-up. Every other state
// answers through its own table (the machine modes' and the job's sub-step
// tables, a macro's steps); a state nobody answers for counts as moving.
bool StandingProgramState(int32_t state);

// Whether a motion may be running in the current program state: a state
// known to stand answers no, the machine modes and the job answer for their
// states, a macro answers for itself and for the state it serves. A command
// chain or a question window owns no motion: the state they were pushed
// above answers (the job's moves go on while a chain switches its spindle).
bool MotionMayRun();

// When a motion may run (above), the stop through StopWhateverMoves (while
// the port is open): for the joystick's speed jog with the zero speeds; a
// running job also switches the spindle and its outputs off and keeps its
// resume point (StopJobOnLinkLoss), also below a macro; a macro of its own
// is stopped and cancelled (CancelMacro); a job below the state that owns
// the motion stops as a running job does (StopJobBelowOnLinkLoss). Then,
// whatever the state, every output the program knows on goes off at once,
// whoever switched it (by
// hand, gSpindleOn and gCoolantOn; in the job's output byte; or any line
// that switched it, core/link/output_record.h): "@Q242,0" and the like, the
// coolant, the dosing and the spindle first; the program's own state shows
// them off; the collet keeps the tool. True when a running job was stopped:
// it reports the loss itself as it ends.
bool StopOnLinkLoss();
// A job below the state that owns the motion (`owner`, its depth on the
// stack: the tool the job measures, the park between its runs) that may
// move stops as on the link's loss (StopJobOnLinkLoss): its resume point
// kept, and it ends reporting the loss once the state above it has ended,
// never through its own stop, whose end would lift and switch its outputs
// on again in a count the controller may have lost. True when it stopped so.
bool StopJobBelowOnLinkLoss(int32_t owner);
// The same stop as the program ends (the exit, the window's closing, the
// session's end): a running job stops as on the link's loss, but ends
// (StopJobOnLeaving); outside idle and a loaded file "@B" goes out even
// where the machine stands by the tables, with the zero speeds when a
// joystick jog is among the states; the outputs as above.
void StopOnLeaving();

// A modal box opened inside the tick holds it (SystemTick): no state steps
// and nothing is parsed until it closes. At the first tick a box holds (which
// also starts the keep-alive's watch under it, StartSupervisionUnderBox in
// core/link/reply_parser.h), a motion that may run
// (above) is stopped: StopWhateverMoves, with the zero speeds for the
// joystick's speed jog. A box raised where the machine stands stops nothing.
// HeldTickStops counts these stops, so that the state that raised the box
// can take its motion as stopped once the box closes.
void StopUnderHeldTick();
uint32_t HeldTickStops();
// Every tick a box holds watches the hood: open, or its opening among what
// the controller sent (HoodOpeningArrived, read without taking a reply from
// the state under the box), the hood's stop runs at once, once per box: a
// motion that may run is stopped (above), and the spindle, the coolant and
// the dosing go off wherever they are on, as on the link's loss. A spindle a
// job keeps turning at its program pause (M00, its question open) turns on
// while the hood stays shut. The state's own abort follows after the box,
// when the parse finds the hood's byte.
// Every such tick also keeps the link's keep-alive (LinkSilentUnderBox): a
// controller silent for 1500 ms under the box is a lost link, and its stop
// (TakeLinkOffline: the stop of what may run, every output off) runs at once
// under the box; a controller that answers keeps the link online however
// long the box stays open.
void WatchUnderHeldTick();

// The outputs at the protective hood's opening (the dispatcher, after the
// hood's stop of what runs) and at a macro's end on a controller error: every output the record knows on goes off at
// once ("@Q242,0" and the like), whoever switched it; the collet keeps the
// tool. What the program shows and keeps stays for the stops of the states
// that switched them: the job's output byte (its stop switches its outputs
// off after it kept them for a resume), the manual panel's and the signal
// test's switches (their stops switch the spindle's value and the coolant
// off too, and show them off).
void SwitchRecordedOutputsOff();

// The stops of the link's loss, of the program's end and of a stop given up
// (core/link/stop_watch.h): every output the program knows on goes off at
// once, whoever switched it: by hand (the manual panel, the signal test:
// gSpindleOn, gCoolantOn), in the job's output byte (a job, its macros, a
// tool change's macros, which loses them too: its stop has kept them for a
// resume first), or by any line the record learned it from (a macro's
// output command, the job's M-code outputs, the pin test). Whatever the
// port still lets out, the program counts them off, so that nothing
// switches them on again by itself once the link is back; the connect
// switches 242 and 243 off as well.
void SwitchEveryOutputOff();

// The one way the link goes offline: StopOnLinkLoss, then GoOffline; no
// stop is watched any more (ForgetStop, core/link/stop_watch.h). True
// as StopOnLinkLoss. Called again while its stop is at work (a box raised
// inside it, whose held ticks watch the link), it does nothing (false).
bool TakeLinkOffline();
// A reply watchdog expired: the link goes offline (TakeLinkOffline, with
// its stop), then error 100 ("Verbindung abgebrochen") shows, unless a job
// the loss stopped reports it as it ends. Error 100's box is only a display:
// the link is offline before it shows, whichever way the error came.
void ReportLinkBroken();
