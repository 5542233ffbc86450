// Reading and writing the status window's stored place.
#include "window_position.h"

#include "platform/registry.h"

namespace tvlink {
namespace {

// Keeps the two coordinates as separate DWORD values under the current user's key, so one can load
// while the other gives none. Storing takes any number, and the range is checked only on loading:
// a stored 2500 comes back as none.
constexpr int32_t kLowestPosition = -20;
constexpr int32_t kHighestPosition = 2000;

const char* value_name(WindowCoordinate which) {
  return which == WindowCoordinate::kLeft ? "TVLINKLeft" : "TVLINKTop";
}

}  // namespace

bool store_window_position(WindowCoordinate which, int32_t value) {
  platform::Registry& registry = platform::GetRegistry();
  if (registry.CreateKey(platform::RegHive::CurrentUser, kWindowPositionKey) != platform::RegResult::Ok) return false;
  return registry.SetValue(platform::RegHive::CurrentUser, kWindowPositionKey, value_name(which),
                           platform::RegValueData::Dword(static_cast<uint32_t>(value))) == platform::RegResult::Ok;
}

std::optional<int32_t> load_window_position(WindowCoordinate which) {
  platform::Registry& registry = platform::GetRegistry();
  platform::RegValueData data;
  if (registry.QueryValue(platform::RegHive::CurrentUser, kWindowPositionKey, value_name(which), data) !=
      platform::RegResult::Ok) {
    return std::nullopt;
  }
  const std::optional<uint32_t> number = data.AsDword();
  if (!number) return std::nullopt;
  // Undoes the cast made when storing: -5 is kept as 4294967291 and becomes -5 again here. The
  // range check needs this signed value, since the unsigned one would lie far above the upper
  // bound.
  const auto value = static_cast<int32_t>(*number);
  if (value < kLowestPosition || value > kHighestPosition) return std::nullopt;
  return value;
}

}  // namespace tvlink
