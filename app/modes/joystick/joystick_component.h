// TJoystick: the non-visual joystick component. On its poll timer it reads a
// game-port joystick through the platform's joystick service and reports
// button changes and a calibrated deflection as events: X grows to the right,
// Y upwards, about +-NotifyRange at a calibrated corner. Raw positions are the
// service's 0..65535; the calibration is a centre and, on each side of it,
// the raw units per unit of deflection. The timer itself belongs to whoever
// runs the component (a Qt timer in the program, the test's own calls).
#pragma once

#include <cstdint>
#include <functional>

#include "core/seams/mode_control.h"  // TGamePort
#include "platform/joystick.h"

class TJoystick {
 public:
  using TButtonEvent = std::function<void(TJoystick& sender, bool pushed)>;
  using TMoveEvent = std::function<void(TJoystick& sender, int32_t& x, int32_t& y)>;
  // The poll timer as the component sets it: running or not, and its interval.
  using TTimerChange = std::function<void(bool enabled, int32_t interval_ms)>;

  TJoystick();
  ~TJoystick();
  TJoystick(const TJoystick&) = delete;
  TJoystick& operator=(const TJoystick&) = delete;

  // Back to the defaults: inactive, enabled, poll rate 50 ms, notify range 50,
  // game port One, RepeatPosition, centre 32768 and steps 8192 on both axes.
  void SetDefaults();

  bool Active() const { return active_; }
  // The program switches the joystick on and off directly once it was
  // activated: the timer keeps running, and Translate does nothing while inactive.
  void SetActive(bool active) { active_ = active; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Changed only while inactive.
  void SetGamePort(TGamePort port);
  void SetNotifyRange(int32_t range);
  void SetPollRate(int32_t rate_ms);
  int32_t NotifyRange() const { return notifyRange_; }
  int32_t PollRate() const { return pollRate_; }
  bool TimerEnabled() const { return timerEnabled_; }
  int32_t TimerInterval() const { return timerInterval_ms_; }

  // joyGetNumDevs, at most 2.
  int32_t Devices(int32_t& count);
  // The number of buttons of the joystick on port (1 for port 2, else 0);
  // the service's error code when it cannot say (count 0 then).
  int32_t Buttons(int32_t port, int32_t& count);
  // Reads the capabilities and the position; only when both succeed the timer
  // starts with PollRate and the component becomes active.
  void Activate();
  void DeActivate();

  // The centre at the current position; the steps from the distance of the
  // current position to the centre. Without a position they fall back to the
  // capabilities' middle and to the centre.
  void CalibrateCenter();
  void CalibrateUpLeft();
  void CalibrateDownRight();
  // Calibration value i: 0 centre X, 1 centre Y, 2 step X plus, 3 step Y plus,
  // 4 step X minus, 5 step Y minus; SetValue ignores other indexes.
  int32_t GetValue(int32_t i) const;
  void SetValue(int32_t i, int32_t value);

  // The timer's event: when enabled and active, reads the position and fires
  // the button events and then the move event.
  void Translate();

  bool repeatPosition = true;
  bool repeatButton[4] = {};
  TButtonEvent onButton[4];
  TMoveEvent onJoyMove;
  TTimerChange onTimerChange;

 private:
  void SetTimer(bool enabled, int32_t interval_ms);
  void DoButton(int32_t index);
  void DoJoystick();
  uint32_t Id() const { return gamePort_ == TGamePort::Two ? 1u : 0u; }

  int32_t centerX_ = 0;
  int32_t centerY_ = 0;
  int32_t stepXPlus_ = 0;
  int32_t stepXMinus_ = 0;
  int32_t stepYPlus_ = 0;
  int32_t stepYMinus_ = 0;
  platform::JoystickCaps caps_;
  platform::JoystickPosition position_;
  bool active_ = false;
  bool enabled_ = true;
  TGamePort gamePort_ = TGamePort::One;
  int32_t notifyRange_ = 50;
  int32_t pollRate_ = 50;
  int32_t lastX_ = 0;
  int32_t lastY_ = 0;
  bool lastButton_[4] = {};
  bool timerEnabled_ = false;
  int32_t timerInterval_ms_ = 50;
};
