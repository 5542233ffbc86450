#!/usr/bin/env bash
# Screenshots of the main program's floating windows and editor, on a virtual
# X server against the test controller: the screen with the NC-file line list
# and the stopwatch beside a running job, and the built-in editor with the
# job file.
#   scripts/screenshot-windows.sh [build dir] [output folder]
# Writes line-list-job.png and editor.png (default: docs/).
# Needs Xvfb (package xvfb), xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
# The line list and the stopwatch switched on.
printf 'NCFENSTER=1\r\nSTOPUHR=1\r\n' > "$work/prog/TORVIK.TPI"
# A long job of one instruction a line, so that it still runs when the
# picture is taken and the list shows numbered lines.
{
  printf 'IN;\r\nSP1;\r\nPU0,0;\r\n'
  for i in $(seq 0 2999); do printf 'PD%d,%d;\r\n' $((i * 2)) $(((i % 2) * 3000)); done
  printf 'PU;\r\nSP0;\r\n'
} > "$work/prog/DEMO.PLT"
{
  echo 'wait online'
  demo_job_lines
  printf 'shot job\nwait jobend\nclick Editor1\nshot editor\n'
} > "$work/script.txt"

# The program, its editor still open at the end, ends with the clean-up.
start_display
start_controller --referenced
start_torvik

taken=0
for _ in $(seq 1200); do
  if [ "$taken" = 0 ] && grep -q '^shot job' "$work/program.out"; then
    sleep 4
    DISPLAY=$display import -window root "$out/line-list-job.png"
    taken=1
  fi
  if [ "$taken" = 1 ] && grep -q '^shot editor' "$work/program.out"; then
    sleep 1
    # The editor's part of the screen (there is no window manager to frame it).
    geometry=$(DISPLAY=$display xwininfo -id "$(window_of 'Editor [')" |
      awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width/ {w=$NF} /Height/ {h=$NF}
           END {printf "%dx%d+%d+%d", w, h, x, y}')
    DISPLAY=$display import -window root -crop "$geometry" +repage "$out/editor.png"
    taken=2
    break
  fi
  sleep 0.1
done
[ "$taken" = 2 ] || { echo "the pictures were not taken" >&2; exit 1; }
echo "$out/line-list-job.png $out/editor.png"
