#!/usr/bin/env bash
# A stand-in benchmark program for the check of cmake/run_benchmark.cmake: it
# lists one benchmark, whose result says it ran no iteration, with no error;
# it ends with 0.
for arg in "$@"; do
  case $arg in
    --benchmark_list_tests) printf 'Idle\n' && exit 0 ;;
    --benchmark_out=*) out=${arg#--benchmark_out=} ;;
  esac
done
echo "Idle   0 ns   0 ns   0"
printf '{"context": {}, "benchmarks": [{"name": "Idle", "run_name": "Idle", "run_type": "iteration", "iterations": 0}]}\n' >"$out"
