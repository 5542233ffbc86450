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

// The controller names the job's outputs 1..8 as its outputs 242..249
// ("@Q242,0" is the spindle's): a line of every controller mode.
inline constexpr int32_t kFirstNamedOutput = 242;
inline constexpr int32_t kLastNamedOutput = 249;
inline constexpr int32_t NamedOutput(int32_t code) { return kFirstNamedOutput - 1 + code; }

// What a stop that waits for no reply switches off wherever it is on (the
// loss of the link, the program's end): the coolant, the dosing and the
// spindle. The collet keeps holding the tool.
inline constexpr int32_t kOutputsOffOnStop[] = {kCoolant, kDosing, kSpindle};
