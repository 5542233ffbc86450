// TDateEingabe, the on-screen date dialog of a date field: a picker with a
// drop-down calendar, Abort and Enter at fixed places. The picker takes
// Return and Escape itself, so only the buttons end the dialog.
#pragma once

#include "ui/widgets/var_eingabe.h"

class QDateEdit;

class TDateEingabe final : public TVarEingabe {
 public:
  TDateEingabe(TVarEdit& field, const TVariant& value);

  QDateEdit* DateTimePicker = nullptr;

 protected:
  TVariant EnteredValue() override;
  TVariant OpeningValue() override;

 private:
  TVariant openingValue_;
};
