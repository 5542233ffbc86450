// Field functions of the parameter dialog: take a typed value from one of its
// edit fields, convert it to the table's units, limit it, keep it as the
// entry's dialog value and show the kept value in the field again.
#pragma once

#include <cstdint>

// What the field functions use of the dialog's typed edit field (TVarEdit);
// the dialog's fields implement it.
class TTypedEditField {
 public:
  virtual ~TTypedEditField() = default;
  // The typed value; a whole number for an integer field.
  virtual double GetErgebnis() const = 0;
  // Stores and shows a value, formatted by the field's type and digits.
  virtual void SetInitialWert(double value) = 0;
  virtual void Repaint() = 0;
};

// Each takes the field and the parameter number n; see the dialog's use of
// them per parameter. Conversions to integers truncate toward zero and
// saturate at 32 bits.

// Typed value + 0.0005, times 1000, no unit conversion. For GMX..GMZ no
// range check, but no more than 40000 steps per second; others [min, max].
void TakeAxisSpeedField(TTypedEditField& field, int32_t n);
// Display length to micrometres, [min, max].
void TakeLengthField(TTypedEditField& field, int32_t n);
// As a length; the upper corner (n 1..3) no higher than the machine table's
// top ABM?, the lower corner (n 4..6) no lower than its bottom ABN?.
void TakeWorkAreaField(TTypedEditField& field, int32_t n);
// As a length; the table's upper limits stay 1000 um above the lower ones
// and the lower ones 1000 um below the upper ones (dialog values).
void TakeSoftLimitField(TTypedEditField& field, int32_t n);
// Display speed to um/s, [min, max], then at most the axis's highest speed.
void TakeSpeedFieldX(TTypedEditField& field, int32_t n);
void TakeSpeedFieldY(TTypedEditField& field, int32_t n);
void TakeSpeedFieldZ(TTypedEditField& field, int32_t n);
void TakeSpeedFieldXY(TTypedEditField& field, int32_t n);
// Display speed of the 4th axis, no more than 40000 steps per second, [min, max].
void TakeStepRateField(TTypedEditField& field, int32_t n);
// The integer as typed, [min, max].
void TakeIntField(TTypedEditField& field, int32_t n);
// As TakeIntField, then at most the highest spindle speed DREH.
void TakeLimitedIntField(TTypedEditField& field, int32_t n);
