// The kernel-mode toggle callback: after a quiet start it drives the charge
// pump's square wave and the 50-slot PWM output, and writes the output
// ports' shadow values, one tick per timer expiry.
#pragma once

#include <cstdint>

namespace tvlink {

// Ticks the outputs stay quiet after the start.
inline constexpr uint32_t kToggleQuietTicks = 10000;
inline constexpr uint32_t kPwmSlots = 50;

// block is the kernel address of ToggleMemory, context the timer's record.
uint32_t toggle_callback(void* block, void* context);

}  // namespace tvlink
