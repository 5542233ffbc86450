// Stand-in benchmarks for the check that runs every benchmark program in the
// test command (cmake/run_benchmark.cmake): one that measures, and one that
// reports an error while the program still ends with 0. Each test of the
// check picks its cases by a filter (bench/CMakeLists.txt).
#include <benchmark/benchmark.h>

namespace {

void Measures(benchmark::State& state) {
  int64_t sum = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sum += state.range(0));
}
BENCHMARK(Measures)->Arg(1);

// As a benchmark whose stand-in controller never comes online.
void Refused(benchmark::State& state) {
  state.SkipWithError("Verbindung abgebrochen");
  for (auto _ : state) {
  }
}
BENCHMARK(Refused);

}  // namespace
