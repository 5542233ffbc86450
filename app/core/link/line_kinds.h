// What a line to the controller does to the machine: the one table that
// names every line this program sends by its effect, read where every line
// leaves (SendCommand, core/link/serial_link.h) by the hood, which holds
// motions and switch-ons back, and by the record of the outputs switched on.
// The controller's modes speak apart by the first character: "@" master
// commands (every mode), "#" and "&" the set-up (mode 0), "$" positioning
// (mode 1), bare letters the job (mode 2), "!" the speed jog (mode 4).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class TLineKind : int32_t {
  Neither,  // a query, a setting, a mode switch, a wait, a mark
  Stop,     // ends a motion: "@B", "@S", "$B", "$S", "!B", "!S", a jog speed of 0 on every axis named
  Motion,   // a move of any kind: positioning, a job's move or arc, a jog speed, a Z correction
  Homing,   // a reference run ("$H")
  Outputs,  // switches outputs: "@Q n,c" and "Q n,c" one, "$A", "!A" and "A" with a byte 242..249,
            // the spindle's speed "$D" and "D" the speed outputs 234..241 and the PWM output 218
};

// One output a line switches.
struct TOutputSwitch {
  int32_t output = 0;
  bool on = false;
};

struct TLineEffect {
  TLineKind kind = TLineKind::Neither;
  // For Outputs: what the line switches, in order; a byte names all eight,
  // a speed all nine of its outputs.
  std::array<TOutputSwitch, 9> switches{};
  int32_t switchCount = 0;
};

// The effect of a line as it goes to the controller (its CR may end it). A
// line this table does not know counts as a motion: the hood holds it back
// rather than let an unknown effect through.
TLineEffect ClassifyLine(std::string_view line);

// What a line does to the controller's reference: the program's own flag 8
// ("@D" and two hex digits) clears it; a homing clears it as it starts and
// sets it at its end; flag 1 ("@D01", the take-over) and "@@" set it; the
// quick stop ("@S", "$S", "!S") empties the step queue of a moving machine
// at once, and its count with it; the status query ("@X") asks for it. A
// text of several lines counts by its first line that does one of these.
enum class TReferenceEffect : int32_t { None, Clears, Homes, Sets, ClearsIfMoving, Asks };
TReferenceEffect ReferenceEffectOf(std::string_view line);

// Calls f with each line of a text that may hold several, each ended by a
// CR ("G4,1\rG5,1\r"); a last line without its CR counts too.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\r');
    f(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// The outputs the hood tells apart. The job names its outputs 1..8 as the
// controller's 242..249 (core/base/job_outputs.h); the signal test's M70..M77
// are 100..107, the pin test's port pins 0..11.
enum class TOutputKind : int32_t { Spindle, Coolant, Collet, Other };
TOutputKind OutputKind(int32_t output);

// The controller turns a spindle speed 0..255 ("$D", "D") into its bits on
// outputs 234..241 and into the duty of the PWM output 218.
inline constexpr int32_t kFirstSpeedOutput = 234;
inline constexpr int32_t kSpeedPwmOutput = 218;

// The speed rows of the manual jog's slow speeds (X, Y, Z, 4th axis): the
// only rows of the motions the hood lets through.
inline constexpr int32_t kFirstSlowJogRow = 84;
inline constexpr int32_t kLastSlowJogRow = 87;
// The row of the manual panel's lift of Z with the hood open.
inline constexpr int32_t kPanelLiftRow = 85;
// Whether the line is one of the manual jog's at its slow speeds, as the jog
// makes them: a positioning move ("$E" or "$L") at the slow row of the one
// axis it names (84 X, 85 Y, 86 Z, 87 the 4th axis), or X and Y together
// at the row of X or of Y (the diagonal jog). Nothing else may be in it.
bool IsSlowJogLine(std::string_view line);
// The distance of the manual panel's lift of Z ("$E85,z" and a distance,
// nothing else in the line); nothing for any other line. Which way the
// distance goes the probe's direction tells (core/base/probe_direction.h).
std::optional<int32_t> PanelLiftDistance(std::string_view line);
