#!/usr/bin/env bash
# Configures the fuzz build and both sanitizer builds (no build), each in a
# temporary folder of its own, so that a change that breaks one of them
# fails the suite (the CTest test OtherBuildsConfigure) instead of going
# unseen until the next fuzz or sanitizer run.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/check-configure.XXXXXX")
trap 'rm -rf "$work"' EXIT
configure_fuzz_build "$work/fuzz" >"$work/fuzz.log" 2>&1 &
fuzz=$!
configure_sanitize_build "$work/asan" address,undefined >"$work/asan.log" 2>&1 &
asan=$!
configure_sanitize_build "$work/tsan" thread >"$work/tsan.log" 2>&1 &
tsan=$!
status=0
for build in fuzz asan tsan; do
  if wait "${!build}"; then
    echo "$build: configures"
  else
    echo "$build: does not configure" >&2
    cat "$work/$build.log" >&2
    status=1
  fi
done
exit $status
