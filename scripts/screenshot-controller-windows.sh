#!/usr/bin/env bash
# A screenshot of the software controller's status window: torvik with
# libtvlink.so beside it on a virtual X server; after the link opens, the
# status window "Korvane-Control" (234 pixels wide) is raised and taken.
#   scripts/screenshot-controller-windows.sh [build dir] [output folder]
# Writes controller-status-window.png (default: docs/).
# Needs Xvfb (package xvfb), xwininfo (x11-utils), xdotool and import (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
# The controller library beside the program makes torvik use it.
cp "$build/bin/libtvlink.so" "$build/bin/libvemrel.so" "$build/bin/libvemrel.sys" "$work/prog/"
printf 'sleep 3000\nshot status\nsleep 60000\n' > "$work/script.txt"

start_display
port=""
start_torvik

for _ in $(seq 600); do
  grep -q '^shot status' "$work/program.out" && break
  sleep 0.1
done
grep -q '^shot status' "$work/program.out" || { echo "the program did not come up" >&2; exit 1; }
status=$(DISPLAY=$display xwininfo -root -tree |
  awk '/"Korvane-Control"/ && / 234x/ {print $1; exit}')
[ -n "$status" ] || { echo "no status window" >&2; exit 1; }
DISPLAY=$display xdotool windowraise "$status"
sleep 1
DISPLAY=$display import -window "$status" "$out/controller-status-window.png"
echo "$out/controller-status-window.png"
