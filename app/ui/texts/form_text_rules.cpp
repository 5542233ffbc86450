// The form texts that depend on the program's state.
#include "ui/texts/form_text_rules.h"

#include <QWidget>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "modes/manual/manual.h"
#include "ui/qt_text.h"
#include "ui/texts/form_texts.h"

namespace {

constexpr int32_t kToolLabelCount = 10;

void Caption(QWidget& window, const char* component, const QString& text) {
  if (QObject* child = window.findChild<QObject*>(component)) SetCaption(*child, text);
}

// ZTINVERT: the panel's Z buttons move the other way, so their labels swap.
void LabelManualPanel(QWidget& window) {
  window.setWindowTitle(ManualPanelCaption(gTeachInCaptionMode));
  if (Param(param::ZTINVERT) != 0) {
    Caption(window, "Label5", "Z+");
    Caption(window, "Label6", "Z-");
  }
}

// Without a measuring sensor the group chooses tools; without a changer (or
// offline) it chooses instead of taking.
void LabelToolChoice(QWidget& window) {
  for (int32_t label = 1; label <= kToolLabelCount; ++label) {
    Caption(window, QStringLiteral("Label%1").arg(label).toLatin1().constData(), QString());
  }
  Caption(window, "GroupBox2", gToolSensorAvailable != 0 ? UiQText(6, 59) : UiQText(4, 1));
  Caption(window, "GroupBox4", gToolChangerPresent != 0 && gOffline == 0 ? UiQText(6, 56) : UiQText(6, 57));
}

}  // namespace

QString ManualPanelCaption(int32_t captionMode) {
  const QString manual = UiQText(5, 5);
  const QString teachIn = UiQText(5, 22);
  switch (captionMode) {
    case 1: return QStringLiteral("%1 - %2 - %3").arg(manual, teachIn, UiQText(3, 31));
    case 2: return QStringLiteral("%1 - %2 - %3").arg(manual, teachIn, UiQText(3, 33));
    case 3: return QStringLiteral("%1 - %2 - %3 - 2").arg(manual, teachIn, UiQText(3, 34));
    case 4: return QStringLiteral("%1 - %2 - %3 - 3").arg(manual, teachIn, UiQText(3, 34));
    default: return manual;
  }
}

void ApplyFormTextRules(TUiForm form, QWidget& window) {
  if (form == TUiForm::ManualJog) LabelManualPanel(window);
  if (form == TUiForm::ToolChoice) LabelToolChoice(window);
}
