// TNumEingabe, the on-screen keypad of a number field: digits, "." when the
// field has fraction digits, "+/-" when it has a sign, Abort and Enter, and
// an inner field typed exactly like the calling one.
#pragma once

#include "ui/widgets/var_eingabe.h"

class TNumEingabe final : public TVarEingabe {
 public:
  TNumEingabe(TVarEdit& field, const TVariant& value);

  TVarEdit* VarEdit = nullptr;

 protected:
  TVariant EnteredValue() override;
  TVariant OpeningValue() override;
};
