#!/usr/bin/env bash
# The link is lost while an activity runs and comes back: what the
# controller said meanwhile is lost, and the activity must not wait for it.
#   park   the controller stalls 3 s as the park move (F9, "Parken") gets
#          under way; the move ends meanwhile, its end event lost. After the
#          reconnect the program comes to rest without the operator, and the
#          park move's next move (Z down) does not start.
#   panel  the manual panel is open, X jogged 30 mm, when the controller
#          stalls and comes back restarted (its power cut): unreferenced,
#          counting from 0. The panel's move to the zero point XY is refused
#          ("Referenzfahrt noch nicht ausgeführt"): it would have moved from
#          the restarted count, 30 mm off.
#   jog    the same loss under the open panel; after the reconnect X is
#          jogged again: the panel sets the controller up for it first
#          ("@M1"), the controller takes the jog and the link stays up.
#   digitize-restart
#          digitizing's probing move runs when the controller stalls 3 s and
#          comes back restarted (counting 0 where the probe stands). After
#          the reconnect the run ends without a move of its own (no way back
#          to the start height, which in the restarted count would go down)
#          and comes to rest within TOB + 3 s; Ende then leaves the mode.
#   digitize-stall
#          the same with a plain stall of 3 s (no restart).
#   restart-at-rest
#          X jogged 30 mm on a referenced controller, the panel closed; the
#          controller restarts for 50 ms, too short for the link to be lost:
#          its status reports the reference gone with no error. A job then
#          started with "Nein" to the homing question starts from the zero
#          point ("#PX,20000"), never from the restarted count.
#   measure-restart
#          a job of two tools on the automatic changer measures each new
#          tool on the length sensor; the controller stalls 3 s and comes
#          back restarted under the second tool's probing move. The job
#          under the measuring stops as on the lost link (its resume point
#          kept, "Verbindung abgebrochen"), never through its own stop,
#          whose end would lift and switch the spindle on in the restarted
#          count; the job then starts again and runs to its end.
#   measure-unseen
#          the same with a restart of 50 ms, too short for the link to be
#          lost: its status tells it.
# torvik runs headless (offscreen) with its UI script against
# controller_sim_pty. Usage: ui-reconnect-ends-activity.sh <build folder>
# <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

printf 'TOP=5000\r\nMBC=0\r\nPX=50000\r\nPY=0\r\nPZ=10000\r\nUX=0\r\nUY=0\r\n' > "$work/prog/TORVIK.TPI"
case "$case_name" in
  park)
    cat > "$work/script.txt" <<'SCRIPT'
wait online
click Parken1
wait sent $E1,x50000
wait offline
wait online
quit
SCRIPT
    start_controller --referenced --moves 50 --stall-after '$E1,x50000' 3000
    ;;
  panel|jog)
    # X jogged 30 mm, then the controller restarts behind the open panel.
    {
      printf 'wait online\nclick Manuell1\nwait manual\nkeydown KP6\nwait position X by 30\nkeyup KP6\nwait manual\n'
      printf 'touch %s\nwait offline\nwait connected\nwait manual\n' "$work/cut"
      if [ "$case_name" = panel ]; then
        printf 'click NullpunktXY2\nwait box Referenzfahrt noch nicht\nclick BitBtn1\nwait online\n'
      else
        printf 'keydown KP6\nwait position X by 10\nkeyup KP6\nwait manual\n'
      fi
      printf 'quit\n'
    } > "$work/script.txt"
    start_controller --referenced --moves 20 --restart-on-file "$work/cut" 3000
    ;;
  digitize-restart|digitize-stall)
    fields=$'type minx 0\ntype miny 0\ntype maxx 10\ntype maxy 5\ntype diffx 5\ntype diffy 5\ntype startz 2\ntype hochz 1'
    cue=''
    [ "$case_name" = digitize-restart ] && cue="touch $work/cut"
    printf 'wait online\nclick flaeche\nwait digitize 10\n%s\nclick StartBtn\nwait digitize 62\n%s\nwait offline\nwait connected\ntouch %s\nwait digitize 10\ntouch %s\nclick EndeBtn\nwait connected\nquit\n' \
      "$fields" "$cue" "$work/connected" "$work/at-rest" > "$work/script.txt"
    if [ "$case_name" = digitize-restart ]; then
      start_controller --referenced --probe --digitizing --moves 5 --restart-on-file "$work/cut" 3000
    else
      start_controller --referenced --probe --digitizing --moves 5 --stall-after '$E86,Z999999' 3000
    fi
    ;;
  restart-at-rest)
    printf 'TOP=5000\r\nMBC=0\r\nUX=20000\r\nUY=20000\r\nUZ=0\r\n' > "$work/prog/TORVIK.TPI"
    printf 'IN;PU0,0;PD400,0;PU;\n' > "$work/prog/JOB.PLT"
    # Three keep-alive queries after the cue: the second was answered by
    # the restarted controller before the third went out.
    {
      printf 'wait online\nclick Manuell1\nwait manual\nkeydown KP6\nwait position X by 30\nkeyup KP6\nwait manual\n'
      printf 'click BitBtn1\nwait online\ntouch %s\nwait sent @X\nwait sent @X\nwait sent @X\n' "$work/cut"
      printf 'file %s\nclick Oeffnen1\nwait loaded\nanswer TFrage 7\nclick StartBtn\nwait job\nwait jobend\nquit\n' "$work/prog/JOB.PLT"
    } > "$work/script.txt"
    start_controller --referenced --moves 20 --restart-on-file "$work/cut" 50
    ;;
  measure-restart|measure-unseen)
    printf 'TOP=5000\r\nMBC=0\r\nWW=4\r\nLAUTOMESS=1\r\nWLENX=20000\r\nWLENY=1000\r\nWLENZ=30000\r\nUX=0\r\nUY=0\r\nUZ=0\r\n' > "$work/prog/TORVIK.TPI"
    printf 'WWX1=30000\r\nWWX2=40000\r\nWWY1=10000\r\nWWY2=10000\r\nWWZ1=30000\r\nWWZ2=30000\r\n' >> "$work/prog/TORVIK.TPI"
    printf 'IN;SP1;PU0,0;PD400,0;PU;SP2;PU0,400;PD400,400;PU0,0;\n' > "$work/prog/JOB.PLT"
    {
      printf 'wait online\nfile %s\nclick Oeffnen1\nwait loaded\nanswer TFrage 7\nclick StartBtn\nwait job\n' "$work/prog/JOB.PLT"
      printf 'wait sent $E86,z999999\nwait sent $E86,z999999\ntouch %s\n' "$work/cut"
      # The job ends offline, also after the restart the link did not see:
      # it stopped as on the lost link. The next start once the link is back.
      printf 'wait idle\nwait connected\nwait idle\nanswer TFrage 7\nclick StartBtn\nwait job\nwait jobend\nquit\n'
    } > "$work/script.txt"
    stall=3000
    [ "$case_name" = measure-unseen ] && stall=50
    start_controller --referenced --tool-changer --length-sensor --moves 200 --restart-on-file "$work/cut" "$stall"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
start_torvik pro
await_torvik_end
# What went out once the link was lost: after the stall's cue (the park
# move's line), or after the first poll of the offline link (the second
# "@M": the first is the session's connect).
case "$case_name" in
  park) after_loss=$(received_lines | awk '$0 == "$E1,x50000" {seen = 1; next} seen') ;;
  panel|jog|digitize-*) after_loss=$(received_lines | awk '/^@M$/ {polls++; if (polls == 2) {seen = 1; next}} seen') ;;
  restart-at-rest) after_loss=$(received_lines) ;;
  # Up to the second start's set-up ("@D01", "#G..."): after the second
  # probing move, which the restart cut off.
  measure-*) after_loss=$(received_lines | awk '/^\$E86,z999999$/ {probes++; if (probes == 2) {seen = 1; next}} seen && /^#G/ {exit} seen') ;;
esac
[ -n "$after_loss" ] || fail "the controller never heard from the program after the link was lost"
case "$case_name" in
  park)
    if grep -q '^\$E' <<<"$after_loss"; then
      fail "a move went out after the link came back: $(printf '%s\n' "$after_loss" | grep '^\$E' | head -3)"
    fi
    echo "the park move whose end was lost ended after the reconnect; no further move"
    ;;
  panel)
    if grep -q '^\$E' <<<"$after_loss"; then
      fail "a point move went out from the restarted count: $(printf '%s\n' "$after_loss" | grep '^\$E' | head -3)"
    fi
    echo "the point move from the restarted controller's count was refused"
    ;;
  jog)
    jog_line=$(printf '%s\n' "$after_loss" | grep -n '^\$L' | head -1 | cut -d: -f1)
    [ -n "$jog_line" ] || fail "no jog went out after the reconnect"
    setup=$(printf '%s\n' "$after_loss" | head -n "$jog_line" | grep -c '^@M1$' || true)
    [ "$setup" -ge 2 ] || fail "the jog after the reconnect went out without the panel's set-up (@M1)"
    echo "the panel set the controller up again and jogged after the reconnect"
    ;;
  restart-at-rest)
    grep -q '^\$L' <<< "$after_loss" || fail "X was never jogged"
    grep -qx '#PX,20000' <<< "$after_loss" || fail "the job did not start from the zero point: $(grep -E '^(#P|@P|@D)' <<< "$after_loss" | tr '\n' ' ')"
    echo "after the unseen restart the job started from the zero point"
    ;;
  measure-*)
    acting=$(grep -E '^(V|\$E|@@|A[0-9A-F][13579BDF]$)' <<< "$after_loss" || true)
    [ -z "$acting" ] || fail "the job under the measuring acted on its own after the restart: $(tr '\n' ' ' <<< "$acting")"
    trace=$(cat "$work"/prog/*.PRO)
    grep -q 'Job stopped: link lost' <<< "$trace" || fail "the job under the measuring did not stop as on the lost link"
    # At the loss itself, before the reconnect's connect ("@S", the session's
    # first one before it): not only once it tried to act on the link again.
    connects=$(awk '/ : @S[ \r]*$/ {connects++} /Job stopped: link lost/ {print connects + 0; exit}' <<< "$trace")
    [ "$connects" = 1 ] || fail "the job under the measuring stopped only after the reconnect"
    grep -q 'Verbindung abgebrochen' "$work/program.out" || fail "the operator was not told that the link was lost"
    [ "$(grep -c '(Start job)' <<< "$trace")" -ge 2 ] || fail "the job did not start again"
    echo "the job under the measuring stopped as on the lost link and started again"
    ;;
  digitize-*)
    if grep -q '^\$' <<<"$after_loss"; then
      fail "digitizing moved on its own after the reconnect: $(printf '%s\n' "$after_loss" | grep '^\$' | head -3)"
    fi
    # The script marks the connect's end and digitizing's rest (its idle
    # sub-step) by a file each: the run ended within TOB (3 s) and 3 s more.
    [ -e "$work/connected" ] && [ -e "$work/at-rest" ] || fail "digitizing never came to rest after the reconnect"
    connected_ns=$(date -r "$work/connected" +%s%N)
    rest_ns=$(date -r "$work/at-rest" +%s%N)
    took_ms=$(( (rest_ns - connected_ns) / 1000000 ))
    [ "$took_ms" -le 6000 ] || fail "digitizing came to rest $took_ms ms after the reconnect"
    if grep -q 'abgewiesen' "$work/program.out"; then fail "a line of the program's own was refused after the reconnect"; fi
    echo "digitizing ended without a move after the reconnect, at rest $took_ms ms after it"
    ;;
esac
