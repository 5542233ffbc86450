// The built-in ramp shapes and the storage of the loaded one.
#include "planning/ramp_shapes.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace tvlink {
namespace {

struct ReferencePoint {
  int32_t index;
  int16_t value;
};

// Shape 1: linear.
RampShape linear_shape() {
  RampShape shape{};
  for (int32_t i = 0; i < kRampShapeEntries; ++i) shape[i] = static_cast<int16_t>(i + 1);
  return shape;
}

// Shape 2: the cosine S-curve 512 (1 - cos(pi i / 1023)), rounded, silent for
// its first 20 entries and holding the controller's published values at its
// reference points; neighbours of a reference point are levelled so the
// curve never falls.
RampShape cosine_shape() {
  constexpr int32_t kSilentEntries = 20;
  constexpr ReferencePoint kPoints[] = {{64, 10},  {128, 39},  {256, 151},  {512, 513},
                                        {768, 875}, {960, 1014}, {1000, 1022}};
  RampShape shape{};
  for (int32_t i = kSilentEntries; i < kRampShapeEntries; ++i) {
    const double share = 512.0 * (1.0 - std::cos(std::numbers::pi * i / (kRampShapeEntries - 1)));
    shape[i] = static_cast<int16_t>(std::lround(share));
  }
  for (const ReferencePoint& point : kPoints) {
    shape[point.index] = point.value;
    for (int32_t i = point.index; i > 0 && shape[i - 1] > shape[i]; --i) shape[i - 1] = shape[i];
    for (int32_t i = point.index; i + 1 < kRampShapeEntries && shape[i + 1] < shape[i]; ++i) {
      shape[i + 1] = shape[i];
    }
  }
  return shape;
}

// Shape 3: a steeper S-curve, a monotone cubic through the published points
// with slope 2 per index in the middle; silent for its first 44 entries.
RampShape steep_shape() {
  constexpr ReferencePoint kKnots[] = {{0, 0},     {43, 0},    {64, 2},     {128, 18},   {256, 107},
                                       {512, 513}, {768, 918}, {960, 1021}, {1000, 1023}, {1023, 1024}};
  constexpr int32_t kKnotCount = static_cast<int32_t>(std::size(kKnots));
  constexpr int32_t kMiddleKnot = 5;
  constexpr double kMiddleSlope = 2.0;
  std::array<double, kKnotCount> slopes{};
  // Fritsch-Carlson slopes: a weighted harmonic mean of the neighbouring
  // secants keeps every piece monotone.
  for (int32_t k = 1; k + 1 < kKnotCount; ++k) {
    const double h0 = kKnots[k].index - kKnots[k - 1].index;
    const double h1 = kKnots[k + 1].index - kKnots[k].index;
    const double d0 = (kKnots[k].value - kKnots[k - 1].value) / h0;
    const double d1 = (kKnots[k + 1].value - kKnots[k].value) / h1;
    if (d0 <= 0.0 || d1 <= 0.0) continue;
    const double w0 = 2.0 * h1 + h0;
    const double w1 = h1 + 2.0 * h0;
    slopes[k] = (w0 + w1) / (w0 / d0 + w1 / d1);
  }
  slopes[kMiddleKnot] = kMiddleSlope;
  RampShape shape{};
  for (int32_t k = 0; k + 1 < kKnotCount; ++k) {
    const ReferencePoint& a = kKnots[k];
    const ReferencePoint& b = kKnots[k + 1];
    const double h = b.index - a.index;
    for (int32_t i = a.index; i <= b.index; ++i) {
      const double s = (i - a.index) / h;
      const double value = (2 * s * s * s - 3 * s * s + 1) * a.value + (s * s * s - 2 * s * s + s) * h * slopes[k] +
                           (-2 * s * s * s + 3 * s * s) * b.value + (s * s * s - s * s) * h * slopes[k + 1];
      shape[i] = static_cast<int16_t>(std::lround(value));
    }
  }
  return shape;
}

}  // namespace

const RampShape& ramp_shape(int32_t shape) {
  static const RampShape kLinear = linear_shape();
  static const RampShape kCosine = cosine_shape();
  static const RampShape kSteep = steep_shape();
  switch (shape) {
    case 2: return kCosine;
    case 3: return kSteep;
    case kLoadedShape: return loaded_ramp_shape();
    default: return kLinear;
  }
}

RampShape& loaded_ramp_shape() {
  static RampShape shape{};
  return shape;
}

}  // namespace tvlink
