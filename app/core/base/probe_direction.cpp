// The direction of probing moves by the Z axis's sense.
#include "core/base/probe_direction.h"

#include "core/base/param_table.h"

int32_t ZDown(int32_t distance_um) { return Param(param::ZAXDIS) != 0 ? -distance_um : distance_um; }
