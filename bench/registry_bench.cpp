// The registry store: 1,000 values written and read back, value by value
// (every change written through to the disk) and in one batch (one write at
// its end), in a fresh folder each round.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kKey = "Software\\Brenvo\\Bench";

void WriteAndReadBack(benchmark::State& state, bool batched) {
  const auto values = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    torvik_test::TempFolder folder("registry_bench");
    platform::RegistryStore store(folder.path().string());
    state.ResumeTiming();
    {
      platform::RegBatch batch(store);
      if (!batched) batch.End();
      for (uint32_t i = 0; i < values; ++i) {
        store.SetValue(platform::RegHive::LocalMachine, kKey, "Value" + std::to_string(i),
                       platform::RegValueData::String("C:\\Programme\\Brenvo\\RT\\file" + std::to_string(i)));
      }
      if (batch.End() != platform::RegResult::Ok) state.SkipWithError("the batch was not written");
    }
    platform::RegistryStore reader(folder.path().string());
    platform::RegValueData data;
    for (uint32_t i = 0; i < values; ++i) {
      if (reader.QueryValue(platform::RegHive::LocalMachine, kKey, "Value" + std::to_string(i), data) !=
          platform::RegResult::Ok) {
        state.SkipWithError("a value was not read back");
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * values);
}

void BM_RegistryValueByValue(benchmark::State& state) { WriteAndReadBack(state, false); }
void BM_RegistryBatch(benchmark::State& state) { WriteAndReadBack(state, true); }

BENCHMARK(BM_RegistryValueByValue)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegistryBatch)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
