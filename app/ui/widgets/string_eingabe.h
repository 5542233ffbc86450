// TStringEingabe, the on-screen keyboard of a text field: 40 character
// keys in four rows, each a quarter key right of the one above, Space, "<-"
// (clears the field), Caps (upper-case letters, pressed at the start), Abort
// and Enter. A password stays hidden in the inner field.
#pragma once

#include "ui/widgets/var_eingabe.h"

class TStringEingabe final : public TVarEingabe {
 public:
  TStringEingabe(TVarEdit& field, const TVariant& value);

  TVarEdit* VarEdit = nullptr;
  QToolButton* BCaps = nullptr;

 protected:
  TVariant EnteredValue() override;
  TVariant OpeningValue() override;
};
