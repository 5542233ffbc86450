#!/usr/bin/env bash
# Pictures of the toolpath preview in the main window, on a virtual X server
# against the test controller (referenced, so the machine position shows):
# an HPGL job in view mode 2 (the job at its place; two copies, tool 3
# switched off), a drill job in view mode 1 (with the working area) and a
# DIN/ISO job in view mode 0 (with the machine table), each opened through
# File > Open with its own parameter file and the view button pressed as
# an operator would.
#   scripts/screenshot-preview.sh [build dir] [output folder]
# Writes preview-hpgl.png, preview-drill.png and preview-din.png (default: docs/).
# Needs Xvfb (package xvfb), xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
fixtures="$root/app/ui/preview/tests/fixtures"
cp "$fixtures/bracket.plt" "$work/prog/BRACKET.PLT"
cp "$fixtures/board.drl" "$work/prog/BOARD.DRL"
cp "$fixtures/plate.cnc" "$work/prog/PLATE.CNC"
# Each job's parameter file: the format without detection, the zero point,
# the tool colours (0x00BBGGRR) and switches, the copies; the machine table
# 0..400 x 0..250 mm inside a working area 20 mm larger on every side.
params() {
  printf '%s\r\n' AI=0 NX=0 NY=0 MX=400000 MY=250000 ABNX=-20000 ABNY=-20000 ABMX=420000 ABMY=270000 \
    NUANZY=1 NUDIFFY=0 WA1=1 WA2=1 "$@" > "$work/prog/$1"
}
params BRACKET.TPI SP=0 MA=1 UX=50000 UY=30000 WF1=255 WF2=16711680 WF3=32768 WA3=0 NUANZX=2 NUDIFFX=170000
params BOARD.TPI SP=2 MA=2 UX=200000 UY=150000 WF1=32768 WF2=8388736 WA3=1 NUANZX=1 NUDIFFX=0
params PLATE.TPI SP=3 UX=100000 UY=80000 WF1=255 WF2=40960 WA3=1 NUANZX=1 NUDIFFX=0
# params writes its first argument as a line too; take it out again.
for file in BRACKET BOARD PLATE; do sed -i "/^$file.TPI/d" "$work/prog/$file.TPI"; done

# The view mode starts at 2; the view button steps it 2 -> 1 -> 0. A shot
# not named *.png only pauses a second, so that an opened file is being
# converted before "wait loaded" looks (it would see the job before). After
# a picture the script waits a few seconds more: on a busy machine taking it
# can take longer than the shot's own second.
cat > "$work/script.txt" <<SCRIPT
wait online
file $work/prog/BRACKET.PLT
click Oeffnen1
shot opening
wait loaded
shot drawing
shot preview-hpgl.png
sleep 4000
answer TFrage 7
file $work/prog/BOARD.DRL
click Oeffnen1
shot opening
wait loaded
click ansichtbtn
shot drawing
shot preview-drill.png
sleep 4000
answer TFrage 7
file $work/prog/PLATE.CNC
click Oeffnen1
shot opening
wait loaded
click ansichtbtn
shot drawing
shot preview-din.png
sleep 4000
quit
SCRIPT

start_display
start_controller --referenced
start_torvik

# The main window: the largest window of the program whose title begins with its name.
main_window() {
  DISPLAY=$display xwininfo -root -tree |
    awk '/^ *0x[0-9a-f]+ "Torvik/ && /\("torvik" "Torvik"\)/ { split($0, g, /[ +]/); for (i in g) if (g[i] ~ /^[0-9]+x[0-9]+$/) {
           split(g[i], s, "x"); if (s[1] * s[2] > best) { best = s[1] * s[2]; id = $1 } } }
         END { print id }'
}
taken=0
for _ in $(seq 600); do
  next=$( (grep '^shot .*\.png$' "$work/program.out" || true) | sed -n "$((taken + 1))p" | cut -d' ' -f2)
  if [ -n "$next" ]; then
    sleep 0.3
    DISPLAY=$display timeout 20 import -window "$(main_window)" "$out/$next"
    echo "$out/$next"
    taken=$((taken + 1))
    [ "$taken" = 3 ] && break
  fi
  sleep 0.1
done
[ "$taken" = 3 ] || { echo "the pictures were not taken" >&2; grep '^box' "$work/program.out" >&2 || true; exit 1; }
wait "$program" || true
