#!/usr/bin/env bash
# Takes a screenshot of the main window with a small job loaded, on a virtual
# X server: scripts/screenshot-main-window.sh [build dir] [output PNG]
# With CONNECTED=1 the test controller (controller_sim_pty, arguments from
# SIM_ARGS) answers on COM1 and the picture shows the window after the connect.
# LANGUAGE_FILE=<file> lays that file beside the program as its TORVIK.LNG;
# LANGUAGE=<number> lays the built language files there and chooses one;
# OPEN_MENU=<keys> (e.g. alt+f) opens a menu with xdotool before the picture.
# Needs Xvfb (package xvfb), xwininfo (x11-utils), import (imagemagick) and,
# for OPEN_MENU, xdotool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/main-window.png}
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

# shellcheck source=scripts/need-tools.sh
source "$root/scripts/need-tools.sh"
need_tools Xvfb xwininfo import
if [ -n "${OPEN_MENU:-}" ]; then need_tools xdotool; fi
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A program folder of its own, so the screenshot does not depend on the
# developer's registry, parameters or last window place.
mkdir -p "$work/prog" "$work/windows"
cp "$build/bin/torvik" "$work/prog/torvik"
printf 'IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU1000,1000;PD3000,2000;PU;SP0;\n' > "$work/prog/DEMO.PLT"
if [ -n "${LANGUAGE_FILE:-}" ]; then cp "$LANGUAGE_FILE" "$work/prog/TORVIK.LNG"; fi
# LANGUAGE=<number>: the language files the build lays beside the program,
# that language chosen in the parameter file (parameter TX).
if [ -n "${LANGUAGE:-}" ]; then
  cp "$build/bin/TORVIK.LNG" "$build/bin/TORVIK.LNG2" "$work/prog/"
  printf 'TX=%s\r\n' "$LANGUAGE" > "$work/prog/TORVIK.TPI"
fi

display=":$((100 + $$ % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# Without CONNECTED no controller is attached and the link stays offline. The
# software controller library is not copied beside the program, so the link
# is COM1 either way.
port="$work/no-port"
sim_pid=""
if [ "${CONNECTED:-0}" = 1 ]; then
  # shellcheck disable=SC2086
  "$build/bin/controller_sim_pty" ${SIM_ARGS:-} > "$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
  port=$(head -n 1 "$work/sim.out")
fi
(cd "$work/prog" && exec env DISPLAY="$display" TORVIK_WINDOWS_ROOT="$work/windows" \
  TORVIK_COM1="$port" LD_LIBRARY_PATH="$build/bin" ./torvik DEMO.PLT) >/dev/null 2>&1 &
program_pid=$!

window=""
for _ in $(seq 100); do
  window=$(DISPLAY=$display xwininfo -root -tree | awk '/\("torvik" "Torvik"\)/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }
# The picture waits until the start has ended: the job loaded (its name in
# the title) and no other window of the program shown any more (the
# connect's message, which reads the controller's parameters for a few
# seconds). "import -window" takes only the main window's own pixels: a
# window still open over it would come out as a black rectangle.
settled() {
  local tree other
  tree=$(DISPLAY=$display xwininfo -root -tree)
  grep -q '\[DEMO.PLT\]' <<< "$tree" || return 1
  for other in $(awk -v main="$window" '/\("torvik" "Torvik"\)/ && $1 != main {print $1}' <<< "$tree"); do
    DISPLAY=$display xwininfo -id "$other" 2>/dev/null | grep -q 'IsViewable' && return 1
  done
  return 0
}
for _ in $(seq 300); do settled && break; sleep 0.1; done
settled || { echo "the program did not settle within 30 s" >&2; exit 1; }
sleep "${SETTLE_SECONDS:-0.5}"  # the preview drawn
if [ -n "${OPEN_MENU:-}" ]; then
  # An open menu is a window of its own: take the screen where the main window lies.
  DISPLAY=$display xdotool windowfocus --sync "$window" key "$OPEN_MENU"
  sleep 0.5
  geometry=$(DISPLAY=$display xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  DISPLAY=$display import -window root -crop "$geometry" +repage "$out"
else
  DISPLAY=$display import -window "$window" "$out"
fi
kill -TERM "$program_pid"
wait "$program_pid" || true
program_pid=""
echo "$out"
