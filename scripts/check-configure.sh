#!/usr/bin/env bash
# Configures the fuzz build and both sanitizer builds, each in a temporary
# folder of its own, and compiles the fuzz targets' own sources (the
# objects of every file in a fuzz/ folder, not the libraries below them), so
# that a change that breaks one of these builds or a fuzz target fails the
# suite (the CTest test OtherBuildsConfigure) instead of going unseen until
# the next fuzz or sanitizer run.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/check-configure.XXXXXX")
# CMake's look for Java runs it, and the JVM makes /tmp/hsperfdata_<user>
# (there, whatever TMPDIR says) and keeps the folder when it ends: it goes
# again unless it was there before or another JVM still has its file in it.
java_perf_data=/tmp/hsperfdata_$(id -un)
java_perf_data_was_there=$([ -e "$java_perf_data" ] && echo 1 || echo 0)
cleanup() {
  rm -rf "$work"
  if [ "$java_perf_data_was_there" = 0 ]; then rmdir "$java_perf_data" 2>/dev/null || true; fi
}
trap cleanup EXIT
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
[ "$status" -eq 0 ] || exit $status

# The fuzz targets' objects: every fuzz target must have its own source in a
# fuzz/ folder, and every such source must compile.
ninja_targets=$(ninja -C "$work/fuzz" -t targets all)
objects=$(sed -n 's|^\([^:]*\.dir/fuzz/[^:]*\.o\): .*|\1|p' <<<"$ninja_targets")
programs=$(sed -n 's|^fuzz/\([^:/]*\): CXX_EXECUTABLE_LINKER.*|\1|p' <<<"$ninja_targets")
if [ -z "$programs" ]; then
  echo "fuzz: the build defines no fuzz target" >&2
  exit 1
fi
for program in $programs; do
  if ! grep -q "/$program\.dir/fuzz/" <<<"$objects"; then
    echo "fuzz: target $program has no source of its own in a fuzz/ folder" >&2
    status=1
  fi
done
jobs=$(nproc)
if [ "$jobs" -gt 4 ]; then jobs=4; fi
# shellcheck disable=SC2086 # one word per object
if ninja -C "$work/fuzz" -j "$jobs" $objects >"$work/fuzz-objects.log" 2>&1; then
  echo "fuzz: the sources of $(wc -w <<<"$programs") fuzz targets compile ($(wc -w <<<"$objects") objects)"
else
  echo "fuzz: a fuzz target's source does not compile" >&2
  grep -E -B2 -A12 'FAILED|error:' "$work/fuzz-objects.log" >&2 || cat "$work/fuzz-objects.log" >&2
  status=1
fi
exit $status
