#!/usr/bin/env bash
# The suite's tests get what their registration gives them: a Qt test its
# runtime folder in the build folder, so that it leaves none in the
# temporary folder, and a test of the main program its lock, so that no two
# run at once. Both once came to nothing: the discovered tests' properties
# are one flat list, and a value that was itself a list shifted the rest.
# Usage: scripts/check-test-properties.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# CTest writes its logs (Testing/Temporary/LastTest.log) below the folder it
# runs in, and this check runs inside the suite's own run: run in the build
# folder itself it would overwrite that run's log. The build's tests are
# reached from a folder of the check's own.
tests_dir=$scratch/ctest
mkdir "$tests_dir"
printf 'subdirs([==[%s]==])\n' "$build" >"$tests_dir/CTestTestfile.cmake"

# Qt falls back to <temporary folder>/runtime-<user> where no runtime
# folder is set; the temporary folder is the scratch one here.
mkdir "$scratch/tmp"
if ! TMPDIR=$scratch/tmp ctest --test-dir "$tests_dir" -R '^QtTrayHostTest\.TheIconShowsWithItsTipCut$' \
  >"$scratch/qt.log" 2>&1; then
  cat "$scratch/qt.log"
  echo "the Qt test failed" >&2
  exit 1
fi
grep -q "tests passed, 0 tests failed out of 1$" "$scratch/qt.log" || {
  cat "$scratch/qt.log"
  echo "the Qt test did not run" >&2
  exit 1
}
if compgen -G "$scratch/tmp/runtime-*" >/dev/null; then
  echo "a Qt test made its runtime folder in the temporary folder: $(ls "$scratch/tmp")" >&2
  exit 1
fi

ctest --test-dir "$tests_dir" --show-only=json-v1 -R '^ProgramStartTest\.' >"$scratch/program.json"
tests=$(grep -c '"name" : "ProgramStartTest\.' "$scratch/program.json" || true)
locks=$(grep -c '"name" : "RESOURCE_LOCK"' "$scratch/program.json" || true)
if [ "$tests" -eq 0 ] || [ "$locks" -ne "$tests" ]; then
  echo "of $tests tests of the main program, $locks hold its lock" >&2
  exit 1
fi
if [ ! -e "$tests_dir/Testing/Temporary/LastTest.log" ]; then
  echo "the check's own runs wrote their log elsewhere (into the build folder?)" >&2
  exit 1
fi
echo "the Qt test kept to its runtime folder; $tests of $tests tests of the main program hold its lock"
