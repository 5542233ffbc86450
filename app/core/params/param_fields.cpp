// Conversion and limits of the parameter dialog's field functions.
#include "core/params/param_fields.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/params/units.h"

namespace {

// The controller's step generators run at most this fast.
constexpr int64_t kMaxStepRate_per_s = 40000;
constexpr double kUmPerMm = 1000.0;
constexpr double kMmPerUm = 0.001;

// The limits are tested before the cast because converting a NaN or an out-of-range double to an
// integer is undefined in C++. The cast drops the fraction: 1.9 gives 1 and -1.9 gives -1.
int32_t TruncToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(x);
}

int32_t Saturate(int64_t x) {
  return static_cast<int32_t>(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Guards the table index; the field functions return on a bad number without touching field or
// table.
bool IsParamNumber(int32_t n) { return n >= 0 && n < kParamCount; }

// Reads the entry's value, not the dialogValue that Keep writes, so a limit fetched here does not
// follow an edit just kept by Keep.
int32_t Value(int32_t number) { return gParamTable[number].value; }

int32_t InRange(int32_t n, int32_t v) {
  // std::clamp requires its upper bound not to be below the lower one. The inner max ensures this,
  // and an entry whose maximum is below its minimum yields the minimum.
  return std::clamp(v, gParamTable[n].minimum, std::max(gParamTable[n].minimum, gParamTable[n].maximum));
}

int32_t LengthFromField(const TTypedEditField& field) {
  return TruncToInt32(LengthFromDisplay(field.GetErgebnis()) * kUmPerMm);
}
int32_t SpeedFromField(const TTypedEditField& field) {
  return TruncToInt32(SpeedFromDisplay(field.GetErgebnis()) * kUmPerMm);
}

void Keep(TTypedEditField& field, int32_t n, int32_t v, double shown) {
  gParamTable[n].dialogValue = v;
  // The limited value goes back into the field, so the user sees what was kept rather than what
  // was typed.
  field.SetInitialWert(shown);
  field.Repaint();
}
void KeepLength(TTypedEditField& field, int32_t n, int32_t v_um) {
  Keep(field, n, v_um, LengthToDisplay(v_um * kMmPerUm));
}
void KeepSpeed(TTypedEditField& field, int32_t n, int32_t v_um_per_s) {
  Keep(field, n, v_um_per_s, SpeedToDisplay(v_um_per_s * kMmPerUm));
}

void TakeAxisLimitedSpeed(TTypedEditField& field, int32_t n, std::initializer_list<int32_t> highest) {
  if (!IsParamNumber(n)) return;
  int32_t v = InRange(n, SpeedFromField(field));
  // The axis limits come after the range check and win over it: with a minimum of 100 and a limit
  // of 50, 50 is kept.
  for (int32_t limit : highest) v = std::min(v, Value(limit));
  KeepSpeed(field, n, v);
}

}  // namespace

void TakeAxisSpeedField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  // The 0.0005 makes a typed 1.234 give 1234 where its binary value lies just below.
  int32_t v = TruncToInt32((field.GetErgebnis() + 0.0005) * kUmPerMm);
  if (n >= param::GMX && n <= param::GMZ) {
    const int32_t axis = n - param::GMX;
    // Held in 64 bits because speed times steps can exceed 32. With 400 steps per 5000 um, a typed
    // 600 mm/s would need 48000 steps per second, so it is cut to 40000 * 5000 / 400 = 500000
    // um/s.
    const int64_t steps = Value(param::AZX + axis);
    const int64_t distance_um = Value(param::ANX + axis);
    // A broken resolution pair is not divided by; the table's range check
    // corrects it when the parameters are loaded.
    if (steps > 0 && distance_um > 0 && int64_t{v} * steps / distance_um > kMaxStepRate_per_s) {
      v = Saturate(kMaxStepRate_per_s * distance_um / steps);
    }
  } else {
    v = InRange(n, v);
  }
  Keep(field, n, v, v * kMmPerUm);
}

void TakeLengthField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  KeepLength(field, n, InRange(n, LengthFromField(field)));
}

void TakeWorkAreaField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  int32_t v = InRange(n, LengthFromField(field));
  // The offset from MX picks the same axis in the ABM group, so both groups must keep their X, Y,
  // Z numbering consecutive.
  if (n >= param::MX && n <= param::MZ) v = std::min(v, Value(param::ABMX + (n - param::MX)));
  if (n >= param::NX && n <= param::NZ) v = std::max(v, Value(param::ABNX + (n - param::NX)));
  KeepLength(field, n, v);
}

void TakeSoftLimitField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  // The machine table keeps at least a millimetre between its limits.
  constexpr int64_t kMinGap_um = 1000;
  int32_t v = InRange(n, LengthFromField(field));
  if (n >= param::ABMX && n <= param::ABMZ) {
    // Compares with the other limit's dialogValue, so limits changed together in the open dialog
    // are checked against each other.
    const int32_t lower = gParamTable[param::ABNX + (n - param::ABMX)].dialogValue;
    if (v < lower) v = Saturate(lower + kMinGap_um);
  } else if (n >= param::ABNX && n <= param::ABNZ) {
    const int32_t upper = gParamTable[param::ABMX + (n - param::ABNX)].dialogValue;
    if (v > upper) v = Saturate(upper - kMinGap_um);
  }
  KeepLength(field, n, v);
}

void TakeSpeedFieldX(TTypedEditField& field, int32_t n) { TakeAxisLimitedSpeed(field, n, {param::GMX}); }
void TakeSpeedFieldY(TTypedEditField& field, int32_t n) { TakeAxisLimitedSpeed(field, n, {param::GMY}); }
void TakeSpeedFieldZ(TTypedEditField& field, int32_t n) { TakeAxisLimitedSpeed(field, n, {param::GMZ}); }
void TakeSpeedFieldXY(TTypedEditField& field, int32_t n) {
  // The slower of the two axes decides.
  TakeAxisLimitedSpeed(field, n, {param::GMX, param::GMY});
}

void TakeStepRateField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  int32_t v = SpeedFromField(field);
  const double steps = Value(param::X4AZ);
  const double distance = Value(param::X4AN);
  // The test skips the cap when either value is not positive, which also avoids dividing by zero.
  // The 0.5 rounds to nearest: with 3200 steps per 360, 5000 would need 44444 steps per second and
  // becomes 4500.
  if (steps > 0 && distance > 0 &&
      TruncToInt32(v * steps / distance + 0.5) > kMaxStepRate_per_s) {
    v = TruncToInt32(static_cast<double>(kMaxStepRate_per_s) * distance / steps + 0.5);
  }
  // Here the range check comes last, so the entry's minimum can lift the speed above the step cap.
  KeepSpeed(field, n, InRange(n, v));
}

void TakeIntField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  const int32_t v = InRange(n, TruncToInt32(field.GetErgebnis()));
  Keep(field, n, v, v);
}

void TakeLimitedIntField(TTypedEditField& field, int32_t n) {
  if (!IsParamNumber(n)) return;
  // DREH is applied after the range, so a DREH below the entry's minimum still wins.
  const int32_t v = std::min(InRange(n, TruncToInt32(field.GetErgebnis())), Value(param::DREH));
  Keep(field, n, v, v);
}
