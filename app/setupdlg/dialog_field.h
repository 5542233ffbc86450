// A value field of the parameter dialog (TVarEdit) as the field functions
// see it: its typed number, and the number it shows.
#pragma once

#include "core/params/param_fields.h"
#include "ui/widgets/var_edit.h"

class TDialogField final : public TTypedEditField {
 public:
  explicit TDialogField(TVarEdit& edit) : edit_(edit) {}
  double GetErgebnis() const override { return VariantToDouble(edit_.GetErgebnis()); }
  void SetInitialWert(double value) override { edit_.SetInitialWert(TVariant{value}); }
  void Repaint() override { edit_.update(); }
  TVarEdit& Edit() const { return edit_; }

 private:
  TVarEdit& edit_;
};
