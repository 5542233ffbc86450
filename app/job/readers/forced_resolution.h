// The file resolution MA that a reader of a fixed-unit format sets for its
// conversion, traced through the parameter-change log.
#pragma once

#include <cstdint>

// Sets MA (value and dialog value) and logs the change with its old value.
void ForceJobResolution(int32_t resolution);
