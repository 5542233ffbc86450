// The class installer that SetupDiCallClassInstaller runs, replaceable so
// tests can see its calls and make them fail. The one stand-in works on the
// device database: a property change enables or disables the device (the
// kConfigFlagDisabled bit of its "ConfigFlags").
#pragma once

#include <cstdint>
#include <string>

#include "platform/call_recorder.h"
#include "platform/device_installation.h"

namespace platform {

class ClassInstaller {
 public:
  virtual ~ClassInstaller() = default;
  // False with the last error set when the function fails.
  virtual bool Call(uint32_t install_function, const std::string& instance_id, const PropertyChangeParams& params) = 0;
};

// The installer in use: a process-wide DeviceDatabaseClassInstaller unless
// another was installed.
ClassInstaller& GetClassInstaller();
// Installs one (not owned); nullptr restores the process's own.
void SetClassInstaller(ClassInstaller* installer);

struct ClassInstallerCall {
  uint32_t install_function = 0;
  std::string instance_id;
  uint32_t state_change = 0;
  bool operator==(const ClassInstallerCall&) const = default;
};

class DeviceDatabaseClassInstaller final : public ClassInstaller, public CallRecorder<ClassInstallerCall> {
 public:
  bool Call(uint32_t install_function, const std::string& instance_id, const PropertyChangeParams& params) override;
};

}  // namespace platform
