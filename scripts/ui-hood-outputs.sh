#!/usr/bin/env bash
# The protective hood where every line leaves, and the outputs known where
# they switch, played as an operator would:
#   macro-hood-spindle  the hood is open from the start and the session-start
#                       macro switches the spindle on (35,242): "@Q242,1"
#                       never goes out, error 12 shows, the macro ends
#   macro-hood-coolant  the same with the coolant (35,243)
#   macro-hood-opens    the macro switched the spindle on and waits; the hood
#                       opens: "@Q242,0" goes out at once, before the status
#                       window opened afterwards asks its first "@V"
#   macro-link-lost     the macro switched the spindle on and waits; the
#                       controller falls silent: "@Q242,0" goes out before the
#                       first poll of the offline link ("@M")
#   macro-exit          the macro switched the spindle on and ended; Exit
#                       switches it off ("@Q242,0")
#   job-mcode           a DIN job switched the spindle (M03) and M70 on; the
#                       hood opens: both go off at once after the job's stop
#                       ("@Q242,0", "@Q100,0"), before its own end, which
#                       sends no byte with the spindle on again; error 12 once
#   digitize-hood       the hood opens during digitizing's probing move: no
#                       motion goes out after it (the way back to the start
#                       height stays undone), error 12 shows, the run ends
# Each UI script waits for what it checks (the box, the program at rest, the
# link offline), never for a time. torvik runs headless (offscreen) with its
# UI script against controller_sim_pty. Usage: ui-hood-outputs.sh <build folder>
# <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

# A reply time-out longer than the keep-alive's 1500 ms: the keep-alive finds
# a silence first. No soft limits.
printf 'TOP=5000\r\nMBC=0\r\n' > "$work/prog/TORVIK.TPI"
# The session-start macro (P1).
macros() { printf '%s' "$1" | sed 's/$/\r/' > "$work/prog/TORVIK.MAC"; }
controller=(--referenced --macros --moves 5)
marker=''     # the lines checked follow the first line equal to it
until=''      # and end before the first one equal to this one, else at the end
expected=''   # lines that must follow in this order, others between them
forbidden=''  # a pattern no line checked may match
case "$case_name" in
  macro-hood-spindle|macro-hood-coolant)
    output=242
    [ "$case_name" = macro-hood-coolant ] && output=243
    macros "$(printf 'P1\n35,%d\n0' "$output")"
    controller+=(--hood-open)
    steps=$'wait box Schutzhaube\nwait online\nquit'
    forbidden="^@Q$output,1$"
    ;;
  macro-hood-opens)
    macros $'P1\n35,242\n30,60000\n0'
    controller+=(--hood-opens-after '@Q242,1')
    # The status window's first query ("@V") marks that the hood's stop is
    # over before the program ends (whose own stop switches off what is on).
    steps=$'wait online\nanswer TSteuerung 1\nclick Steuerung1\nwait online\nquit'
    marker='@Q242,1'
    expected=$'@Q242,0\n@V'
    ;;
  macro-link-lost)
    macros $'P1\n35,242\n30,60000\n0'
    controller+=(--silent-after '@Q242,1')
    steps=$'wait connected\nwait offline\nquit'
    marker='@Q242,1'
    until='@M'
    expected='@Q242,0'
    ;;
  macro-exit)
    macros $'P1\n35,242\n0'
    steps=$'wait online\nclick Beenden1'
    marker='@Q242,1'
    expected='@Q242,0'
    ;;
  digitize-hood)
    macros ''
    controller+=(--digitizing --hood-opens-after '$E86,Z999999')
    steps=$(printf '%s\n' 'wait online' 'click flaeche' 'wait digitize' 'type minx 0' 'type miny 0' 'type maxx 10' \
      'type maxy 5' 'type diffx 5' 'type diffy 5' 'type startz 2' 'type hochz 1' 'click StartBtn' \
      'wait box Schutzhaube' 'wait digitize' 'click EndeBtn' 'wait online' 'quit')
    marker='$E86,Z999999'
    forbidden='^(\$[ELH]|V|L|K|!X[1-9]|!Y[1-9]|!Z[1-9])'
    ;;
  job-mcode)
    macros ''
    {
      printf 'G90\r\nM03 S1000\r\nM70\r\nG01 Z-1 F500\r\n'
      for i in $(seq 400); do printf 'G01 X%d Y%d F1000\r\n' $(((i % 2) * 40)) $((i / 10)); done
      printf 'M30\r\n'
    } > "$work/prog/JOB.CNC"
    controller+=(--hood-opens-after 'Q100,1')
    steps=$(printf '%s\n' 'wait online' "file $work/prog/JOB.CNC" 'click Oeffnen1' 'wait loaded' 'answer TFrage 1' \
      'click StartBtn' 'wait job' 'wait jobend' 'answer TSteuerung 1' 'click Steuerung1' 'wait online' 'quit')
    marker='Q100,1'
    # The spindle and M70 off at once, then the job's own stop; no byte that
    # switches the spindle on again for a lift the open hood leaves out.
    expected=$'@B\n@Q242,0\n@Q100,0\nD0\nA40\n@V'
    forbidden='^A[0-9A-F][13579BDF]$'
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
printf '%s\n' "$steps" > "$work/script.txt"
start_controller "${controller[@]}"
start_torvik
await_torvik_end
if [ -n "$marker" ] && ! grep -qxF "> $marker" "$work/sim.out"; then
  echo "the line '$marker' never went out"; cat "$work/program.out"; tail -40 "$work/sim.out"; exit 1
fi
# The lines the controller received after the marker (all of them without
# one), up to the first line equal to $until (or to the end).
received=$(received_lines |
  awk -v marker="$marker" -v until="$until" '
    marker == "" || seen { if (until != "" && $0 == until) exit; print; next }
    $0 == marker { seen = 1 }')
if [ -n "$expected" ]; then
  missing=$(printf '%s\n' "$received" | awk -v expected="$expected" '
    BEGIN { n = split(expected, want, "\n"); k = 1 }
    k <= n && $0 == want[k] { k++ }
    END { for (; k <= n; k++) print want[k] }')
  if [ -n "$missing" ]; then
    echo "after '$marker' the controller received:"; printf '%s\n' "$received"
    echo "missing, in this order:"; printf '%s\n' "$missing"; cat "$work/program.out"; exit 1
  fi
fi
if [ -n "$forbidden" ] && grep -qE "$forbidden" <<<"$received"; then
  echo "a line the hood must hold went out:"; printf '%s\n' "$received" | grep -E "$forbidden"
  cat "$work/program.out"; exit 1
fi
case "$case_name" in
  macro-hood-spindle|macro-hood-coolant|digitize-hood|job-mcode)
    if [ "$(grep -cxF 'box Schutzhaube nicht geschlossen' "$work/program.out")" -gt 1 ]; then
      echo "error 12 shown more than once"; cat "$work/program.out"; exit 1
    fi
    if ! grep -qxF 'box Schutzhaube nicht geschlossen' "$work/program.out"; then
      echo "error 12 was not shown"; cat "$work/program.out"; exit 1
    fi
    ;;
esac
echo "$case_name: $(printf '%s\n' "$received" | tr '\n' ' ')"
