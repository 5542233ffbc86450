// Storage of the homing settings and the homing record.
#include "base/homing_settings.h"

#include "base/axes.h"

namespace tvlink {
namespace {

std::array<HomingSettings, kAxisCount> g_homing;
HomingRecord g_record;

}  // namespace

HomingSettings& homing_settings(int axis) { return g_homing[static_cast<std::size_t>(axis)]; }

void reset_homing_settings() { g_homing = {}; }

HomingRecord& homing_record() { return g_record; }

}  // namespace tvlink
