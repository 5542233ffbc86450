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

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog" "$work/windows"
cp "$build/bin/torvik" "$work/prog/torvik"
# The line list and the stopwatch switched on.
printf 'NCFENSTER=1\r\nSTOPUHR=1\r\n' > "$work/prog/TORVIK.TPI"
# A long job of one instruction a line, so that it still runs when the
# picture is taken and the list shows numbered lines.
{
  printf 'IN;\r\nSP1;\r\nPU0,0;\r\n'
  for i in $(seq 0 2999); do printf 'PD%d,%d;\r\n' $((i * 2)) $(((i % 2) * 3000)); done
  printf 'PU;\r\nSP0;\r\n'
} > "$work/prog/DEMO.PLT"
cat > "$work/script.txt" <<SCRIPT
wait online
file $work/prog/DEMO.PLT
click Oeffnen1
wait loaded
answer TFrage 1
click StartBtn
wait job
shot job
wait jobend
click Editor1
shot editor
SCRIPT

display=":$((100 + $$ % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

"$build/bin/controller_sim_pty" --referenced > "$work/sim.out" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/sim.out")

# The script prints "shot <name>" when the picture is to be taken; the
# program, its editor still open, ends with the clean-up.
(cd "$work/prog" && exec env DISPLAY="$display" TORVIK_WINDOWS_ROOT="$work/windows" TORVIK_COM1="$port" \
  TORVIK_UI_SCRIPT="$work/script.txt" LD_LIBRARY_PATH="$build/bin" ./torvik) > "$work/program.out" 2>/dev/null &
program=$!
pids+=($program)

window_of() {
  DISPLAY=$display xwininfo -root -tree | awk -v title="$1" 'index($0, title) && /"torvik"/ {print $1; exit}'
}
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
