// Arc segments of the job mode.
#include "modes/job/job_arc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "link/controller_errors.h"
#include "modes/job/job_state.h"

namespace tvlink {
namespace {

// Cuts an arc line into straight segments for the job state machine to feed one by one. The tokens
// give a centre offset and a sweep, from which come the plane, the radius, the start angle and the
// number of segments. The loop then writes step deltas into job.arc_segments and moves the
// commanded positions along with them. Whatever can refuse the line runs before the first write to
// shared state.
constexpr int64_t kFewestSegments = 3;

// An empty optional means the argument was not given, which differs from a given 0: a centre
// offset of 0 still names its axis.
struct ArcArguments {
  std::array<std::optional<int64_t>, kAxisCount> centre;  // offsets from the present point, length units
  std::optional<int32_t> sweep_micro_radians;
};

std::optional<ArcArguments> read_arguments(Tokens& tokens) {
  ArcArguments args;
  const ControllerState& state = controller_state();
  while (const std::optional<std::string_view> token = tokens.next()) {
    const char letter = token->front();
    const int32_t value = leading_decimal(token->substr(1));
    const int32_t axis = axis_index(letter);
    if (axis >= 0) {
      const bool absolute = letter >= 'A' && letter <= 'Z';
      // With the axis commanded to 400, X1000 gives the offset 600, while x1000 gives 1000.
      args.centre[axis] = absolute ? int64_t{value} - state.commanded_units[axis] : int64_t{value};
    } else if (letter == 'P' || letter == 'p') {
      args.sweep_micro_radians = value;
    } else if (letter != 'R' && letter != 'r') {
      controller_error(kErrorAxis);
      return std::nullopt;
    }
  }
  return args;
}

// The plane's two axes, or nullopt when the given centre names none.
std::optional<std::array<int32_t, 2>> arc_plane(ArcArguments& args) {
  auto& c = args.centre;
  if (!c[0] && !c[1] && !c[2]) return std::nullopt;
  // A single named axis gets a partner with offset 0: X or Y alone gives the XY plane, Z alone
  // gives XZ. A named fourth axis prevents this, so X with U yields no plane. Both axes of a
  // returned plane hold a value, which build_arc_segments relies on.
  if (c[0] && !c[1] && !c[2] && !c[3]) c[1] = 0;
  if (!c[0] && c[1] && !c[2] && !c[3]) c[0] = 0;
  if (!c[0] && !c[1] && c[2] && !c[3]) c[0] = 0;
  if (c[0] && c[1]) return std::array<int32_t, 2>{0, 1};
  if (c[0] && c[2]) return std::array<int32_t, 2>{0, 2};
  if (c[1] && c[2]) return std::array<int32_t, 2>{1, 2};
  return std::nullopt;
}

// The angle of the present point seen from the centre (a, b away from it).
double start_angle(int64_t a, int64_t b) {
  // The offsets point from the present point to the centre, so the angle wanted is the opposite
  // one. A centre straight above (a 0, b positive) puts the point at 270 degrees.
  if (a == 0 && b > 0) return 3 * std::numbers::pi / 2;
  if (a == 0 && b < 0) return std::numbers::pi / 2;
  if (b == 0 && a > 0) return std::numbers::pi;
  if (b == 0 && a < 0) return 0.0;
  return std::atan2(static_cast<double>(b), static_cast<double>(a)) + std::numbers::pi;
}

// One segment per degree, scaled by the square root of the radius and the
// factor KF; never more than the table holds.
int32_t segment_count(double sweep_radians, double radius) {
  int64_t n = static_cast<int64_t>(std::fabs(sweep_radians) * 180.0 / std::numbers::pi) + 1;
  // A sweep of 1570796 millionths gives 90 here. Radius 2500 has the root 50, so 50 * 90 / 100
  // leaves 45 segments; KF 2 makes that 90 and KF -2 makes it 22. KF values from -1 to 1 change
  // nothing.
  n = static_cast<int64_t>(std::sqrt(radius)) * n / 100;
  const int32_t factor = param(Param::KF);
  if (factor < -1) {
    n /= -factor;
  } else if (factor > 1) {
    n *= factor;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(n, kFewestSegments, kArcSegmentCapacity));
}

}  // namespace

bool build_arc_segments(Tokens& tokens) {
  std::optional<ArcArguments> args = read_arguments(tokens);
  if (!args) return false;
  const std::optional<std::array<int32_t, 2>> plane = arc_plane(*args);
  if (!plane || !args->sweep_micro_radians || *args->sweep_micro_radians == 0) {
    controller_error(kErrorFormat);
    return false;
  }
  const auto [first, second] = *plane;
  const int64_t a = *args->centre[first];
  const int64_t b = *args->centre[second];
  const double radius = std::hypot(static_cast<double>(a), static_cast<double>(b));
  const double sweep = *args->sweep_micro_radians * 1e-6;
  const int32_t n = segment_count(sweep, radius);
  const double theta0 = start_angle(a, b);
  const double step_angle = sweep / n;

  JobState& job = job_state();
  ControllerState& state = controller_state();
  // The centre is fixed before the loop, because the loop overwrites the commanded units it is
  // derived from.
  const int64_t centre_first = state.commanded_units[first] + a;
  const int64_t centre_second = state.commanded_units[second] + b;
  for (int32_t i = 1; i <= n; ++i) {
    const double angle = theta0 + i * step_angle;
    const int32_t units_first = saturate_to_int32(centre_first + std::llround(radius * std::cos(angle)));
    const int32_t units_second = saturate_to_int32(centre_second + std::llround(radius * std::sin(angle)));
    const int32_t steps_first = units_to_steps(units_first, first);
    const int32_t steps_second = units_to_steps(units_second, second);
    MoveDeltas& segment = job.arc_segments[static_cast<std::size_t>(i - 1)];
    segment.fill(0);
    // The delta is the difference between two rounded absolute targets, so rounding errors do not
    // add up along the arc.
    segment[first] = saturate_to_int32(int64_t{steps_first} - state.commanded_steps[first]);
    segment[second] = saturate_to_int32(int64_t{steps_second} - state.commanded_steps[second]);
    state.commanded_units[first] = units_first;
    state.commanded_units[second] = units_second;
    state.commanded_steps[first] = steps_first;
    state.commanded_steps[second] = steps_second;
  }
  job.arc_radius_units = saturate_to_int32(static_cast<int64_t>(std::min(radius, 4.0e9)));
  job.segment_count = n;
  job.segment_index = 0;
  return true;
}

}  // namespace tvlink
