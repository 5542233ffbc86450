// Field functions of the parameter dialog: conversion, limits, the value kept
// and the value shown again.
#include <gtest/gtest.h>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/params/param_fields.h"

namespace {

// Runs the dialog's field functions against a fake edit field that returns a typed number and
// records what is shown back. Check() passes the field to one function, then compares the
// dialogValue kept in gParamTable, the number shown and the single repaint. The table is global,
// so the fixture resets it before each test, and the tests set the limits and display unit they
// need in it.
class FakeField final : public TTypedEditField {
 public:
  explicit FakeField(double typed) : typed_(typed) {}
  double GetErgebnis() const override { return typed_; }
  void SetInitialWert(double value) override { shown_ = value; }
  void Repaint() override { ++repaints_; }
  // Starts at a number no case expects, so a function that never shows a value fails the check.
  double shown_ = -1;
  int repaints_ = 0;

 private:
  double typed_;
};

class ParamFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetParamTable(); }
};

using TakeField = void (*)(TTypedEditField&, int32_t);

struct FieldCase {
  const char* what;
  TakeField take;
  int32_t number;
  double typed;
  int32_t kept;
  double shown;
};

void Check(const FieldCase& c) {
  FakeField field(c.typed);
  c.take(field, c.number);
  EXPECT_EQ(gParamTable[c.number].dialogValue, c.kept) << c.what;
  EXPECT_NEAR(field.shown_, c.shown, 1e-9) << c.what;
  EXPECT_EQ(field.repaints_, 1) << c.what;
}

TEST_F(ParamFieldsTest, ConversionAndLimitsInMillimetresPerSecond) {
  // EINH 0: mm and mm/s. Factory values: GMX..GMZ 10000, AZX 1000 steps per ANX 1000 um.
  gParamTable[param::GMY].value = 8000;
  gParamTable[param::DREH].value = 5000;
  gParamTable[param::ABMX].value = 500000;
  gParamTable[param::ABNY].value = -2000;
  // The soft limits are held against the opposite corner's dialogValue, 1000 um apart: typing 1.0
  // for ABMX gives 3000 + 1000 = 4000, and 9.0 for ABNZ gives 7000 - 1000 = 6000.
  gParamTable[param::ABNX].dialogValue = 3000;
  gParamTable[param::ABMZ].dialogValue = 7000;
  const FieldCase cases[] = {
      {"typed 1.234 gives 1234", TakeAxisSpeedField, param::SX, 1.234, 1234, 1.234},
      {"scale below its minimum", TakeAxisSpeedField, param::SX, 0.0, 1, 0.001},
      {"highest speed has no range check", TakeAxisSpeedField, param::GMX, 0.005, 5, 0.005},
      {"highest speed within 40000 steps/s", TakeAxisSpeedField, param::GMX, 39.9996, 40000, 40.0},
      {"highest speed above 40000 steps/s", TakeAxisSpeedField, param::GMY, 50.0, 40000, 40.0},
      {"length", TakeLengthField, param::PX, 12.5, 12500, 12.5},
      {"length truncates toward zero", TakeLengthField, param::PX, -0.0019, -1, -0.001},
      {"length above its maximum", TakeLengthField, param::PX, 50000.0, 19999999, 19999.999},
      {"upper corner at most the table", TakeWorkAreaField, param::MX, 600.0, 500000, 500.0},
      {"lower corner at least the table", TakeWorkAreaField, param::NY, -5.0, -2000, -2.0},
      {"table top above its bottom", TakeSoftLimitField, param::ABMX, 1.0, 4000, 4.0},
      {"table bottom below its top", TakeSoftLimitField, param::ABNZ, 9.0, 6000, 6.0},
      {"table top well above", TakeSoftLimitField, param::ABMX, 9.0, 9000, 9.0},
      {"speed X at most GMX", TakeSpeedFieldX, param::GR1X, 12.0, 10000, 10.0},
      {"speed Y at most GMY", TakeSpeedFieldY, param::GR1Y, 9.0, 8000, 8.0},
      {"speed Z within", TakeSpeedFieldZ, param::GR1Z, 2.5, 2500, 2.5},
      {"speed below its minimum", TakeSpeedFieldZ, param::GR1Z, 0.001, 10, 0.01},
      {"feed at most GMX and GMY", TakeSpeedFieldXY, param::WV1, 9.5, 8000, 8.0},
      {"4th axis within 40000 steps/s", TakeStepRateField, param::X4GR1, 30.0, 30000, 30.0},
      {"4th axis above 40000 steps/s", TakeStepRateField, param::X4GR1, 45.0, 40000, 40.0},
      {"integer", TakeIntField, param::RMPX, 300.0, 300, 300.0},
      {"integer above its maximum", TakeIntField, param::RMPX, 4000.0, 3000, 3000.0},
      {"spindle speed at most DREH", TakeLimitedIntField, param::WD1, 9000.0, 5000, 5000.0},
      {"integer beyond 32 bits saturates", TakeIntField, param::TOP, 1e12, 5000, 5000.0},
  };
  // The cases share one table, so their order matters. The GMX case leaves 40000 in its
  // dialogValue, yet GR1X is still cut to 10000 afterwards: the speed limits come from value, not
  // from dialogValue.
  for (const FieldCase& c : cases) Check(c);
}

TEST_F(ParamFieldsTest, OtherDisplayUnits) {
  gParamTable[param::EINH].value = 1;  // mm and mm/min
  // 1200 mm/min is 20 mm/s or 20000 um/s; GMX cuts it to 10000, which is shown as 10 * 60 = 600.
  Check({"1200 mm/min, at most GMX", TakeSpeedFieldX, param::GR1X, 1200.0, 10000, 600.0});
  gParamTable[param::EINH].value = 2;  // inch and inch/min
  Check({"one inch", TakeLengthField, param::PX, 1.0, 25400, 1.0});
}

TEST_F(ParamFieldsTest, BrokenResolutionIsNotDividedBy) {
  gParamTable[param::AZX].value = 0;
  gParamTable[param::X4AZ].value = 0;
  // With 1000 steps per 1000 um, 50 mm/s would be 50000 steps/s and be cut to 40000. With zero
  // steps the cut is skipped and 50000 stays.
  Check({"axis speed", TakeAxisSpeedField, param::GMX, 50.0, 50000, 50.0});
  Check({"4th axis", TakeStepRateField, param::X4GR1, 50.0, 50000, 50.0});
  FakeField field(1.0);
  // Called directly because Check() would index gParamTable with this number, which is out of
  // range.
  TakeIntField(field, kParamCount);  // no such parameter: nothing happens
  EXPECT_EQ(field.repaints_, 0);
}

}  // namespace
