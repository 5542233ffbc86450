#!/usr/bin/env bash
# The operator holds X+ (keypad 6) in the manual move panel; the controller
# falls silent once the jog's long move is under way (its replies no longer
# reach the program), the link goes offline, the operator lets the key go.
# The controller must have received a stop ("@B") after the long move.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-jog-link-loss.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1  # no X server, no pictures
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"
display=""  # no X server: the offscreen platform
export QT_QPA_PLATFORM=offscreen TORVIK_CALIBRATION_MS=100 HOME="$work" XDG_RUNTIME_DIR="$work"

long_move='$L84,x9999999'
# A reply time-out longer than the keep-alive's 1500 ms: on a loaded machine
# the connect must not break off, and the link then goes offline by the
# keep-alive's silence while the jog waits for a position. No soft limits:
# the long move runs 10 m.
printf 'TOP=5000\r\nMBC=0\r\n' > "$work/prog/TORVIK.TPI"
cat > "$work/script.txt" <<'EOF'
wait online
click Manuell1
wait manual
keydown KP6
wait offline
keyup KP6
wait manual
click BitBtn1
sleep 500
quit
EOF
start_controller --referenced --moves 5 --silent-after "$long_move"
start_torvik
for _ in $(seq 900); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  kill -KILL "$program" 2>/dev/null || true
  echo "torvik did not end within 90 s"; cat "$work/program.out"; exit 1
fi
for pid in "${pids[@]}"; do
  if [ "$pid" != "$program" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
done
received=$(grep "^> " "$work/sim.out" | cut -c3- || true)
after=$(printf '%s\n' "$received" | sed -n "/^\\\$L84,x9999999\$/,\$p" | tail -n +2)
if [ -z "$(printf '%s\n' "$received" | grep -Fx "$long_move")" ]; then
  echo "the long move never went out"; cat "$work/program.out"; printf '%s\n' "$received"; exit 1
fi
if ! printf '%s\n' "$after" | grep -qx '@B'; then
  echo "no stop after the long move; the controller received after it:"; printf '%s\n' "$after"
  cat "$work/program.out"; exit 1
fi
cat "$work/program.out"
echo "stopped: $(printf '%s\n' "$after" | tr '\n' ' ')"
