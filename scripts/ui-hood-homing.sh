#!/usr/bin/env bash
# The protective hood is open and the machine not referenced; the operator
# starts Teach-In, Digitizing and the joystick mode, and answers the homing
# question of each with OK. None of them may home the machine: the
# controller must receive no homing line ("$H") and none of the set-up lines
# a homing sends before it (the collet "$A"), and the program says why once
# for each ("Schutzhaube nicht geschlossen").
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-hood-homing.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# A joystick on the game port, so that the joystick button is offered.
printf 'TOP=5000\r\nJSTCK=1\r\n' > "$work/prog/TORVIK.TPI"
# Each command once its refusal was shown and the control is at rest again.
cat > "$work/script.txt" <<'SCRIPT'
wait online
answer TFrage 1
click teachin
wait box Schutzhaube nicht geschlossen
wait online
answer TFrage 1
click flaeche
wait box Schutzhaube nicht geschlossen
wait online
answer TFrage 1
click joystickbtn
wait box Schutzhaube nicht geschlossen
wait online
quit
SCRIPT
start_controller --reference-switches --digitizing --hood-open
start_torvik
await_torvik_end
received=$(received_lines)
homing=$(printf '%s\n' "$received" | grep -E '^\$(H|A)' || true)
if [ -n "$homing" ]; then
  echo "a homing started with the hood open:"; printf '%s\n' "$homing"; cat "$work/program.out"; exit 1
fi
refusals=$(grep -c 'Schutzhaube nicht geschlossen' "$work/program.out" || true)
if [ "$refusals" -ne 3 ]; then
  echo "expected error 12 once for each of the three commands, saw it $refusals times"
  cat "$work/program.out"; exit 1
fi
cat "$work/program.out"
echo "no homing with the hood open; refused once for each command"
