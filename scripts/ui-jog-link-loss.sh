#!/usr/bin/env bash
# The operator holds X+ (keypad 6) in the manual move panel; the controller
# falls silent once the jog's long move is under way (its replies no longer
# reach the program), the link goes offline, the operator lets the key go.
# The controller must have received a stop ("@B") after the long move and
# before the first poll of the offline link ("@M"): the stop goes out as the
# link is lost, not only when the key is let go or the program ends.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-jog-link-loss.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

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
wait idle
quit
EOF
start_controller --referenced --moves 5 --silent-after "$long_move"
start_torvik
await_torvik_end
require_received "$long_move" "the long move never went out"
after=$(received_after "$long_move")
if ! grep -qx '@B' <<<"$after"; then
  echo "no stop after the long move before the link went offline; the controller received after it:"
  printf '%s\n' "$after"
  cat "$work/program.out"; exit 1
fi
cat "$work/program.out"
echo "stopped: $(printf '%s\n' "$after" | tr '\n' ' ')"
