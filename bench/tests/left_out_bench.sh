#!/usr/bin/env bash
# A stand-in benchmark program for the check of cmake/run_benchmark.cmake: it
# lists two benchmarks, but its results hold only the first, as a library
# that leaves a skipped benchmark out of its results would; it ends with 0.
for arg in "$@"; do
  case $arg in
    --benchmark_list_tests) printf 'Measures\nLeftOut\n' && exit 0 ;;
    --benchmark_out=*) out=${arg#--benchmark_out=} ;;
  esac
done
echo "Measures   1 ns   1 ns   1000"
printf '{"context": {}, "benchmarks": [{"name": "Measures", "run_name": "Measures", "run_type": "iteration", "iterations": 1000}]}\n' >"$out"
