#!/usr/bin/env bash
# The default run's machine ends where its table ends. A job 350 mm wide on
# the 300 mm table, started although "Trotzdem starten ?" asked: the
# simulated machine's limit switch stops it with "Endschalter angefahren".
# The operator jogs X back off the switch (Manuell fahren, no homing first),
# the position shown in the table's coordinates, and homes: the reference
# switches are found again.
# torvik runs headless (offscreen) with its UI script on the controller
# library and the driver library's simulated machine, with the parameter
# files scripts/run.sh installs. Usage: ui-table-end.sh <build folder>; run
# by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

use_simulated_machine
# The session log says what homing found.
printf 'LOG=1\r\n' >> "$work/prog/TORVIK.TPI"
printf 'G21 G90\nG0 Z5\nG0 X0 Y10\nG1 Z-1 F600\nG1 X350 F3000\nG0 Z5\nM30\n' > "$work/prog/WIDE.NGC"
# TFrage: "Trotzdem starten ?" OK (1), then the manual panel's homing
# question No (7): the switch's stop took the reference, and starting
# without homing keeps where the controller counts the machine. KP4 held: X
# minus, continuously. The first positions reported as X leaves the switch
# are those of the table, above 300 (they once were the zero point's, X 20,
# while the machine stood at 305). Then until X has moved 10 mm back from
# the switch and is off it: the distance from where the jog was seen to
# start. Each homing is waited for by its first line, then by the rest it
# ends in.
cat > "$work/script.txt" <<SCRIPT
wait online
click Referenz1
wait sent \$H*
wait online
file $work/prog/WIDE.NGC
click Oeffnen1
wait loaded
answer TFrage 1
click StartBtn
wait job
wait jobend
wait box Endschalter angefahren
wait online
answer TFrage 7
click Manuell1
wait manual
keydown KP4
wait position X above 300
wait position X by -10
keyup KP4
wait manual
click BitBtn1
wait online
click Referenz1
wait sent \$H*
wait online
quit
SCRIPT
port=""
start_torvik
await_torvik_end
log=$(tr -d '\r' < "$work/prog/TORVIK.LOG" 2>/dev/null || true)
fail() {
  echo "$1"; cat "$work/program.out"; printf '%s\n' "$log"; exit 1
}
grep -q '^box Endschalter angefahren$' "$work/program.out" || fail "the job past the table's end did not stop at a limit switch"
# The last homing found the reference switches: its differences, no error after it.
last_homing=$(printf '%s\n' "$log" | grep -n '  Homing$' | tail -n 1 | cut -d: -f1)
[ -n "$last_homing" ] || fail "no homing after the overrun"
after=$(printf '%s\n' "$log" | tail -n "+$last_homing")
grep -q 'Homing differences' <<<"$after" || fail "the homing after the overrun found no reference"
if grep -q 'ERROR' <<<"$after"; then fail "the homing after the overrun ended with an error"; fi
cat "$work/program.out"
printf '%s\n' "$log"
echo "stopped at the limit switch; homed again after jogging off it"
