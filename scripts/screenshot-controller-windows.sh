#!/usr/bin/env bash
# Screenshots of the software controller's status window as a new user meets
# it on the default run: torvik with libtvlink.so and the parameter file of
# the simulated machine beside it on a virtual X server. After the link opens
# the status window "Korvane-Control" (234 pixels wide) is taken; then the
# user homes (Referenz), opens a job and starts it, and the window is taken
# again while the axes move (after OK to the change to tool 1), and with it
# the whole screen.
#   scripts/screenshot-controller-windows.sh [build dir] [output folder]
# Writes controller-status-window.png, controller-status-job.png and
# default-run-job.png (default: docs/).
# Needs Xvfb (package xvfb), xwininfo (x11-utils), xdotool and import (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
need_tools xdotool
# The controller library beside the program makes torvik use it.
use_simulated_machine
# The README's example job.
cp "$root/docs/examples/SQUARE.PLT" "$work/prog/DEMO.PLT"
{
  printf 'wait online\nsleep 2000\nshot status\nclick Referenz1\nsleep 500\nwait online\n'
  demo_job_lines
  # The shipped machine asks for tool 1 at the park position first.
  printf 'wait window TFahrMeldung\nclick BitBtn2\n'
  printf 'sleep 3000\nshot job\nwait jobend\nsleep 1000\nquit\n'
} > "$work/script.txt"

start_display
port=""
start_torvik

status_window() {
  DISPLAY=$display xwininfo -root -tree | awk '/"Korvane-Control"/ && / 234x/ {print $1; exit}'
}
take() {
  local window
  window=$(status_window)
  [ -n "$window" ] || { echo "no status window" >&2; exit 1; }
  DISPLAY=$display xdotool windowraise "$window"
  sleep 0.5
  DISPLAY=$display import -window "$window" "$out/$1"
}

taken=0
for _ in $(seq 1800); do
  if [ "$taken" = 0 ] && grep -q '^shot status' "$work/program.out"; then
    take controller-status-window.png
    taken=1
  fi
  if [ "$taken" = 1 ] && grep -q '^shot job' "$work/program.out"; then
    take controller-status-job.png
    DISPLAY=$display import -window root "$out/default-run-job.png"
    taken=2
    break
  fi
  sleep 0.1
done
[ "$taken" = 2 ] || { echo "the pictures were not taken (see the program's output)" >&2; cat "$work/program.out" >&2; exit 1; }
wait "$program" || true
echo "$out/controller-status-window.png $out/controller-status-job.png $out/default-run-job.png"
