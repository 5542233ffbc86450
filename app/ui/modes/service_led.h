// The LEDs of the signal-test and pin-test windows: the LED indicator
// TAutoLed named AutoLed<n> in the windows' colours, steady (no blinking).
#pragma once

#include <cstdint>
#include <functional>

class QString;
class QWidget;
class TAutoLed;

// The colours of the windows' LEDs (0xRRGGBB): inputs red when active and
// black when not, outputs green when on and blue when off.
inline constexpr uint32_t kInputOnColor = 0xFF0000;
inline constexpr uint32_t kInputOffColor = 0x000000;
inline constexpr uint32_t kOutputOnColor = 0x00FF00;
inline constexpr uint32_t kOutputOffColor = 0x0000FF;

// AutoLed<led> in the input's or output's colours; onClick (may be empty)
// runs when the operator clicks it.
TAutoLed* MakeServiceLed(int32_t led, bool output, QWidget* parent, std::function<void()> onClick);
