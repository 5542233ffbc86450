#!/usr/bin/env bash
# Pictures of the toolpath preview for docs/: an HPGL job (two copies, tool 3
# switched off, the machine referenced), a DIN/ISO job shown with the machine
# table, and a drill job shown with the working area, each loaded and drawn
# as the main window does after loading it, on the preview component alone:
#   scripts/screenshot-preview.sh [build dir] [output folder]
# Runs on Qt's offscreen platform; needs no X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)
tool="$build/bin/preview_screenshot"
[ -x "$tool" ] || { echo "build preview_screenshot first: cmake --build $build --target preview_screenshot" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/app/ui/preview/tests/fixtures/{bracket.plt,plate.cnc,board.drl} "$work/"
# The machine table 0..400 x 0..250 mm inside a working area 20 mm larger on every side.
machine=(NX=0 NY=0 MX=400000 MY=250000 ABNX=-20000 ABNY=-20000 ABMX=420000 ABMY=270000)

shoot() {
  local picture=$1
  shift
  (cd "$work" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$tool" "$@" "$out/$picture") 2>&1 |
    grep -v "propagateSizeHints" >&2 || true
  [ -s "$out/$picture" ] || { echo "no picture $picture" >&2; exit 1; }
  echo "$out/$picture"
}

# Tools 1 red, 2 blue, 3 green and switched off; zero point (50, 30) mm; two
# copies 170 mm apart; the machine at (150, 90) mm.
shoot preview-hpgl.png --machine 150000,90000 UX=50000 UY=30000 WF1=255 WF2=16711680 WF3=32768 WA3=0 \
  NUANZX=2 NUDIFFX=170000 bracket.plt
# DIN/ISO with arcs, relative moves and two tools; view mode 0 (machine table).
shoot preview-din.png --view 0 SP=3 UX=100000 UY=80000 WF1=255 WF2=40960 "${machine[@]}" plate.cnc
# Drill file (format 2, 1/100 mm): holes as circles; view mode 1 (working area).
shoot preview-drill.png --view 1 SP=2 MA=2 UX=200000 UY=150000 WF1=32768 WF2=8388736 "${machine[@]}" board.drl
