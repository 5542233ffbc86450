#!/usr/bin/env bash
# Screenshots of the parameter dialog as a user opens it, on a virtual X
# server against the test controller: the tools page, the tool-length page
# reached by its group button, and the coordinates page.
#   scripts/screenshot-param-dialog.sh [build dir] [output folder]
# Writes param-dialog-tools.png, param-dialog-tool-lengths.png and
# param-dialog-coordinates.png (default: docs/).
# Needs Xvfb (package xvfb), xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
cat > "$work/script.txt" <<SCRIPT
wait online
click Werkzeuge1
shot tools
sleep 1000
click Button17
shot tool-lengths
sleep 1000
click BitBtn2
click Koordinaten1
shot coordinates
sleep 1000
click BitBtn2
answer TFrage 0
quit
SCRIPT

start_display
start_controller --referenced --length-sensor
start_torvik

dialog_window() {
  DISPLAY=$display xwininfo -root -tree | awk '/"Parameter"/ && /"torvik"/ {print $1; exit}'
}
shots=(tools tool-lengths coordinates)
taken=0
for _ in $(seq 600); do
  name=${shots[$taken]}
  if grep -q "^shot $name\$" "$work/program.out"; then
    sleep 0.3
    DISPLAY=$display import -window "$(dialog_window)" "$out/param-dialog-$name.png"
    taken=$((taken + 1))
    [ "$taken" = "${#shots[@]}" ] && break
  fi
  sleep 0.1
done
[ "$taken" = "${#shots[@]}" ] || { echo "the pictures were not taken" >&2; exit 1; }
wait "$program" || true
for name in "${shots[@]}"; do echo "$out/param-dialog-$name.png"; done
