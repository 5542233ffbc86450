// The parameters that setting a point and probing store.
#pragma once

#include <cstdint>

// Sets a parameter, traces the change and marks it changed.
void StorePointParam(int32_t number, int32_t value);
// The Z depth of the current tool (WT1..WT10), with a trace note unless null;
// false, and
// nothing stored, without a tool 1..10.
bool StoreToolDepth(int64_t depth_um, const char* note);
