// The joystick component.
#include "modes/joystick/joystick_component.h"

#include <algorithm>

namespace {

// Until it is calibrated, the stick spans only a few units: raw X 0 gives (0 - 32768) / 8192 = -4,
// raw 65535 gives 3.
constexpr int32_t kDefaultCenter = 0x8000;
constexpr int32_t kDefaultStep = 8192;
constexpr int32_t kMaxDevices = 2;

// A step of 0 (a corner calibrated closer to the centre than NotifyRange raw
// units) is taken as 1, so that the deflection is never divided by 0.
int64_t Step(int32_t step) { return step != 0 ? step : 1; }

// Narrows by saturating, so an extreme quotient stays at the int32_t limit instead of wrapping to
// the other sign.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

TJoystick::TJoystick() { SetDefaults(); }

// While active this still calls onTimerChange, so whatever that handler captured must outlive the
// component.
TJoystick::~TJoystick() { DeActivate(); }

void TJoystick::SetDefaults() {
  active_ = false;
  enabled_ = true;
  pollRate_ = 50;
  notifyRange_ = 50;
  gamePort_ = TGamePort::One;
  repeatPosition = true;
  for (bool& repeat : repeatButton) repeat = false;
  centerX_ = centerY_ = kDefaultCenter;
  stepXPlus_ = stepXMinus_ = stepYPlus_ = stepYMinus_ = kDefaultStep;
}

void TJoystick::SetGamePort(TGamePort port) {
  if (!active_) gamePort_ = port;
}

void TJoystick::SetNotifyRange(int32_t range) {
  if (!active_) notifyRange_ = range;
}

void TJoystick::SetPollRate(int32_t rate_ms) {
  if (!active_) pollRate_ = rate_ms;
}

int32_t TJoystick::Devices(int32_t& count) {
  count = static_cast<int32_t>(std::min<uint32_t>(platform::Joysticks().DeviceCount(), kMaxDevices));
  return count;
}

// On success the return value equals count; a result that differs from count is the service's
// error code.
int32_t TJoystick::Buttons(int32_t port, int32_t& count) {
  platform::JoystickCaps caps;
  const uint32_t result = platform::Joysticks().GetCaps(port == 2 ? 1u : 0u, caps);
  if (result != platform::kJoyNoError) {
    count = 0;
    return static_cast<int32_t>(result);
  }
  count = static_cast<int32_t>(caps.buttons);
  return count;
}

// Stopping first means a failed restart leaves the component inactive with its timer off. The
// capabilities read here are also what CalibrateCenter falls back on.
void TJoystick::Activate() {
  DeActivate();
  platform::JoystickService& joysticks = platform::Joysticks();
  if (joysticks.GetCaps(Id(), caps_) != platform::kJoyNoError) return;
  if (joysticks.GetPosition(Id(), position_) != platform::kJoyNoError) return;
  SetTimer(true, pollRate_);
  active_ = true;
}

void TJoystick::DeActivate() {
  if (active_) SetTimer(false, timerInterval_ms_);
  active_ = false;
}

void TJoystick::CalibrateCenter() {
  if (platform::Joysticks().GetPosition(Id(), position_) == platform::kJoyNoError) {
    centerX_ = static_cast<int32_t>(position_.x);
    centerY_ = static_cast<int32_t>(position_.y);
    return;
  }
  // Half the range: 0..65535 gives 32767.
  centerX_ = static_cast<int32_t>((caps_.xMax - caps_.xMin) >> 1);
  centerY_ = static_cast<int32_t>((caps_.yMax - caps_.yMin) >> 1);
}

// Needs the centre calibrated first, since the steps are distances from it. With centre 32768, the
// stick at raw 1768 and a notify range of 50, the step is 31000 / 50 = 620.
void TJoystick::CalibrateUpLeft() {
  const int64_t range = Step(notifyRange_);
  if (platform::Joysticks().GetPosition(Id(), position_) == platform::kJoyNoError) {
    stepXMinus_ = Clamp32((int64_t{centerX_} - position_.x) / range);
    stepYMinus_ = Clamp32((int64_t{centerY_} - position_.y) / range);
    return;
  }
  stepXMinus_ = Clamp32(centerX_ / range);
  stepYMinus_ = Clamp32(centerY_ / range);
}

// The subtraction is the reverse of CalibrateUpLeft, so a stick right of and below the centre
// gives positive steps; raw Y grows downwards.
void TJoystick::CalibrateDownRight() {
  const int64_t range = Step(notifyRange_);
  if (platform::Joysticks().GetPosition(Id(), position_) == platform::kJoyNoError) {
    stepXPlus_ = Clamp32((int64_t{position_.x} - centerX_) / range);
    stepYPlus_ = Clamp32((int64_t{position_.y} - centerY_) / range);
    return;
  }
  stepXPlus_ = Clamp32(centerX_ / range);
  stepYPlus_ = Clamp32(centerY_ / range);
}

// The index order must match kCalibrationParams in joystick_calibrate.cpp, which stores value i in
// the parameter at place i.
int32_t TJoystick::GetValue(int32_t i) const {
  switch (i) {
    case 0: return centerX_;
    case 1: return centerY_;
    case 2: return stepXPlus_;
    case 3: return stepYPlus_;
    case 4: return stepXMinus_;
    case 5: return stepYMinus_;
    default: return 0;
  }
}

void TJoystick::SetValue(int32_t i, int32_t value) {
  switch (i) {
    case 0: centerX_ = value; return;
    case 1: centerY_ = value; return;
    case 2: stepXPlus_ = value; return;
    case 3: stepYPlus_ = value; return;
    case 4: stepXMinus_ = value; return;
    case 5: stepYMinus_ = value; return;
    default: return;
  }
}

void TJoystick::Translate() {
  if (!enabled_ || !active_) return;
  // A failed read skips the whole poll: no event fires and the last reported states stay for the
  // next comparison.
  if (platform::Joysticks().GetPosition(Id(), position_) != platform::kJoyNoError) return;
  for (int32_t button = 0; button < 4; ++button) DoButton(button);
  DoJoystick();
}

// The state is stored before the event, so a handler can already read it back through TimerEnabled
// and TimerInterval.
void TJoystick::SetTimer(bool enabled, int32_t interval_ms) {
  timerEnabled_ = enabled;
  timerInterval_ms_ = interval_ms;
  if (onTimerChange) onTimerChange(enabled, interval_ms);
}

void TJoystick::DoButton(int32_t index) {
  const bool pushed = (position_.buttons & (1u << index)) != 0;
  // Without repeat, only a change fires the event: a held button reports once when pushed and once
  // when released.
  if ((repeatButton[index] || pushed != lastButton_[index]) && onButton[index]) onButton[index](*this, pushed);
  lastButton_[index] = pushed;
}

void TJoystick::DoJoystick() {
  const int64_t rawX = position_.x;
  const int64_t rawY = position_.y;
  // The side of the centre picks the step, and division truncates towards zero, so less than one
  // step off centre reads 0. With step 620, 31000 raw units off centre give 50.
  int32_t x = Clamp32((rawX - centerX_) / Step(rawX >= centerX_ ? stepXPlus_ : stepXMinus_));
  int32_t y = Clamp32((centerY_ - rawY) / Step(rawY >= centerY_ ? stepYPlus_ : stepYMinus_));
  if (!repeatPosition && x == lastX_ && y == lastY_) return;
  if (onJoyMove) onJoyMove(*this, x, y);
  // The handler takes x and y by reference, so any change it makes is what the next poll is
  // compared with.
  lastX_ = x;
  lastY_ = y;
}
