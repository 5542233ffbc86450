#!/usr/bin/env bash
# Screenshots of a job as a user runs it, on a virtual X server against the
# test controller: the main window with the job loaded through File > Open,
# and the job progress dialog while the job runs.
#   scripts/screenshot-job.sh [build dir] [output folder]
# Writes main-window-job.png and job-progress-dialog.png (default: docs/).
# Needs Xvfb (package xvfb), xwininfo (x11-utils) and import (imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$root/docs}" && cd "${2:-$root/docs}" && pwd)

# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
# A long job, so that it still runs when the dialog is taken.
{
  printf 'IN;SP1;PU0,0;PD'
  for i in $(seq 0 2999); do printf "%d,%d," $((i * 2)) $(((i % 2) * 3000)); done
  printf '4000,0;PU;SP0;\n'
} > "$work/prog/DEMO.PLT"
cat > "$work/script.txt" <<SCRIPT
wait online
file $work/prog/DEMO.PLT
click Oeffnen1
wait loaded
shot main
answer TFrage 1
click StartBtn
wait job
shot dialog
wait jobend
quit
SCRIPT

start_display
start_controller --referenced
start_torvik

window_of() {
  DISPLAY=$display xwininfo -root -tree | awk -v title="$1" 'index($0, title) && /"torvik"/ {print $1; exit}'
}
taken=0
for _ in $(seq 600); do
  if [ "$taken" = 0 ] && grep -q '^shot main' "$work/program.out"; then
    DISPLAY=$display import -window "$(window_of '"Torvik')" "$out/main-window-job.png"
    taken=1
  fi
  if [ "$taken" = 1 ] && grep -q '^shot dialog' "$work/program.out"; then
    sleep 0.5
    DISPLAY=$display import -window "$(window_of 'Arbeitsproze')" "$out/job-progress-dialog.png"
    taken=2
    break
  fi
  sleep 0.1
done
[ "$taken" = 2 ] || { echo "the pictures were not taken" >&2; exit 1; }
wait "$program" || true
echo "$out/main-window-job.png $out/job-progress-dialog.png"
