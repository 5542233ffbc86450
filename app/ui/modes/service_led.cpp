// The LEDs of the service windows.
#include "ui/modes/service_led.h"

#include <QString>

#include <utility>

#include "ui/widgets/auto_led.h"

// Builds one steady LED named after its number, with the colour pair of an input or output, and
// installs a click handler only when onClick holds a function.
TAutoLed* MakeServiceLed(int32_t led, bool output, QWidget* parent, std::function<void()> onClick) {
  auto* lamp = new TAutoLed(parent);
  lamp->setObjectName(QString("AutoLed%1").arg(led));
  lamp->ChangeBlink(false);
  lamp->SetTrueColor(output ? kOutputOnColor : kInputOnColor);
  lamp->SetFalseColor(output ? kOutputOffColor : kInputOffColor);
  if (onClick) lamp->OnClick = [click = std::move(onClick)](TAutoLed& /*led*/) { click(); };
  return lamp;
}
