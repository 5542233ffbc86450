// Storage of the homing settings.
#include "homing_settings.h"

#include "step_memory.h"

namespace tvlink {
namespace {

std::array<HomingSettings, kAxisCount> g_homing;

}  // namespace

HomingSettings& homing_settings(int axis) { return g_homing[static_cast<std::size_t>(axis)]; }

void reset_homing_settings() { g_homing = {}; }

}  // namespace tvlink
