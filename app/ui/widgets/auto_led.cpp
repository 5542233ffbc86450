// The LED indicator.
#include "ui/widgets/auto_led.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "ui/widgets/led_image.h"

namespace {

constexpr uint32_t kLime = 0x00FF00;
constexpr uint32_t kSilver = 0xC0C0C0;

// RGB32 pixels are stored with the top byte at 0xFF, so lime 0x00FF00 is written as 0xFF00FF00.
// The pixels come row by row, with x counting fastest.
QImage ToImage(const TLedPixels& pixels) {
  QImage image(kLedSize, kLedSize, QImage::Format_RGB32);
  for (int32_t y = 0; y < kLedSize; ++y) {
    for (int32_t x = 0; x < kLedSize; ++x) image.setPixel(x, y, 0xFF000000u | pixels[y * kLedSize + x]);
  }
  return image;
}

}  // namespace

TAutoLed::TAutoLed(QWidget* parent) : QWidget(parent), trueColor_(kLime), falseColor_(kSilver) {
  resize(kLedSize, kLedSize);
  CreateLedBitmap();
}

// The timer is also a child of the widget, but it goes here, while the members its tick uses still
// exist.
TAutoLed::~TAutoLed() { ResetLedTimer(); }

// The order is fixed: shownImage_ indexes this array, with 0 for true and 1 for false.
void TAutoLed::CreateLedBitmap() {
  images_[0] = ToImage(LedImage(trueColor_));
  images_[1] = ToImage(LedImage(falseColor_));
}

QSize TAutoLed::sizeHint() const { return {kLedSize, kLedSize}; }

void TAutoLed::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawImage(rect(), images_[shownImage_]);
}

void TAutoLed::SetToTrueColor() {
  shownImage_ = 0;
  update();
}

void TAutoLed::SetToFalseColor() {
  shownImage_ = 1;
  update();
}

// A running timer is kept, so there is at most one. The lamp starts on the true picture, and the
// first tick turns it to the false one.
void TAutoLed::SetLedTimer() {
  if (timer_ != nullptr) return;
  shownImage_ = 0;
  timer_ = new QTimer(this);
  timer_->setInterval(interval_);
  connect(timer_, &QTimer::timeout, this, [this] { OnLedTimer(); });
  timer_->start();
}

// timer_ must go back to nullptr, because the other methods read it as the sign of whether the
// lamp blinks.
void TAutoLed::ResetLedTimer() {
  delete timer_;
  timer_ = nullptr;
}

void TAutoLed::OnLedTimer() {
  shownImage_ = 1 - shownImage_;
  update();
  if (OnTimer && timer_ != nullptr) OnTimer(*timer_);
}

// Setting the same value again returns early, so a blinking lamp keeps its rhythm. On switching
// off, the timer goes first and the false picture stays.
void TAutoLed::ChangeValue(bool on) {
  if (on == value_) return;
  value_ = on;
  if (on) {
    SetToTrueColor();
    if (blink_) SetLedTimer();
  } else {
    ResetLedTimer();
    SetToFalseColor();
  }
}

// The picture is set from value_ before the timer changes, so a blink stopped in its false phase
// still leaves a true lamp in the true colour.
void TAutoLed::ChangeBlink(bool on) {
  if (on == blink_) return;
  if (value_) {
    SetToTrueColor();
  } else {
    SetToFalseColor();
  }
  blink_ = on;
  if (on && value_) {
    SetLedTimer();
  } else {
    ResetLedTimer();
  }
}

// A new colour rebuilds both pictures; a blinking lamp starts over with the true one.
void TAutoLed::ChangeColour(uint32_t& colour, uint32_t value) {
  if (colour == value) return;
  const bool blinking = blink_;
  if (blinking) ChangeBlink(false);
  colour = value;
  CreateLedBitmap();
  // If blink was off, this call returns at once without repainting, which is why update() follows.
  // If it was on, blink_ is false by now, so the timer starts again when value_ is true.
  ChangeBlink(blinking);
  update();
}

void TAutoLed::SetTrueColor(uint32_t colour) { ChangeColour(trueColor_, colour); }

void TAutoLed::SetFalseColor(uint32_t colour) { ChangeColour(falseColor_, colour); }

void TAutoLed::SetInterval(int32_t ms) {
  interval_ = ms;
  if (timer_ != nullptr) timer_->setInterval(ms);
}

void TAutoLed::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TAutoLed::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (OnMouseLeave) OnMouseLeave(*this);
}

// Qt sends the release to the widget that was pressed even if the pointer has left it, so the rect
// check drops a click that was dragged off the lamp.
void TAutoLed::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick(*this);
}
