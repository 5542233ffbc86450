#!/usr/bin/env bash
# The operator measures a tool on the tool-length sensor, and the controller
# then reports the machine moving for good, whatever the stop says. The tool
# window's Stop stops the machine; pressed again, it ends the tool change,
# so that the control comes back to rest and the program can be left. The
# controller must have received the stop twice after the probe's line, and
# the change must have ended through the second Stop, before its wait ran
# out (which would have shown "Verbindung abgebrochen").
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-tool-change-never-stands.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# The sensor away from where the machine stands; the reply time-out long
# enough for a loaded machine. The first Stop once the probe's line is out,
# the second once the first one's stop went out, within its wait for
# standstill (TOB, 3 s).
probe='$E86,z999999'
printf 'TOP=5000\r\nMBC=0\r\nWLENX=20000\r\nWLENY=1000\r\nWLENZ=30000\r\n' > "$work/prog/TORVIK.TPI"
cat > "$work/script.txt" <<'SCRIPT'
wait online
click Werkzeugwaehlen1
click BitBtn13
wait sent $E86,z999999
click StopBtn
wait sent @B
click StopBtn
wait online
quit
SCRIPT
start_controller --referenced --length-sensor --moves 5 --moving-after "$probe"
start_torvik
await_torvik_end
require_received "$probe" "the probe never started"
require_two_stops_after "$probe" "the probe line"
if grep -q 'Verbindung abgebrochen' "$work/program.out"; then
  echo "the change ended only when its wait for standstill ran out"; cat "$work/program.out"; exit 1
fi
cat "$work/program.out"
echo "the tool change ended through the stop ($stops stops) and the program was left"
