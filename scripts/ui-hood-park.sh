#!/usr/bin/env bash
# The protective hood opens while the control stands idle; then the operator
# asks for the park position (F9, "Parken") and for the zero point XY (F4).
# Neither move may start: the controller must receive no positioning line,
# and the program says why ("Schutzhaube nicht geschlossen").
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-hood-park.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# A park position and a zero point away from where the machine stands, so
# that each command would move; the reply time-out long enough for a loaded
# machine.
printf 'TOP=5000\r\nMBC=0\r\nPX=50000\r\nPY=20000\r\nUX=30000\r\nUY=10000\r\n' > "$work/prog/TORVIK.TPI"
# The hood opens on the keep-alive's first status poll of the idle control;
# the second command once the first was refused and the control is at rest.
cat > "$work/script.txt" <<'EOF'
wait online
wait hood
click Parken1
wait box Schutzhaube nicht geschlossen
wait online
click NullpunktXY1
wait box Schutzhaube nicht geschlossen
wait online
quit
EOF
start_controller --referenced --moves 5 --hood-opens-after '@X'
start_torvik
await_torvik_end
received=$(received_lines)
if ! grep -q '^< #08' "$work/sim.out"; then
  echo "the hood never opened"; cat "$work/program.out"; printf '%s\n' "$received"; exit 1
fi
moves=$(printf '%s\n' "$received" | grep -E '^\$E' || true)
if [ -n "$moves" ]; then
  echo "a move started with the hood open:"; printf '%s\n' "$moves"; cat "$work/program.out"; exit 1
fi
refusals=$(grep -c 'Schutzhaube nicht geschlossen' "$work/program.out" || true)
if [ "$refusals" -lt 2 ]; then
  echo "expected two refusals with the hood open, saw $refusals"; cat "$work/program.out"; exit 1
fi
cat "$work/program.out"
echo "no move with the hood open; refused $refusals times"
