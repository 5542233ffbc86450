#!/usr/bin/env bash
# What the operator switched on must not outlive the link or the program.
#   spindle    the spindle switched on at the manual panel, nothing moving; the
#              controller falls silent: before the first poll of the offline
#              link ("@M") it must receive "@Q242,0", and no stop (nothing moves)
#   coolant    the same with the coolant ("@Q243,0")
#   exit-job   Exit while a job runs (its first cut sent): the job stops as its
#              Stop does, at once: "@B", "D0" and its output byte, and no job
#              line after them
#   close-job  the same when the window is closed (as Alt+F4 or a session's
#              end close it)
#   exit-spindle  Exit with the manual panel open and its spindle on: "@B", then
#              "@Q242,0"
#   limit-spindle  a jog at the manual panel into a limit switch with the
#              spindle and the coolant on (the controller answers the jog's
#              position query with error 33): the error's box is held open
#              until the script has seen "@Q242,0" go out, then let go; the
#              held box holds the tick, so the line went out before it. The
#              spindle, its speed and the coolant off, none on again
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-outputs-off.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# A reply time-out longer than the keep-alive's 1500 ms: the keep-alive finds
# a silence first. No soft limits.
printf 'TOP=5000\r\nMBC=0\r\n' > "$work/prog/TORVIK.TPI"
controller=(--referenced --moves 5)
silent_after=''
marker=''    # the lines checked follow the first line equal to it
until='@M'   # and end before this one (the offline link's poll), else at the end
case "$case_name" in
  spindle|coolant)
    if [ "$case_name" = spindle ]; then
      box=SpindelSignal; marker='@Q242,1'; expected='@Q242,0'
    else
      box=KuehlerSignal; marker='@Q243,1'; expected='@Q243,0'
    fi
    silent_after=$marker
    steps=$(printf 'click Manuell1\nwait manual\nclick %s\nwait offline\nwait manual\nclick BitBtn1\nwait idle' "$box")
    ;;
  exit-job|close-job)
    zigzag_plt "$work/prog/LONG.PLT" 4000 10
    leave='click Beenden1'
    [ "$case_name" = close-job ] && leave='quit'
    # Past the job's start chain: its first cut went out (HPGL units of 25 um).
    steps=$(printf 'file %s\nclick Oeffnen1\nwait loaded\nanswer TFrage 1\nclick StartBtn\nwait job\nwait sent V21,X100000,Y250\n%s' \
      "$work/prog/LONG.PLT" "$leave")
    marker='@B'
    expected=$'D0\nA40'
    until=''
    ;;
  exit-spindle)
    steps=$'click Manuell1\nwait manual\nclick SpindelSignal\nwait sent @Q242,1\nclick Beenden1'
    marker='@Q242,1'  # the spindle switched on
    expected=$'@B\n@Q242,0'
    until=''
    ;;
  limit-spindle)
    controller+=(--error-reply '@Px=33')
    # The box of the limit switch is held; the steps after it run while it
    # is open, so "wait sent @Q242,0" finds the line before "letgo" closes it
    # only where it went out before the box (without it the box stays open
    # its ten seconds and the script lets go of nothing).
    steps=$'click Manuell1\nwait manual\nclick SpindelSignal\nwait sent @Q242,1\nwait manual
click KuehlerSignal\nwait sent @Q243,1\nwait manual\nhold\nkeydown KP6
wait box Endschalter X plus angefahren\nwait sent @Q242,0\nletgo\nwait idle'
    marker='@Q243,1'  # the coolant switched on, the spindle before it
    expected=$'@Px\n@Q242,0\n$D0\n@Q243,0'
    until=''
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
printf 'wait online\n%s\nquit\n' "$steps" > "$work/script.txt"
if [ -n "$silent_after" ]; then
  start_controller "${controller[@]}" --silent-after "$silent_after"
else
  start_controller "${controller[@]}"
fi
start_torvik
await_torvik_end
if ! grep -qxF "> $marker" "$work/sim.out"; then
  echo "the line '$marker' never went out"; cat "$work/program.out"; tail -40 "$work/sim.out"; exit 1
fi
# The lines the controller received after the marker, up to the poll of the
# offline link (or to the end).
received=$(received_lines |
  awk -v marker="$marker" -v until="$until" 'seen && until != "" && $0 == until {exit} seen {print} !seen && $0 == marker {seen = 1}')
# The expected lines in their order, others (the keep-alive's "@X", the
# rest of a command chain) between them.
missing=$(printf '%s\n' "$received" | awk -v expected="$expected" '
  BEGIN { n = split(expected, want, "\n"); k = 1 }
  k <= n && $0 == want[k] { k++ }
  END { for (; k <= n; k++) print want[k] }')
if [ -n "$missing" ]; then
  echo "after '$marker' the controller received:"; printf '%s\n' "$received"
  echo "missing, in this order:"; printf '%s\n' "$missing"; cat "$work/program.out"; exit 1
fi
case "$case_name" in
  spindle|coolant)
    if grep -qxF '@B' <<<"$received"; then
      echo "a stop though nothing moved:"; printf '%s\n' "$received"; exit 1
    fi
    ;;
  limit-spindle)
    grep -qx 'box let go' "$work/program.out" ||
      { echo "the spindle's off line did not go out before the limit switch's box"; cat "$work/program.out"; exit 1; }
    if grep -qE '^(@Q24[23],1|[$]D[1-9])' <<<"$received"; then
      echo "an output went on again after the limit switch:"; printf '%s\n' "$received"; exit 1
    fi
    ;;
  exit-job|close-job)
    # Nothing of the job after its stop: no move, no spindle speed.
    if grep -qE '^(V|L|K|X|Y|Z|D[1-9])' <<<"$received"; then
      echo "the job went on after the exit's stop:"; printf '%s\n' "$received"; exit 1
    fi
    ;;
esac
echo "$case_name: $(printf '%s\n' "$received" | tr '\n' ' ')"
