// The on-screen keypad.
#include "ui/widgets/num_eingabe.h"

#include <QToolButton>

#include "ui/widgets/var_edit.h"
#include "ui/widgets/windows_keys.h"

// Builds the keypad from its computed layout and passes clicks on character and sign keys to the
// inner field as key input. The field is created before the keys are wired, and the two value
// methods read the entry and the opening value back from it.
TNumEingabe::TNumEingabe(TVarEdit& field, const TVariant& value) : TVarEingabe(field, value) {
  setObjectName("TNumEingabe");
  const TEingabeLayout layout = KeypadLayout(outer_, field.NachKommaStellen() > 0, field.Vorzeichen());
  VarEdit = AddInnerField(field, layout, value, true);
  for (const TKeyButton& button : layout.buttons) {
    QToolButton* shown = AddButton(button, layout.fontSize);
    if (button.action == TKeyAction::Character) {
      connect(shown, &QToolButton::clicked, this, [this, character = button.character] {
        VarEdit->SendKeyPress(character);
      });
    } else if (button.action == TKeyAction::Sign) {
      // The sign key acts as the keypad's minus: 12.5, then this key and 4, gives -4.00.
      connect(shown, &QToolButton::clicked, this, [this] { VarEdit->SendKeyDown(vk::Subtract); });
    }
  }
}

TVariant TNumEingabe::EnteredValue() { return VarEdit->GetErgebnis(); }

TVariant TNumEingabe::OpeningValue() { return VarEdit->InitialWert(); }
