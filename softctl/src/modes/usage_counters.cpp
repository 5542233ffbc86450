// The controller's counters and the usage counting of the signal outputs.
#include "modes/usage_counters.h"

#include <array>

#include "base/controller_params.h"
#include "io/signal_table.h"

namespace tvlink {
namespace {

constexpr int32_t kFirstCountedOutput = 242;

std::array<int32_t, kCounterCount + 1> g_counters{};

}  // namespace

int32_t& controller_counter(int32_t n) { return g_counters[static_cast<std::size_t>(n)]; }

void counter_store(int32_t /*operation*/, int32_t /*n*/, int32_t* /*value*/) {}

void count_signal_usage(uint8_t signal_bits) {
  for (int32_t counter = 1; counter <= 2; ++counter) {
    const int32_t bit = 1 << (counter - 1);
    if ((signal_bits & bit) != 0 && (param(Param::BSZ) & bit) != 0 &&
        !output_is_on(kFirstCountedOutput + counter - 1)) {
      ++controller_counter(counter);
    }
  }
}

}  // namespace tvlink
