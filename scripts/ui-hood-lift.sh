#!/usr/bin/env bash
# The protective hood is open while the manual move panel is used; the
# operator stores the maximum depth ("Max. Z-Tiefe"), after which the tool is
# lifted to the lift height (the zero point Z 50 mm, the lift 20 mm above
# it: Z 30 mm). The tool stands at Z 0, above that height:
#   down     Z counts down toward the work: the lift would move the tool
#            30 mm down with the hood open. The controller must receive no
#            move, and the program says why ("Schutzhaube nicht geschlossen").
#   up       the Z axis turned (ZAXDIS 1): the same lift goes 30 mm up, away
#            from the work, and is sent at the lift's slow speed.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-hood-lift.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"


case "$case_name" in
  down) turned=0; expect='wait box Schutzhaube nicht geschlossen' ;;
  up) turned=1; expect='wait sent $E85,z30000' ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
# A reply time-out longer than a loaded machine needs; no soft limits.
printf 'TOP=5000\r\nMBC=0\r\nUZ=50000\r\nTLIFT=20000\r\nZAXDIS=%d\r\n' "$turned" > "$work/prog/TORVIK.TPI"
# The hood opens on the keep-alive's first status poll of the idle control;
# the stored depth is not saved as the program ends ("Nein").
cat > "$work/script.txt" <<SCRIPT
wait online
wait hood
click Manuell1
wait manual
click MaxZTiefe
$expect
wait manual
click BitBtn1
wait idle
answer TFrage 7
quit
SCRIPT
start_controller --referenced --moves 5 --hood-opens-after '@X'
start_torvik
await_torvik_end
grep -q '^< #08' "$work/sim.out" || fail "the hood never opened"
moves=$(received_lines | grep -E '^\$[ELH]' || true)
case "$case_name" in
  down)
    [ -z "$moves" ] || fail "a move went out with the hood open: $moves"
    grep -q 'Schutzhaube nicht geschlossen' "$work/program.out" || fail "the refusal was not shown"
    echo "the lift toward the work was refused with the hood open, nothing sent"
    ;;
  up)
    [ "$moves" = '$E85,z30000' ] || fail "expected the lift up alone, the controller received: $moves"
    echo "the lift away from the work went out with the hood open: $moves"
    ;;
esac
