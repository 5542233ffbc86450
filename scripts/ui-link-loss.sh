#!/usr/bin/env bash
# The controller falls silent while a motion runs that only its end event
# would report (no reply is awaited, so no reply time-out runs): the
# keep-alive finds the silence and takes the link offline. The controller
# must receive a stop ("@B") after the line it fell silent after, and before
# the first poll of the offline link ("@M"): the stop goes out as the link
# is lost, within the keep-alive's time.
#   probe  the tool-length probe (tool window, "L" of tool 3)
#   park   the park move (F9)
#   job    a running HP-GL job (the stop also switches the spindle off: "D0")
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-link-loss.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# A reply time-out longer than the keep-alive's 1500 ms: the keep-alive finds
# the silence. No soft limits.
params='TOP=5000\r\nMBC=0\r\n'
expected='@B'
after=''  # script lines once the link is offline
case "$case_name" in
  probe)
    fault='$E86,z999999'
    params+='WLENX=20000\r\nWLENY=1000\r\nWLENZ=30000\r\n'
    controller=(--referenced --length-sensor --moves 5)
    steps=$'click Werkzeugwaehlen1\nclick BitBtn13'
    ;;
  park)
    fault='$E1,x500000'
    params+='PX=500000\r\nPY=0\r\n'
    controller=(--referenced --moves 5)
    steps='click Parken1'
    after=$'click BitBtn1\nwait idle'  # the move window's Stop: the move waits for its end otherwise
    ;;
  job)
    fault='X0,Y50000'
    expected=$'@B\nD0'
    controller=(--referenced --moves 5)
    zigzag_plt "$work/prog/LONG.PLT" 400 100
    steps=$(printf 'file %s\nclick Oeffnen1\nwait loaded\nanswer TFrage 1\nclick StartBtn\nwait job' \
      "$work/prog/LONG.PLT")
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
printf "$params" > "$work/prog/TORVIK.TPI"
printf 'wait online\n%s\nwait offline\n%s\nquit\n' "$steps" "$after" > "$work/script.txt"
start_controller "${controller[@]}" --silent-after "$fault"
start_torvik

# The program leaves by its script once the link is offline, whatever
# state the lost link left it in.
await_torvik_end
# The lines the controller received after the fault line, up to the first
# poll of the offline link.
received=$(received_after "$fault")
require_received "$fault" "the line '$fault' never went out"
while IFS= read -r line; do
  if ! grep -qxF "$line" <<<"$received"; then
    echo "no '$line' after '$fault' before the link went offline; the controller received:"
    printf '%s\n' "$received"; cat "$work/program.out"; exit 1
  fi
done <<< "$expected"
echo "stopped: $(printf '%s\n' "$received" | tr '\n' ' ')"
