#!/usr/bin/env bash
# The controller's USB serial adapter is unplugged during a job and plugged
# in again: the controller's process is killed, so its pty goes as an
# unplugged adapter's tty hangs up, and the name the program opens (a link,
# as udev's /dev/serial/by-id names an adapter) goes with it. Once the link
# is offline a controller starts again, restarted, on a new pty behind the
# same name. The job stops with the link's loss ("Verbindung abgebrochen");
# the program opens the port again by itself and is online within 15 s of
# the new controller's start, without a click; "Start ab..." still offers
# the interrupted job's abort point.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-port-replug.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# A reply time-out longer than the keep-alive's 1500 ms; no soft limits.
printf 'TOP=5000\r\nMBC=0\r\n' > "$work/prog/TORVIK.TPI"
zigzag_plt "$work/prog/LONG.PLT" 400 100
# The adapter's name: a link to the controller's pty, made anew in one step.
adapter="$work/ttyUSB-controller"
plug_in() {
  start_controller "$@"
  controller=${pids[-1]}
  ln -s "$port" "$adapter.new"
  mv -T "$adapter.new" "$adapter"
}
# Unplugged: the controller's process ends at once (no transcript), its pty
# and the adapter's name go. Its id leaves the list that the end kills.
unplug() {
  kill -KILL "$controller"
  wait "$controller" 2>/dev/null || true
  rm -f "$adapter"
  local kept=() pid
  for pid in "${pids[@]}"; do [ "$pid" = "$controller" ] || kept+=("$pid"); done
  pids=("${kept[@]}")
}

# "Start ab..." offers the abort point when its "Abbruchstelle" choices are
# enabled: the click waits for that. Abbruch then closes it.
cat > "$work/script.txt" <<SCRIPT
wait online
file $work/prog/LONG.PLT
click Oeffnen1
wait loaded
answer TFrage 1
click StartBtn
wait job
wait sent X0,Y50000
touch $work/unplug
wait offline
touch $work/offline
wait connected
touch $work/online
wait idle
click Startab1
wait window Tstartab
click RadioButton3
click BitBtn2
wait online
quit
SCRIPT
plug_in --referenced --moves 5
port=$adapter
start_torvik
await '[ -e "$work/unplug" ] || ! kill -0 "$program" 2>/dev/null' 1200 || fail "the job did not get under way"
[ -e "$work/unplug" ] || fail "torvik ended before the job got under way"
unplug
await '[ -e "$work/offline" ] || ! kill -0 "$program" 2>/dev/null' 600 || fail "the unplugged controller's link never went offline"
[ -e "$work/offline" ] || fail "torvik ended before the link went offline"
started=$(date +%s%N)
plug_in --moves 5
if ! await '[ -e "$work/online" ] || ! kill -0 "$program" 2>/dev/null' 600 || [ ! -e "$work/online" ]; then
  fail "not online again within 60 s of the controller's return behind the same name: the port was not opened again"
fi
took_ms=$((($(date +%s%N) - started) / 1000000))
[ "$took_ms" -le 15000 ] || fail "online again only after $took_ms ms of the controller's return (15000 at most)"
await_torvik_end
grep -q '^box Verbindung abgebrochen' "$work/program.out" || fail "the loss of the link was not reported"
if grep -q '^box Fehler beim Empfangen' "$work/program.out"; then fail "the vanished device was reported as a read error"; fi
first=$(received_lines | sed -n 1p)
[ "$first" = "@M" ] || fail "the controller behind the name first received '$first', not the offline poll"
cat "$work/program.out"
echo "online again $took_ms ms after the controller came back behind the same name; Start ab... offered the abort point"
