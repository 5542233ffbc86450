#!/usr/bin/env bash
# A running job whose controller reports the machine moving for good, once
# the job's first cut went out, whatever its stop says. The spindle must go
# off without Exit:
#   stop         the job's Stop: within TOB + 3 s of it, the link given up
#                ("Verbindung abgebrochen")
#   stop-again   the Stop pressed again while the first one waits: within
#                3 s of the second, no box
#   error        the controller answers the first cut with error 30, and the
#                job's error sequence stops: within TOB + 3 s of that stop,
#                the controller's error shown, then "Verbindung abgebrochen"
#   error-stop   the operator's Stop while the error sequence waits: within
#                3 s of it, the controller's error shown, no "Verbindung
#                abgebrochen"
#   stop-refused the controller answers every stop ("@B") with error 30: the
#                error sequence it starts goes on all the same (not started
#                over by each refusal): within TOB + 3 s of the Stop, the
#                error shown, then "Verbindung abgebrochen"
#   stop-hood    the hood opens while the Stop's wait runs: the spindle off
#                within 3 s of the opening, and the wait still ends at TOB
#                with "Verbindung abgebrochen" (the hood is no second Stop,
#                which would leave a machine that never stood without a word)
# The times are the controller's: when it took each line (--line-times).
# Spindle off: "@Q242,0", or an output byte without the spindle's bit.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-job-never-stands.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

fail() {
  echo "$case_name: $1"; cat "$work/program.out"; tail -60 "$work/times.txt" 2>/dev/null; exit 1
}

# The longest wait for standstill a stop may have (TOB), so that a second
# Stop comes within it on a loaded machine too; the reply time-out longer
# than the polls the test leaves unanswered none of.
tob=3000
case "$case_name" in
  stop-again|error-stop) tob=5000 ;;
  stop|error|stop-refused|stop-hood) ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
printf 'TOP=5000\r\nMBC=0\r\nTOB=%d\r\n' "$tob" > "$work/prog/TORVIK.TPI"
zigzag_plt "$work/prog/LONG.PLT" 4000 10
cue='V21,X100000,Y250'  # the job's first cut (HPGL units of 25 um)
error_text='Kommunikation gest'  # error 230's box
{
  printf 'wait online\nfile %s\nclick Oeffnen1\nwait loaded\nanswer TFrage 1\nclick StartBtn\nwait job\nwait sent %s\n' \
    "$work/prog/LONG.PLT" "$cue"
  case "$case_name" in
    stop|stop-refused) printf 'click StopBtn\nwait box Verbindung abgebrochen\n' ;;
    stop-hood) printf 'click StopBtn\nwait hood\nwait jobend\n' ;;
    stop-again) printf 'click StopBtn\nwait sent @B\nclick StopBtn\n' ;;
    error) printf 'wait box %s\nwait box Verbindung abgebrochen\n' "$error_text" ;;
    error-stop) printf 'wait sent @B\nclick StopBtn\nwait box %s\n' "$error_text" ;;
  esac
  printf 'wait jobend\nwait idle\nquit\n'
} > "$work/script.txt"
controller=(--referenced --moves 5 --moving-after "$cue" --line-times)
case "$case_name" in
  error|error-stop) controller+=(--error-reply "$cue=30") ;;
  stop-refused) controller+=(--error-reply "@B=30") ;;
  stop-hood) controller+=(--hood-opens-after "$cue>@B" --hood-delay 300) ;;
esac
start_controller "${controller[@]}"
start_torvik
await_torvik_end
grep '^t ' "$work/sim.out" | cut -c3- > "$work/times.txt" || true
[ -s "$work/times.txt" ] || fail "the controller gave no times"
grep -q " $cue\$" "$work/times.txt" || fail "the job's first cut never went out"

# After the cue: the time of the n-th stop, and of the first line that
# switches the spindle off after the first stop.
stop_time() {
  awk -v cue="$cue" -v n="$1" 'seen && $2 == "@B" && ++k == n {print $1; exit}
    !seen && $2 == cue {seen = 1}' "$work/times.txt"
}
spindle_off_time() {
  awk -v cue="$cue" '
    stopped && ($2 == "@Q242,0" || $2 ~ /^[$!]?A[0-9A-F][02468ACE]$/) {print $1; exit}
    seen && $2 == "@B" {stopped = 1}
    !seen && $2 == cue {seen = 1}' "$work/times.txt"
}
# The job had its spindle on before the stop: "@Q242,1" or its output byte.
awk '$2 == "@Q242,1" || $2 ~ /^[$!]?A[0-9A-F][13579BDF]$/ {on = 1} $2 == "@B" {exit} END {exit !on}' "$work/times.txt" ||
  fail "the job's spindle was not on before the stop"
first=$(stop_time 1)
[ -n "$first" ] || fail "no stop after the job's first cut"
off=$(spindle_off_time)
[ -n "$off" ] || fail "the spindle never went off after the stop"
shown() { grep -q "^box .*$1" "$work/program.out"; }
case "$case_name" in
  stop|error|stop-refused)
    from=$first
    limit=$((tob + 3000))
    shown 'Verbindung abgebrochen' || fail "the stop's end was not shown"
    ;;
  stop-hood)
    from=$first
    limit=$((tob + 3000))
    shown 'Verbindung abgebrochen' || fail "the hood gave the stop's wait up without a word"
    # The hood's own switch-off, before the stop's wait has ended.
    awk -v cue="$cue" 'seen && $2 == "@Q242,0" {off = 1; exit} seen && $2 == "@B" && ++stops == 2 {exit}
      !seen && $2 == cue {seen = 1} END {exit !off}' "$work/times.txt" ||
      fail "the spindle did not go off with the hood, before the stop's wait ended"
    ;;
  *)
    from=$(stop_time 2)
    [ -n "$from" ] || fail "no stop once more after the second Stop"
    limit=3000
    if shown 'Verbindung abgebrochen'; then fail "the wait ran out instead of ending with the second Stop"; fi
    ;;
esac
case "$case_name" in
  error|error-stop|stop-refused) shown "$error_text" || fail "the controller's error was not shown" ;;
esac
took=$((off - from))
[ "$took" -le "$limit" ] || fail "the spindle went off $took ms after the stop, more than $limit ms"
echo "$case_name: spindle off $took ms after the stop (limit $limit ms), $((off - first)) ms after the first stop"
