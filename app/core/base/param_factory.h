// Factory defaults of the parameter table, shared by its static image and the reset.
#pragma once

#include <cstdint>

#include "core/base/param_table.h"

struct TParamDefault {
  const char* name;
  int32_t value;
  int32_t minimum;
  int32_t maximum;
  TParamClass paramClass;
  const char* label;  // Windows-1252; "" when never traced
};

extern const TParamDefault kParamDefaults[kParamCount];

// RRX..RRZ hold 0 or 1; starting their sent value at 2 makes the first
// comparison differ whatever the value is.
constexpr int32_t FactorySentValue(int32_t number) {
  return number >= param::RRX && number <= param::RRZ ? 2 : 0;
}

constexpr TParamEntry FactoryEntry(int32_t number) {
  const TParamDefault& d = kParamDefaults[number];
  return TParamEntry{d.name,    FactorySentValue(number), d.value, d.minimum, d.maximum,
                     d.value,   d.paramClass,             0};
}
