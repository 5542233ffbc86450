// The ranges the configuration lines accept for the set-up values; the
// parameter file takes a value only within the same range.
#pragma once

#include <cstdint>

namespace tvlink {

struct ValueRange {
  int32_t minimum;
  int32_t maximum;
  constexpr bool contains(int32_t value) const { return value >= minimum && value <= maximum; }
};

// Speeds of the speed rows and the ramps, length units (or steps) per second.
inline constexpr ValueRange kSpeedRange{10, 10000000};
inline constexpr ValueRange kCornerAngleRange{0, 90};  // degrees
inline constexpr ValueRange kNumeratorRange{2, 100000};
inline constexpr ValueRange kDenominatorRange{2, 1000000};
inline constexpr ValueRange kBacklashRange{0, 1000};  // steps
inline constexpr ValueRange kReferenceOffsetRange{-10000000, 10000000};
inline constexpr ValueRange kPortBitRange{0, 7};
inline constexpr ValueRange kFlagRange{0, 1};

}  // namespace tvlink
