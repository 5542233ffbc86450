#!/usr/bin/env bash
# The operator starts a homing; the controller carries out the homing line
# but its acknowledgement never comes. The reply time-out (TOP, 500 ms by
# default, before the keep-alive's silence) takes the link offline. The
# controller must receive a stop ("@B") after the homing line and before the
# first poll of the offline link ("@M"), without any operator action.
#   xyz  the homing of X, Y and Z ("$HZXY")
#   u    the 4th axis's homing ("$HU"), which comes first
#   reconnect  as xyz, but the link connects again while the homing's
#        movement window is still open: the connect sequence must end (the
#        link comes back), and the homing, whose end the lost link
#        swallowed, is stopped and ends without the operator
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-homing-unanswered.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

controller=(--referenced --reference-switches)
stop_click='click BitBtn1'
case "$case_name" in
  xyz) fault='$HZXY' ;;
  reconnect)
    fault='$HZXY'
    stop_click=''
    ;;
  u)
    fault='$HU'
    controller+=(--fourth-axis --fourth-axis-reference)
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
# The default reply time-out: no parameter file of the program's own. Once
# the link is offline (what is checked is settled by then), the movement
# window's Stop ends the homing at once, before the link connects again
# (a second after the first answered poll); or the connect that brings the
# link back ends it. The program is left once it is back online with
# nothing running.
cat > "$work/script.txt" <<EOF
wait online
click RefBtn
wait offline
$stop_click
wait online
quit
EOF
start_controller "${controller[@]}" --unanswered "$fault"
start_torvik
await_torvik_end
require_received "$fault" "the line '$fault' never went out"
# The lines the controller received after the homing line, up to the first
# poll of the offline link.
received=$(received_after "$fault")
if ! grep -qxF '@B' <<<"$received"; then
  echo "no stop after '$fault' before the link went offline; the controller received:"
  printf '%s\n' "$received"; cat "$work/program.out"; exit 1
fi
echo "stopped: $(printf '%s\n' "$received" | tr '\n' ' ')"
if [ "$case_name" = reconnect ]; then
  # The connect sequence ran past its window's wait again (after "@M1" its
  # queries, then the overrides' "@C"), and the homing's stop came after it.
  after_loss=$(received_lines | awk -v fault="$fault" 'seen {print} !seen && $0 == fault {seen = 1}')
  if ! printf '%s\n' "$after_loss" | awk '$0 == "@M1" {connect = 1} connect && $0 == "@C" {done = 1} done && $0 == "@B" {stop = 1} END {exit !stop}'; then
    echo "the link did not come back under the homing's window, or no stop followed; after '$fault':"
    printf '%s\n' "$after_loss" | tr '\n' ' '; echo; cat "$work/program.out"; exit 1
  fi
fi
