// The on-screen keyboard.
#include "ui/widgets/string_eingabe.h"

#include <QToolButton>

#include "ui/widgets/var_edit.h"
#include "ui/widgets/windows_keys.h"

namespace {

// Builds the on-screen keyboard from its layout and turns clicks into key input for the inner
// field. InCase lowers only A to Z, so with Caps up "Q" types "q" while "1" and "#" stay as they
// are.
char InCase(char key, bool upper) {
  if (upper || key < 'A' || key > 'Z') return key;
  return static_cast<char>(key - 'A' + 'a');
}

}  // namespace

TStringEingabe::TStringEingabe(TVarEdit& field, const TVariant& value) : TVarEingabe(field, value) {
  setObjectName("TStringEingabe");
  const TEingabeLayout layout = KeyboardLayout(outer_);
  VarEdit = AddInnerField(field, layout, value, false);
  for (const TKeyButton& button : layout.buttons) {
    QToolButton* shown = AddButton(button, layout.fontSize);
    switch (button.action) {
      case TKeyAction::Character:
        connect(shown, &QToolButton::clicked, this, [this, character = button.character] {
          // BCaps is read at the click, not while wiring, so character keys may come before Caps
          // in the layout's list.
          VarEdit->SendKeyPress(InCase(character, BCaps->isChecked()));
        });
        break;
      case TKeyAction::Clear:
        connect(shown, &QToolButton::clicked, this, [this] { VarEdit->SendKeyDown(vk::Back); });
        break;
      case TKeyAction::Caps:
        BCaps = shown;
        BCaps->setCheckable(true);
        BCaps->setChecked(true);
        break;
      // Other keys, such as Abort and Enter, get no connection in this loop.
      default: break;
    }
  }
}

TVariant TStringEingabe::EnteredValue() { return VarEdit->GetErgebnis(); }

TVariant TStringEingabe::OpeningValue() { return VarEdit->InitialWert(); }
