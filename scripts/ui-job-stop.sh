#!/usr/bin/env bash
# The operator stops a job on the default run's machine (the controller
# library, the driver library's simulated machine, the parameter files
# scripts/run.sh installs): a two-tool G-code job, homed first.
#   park      the Stop while the machine goes up to the park position for
#             the second tool: no output byte after it switches the spindle
#             on, and no Z move goes below where the machine stood
#   m5-rapid  the Stop in a long rapid after "M5", at the safe height: the
#             same
#   cut       the Stop while the tool cuts: it lifts out of the work to the
#             safe height, and the spindle ends off (the park move's
#             spindle-off, already sent behind the cut, counts: it may have
#             run, so the spindle stops before the lift)
# What left and what the controller reported is read from the protocol
# trace (torvik.PRO). torvik runs headless (offscreen) with its UI script.
# Usage: ui-job-stop.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

fail() {
  echo "$case_name: $1"; cat "$work/program.out"; printf '%s\n' "${after_stop:-}"; exit 1
}

two_tools='G21 G90\nT1 M6\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nT2 M6\nG0 X10 Y30\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM30\n'
# Where the Stop comes, by the element the controller reports running (the
# program does not follow a job's positions). The machine's Z counts down
# from the top: the safe height lies at 35 mm, the surface at 40.
case "$case_name" in
  park)
    program=$two_tools
    # The lift after tool 1's cut has run (element 13): the park move's up
    # and over follow.
    cue='wait element 13'
    ;;
  m5-rapid)
    program='G21 G90\nT1 M6\nM3\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM5\nG0 X250 Y150\nM30\n'
    # The spindle off (element 16): the rapid of 220 mm follows.
    cue='wait element 16'
    ;;
  cut)
    program=$two_tools
    # The feed of tool 1's cut (element 10): the cut of 20 mm follows.
    cue='wait element 10'
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
use_simulated_machine
# shellcheck disable=SC2059
printf "$program" > "$work/prog/JOB.NGC"
# Homed first; each tool change's message taken with OK (TFahrMeldung).
cat > "$work/script.txt" <<SCRIPT
wait online
click Referenz1
wait sent \$H*
wait online
file $work/prog/JOB.NGC
click Oeffnen1
wait loaded
answer TFahrMeldung 1
answer TFahrMeldung 1
click StartBtn
wait job
$cue
click StopBtn
wait jobend
wait idle
quit
SCRIPT
port=""
start_torvik pro
await_torvik_end
trace=$(cat "$work"/prog/*.PRO 2>/dev/null | tr -d '\r' || true)
[ -n "$trace" ] || fail "no protocol trace"
# The trace's records "nnnnn :   time : text": the lines sent and the
# replies after the job's stop ("@B" after the cue's last line).
after_stop=$(awk -F' : ' 'stopped {print $3} $3 ~ /^@B */ && cut {stopped = 1} $3 ~ /^V21,/ {cut = 1}' <<<"$trace" |
  sed 's/^ *//; s/ *$//')
[ -n "$after_stop" ] || fail "no stop went out after the first cut"
# Z where the machine stood: the reply to the stop's read-back ("@PZ").
z_at_stop=$(grep -m1 -o '^@PZ-\?[0-9]\+' <<<"$after_stop" | cut -c4- || true)
[ -n "$z_at_stop" ] || fail "the stop read back no Z"
# Where the spindle was off at the Stop, no output byte after it has the
# spindle's bit (bit 0) set; a spindle turning in the cut may turn on while
# the tool lifts out. The last byte has it clear.
if [ "$case_name" != cut ] && grep -qE '^A[0-9A-F][13579BDF]$' <<<"$after_stop"; then
  fail "an output byte switched the spindle on after the Stop"
fi
grep -E '^A[0-9A-F]{2}$' <<<"$after_stop" | tail -n 1 | grep -qE '[02468ACE]$' || fail "the spindle's bit is still set at the end"
# Every Z move after the stop goes up (to a smaller Z) or nowhere.
while IFS= read -r z; do
  [ "$z" -le "$z_at_stop" ] || fail "Z went down to $z after the Stop (stood at $z_at_stop)"
done < <(grep -oE '^V3,Z[0-9]+$' <<<"$after_stop" | cut -c5-)
grep -qx 'D0' <<<"$after_stop" || fail "the spindle's value never went to 0"
case "$case_name" in
  park | m5-rapid)
    [ "$z_at_stop" -le 35000 ] || fail "the Stop came with the tool below the safe height (Z $z_at_stop)"
    if grep -qE '^V3,Z' <<<"$after_stop"; then fail "the tool above the safe height moved in Z"; fi
    ;;
  cut)
    [ "$z_at_stop" -gt 40000 ] || fail "the Stop came with the tool out of the work (Z $z_at_stop)"
    grep -qx 'V3,Z35000' <<<"$after_stop" || fail "the tool was not lifted out of the work"
    ;;
esac
cat "$work/program.out"
printf '%s\n' "$after_stop"
echo "$case_name: the Stop switched nothing on and moved Z only up (stood at $z_at_stop)"
