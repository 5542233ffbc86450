// The numbered view of the controller parameters that the configuration
// lines "#C" and "&C" use, and the range-checked store.
#pragma once

#include <cstdint>
#include <optional>

#include "base/controller_params.h"

namespace tvlink {

// The parameter a configuration number selects; nullopt for the numbers
// without one.
std::optional<Param> parameter_of_config_number(int32_t number);
// Numbers "#C" accepts without any effect.
bool config_number_without_effect(int32_t number);

// Stores value when it lies within the parameter's limits; below them error
// 60, above them error 61. True when stored.
bool set_parameter(int32_t value, int32_t index);

}  // namespace tvlink
