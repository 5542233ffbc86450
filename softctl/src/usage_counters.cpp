// The usage counters of the signal outputs.
#include "usage_counters.h"

#include "config_parameters.h"
#include "controller_params.h"
#include "signal_table.h"

namespace tvlink {
namespace {

// Counts a signal byte's switch-ons by comparing its bits with the outputs' present state, so a
// bit whose output is already on adds nothing.
constexpr int32_t kFirstCountedOutput = 242;

}  // namespace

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
