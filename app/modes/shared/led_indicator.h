// The LED indicator TAutoLed as the modes see it: the signal test and the pin
// test switch their LEDs through this interface, which the windows' LED widget
// implements. TRecordingLed keeps what was asked, for tests and for LEDs of a
// window that is not open.
#pragma once

#include <cstdint>

class TLedIndicator {
 public:
  virtual ~TLedIndicator() = default;
  // The new state: when it differs from the one shown, the LED shows its true
  // colour (and blinks when it is set to) or its false colour; the same state
  // again does nothing.
  virtual void ChangeValue(bool on) = 0;
  // The colour shown for false, 0xRRGGBB.
  virtual void SetFalseColor(uint32_t rgb) = 0;
};

// The false colour of a signal without an assigned pin: silver.
inline constexpr uint32_t kUnassignedLedColor = 0xC0C0C0;

class TRecordingLed final : public TLedIndicator {
 public:
  void ChangeValue(bool on) override;
  void SetFalseColor(uint32_t rgb) override { falseColor_ = rgb; }

  bool Value() const { return value_; }
  uint32_t FalseColor() const { return falseColor_; }
  // How often the shown state changed.
  int32_t Changes() const { return changes_; }
  void Reset() { *this = TRecordingLed(); }

 private:
  bool value_ = false;
  uint32_t falseColor_ = 0;
  int32_t changes_ = 0;
};
