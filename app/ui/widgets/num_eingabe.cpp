// The on-screen keypad.
#include "ui/widgets/num_eingabe.h"

#include <QToolButton>

#include "ui/widgets/var_edit.h"
#include "ui/widgets/windows_keys.h"

TNumEingabe::TNumEingabe(TVarEdit& field, const TVariant& value) : TVarEingabe(field, value) {
  setObjectName("TNumEingabe");
  const TEingabeLayout layout = KeypadLayout(outer_, field.NachKommaStellen() > 0, field.Vorzeichen());
  VarEdit = new TVarEdit(this);
  VarEdit->setObjectName("VarEdit");
  VarEdit->SetTyp(field.Typ());
  VarEdit->SetVorKommaStellen(field.VorKommaStellen());
  VarEdit->SetNachKommaStellen(field.NachKommaStellen());
  VarEdit->SetVorzeichen(field.Vorzeichen());
  VarEdit->SetPasswordChar(field.PasswordChar());
  VarEdit->SetFontSize(layout.fontSize);
  VarEdit->setGeometry(layout.field.left, layout.field.top, layout.field.width, layout.field.height);
  VarEdit->SetInitialWert(value);
  for (const TKeyButton& button : layout.buttons) {
    QToolButton* shown = AddButton(button, layout.fontSize);
    if (button.action == TKeyAction::Character) {
      connect(shown, &QToolButton::clicked, this, [this, character = button.character] {
        VarEdit->SendKeyPress(character);
      });
    } else if (button.action == TKeyAction::Sign) {
      connect(shown, &QToolButton::clicked, this, [this] { VarEdit->SendKeyDown(vk::Subtract); });
    }
  }
  VarEdit->setFocus();
}

TVariant TNumEingabe::EnteredValue() { return VarEdit->GetErgebnis(); }

TVariant TNumEingabe::OpeningValue() { return VarEdit->InitialWert(); }
