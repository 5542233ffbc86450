#!/usr/bin/env bash
# Stand-in benchmark programs for the check of cmake/run_benchmark.cmake,
# whose results a check that read only the errors would pass; the filter
# picks the case, and each ends with 0:
#   LeftOut  lists two benchmarks, but its results hold only the first, as a
#            library that leaves a skipped benchmark out of its results would
#   Idle     lists one benchmark, whose result says it ran no iteration
out=
case_name=
for arg in "$@"; do
  case $arg in
    --benchmark_filter=*) case_name=${arg#--benchmark_filter=} ;;
    --benchmark_out=*) out=${arg#--benchmark_out=} ;;
  esac
done
case $case_name in
  LeftOut) listed=(Measures LeftOut) ran=Measures iterations=1000 ;;
  Idle) listed=(Idle) ran=Idle iterations=0 ;;
  *) echo "no stand-in case '$case_name'" >&2 && exit 2 ;;
esac
for arg in "$@"; do
  [ "$arg" = --benchmark_list_tests ] && printf '%s\n' "${listed[@]}" && exit 0
done
echo "$ran   1 ns   1 ns   $iterations"
printf '{"context": {}, "benchmarks": [{"name": "%s", "run_name": "%s", "run_type": "iteration", "iterations": %d}]}\n' \
  "$ran" "$ran" "$iterations" >"$out"
