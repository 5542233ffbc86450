// TAutoLed, the LED indicator: a round lamp that shows a flag in one of two
// colours and, with Blink on, alternates between them while the flag is
// true. 22 x 22 pixels; a larger lamp stretches its picture.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "modes/shared/led_indicator.h"

class QTimer;

// The signal test and the pin test switch it through TLedIndicator.
class TAutoLed : public QWidget, public TLedIndicator {
 public:
  // Lime for true, silver for false, Blink on, Value false, 1000 ms: the
  // silver false picture and no timer.
  explicit TAutoLed(QWidget* parent = nullptr);
  ~TAutoLed() override;

  // Colours are 0xRRGGBB.
  uint32_t TrueColor() const { return trueColor_; }
  void SetTrueColor(uint32_t colour);
  uint32_t FalseColor() const { return falseColor_; }
  void SetFalseColor(uint32_t colour) override;
  bool Blink() const { return blink_; }
  void ChangeBlink(bool on);
  bool Value() const { return value_; }
  void ChangeValue(bool on) override;
  int32_t Interval() const { return interval_; }
  void SetInterval(int32_t ms);

  // The picture on display: 0 the true one, 1 the false one.
  int32_t ShownImage() const { return shownImage_; }
  // The blink timer while the lamp blinks, else nullptr.
  QTimer* BlinkTimer() const { return timer_; }
  // One tick of the blink timer: the other picture, then OnTimer.
  void OnLedTimer();

  // OnTimer's sender is the blink timer. Clicks arrive through OnClick.
  std::function<void(QTimer&)> OnTimer;
  std::function<void(TAutoLed&)> OnMouseEnter;
  std::function<void(TAutoLed&)> OnMouseLeave;
  std::function<void(TAutoLed&)> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateLedBitmap();
  void SetToTrueColor();
  void SetToFalseColor();
  void SetLedTimer();
  void ResetLedTimer();
  void ChangeColour(uint32_t& colour, uint32_t value);

  uint32_t trueColor_;
  uint32_t falseColor_;
  bool blink_ = true;
  bool value_ = false;
  int32_t interval_ = 1000;
  QImage images_[2];
  int32_t shownImage_ = 1;
  QTimer* timer_ = nullptr;
};
