#!/usr/bin/env bash
# The parameter dialog opens the link again when its port (or its speed)
# changes: the software controller restarts behind it, unreferenced,
# counting from 0.
# The operator homed and jogged X 30 mm off the reference before; after the
# change "Nein" to the homing question must not take the fresh controller's
# count for the machine's place (X 0 with the machine 30 mm away): the start
# without homing takes the workpiece zero point, as at a session's start
# ("#PX,20000").
# torvik runs headless (offscreen) with its UI script on the controller
# library and the driver library's simulated machine, with the parameter
# files scripts/run.sh installs. Usage: ui-link-reopen.sh <build folder>; run
# by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

use_simulated_machine
# Homed; X+ held until X has moved 30 mm; the interface page's port set to
# COM2 (item 1, the library link takes any) and taken with OK; then the
# manual panel's homing question answered No (7), and the zero point taken;
# the changed parameters not saved at the end.
cat > "$work/script.txt" <<SCRIPT
wait online
click Referenz1
wait sent \$H*
wait online
click Manuell1
wait manual
keydown KP6
wait position X by 30
keyup KP6
wait manual
click BitBtn1
wait online
click Schnittstelle1
choose com 1
click BitBtn1
wait sent @M1
wait online
answer TFrage 7
click Manuell1
wait sent #PX,20000
wait manual
click BitBtn1
wait online
answer TFrage 7
quit
SCRIPT
port=""
start_torvik
await_torvik_end
cat "$work/program.out"
echo "after the link was opened again, No to the homing question took the zero point"
