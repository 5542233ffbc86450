// The numbered view of the controller parameters that the configuration
// lines "#C" and "&C" use, the range-checked store, the copy of SS and the
// controller's counters.
#pragma once

#include <cstdint>
#include <optional>

#include "controller_params.h"

namespace tvlink {

// The parameter a configuration number selects; nullopt for the numbers
// without one.
std::optional<Param> parameter_of_config_number(int32_t number);
// Numbers "#C" accepts without any effect.
bool config_number_without_effect(int32_t number);

// Stores value when it lies within the parameter's limits; below them error
// 60, above them error 61. True when stored.
bool set_parameter(int32_t value, int32_t index);

// The copy of SS that "&C98" reports.
int32_t ss_copy();
void refresh_ss_copy();

// The controller's counters 1..5 (1 and 2 count usage in the job mode).
inline constexpr int32_t kCounterCount = 5;
int32_t& controller_counter(int32_t n);
// The counters' persistent store: empty in this controller. Operation 0
// stores (dropped), 1 flushes, 2 loads (the value stays as it is).
void counter_store(int32_t operation, int32_t n, int32_t* value);

}  // namespace tvlink
