// Parameter values that the job code sets on its own (data format,
// resolution), traced through the parameter-change log.
#pragma once

#include <cstdint>

// Sets value and dialog value of a parameter and logs the change with the
// old value 0, as machine functions do.
void SetParamLogged(int32_t number, int32_t value);
