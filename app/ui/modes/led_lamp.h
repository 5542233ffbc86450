// A round lamp that shows an LED's state in the signal-test and pin-test
// windows. It stands in for the input components' LED indicator TAutoLed,
// which implements the same TLedIndicator and takes its place once it exists.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

#include "modes/shared/led_indicator.h"

class TLedLamp final : public QWidget, public TLedIndicator {
 public:
  // name: the LED's component name (AutoLed<n>).
  TLedLamp(const QString& name, QColor trueColor, QColor falseColor, QWidget* parent);

  void ChangeValue(bool on) override;
  void SetFalseColor(uint32_t rgb) override;
  bool Value() const { return value_; }
  QColor ShownColor() const { return value_ ? trueColor_ : falseColor_; }

  // Called when the lamp is clicked while it is enabled.
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QSize sizeHint() const override { return {18, 18}; }

 private:
  QColor trueColor_;
  QColor falseColor_;
  bool value_ = false;
};

// The colours of the windows' LEDs: inputs red when active and black when
// not, outputs green when on and blue when off.
inline const QColor kInputOnColor{Qt::red};
inline const QColor kInputOffColor{Qt::black};
inline const QColor kOutputOnColor{Qt::green};
inline const QColor kOutputOffColor{Qt::blue};
