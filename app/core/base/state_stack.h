// The program-state stack: the state whose step the dispatcher runs on each
// system-timer tick, and the states it returns to.
#pragma once

#include <cstdint>

enum TProgramState : int32_t {
  psIdle = 0,
  psFileLoaded = 1,
  psHoming = 3,
  psManual = 4,
  psCommand = 5,
  psPositionMove = 6,
  psJob = 7,
  psSpecial = 8,
  psJoystickCalibrate = 9,
  psJoystickMove = 10,
  psMacro = 12,
  psToolChange = 13,
  psQuestion = 14,
  psDigitize = 15,
  psTeachIn = 16,
  psMachineType = 17,
};
inline constexpr int32_t kHighestProgramState = psMachineType;

enum TStateOp : int32_t { soPush = 0, soPop = 1, soSet = 2, soGet = 3, soPeek = 4 };

inline constexpr int32_t kStateStackSize = 256;

extern int32_t gProgramState;
extern int32_t gStateStack[kStateStackSize];  // index 0 is the oldest
extern int32_t gStateDepth;                   // 0..256

// Push, pop, set, get or peek; the state argument is used by soPush and soSet.
// A full push (error 3), a push the at-rest rule refuses (PushState, below)
// or an empty pop (error 2) changes nothing.
int32_t StateStackOp(int32_t op, int32_t state = 0);

// Whether a program state acts on the machine once it runs: every state but
// idle, a loaded job and a question (a command chain switches outputs and
// sets the controller up; a state nobody knows acts).
bool StateActs(int32_t state);

// Who pushes. A state's step pushes for that state (the job's own tool
// change, homing, macros, chains and questions; a mode's jogging or chains;
// a chain's session macro); so does a window or a key of a running state
// for it (the manual panel's outputs, the signal test's collet, the job's
// tool-change message); the link's supervision pushes its connect. Every
// other push is the operator's: a main-window command, a window or a
// question opened at rest (the tool window, the parameter dialog, the
// limits question), which stay usable when something starts underneath.
enum class TPusherKind : int32_t { Operator, Step, State, LinkSupervision };
struct TPusher {
  TPusherKind kind = TPusherKind::Operator;
  int32_t value = 0;  // Step: the stepping state's depth; State: the state
};
inline TPusher StepPusher(int32_t depth) { return {TPusherKind::Step, depth}; }
inline TPusher StatePusher(int32_t state) { return {TPusherKind::State, state}; }
inline TPusher LinkSupervisionPusher() { return {TPusherKind::LinkSupervision, 0}; }

// The pusher of every push made while the scope lives (the innermost one
// counts); outside every scope the operator pushes.
class TPushScope {
 public:
  explicit TPushScope(TPusher pusher);
  ~TPushScope();
  TPushScope(const TPushScope&) = delete;
  TPushScope& operator=(const TPushScope&) = delete;

 private:
  TPusher outer_;
};
TPusher CurrentPusher();

// The at-rest rule, where every state is pushed: a state that acts
// (StateActs) is refused when pushed above a state that acts and was
// already there at the last step the dispatcher ran (one pushed since, by
// the same command, has not begun: a job and the homing on top of it),
// unless the pusher pushes it for itself: a state's step or window for that
// state (above it only its own chains and questions, or states pushed
// since), the link's supervision always. The operator pushes only onto a
// program at rest. A refused push changes nothing, sends nothing and writes
// the trace note "State <n> refused: <m> runs" (once for a run of them
// between two steps that leave the stack as it was); false then. A full
// stack refuses too (error 3).
bool PushState(int32_t state);
// Whether PushState would refuse `state` now by the at-rest rule.
bool PushRefused(int32_t state);
// The dispatcher is about to run a step: the stack as it is counts as
// begun for the at-rest rule.
void SettleStateStack();

// A command chain or a question window owns no motion: the motion that runs
// while one is on top belongs to the state it was pushed above (a job's
// moves go on while a chain switches its spindle).
bool OwnsNoMotion(int32_t state);
// The depth of the state that owns the motion (gStateDepth: the current
// one; 0: the oldest): the current state, or below command chains and
// questions the state they were pushed above; -1 when the stack holds only
// those. The one walk the stop on a lost link and the hood's stop share.
int32_t MotionOwnerDepth();
// The state at `depth` (gStateDepth: the current one); -1 outside the stack.
int32_t StateAtDepth(int32_t depth);

// The states whose own steps run macros (psMacro pushed above them by the
// state's step): each stops its own motion, ends itself and takes a
// controller error on itself, so a macro it runs leaves these to it. Every
// other macro (the session's start and end) is one of its own.
inline constexpr int32_t kStatesThatRunMacros[] = {psJob, psToolChange, psHoming};
bool StateRunsMacros(int32_t state);

// Nothing runs: the program is idle or has a job loaded (psIdle,
// psFileLoaded). Only then do the main window's commands, its keys and the
// controller's keys start an activity.
bool ProgramAtRest();

// Whether the dispatcher has run a step of the state at `depth` (0 the
// oldest, gStateDepth the current one) since it was pushed or set: a state
// pushed to run after the one above it (a job under its homing) has not.
bool StateStarted(int32_t depth);
// The dispatcher runs the current state's first step.
void MarkCurrentStateStarted();

// Back to psIdle with an empty stack.
void ResetStateStack();
