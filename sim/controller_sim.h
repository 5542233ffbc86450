// A scripted axis controller for tests. It speaks the controller protocol: "@"
// master commands in every mode, "@M" mode switches, "#" and "&"
// configuration lines in mode 0, "$" lines in mode 1, the job lines of mode 2
// (taken without a reply into a buffer that runs a few lines a tick, with the
// buffer-full and room-again event bytes 3 and 2 and the "@N" counter of the
// "E" element marks), CR acknowledgements, "*nnn" error replies and event bytes. Each test sets what the controller is
// (version, configuration values, signal assignments, kept parameters) and how
// it behaves (silence, scripted errors, reply delays in ticks), then attaches
// it to a transport: the fake library, which hands it every byte the link
// sends, or the master side of a pty. Ticking it once per program tick
// delivers delayed replies and, on the pty, moves bytes both ways.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class PtyController;

class ControllerSim {
 public:
  struct Signal {
    int32_t port = 0;  // 0: no pin
    int32_t bit = 0;
    int32_t level = 0;
  };
  // Per axis X, Y, Z, 4th: resolution pair, direction logic, backlash,
  // reference offset, and the per-axis maximum speed, ramp and start speed.
  struct Axis {
    int32_t numerator = 1000;
    int32_t denominator = 1000;
    int32_t direction = 0;
    int32_t backlash = 0;
    int32_t offset = 0;
    int32_t maxSpeed = 10000;
    int32_t ramp = 250;
    int32_t startSpeed = 2000;
  };

  // A current controller: version "1.60/40R", mode 0, not referenced, every
  // configuration number it knows at its default, no signal assigned.
  ControllerSim();
  ~ControllerSim();
  ControllerSim(const ControllerSim&) = delete;
  ControllerSim& operator=(const ControllerSim&) = delete;

  // --- What the controller is ---
  std::string version = "1.60/40R";         // after "@V" in the reply to "@V1"
  std::string identification = "000000001"; // reply to "@V4"
  int32_t mode = 0;
  bool referenced = false;
  int32_t positions[4] = {};  // reported by "@P", set by "#P" and "$C"
  Axis axes[4];
  int32_t maxSpeed = 15000;  // global "&M", "&R", "&S"
  int32_t ramp = 250;
  int32_t startSpeed = 3000;
  int32_t feedOverride = 100;  // percent
  int32_t spindleOverride = 100;
  // "&C"/"#C" numbers the controller knows; others are refused with error 21.
  std::map<int32_t, int32_t> config;
  std::map<int32_t, Signal> inputs;  // assigned signals; others read ",000h,0,0"
  std::map<int32_t, Signal> outputs;
  std::map<int32_t, bool> inputStates;   // "@I n"
  std::map<int32_t, bool> outputStates;  // "@Q n", switched by "@Q n,c"
  // The outputs as the machine has them: a job's lines switch them as they
  // run, so that "@B" leaves them as the lines run before it left them (the
  // lines still waiting are dropped); every other line as it is taken.
  std::map<int32_t, bool> machineOutputs;
  // A tool-length sensor: reported by configuration 490.
  void AddLengthSensor() { AddProbeInput(490); }
  // The digitizing option (configuration 486) with its probe.
  void AddDigitizingProbe() { AddProbeInput(486); }
  // The option `configuration` reports, its switch on input 221, which
  // configuration 35 watches.
  void AddProbeInput(int32_t configuration) {
    config[configuration] = 1;
    config[35] = 1;
    inputs[221] = {0x379, 6, 0};
  }
  // A controller that keeps the machine parameters answers "&V n" and takes "#V n,v".
  bool keepsParameters = false;
  std::map<int32_t, int32_t> parameters;
  // Digits of the "@M" reply: 2 as the protocol says, 1 for controllers that send "@M1".
  int32_t modeReplyDigits = 2;

  // --- Job mode (mode 2) ---
  // Accepted job lines wait in the buffer and run at this many lines a tick;
  // a run move line advances the positions, and the element counter counts
  // the "E" marks once "#C43,1" switched them on, else every counted command.
  int32_t jobLinesPerTick = 4;
  // The buffer reports itself full (event byte 3) when this many lines wait,
  // and has room again (event byte 2) once it has run down to jobBufferResume;
  // 0 never fills.
  int32_t jobBufferFull = 0;
  int32_t jobBufferResume = 0;
  int32_t elementCounter = 0;  // "@N" reports it, "@N n" sets it

  // Reference switches of X, Y and Z on pins of the parallel port (inputs 235..237).
  void AssignReferenceSwitches();
  // The 4th axis's reference switch on a pin (input 238).
  void AssignFourthAxisReference() { inputs[238] = Signal{0x379, 6, 0}; }

  // --- Moves of mode 1 ---
  // Above 0: "$E" and "$L" lines move the positions on the ticks (lower-case
  // axis letters by a distance, upper-case to a position), each axis at most
  // this many units a tick, and end with the move-done event; "@B" stops the
  // move where it is (the event follows the acknowledgement); "$H" homes its
  // axes to 0. 0: a move is done at once and the positions stay.
  int32_t moveUnitsPerTick = 0;
  bool Moving() const { return moving_; }

  // --- How it behaves ---
  bool mute = false;            // takes lines, answers nothing
  int32_t replyDelayTicks = 0;  // replies arrive this many ticks later
  // A line (without its CR) that is answered with this controller error.
  std::map<std::string, int32_t> errorReplies;
  // Lines (without their CR) that get no answer at all.
  std::set<std::string> silentLines;
  // Lines (without their CR) that are carried out without a word back:
  // neither their reply nor the events they cause reach the host (a homing
  // that runs and whose acknowledgement never comes).
  std::set<std::string> unansweredLines;
  // The next this many "@X" replies report the machine moving (a direct-mode
  // move that is still running down).
  int32_t movingReplies = 0;
  // "@X" also reports a positioning move that still runs (moveUnitsPerTick).
  bool reportsMoves = false;
  // Once a line equal to this one (without its CR) has been answered, every
  // "@X" reply reports the machine moving, whatever "@B" says.
  std::string movingAfterLine;
  // A machine that never stands: "@B" is acknowledged and stops nothing (a
  // move runs on and reports no end, the job's lines run on, the jog speeds
  // stay), "@X" reports it moving, and X, Y and Z move on a unit every tick.
  bool neverStands = false;
  // "@X" reports the machine moving until "@B" stops it: a move that a test
  // plays for the controller (a probing move that runs until it is stopped).
  bool movingUntilStop = false;
  // The reply path breaks: once a line equal to silentAfterLine (without its
  // CR) has been answered, silent is set, and while it is set the controller
  // still takes and carries out every line ("@B" still stops a move) but
  // nothing it sends reaches the host: no reply, no event byte.
  std::string silentAfterLine;
  bool silent = false;
  // Above 0: the broken reply path mends itself this many ticks after it
  // broke (a controller that stalled, then answers again).
  int32_t silentForTicks = 0;
  // The reply path breaks now for that many ticks; restarted: the controller
  // comes back as after its power was cut (in mode 0, unreferenced, every
  // count 0, nothing moving, its job's buffer empty, its outputs off).
  void Stall(int32_t ticks, bool restarted);

  // --- The protective hood ---
  // Event byte 8 (opened) or 9 (closed), as the hood input reports it; "@I222"
  // reads the hood's state (1 open).
  void OpenHood() {
    inputStates[kHoodInput] = true;
    SendEvent(8);
  }
  void CloseHood() {
    inputStates[kHoodInput] = false;
    SendEvent(9);
  }
  // The hood's switch on a pin (input 222), so that the connect sequence
  // reads whether the hood is open; with open it is open from the start.
  void AssignHood(bool open) {
    inputs[kHoodInput] = Signal{0x379, 7, 0};
    inputStates[kHoodInput] = open;
  }
  // The hood opens once a line equal to this one (without its CR) has been
  // answered; a hood that is open already sends no second opening. "A>B":
  // the first line B answered after a line A (the status query of a job's
  // program pause after the line before it).
  std::string hoodOpensAfterLine;
  // The cued opening comes this many ticks after its line (0: at once).
  int32_t hoodOpensDelayTicks = 0;
  // A controller that reports much and then falls silent: once a line equal
  // to chatterAfterLine ("A>B" as for the hood) has been answered, it sends
  // its four positions as position lines ("!X0") on each of the next
  // chatterTicks ticks, more than the program's receive ring holds, and
  // then its reply path breaks (silent, as after silentAfterLine).
  std::string chatterAfterLine;
  int32_t chatterTicks = 0;
  static constexpr int32_t kHoodInput = 222;
  // A key line "=NNN" of the keypad or of a machine signal (552: the start
  // signal).
  void SendKey(int32_t code);

  // --- Speed jogging (mode 4) ---
  // "!X", "!Y", "!Z" with a speed set the jog speed of the axis; "@B" sets
  // them to 0 again and, when one was not 0, reports the move done.
  int32_t JogSpeed(int32_t axis) const { return axis >= 0 && axis < 3 ? jogSpeeds_[axis] : 0; }

  // --- Transport ---
  void AttachToFakeLibrary();
  void AttachToPty(PtyController& pty);
  // One program tick: takes the pty's bytes, delivers replies that are due.
  void Tick();
  // Host bytes, as the transport hands them over.
  void Receive(std::string_view bytes);
  // An event byte (1..9) from the controller.
  void SendEvent(uint8_t byte);
  // A controller error that no line asked for ("*nnn": a limit switch, a
  // stall), as the controller raises it on its own.
  void RaiseError(int32_t number) { Error(number); }

  // --- What happened ---
  // Host lines in order, without their CR.
  const std::vector<std::string>& Lines() const { return lines_; }
  // "> line" for each host line, "< reply" for each reply line (empty after
  // "<" for a plain CR), "< #0n" for event bytes.
  std::string Transcript() const;
  // Lines whose text begins with prefix.
  int32_t CountLines(std::string_view prefix) const;
  int32_t StoreCount() const { return stores_; }  // "#W" lines taken
  // The host lines that set an axis moving as this controller took them: a
  // positioning move or homing (mode 1), a jog speed other than 0 (mode 4), a
  // moving line of a job (mode 2) and a Z correction other than 0.
  const std::vector<std::string>& MotionLines() const { return motionLines_; }
  // The host lines that switched an output on that was off, as this
  // controller took them: "@Q n,1" (every mode), a signal byte whose bit k
  // switches output 242 + k on ("$A", "!A", a job's "A"), a job's "Q n,1",
  // a spindle speed ("$D", a job's "D") whose bits or PWM switch on.
  // A job's lines count as they are taken into the buffer.
  const std::vector<std::string>& OutputOnLines() const { return outputOnLines_; }
  // The same of machineOutputs: the lines that switched an output of the
  // machine on that was off (a job's as they ran), each with its index in
  // Lines() and the outputs it switched on.
  struct SwitchedOn {
    std::size_t lineIndex;
    std::string line;
    std::vector<int32_t> outputs;
  };
  const std::vector<SwitchedOn>& MachineOutputOnLines() const { return machineOutputOnLines_; }
  int32_t JobLinesWaiting() const { return static_cast<int32_t>(jobBuffer_.size()); }
  void ClearLog();

 private:
  void Execute(const std::string& line);
  void Master(const std::string& line);
  void Configure(const std::string& line);
  void ReadBack(const std::string& line);
  void Positioning(const std::string& line);
  void TakeJobLine(const std::string& line);
  void RunJobLines();
  struct JobLine {
    std::string text;
    std::size_t lineIndex;  // in lines_
  };
  void RunJobLine(const JobLine& taken);
  void StopJob();
  void JogSpeedLine(const std::string& line);
  struct OutputSwitch {
    int32_t output;
    bool on;
  };
  // Which of the two states of the outputs a line switches: outputStates as
  // it is taken, machineOutputs as it runs, or both at once.
  enum class Outputs { Taken, Run, Both };
  // The outputs switched by the line; a line that switches one on that was
  // off is logged once (OutputOnLines, MachineOutputOnLines: the index of a
  // job line taken earlier, else the line's own, the last).
  void Switch(const std::string& line, const std::vector<OutputSwitch>& switches, Outputs view,
              std::optional<std::size_t> lineIndex = std::nullopt);
  // The eight signal outputs 242..249 from two hexadecimal digits at text[at].
  static std::vector<OutputSwitch> SignalByte(const std::string& line, std::size_t at);
  // A spindle speed 0..255: its bits on outputs 234..241, the PWM output 218
  // running for any speed but 0.
  static std::vector<OutputSwitch> SpindleSpeed(int32_t speed);
  // What a job line ("A", "D", "Q") switches.
  static std::vector<OutputSwitch> JobLineOutputs(const std::string& line);
  void StartMove(const std::string& line);
  void RunMove();
  void Reply(const std::string& text);
  void Ack() { Reply(""); }
  void Error(int32_t number);
  void Emit(const std::string& bytes);
  void Deliver(const std::string& bytes);
  // Whether the line is the cue (a line, or "A>B": the first B after an A).
  static bool Cued(const std::string& cue, bool& firstSeen, const std::string& line);
  // One tick of the chatter (chatterAfterLine).
  void Chatter();

  std::string pending_;  // bytes of the host line being received
  std::vector<std::string> lines_;
  std::vector<std::string> motionLines_;
  std::vector<std::string> outputOnLines_;
  std::vector<SwitchedOn> machineOutputOnLines_;
  std::vector<std::string> transcript_;
  int32_t stores_ = 0;
  int32_t jogSpeeds_[3] = {};
  int64_t tick_ = 0;
  int64_t silentUntilTick_ = -1;
  bool restartsAfterStall_ = false;
  struct Delayed {
    int64_t dueTick;
    std::string bytes;
  };
  std::deque<Delayed> delayed_;
  bool answering_ = true;  // cleared while an unanswered line is carried out
  std::deque<JobLine> jobBuffer_;
  bool jobBufferStopped_ = false;  // event 3 sent, event 2 not yet
  bool moving_ = false;
  bool hoodCueSeen_ = false;  // the first line of an "A>B" hood cue was received
  bool chatterCueSeen_ = false;
  int32_t chatterLeft_ = -1;  // ticks of chatter still to come; -1 before its cue
  int64_t hoodDueTick_ = -1;  // a cued opening waits for this tick
  int64_t moveTarget_[4] = {};
  bool onFakeLibrary_ = false;
  PtyController* pty_ = nullptr;
};
