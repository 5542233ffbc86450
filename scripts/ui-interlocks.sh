#!/usr/bin/env bash
# The interlocks of a running state, played as an operator would:
#   tool-window-job  the tool window is open at rest; the controller's start
#                    signal (552) starts the loaded job under it; "measure
#                    tool 3" in the window is then refused above the running
#                    job: the probe's line never goes out, the refusal is in
#                    the protocol trace, and the job runs to its end
#   second-exit      Exit starts the session-end macro (a long X move); Exit
#                    again stops it and leaves: after that stop no line of the
#                    macro goes out again
#   digitize-stopped-again
#                    digitizing's probing move against a controller that then
#                    reports motion for good: Stop stops it, Stop pressed again
#                    ends the stop's wait at once (no "Verbindung abgebrochen"),
#                    and Ende leaves the mode
#   digitize-tob     the same with one Stop: the stop's wait ends after TOB
#                    with "Verbindung abgebrochen", asking about every 150 ms
#   macro-error      the controller answers the session-start macro's move
#                    with an error: the macro ends with its stop, the spindle
#                    it switched on goes off, the error shows
#   homing-macro-error
#                    the same error (62, both limit switches) met by the
#                    move of the macro a homing runs before it homes: the
#                    macro ends with its stop and the spindle it switched on
#                    off, the homing takes the error on (shown, "@S") and
#                    ends unreferenced; nothing of the macro nor of the
#                    homing moves after it
#   job-macro-error  the job-start macro switches the spindle on and homes X;
#                    the controller answers the homing with error 62: the
#                    macro ends at once instead of waiting for the homing's
#                    end, and the job's error sequence stops ("@B" the first
#                    line after the error), switches the job's outputs off,
#                    shows the error and ends the job; the coolant the macro
#                    would switch on next never goes out, nothing moves
#   stale-start      the controller's start signal comes while the tool's
#                    length is measured: once the measurement has stopped
#                    and the program stands at rest, no job starts by itself
#   pause-hood       a DIN job's program pause (M00) raises its question with
#                    the spindle and the coolant on; the hood opens while the
#                    question is open: both go off before it is answered
#   homing-macro-link, homing-macro-link-quit
#                    the controller stalls under the macro a homing runs
#                    before it homes, then answers the offline link's poll:
#                    the homing's line is held back, the homing ends; or the
#                    window is closed once the link is offline: the program
#                    ends, its movement window open
#   pause-link       the same pause; the controller falls silent (stopped) as
#                    the question shows: the keep-alive under the question
#                    finds the lost link, both outputs go off before it is
#                    answered, and no move of the job follows the answer
#   pause-chatter    the same pause; as the question shows, the controller
#                    sends its positions without pause, far more than the
#                    program's receive ring holds, and then falls silent:
#                    the keep-alive under the question finds the lost link
#                    all the same, both outputs go off before it is answered
# Each waits for what it checks. torvik runs headless (offscreen) with its UI
# script against controller_sim_pty. Usage: ui-interlocks.sh <build folder> <case>;
# run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# The lines received after the first line equal to $1.
lines_after() { received_lines | awk -v line="$1" 'seen {print} !seen && $0 == line {seen = 1}'; }

# A reply time-out longer than a loaded machine needs; no soft limits.
printf 'TOP=5000\r\nMBC=0\r\n' > "$work/prog/TORVIK.TPI"
case "$case_name" in
  tool-window-job)
    {
      printf 'IN;SP1;PU0,0;'
      for i in $(seq 60); do printf 'PD%d,%d;' $(((i % 2) * 4000)) $((i * 10)); done
      printf 'PU0,0;\n'
    } > "$work/prog/JOB.PLT"
    # The job is loaded at the start; once the tool window is open the
    # script cues the controller, which gives its start signal.
    printf 'wait online\nclick Werkzeugwaehlen1\nwait window Twerkwaehlenform\ntouch %s\nwait job\nclick BitBtn13\nclick OkBtn\nwait jobend\nquit\n' \
      "$work/signal" > "$work/script.txt"
    start_controller --referenced --length-sensor --moves 5 --key-on-file "$work/signal" 552
    start_torvik pro "$work/prog/JOB.PLT"
    await_torvik_end
    grep -q '^< key 552' "$work/sim.out" || fail "the start signal never went out"
    trace=$(cat "$work"/prog/*.PRO)
    grep -q 'Tool select dialog' <<< "$trace" || fail "the tool window never opened"
    grep -q 'State 13 refused: 7 runs' <<< "$trace" || fail "no tool change was refused above the job"
    if grep -q '^\$E86' <<<"$(received_lines)"; then fail "a tool-change probe went out above the job"; fi
    grep -q '^X\|^V' <<<"$(lines_after '@M2')" || fail "the job did not run"
    echo "the tool change was refused above the job the start signal started; no probe line went out"
    ;;
  second-exit)
    printf 'P2\r\n1,2000000\r\n0\r\n' > "$work/prog/TORVIK.MAC"
    # The parameters the connect read back may ask to be saved: not saved.
    printf 'wait online\nanswer TFrage 7\nclick Beenden1\nwait state 12\nwait moving\nclick Beenden1\n' > "$work/script.txt"
    start_controller --referenced --tool-changer --moves 1 --report-moves
    start_torvik
    await_torvik_end
    macro_move=$(received_lines | grep -m1 '^\$E' || true)
    [ -n "$macro_move" ] || fail "the session-end macro never moved"
    after=$(lines_after "$macro_move")
    grep -qx '@B' <<< "$after" || fail "the second exit sent no stop"
    if awk 'seen && /^\$E/ {found = 1} $0 == "@B" {seen = 1} END {exit !found}' <<< "$after"; then
      fail "a line of the macro went out again after the second exit's stop"
    fi
    echo "the second exit stopped the session-end macro ($macro_move) and nothing of it went out again"
    ;;
  digitize-stopped-again|digitize-tob)
    fields=$'type minx 0\ntype miny 0\ntype maxx 10\ntype maxy 5\ntype diffx 5\ntype diffy 5\ntype startz 2\ntype hochz 1'
    second_stop=''
    [ "$case_name" = digitize-stopped-again ] && second_stop=$'\nclick StopBtn'
    printf 'wait online\nclick flaeche\nwait digitize 10\n%s\nclick StartBtn\nwait digitize 62\nclick StopBtn\nwait digitize 70-71%s\nwait digitize 10\nclick EndeBtn\nwait connected\nquit\n' \
      "$fields" "$second_stop" > "$work/script.txt"
    start_controller --referenced --probe --digitizing --moves 5 --moving-after '$E86,Z999999'
    start_torvik
    await_torvik_end
    probe=$(received_lines | grep -m1 '^\$E86,Z' || true)
    [ -n "$probe" ] || fail "the probing move never started"
    after=$(lines_after "$probe")
    stops=$(grep -cx '@B' <<< "$after" || true)
    [ "$stops" -ge 2 ] || fail "expected the stop twice after the probing move, saw $stops"
    asks=$(grep -cx '@X' <<< "$after" || true)
    if [ "$case_name" = digitize-stopped-again ]; then
      if grep -q 'Verbindung abgebrochen' "$work/program.out"; then fail "the wait ran out instead of ending at the second Stop"; fi
    else
      grep -q 'Verbindung abgebrochen' "$work/program.out" || fail "the stop's wait did not end at TOB"
      # TOB is 3 s: a status query every 150 ms, not one per reply.
      [ "$asks" -le 40 ] || fail "the stop's wait asked $asks times"
    fi
    echo "digitizing's stop wait ended ($case_name): $stops stops, $asks status queries after the probe"
    ;;
  pause-hood)
    # M08 switches the coolant on with the spindle (the job's byte "A53");
    # the pause's status query ("@X") follows it, and its question opens on
    # the reply. The hood opens 300 ms later, the question still open (the
    # script holds it until the outputs are off, at most 10 s).
    printf '%%\r\nN10 G90 G21\r\nN20 T1 M03 S1000\r\nN30 G00 X10 Y10 Z5\r\nN40 G01 Z-1 F300\r\nN50 G01 X20 M08\r\nN60 M00\r\nN70 G01 X30\r\nN80 M05 M09\r\nN90 M30\r\n' \
      > "$work/prog/PAUSE.NC"
    printf 'wait online\nhold\nclick StartBtn\nwait job\nwait jobend\nquit\n' > "$work/script.txt"
    start_controller --referenced --hood-opens-after 'A53>@X' --hood-delay 300 --moves 5
    start_torvik "$work/prog/PAUSE.NC"
    await_torvik_end
    grep -q '^box Programmpause' "$work/program.out" || fail "the pause's question never came"
    held=$(sed -n 's/^box held \([0-9]*\) ms$/\1/p' "$work/program.out" | head -1)
    [ -n "$held" ] && [ "$held" -lt 10000 ] || fail "the outputs were still on when the question was answered"
    after=$(received_lines | awk 'cue && $0 == "@X" {pause = 1; next} $0 == "A53" {cue = 1} pause {print}')
    for off in '@Q242,0' '@Q243,0'; do
      grep -qx -- "$off" <<< "$after" || fail "$off did not go out under the pause's question"
    done
    # Under the question nothing but the outputs' lines: they come before the
    # job's own stop after it, and no move of the job follows.
    first_stop=$(grep -nx '@B' <<< "$after" | head -1 | cut -d: -f1)
    spindle_off=$(grep -nx '@Q242,0' <<< "$after" | head -1 | cut -d: -f1)
    [ -z "$first_stop" ] || [ "$spindle_off" -lt "$first_stop" ] || fail "the spindle went off only with the job's stop"
    if grep -q '^X\|^V' <<< "$after"; then fail "the job moved on after the hood opened"; fi
    echo "the hood opened under the pause's question: spindle and coolant off before it was answered (held $held ms)"
    ;;
  pause-link)
    # The same job; the controller is stopped (SIGSTOP) once the question
    # shows, and goes on once the script's hold ended (the outputs off and
    # the link found lost, or ten seconds). What it was sent meanwhile waits
    # in the port and is read then.
    printf '%%\r\nN10 G90 G21\r\nN20 T1 M03 S1000\r\nN30 G00 X10 Y10 Z5\r\nN40 G01 Z-1 F300\r\nN50 G01 X20 M08\r\nN60 M00\r\nN70 G01 X30\r\nN80 M05 M09\r\nN90 M30\r\n' \
      > "$work/prog/PAUSE.NC"
    printf 'wait online\nhold\nclick StartBtn\nwait job\nwait jobend\nquit\n' > "$work/script.txt"
    start_controller --referenced --moves 5
    sim=${pids[-1]}
    start_torvik "$work/prog/PAUSE.NC"
    await 'grep -q "^box Programmpause" "$work/program.out" || ! kill -0 "$program" 2>/dev/null' 1800 || true
    grep -q '^box Programmpause' "$work/program.out" || fail "the pause's question never came"
    kill -STOP "$sim"
    await 'grep -q "^box held" "$work/program.out" || ! kill -0 "$program" 2>/dev/null' 1800 || true
    kill -CONT "$sim"
    await_torvik_end
    held=$(sed -n 's/^box held \([0-9]*\) ms$/\1/p' "$work/program.out" | head -1)
    [ -n "$held" ] && [ "$held" -lt 10000 ] || fail "the outputs were still on when the question was answered"
    grep -q 'Verbindung abgebrochen' "$work/program.out" || fail "the job did not report the lost link"
    after=$(received_lines | awk 'cue && $0 == "@X" {pause = 1; next} $0 == "A53" {cue = 1} pause {print}')
    for off in '@Q242,0' '@Q243,0'; do
      grep -qx -- "$off" <<< "$after" || fail "$off did not go out under the pause's question"
    done
    if grep -q '^X\|^V' <<< "$after"; then fail "the job moved on after the link was lost"; fi
    echo "the link fell silent under the pause's question: spindle and coolant off before it was answered (held $held ms), no move after"
    ;;
  pause-chatter)
    printf '%%\r\nN10 G90 G21\r\nN20 T1 M03 S1000\r\nN30 G00 X10 Y10 Z5\r\nN40 G01 Z-1 F300\r\nN50 G01 X20 M08\r\nN60 M00\r\nN70 G01 X30\r\nN80 M05 M09\r\nN90 M30\r\n' \
      > "$work/prog/PAUSE.NC"
    printf 'wait online\nhold\nclick StartBtn\nwait job\nwait jobend\nquit\n' > "$work/script.txt"
    # The chatter begins with the answer to the pause's status query, 100
    # ms of position lines (some 3 kB); then the reply path breaks.
    start_controller --referenced --moves 5 --chatter-after 'A53>@X' 100
    start_torvik "$work/prog/PAUSE.NC"
    await_torvik_end
    grep -q '^box Programmpause' "$work/program.out" || fail "the pause's question never came"
    held=$(sed -n 's/^box held \([0-9]*\) ms$/\1/p' "$work/program.out" | head -1)
    [ -n "$held" ] && [ "$held" -lt 10000 ] || fail "the lost link was not found under the question"
    grep -q 'Verbindung abgebrochen' "$work/program.out" || fail "the job did not report the lost link"
    chatter=$(grep -c '^< !X' "$work/sim.out" || true)
    [ "$chatter" -ge 50 ] || fail "the controller sent only $chatter position reports"
    after=$(received_lines | awk 'cue && $0 == "@X" {pause = 1; next} $0 == "A53" {cue = 1} pause {print}')
    for off in '@Q242,0' '@Q243,0'; do
      grep -qx -- "$off" <<< "$after" || fail "$off did not go out under the pause's question"
    done
    if grep -q '^X\|^V' <<< "$after"; then fail "the job moved on after the link was lost"; fi
    echo "a chatty controller fell silent under the pause's question: found lost (held $held ms), outputs off"
    ;;
  macro-error)
    # The session-start macro switches the spindle on and moves X; the
    # controller answers the move with error 30.
    printf 'P1\r\n35,242\r\n1,20000\r\n35,243\r\n0\r\n' > "$work/prog/TORVIK.MAC"
    printf 'wait sent $E4,x20000\nwait box Kommunikation\nwait online\nquit\n' > "$work/script.txt"
    start_controller --referenced --macros --moves 5 --error-reply '$E4,x20000=30'
    start_torvik
    await_torvik_end
    after=$(lines_after '$E4,x20000')
    grep -qx '@B' <<< "$after" || fail "the macro's move was not stopped after the error"
    grep -qx '@Q242,0' <<< "$after" || fail "the spindle the macro switched on stayed on after the error"
    if grep -qx '@Q243,1' <<< "$after"; then fail "the macro went on after the error"; fi
    echo "the controller's error ended the session-start macro: its stop, the spindle off, the error shown"
    ;;
  homing-macro-error)
    # The macro before homing switches the spindle on and moves X; the
    # controller answers the move with error 62.
    printf 'P5\r\n35,242\r\n1,20000\r\n35,243\r\n0\r\n' > "$work/prog/TORVIK.MAC"
    printf 'wait online\nclick RefBtn\nwait sent $E4,x20000\nwait box Endschalter\nwait online\nquit\n' > "$work/script.txt"
    start_controller --referenced --reference-switches --macros --moves 5 --error-reply '$E4,x20000=62'
    start_torvik
    await_torvik_end
    after=$(lines_after '$E4,x20000')
    grep -qx '@B' <<< "$after" || fail "the macro's move was not stopped after the error"
    grep -qx '@Q242,0' <<< "$after" || fail "the spindle the macro switched on stayed on after the error"
    grep -qx '@S' <<< "$after" || fail "the homing did not take the limit switch's error on"
    if grep -qx '@Q243,1' <<< "$after"; then fail "the macro went on after the error"; fi
    if grep -q '^\$[EHL]' <<< "$after"; then fail "a move went out after the error"; fi
    echo "the controller's error ended the macro before homing: its stop, the spindle off, the homing ended on the error"
    ;;
  job-macro-error)
    printf 'P3\r\n35,242\r\n37,0\r\n35,243\r\n0\r\n' > "$work/prog/TORVIK.MAC"
    printf 'IN;SP1;PU0,0;PD4000,0;PU0,0;\n' > "$work/prog/JOB.PLT"
    printf 'wait online\nclick StartBtn\nwait job\nwait sent $Hx\nwait box Endschalter\nwait jobend\nquit\n' > "$work/script.txt"
    start_controller --referenced --macros --moves 5 --error-reply '$Hx=62'
    start_torvik "$work/prog/JOB.PLT"
    await_torvik_end
    grep -q '^box Endschalter' "$work/program.out" || fail "the limit switch's error was not shown"
    after=$(lines_after '$Hx')
    [ "$(head -1 <<< "$after")" = '@B' ] || fail "the first line after the error was not the job's stop"
    grep -qx '\$A40' <<< "$after" || fail "the job's outputs were not switched off after the error"
    if grep -q '^A' <<< "$after"; then fail "the macro went on after the error"; fi
    if grep -q '^\$[EHL]\|^[VX]' <<< "$after"; then fail "a move went out after the error"; fi
    echo "the controller's error ended the job-start macro's homing: the job's stop first, its outputs off, the error shown, the job ended"
    ;;
  stale-start)
    printf 'TOP=5000\r\nMBC=0\r\nWLENX=20000\r\nWLENY=1000\r\nWLENZ=30000\r\n' > "$work/prog/TORVIK.TPI"
    { printf 'IN;SP1;PU0,0;'; for i in $(seq 60); do printf 'PD%d,%d;' $(((i % 2) * 4000)) $((i * 10)); done; printf 'PU0,0;\n'; } \
      > "$work/prog/JOB.PLT"
    # The start signal comes while the tool's length is measured; the
    # measurement is stopped, and the program then stands at rest a while
    # (three status polls) before it ends.
    printf 'wait online\nclick Werkzeugwaehlen1\nclick BitBtn13\nwait sent $E86,z999999\ntouch %s\n' "$work/signal" > "$work/script.txt"
    printf 'wait sent @X\nwait sent @X\nwait sent @X\nwait sent @X\nclick StopBtn\nwait sent @B\nclick OkBtn\nwait idle\n' >> "$work/script.txt"
    printf 'wait sent @X\nwait sent @X\nwait sent @X\nwait idle\nquit\n' >> "$work/script.txt"
    start_controller --referenced --length-sensor --moves 5 --key-on-file "$work/signal" 552
    start_torvik pro "$work/prog/JOB.PLT"
    await_torvik_end
    grep -q "^< key 552" "$work/sim.out" || fail "the start signal never went out"
    after=$(lines_after '@B')
    if grep -qE '^(A[0-9A-F][13579BDF]|V21,)' <<< "$after"; then
      fail "the job started by itself after the measurement's stop (a start signal given while it measured)"
    fi
    echo "a start signal given while the tool was measured started nothing later"
    ;;
  homing-macro-link | homing-macro-link-quit)
    # The macro before homing switches the spindle on and moves X; the
    # controller stalls for 2 s once it has taken the move: the keep-alive
    # takes the link offline (the spindle off), then the controller answers
    # the offline poll. The homing the loss left behind takes that answer
    # for the reply it waits for: its homing line is held back and it ends,
    # unreferenced; the link comes back, and the program ends by its script.
    # Or the window is closed as the link goes offline, the homing's
    # movement window open: the program ends.
    printf 'P5\r\n35,242\r\n1,20000\r\n0\r\n' > "$work/prog/TORVIK.MAC"
    ending='wait connected\nwait online\n'
    [ "$case_name" = homing-macro-link-quit ] && ending=''
    printf "wait online\nclick RefBtn\nwait sent \$E4,x20000\nwait offline\n${ending}quit\n" > "$work/script.txt"
    start_controller --reference-switches --macros --moves 5 --stall-after '$E4,x20000' 2000
    start_torvik
    await_torvik_end
    after=$(lines_after '$E4,x20000')
    grep -qx '@Q242,0' <<< "$after" || fail "the spindle the macro switched on stayed on with the link lost"
    if grep -q '^\$H' <<< "$after"; then fail "a homing line went out after the link was lost"; fi
    echo "the homing the lost link left under its macro ended without homing: $(tr '\n' ' ' <<< "$after")"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
