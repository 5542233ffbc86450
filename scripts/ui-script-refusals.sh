#!/usr/bin/env bash
# What keeps the scripted tests honest about time:
#   sleep    a scripted test whose UI script has a "sleep" step is refused
#            before torvik starts (exit 2, with the reason)
#   give-up  a step that waits for what never comes gives up (here after 2 s,
#            TORVIK_UI_SCRIPT_GIVE_UP_MS): torvik ends with exit code 3 and
#            "script: gave up at <step>", and the session fails the test
# Usage: ui-script-refusals.sh <build folder> <case>; run by CTest.
set -euo pipefail
build=$(cd "$1" && pwd)
case_name=$2
root=$(cd "$(dirname "$0")/.." && pwd)
UI_SESSION_OFFSCREEN=1
# shellcheck source=scripts/ui-session.sh
source "$root/scripts/ui-session.sh"

fail() { echo "$1"; cat "$work/out.txt" 2>/dev/null || true; exit 1; }

case "$case_name" in
  sleep)
    printf 'wait online\nsleep 100\nquit\n' > "$work/script.txt"
    status=0
    (start_torvik) > "$work/out.txt" 2>&1 || status=$?
    [ "$status" = 2 ] || fail "a script with a sleep step: exit $status, not 2"
    grep -q "never for a time: no 'sleep' step" "$work/out.txt" || fail "the refusal gave no reason"
    [ ! -e "$work/program.out" ] || fail "torvik was started"
    ;;
  give-up)
    export TORVIK_UI_SCRIPT_GIVE_UP_MS=2000
    start_controller --referenced
    printf 'wait box a text no box shows\nquit\n' > "$work/script.txt"
    start_torvik
    status=0
    (await_torvik_end) > "$work/out.txt" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "a step that gave up: the session's exit $status, not 1"
    grep -q '^the UI script gave up waiting' "$work/out.txt" || fail "the session did not say the script gave up"
    grep -qx 'script: gave up at wait box a text no box shows' "$work/program.out" || fail "torvik did not say where it gave up"
    program_status=0
    wait "$program" || program_status=$?
    [ "$program_status" = 3 ] || fail "torvik's exit code $program_status, not 3"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
echo "ui-script-refusals $case_name: ok"
