#!/usr/bin/env bash
# The operator starts a homing that the controller never ends: it refuses
# the homing line as already running (error 30) and from then on reports the
# machine moving, whatever the stop says. The movement window's Stop stops
# the machine; pressed again, it ends the homing, so that the control comes
# back to rest and the program can be left. The controller must have
# received the stop twice.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-homing-never-ends.sh <build folder>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# The reply time-out long enough for a loaded machine. The first Stop once
# the homing line is out and the movement window is shown; the second once
# the first one's stop went out, within its wait for standstill (TOB, 3 s).
printf 'TOP=5000\r\n' > "$work/prog/TORVIK.TPI"
cat > "$work/script.txt" <<'EOF'
wait online
click RefBtn
wait sent $HZXY
click BitBtn1
wait sent @B
click BitBtn1
wait online
quit
EOF
start_controller --referenced --reference-switches --error-reply '$HZXY=30' --moving-after '$HZXY'
start_torvik
await_torvik_end
require_received '$HZXY' "the homing never started"
require_two_stops_after '$HZXY' "the homing line"
cat "$work/program.out"
echo "the homing ended through the stop ($stops stops) and the program was left"
