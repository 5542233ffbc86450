// The plug-and-play driver update of the system library "newdev.dll"
// (UpdateDriverForPlugAndPlayDevicesA). This system has no plug-and-play
// driver installer, so the function is missing unless a stand-in is
// installed; the recording one keeps each call with the INF file's bytes at
// that moment (callers may delete the file right after).
#pragma once

#include <cstdint>
#include <string>

#include "platform/call_recorder.h"

namespace platform {

// The update's force flag (INSTALLFLAG_FORCE).
inline constexpr uint32_t kInstallFlagForce = 1;

class DriverUpdate {
 public:
  virtual ~DriverUpdate() = default;
  // Binds every present device of the hardware id to the INF file's driver;
  // false with the last error set when it fails.
  virtual bool UpdateDriverForPlugAndPlayDevices(uint32_t window, const std::string& hardware_id,
                                                 const std::string& inf_path, uint32_t flags, bool* reboot) = 0;
};

// The function as the module loader finds it in "newdev.dll": the installed
// update, or null (last error kErrorProcNotFound) when there is none.
DriverUpdate* FindDriverUpdate();
// Installs one (not owned); nullptr leaves the function missing.
void SetDriverUpdate(DriverUpdate* update);

struct DriverUpdateCall {
  std::string hardware_id;
  std::string inf_path;
  uint32_t flags = 0;
  std::string inf_bytes;  // empty when the file could not be read
};

class RecordingDriverUpdate final : public DriverUpdate, public CallRecorder<DriverUpdateCall> {
 public:
  bool UpdateDriverForPlugAndPlayDevices(uint32_t window, const std::string& hardware_id, const std::string& inf_path,
                                         uint32_t flags, bool* reboot) override;
};

}  // namespace platform
