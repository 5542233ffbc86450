// The job's output byte as codes of SetOutputBits: +code switches the
// output on (bit code - 1), -code off; and the range of the spindle value
// that "D n" lines and the tools' speeds carry.
#pragma once

#include <cstdint>

enum TJobOutput : int32_t {
  kSpindle = 1,
  kCoolant = 2,
  kDosing = 3,
  kBlowOut = 4,
  kJobRunning = 5,
  kJobEnd = 6,
  kCollet = 7,  // its sense by parameter SZDZ
  kEighthOutput = 8,
  kKeepOnlyCollet = 1000,  // clears every output but the collet
};

inline constexpr int32_t kMaxSpindleValue = 255;
