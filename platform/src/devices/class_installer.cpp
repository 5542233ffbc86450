// The class installer of the device database.
#include "platform/class_installer.h"

#include <atomic>

#include "platform/registry.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

// Enables or disables a device by clearing or setting kConfigFlagDisabled in the ConfigFlags value
// of its key. GetClassInstaller gives the installer set by SetClassInstaller, or a built-in one
// made on first use; setting null brings the built-in one back. The slot does not own its
// installer, which must outlive its use.
std::atomic<ClassInstaller*> g_installed{nullptr};

}  // namespace

ClassInstaller& GetClassInstaller() {
  if (ClassInstaller* installed = g_installed.load()) return *installed;
  static DeviceDatabaseClassInstaller own;
  return own;
}

void SetClassInstaller(ClassInstaller* installer) { g_installed.store(installer); }

bool DeviceDatabaseClassInstaller::Call(uint32_t install_function, const std::string& instance_id,
                                        const PropertyChangeParams& params) {
  // Recorded before the checks, so a refused request is recorded too. A false from Record leaves
  // the registry untouched.
  if (!Record({install_function, instance_id, params.state_change})) return false;
  if (install_function != kDifPropertyChange ||
      (params.state_change != kDicsEnable && params.state_change != kDicsDisable)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  const std::string key = std::string(kDeviceEnumKey) + "\\" + instance_id;
  RegValueData flags;
  // A missing or non-DWORD ConfigFlags counts as 0; the other bits survive the change.
  const uint32_t old_flags =
      GetRegistry().QueryValue(RegHive::LocalMachine, key, "ConfigFlags", flags) == RegResult::Ok
          ? flags.AsDword().value_or(0)
          : 0;
  const uint32_t new_flags =
      params.state_change == kDicsDisable ? old_flags | kConfigFlagDisabled : old_flags & ~kConfigFlagDisabled;
  const RegResult written =
      GetRegistry().SetValue(RegHive::LocalMachine, key, "ConfigFlags", RegValueData::Dword(new_flags));
  if (written != RegResult::Ok) {
    // RegResult values serve directly as Windows error numbers.
    SetLastError(static_cast<uint32_t>(written));
    return false;
  }
  return true;
}

}  // namespace platform
