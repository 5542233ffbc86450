// The class installer that SetupDiCallClassInstaller runs, replaceable so
// tests can see its calls and make them fail. The one stand-in works on the
// device database: a property change enables or disables the device (the
// kConfigFlagDisabled bit of its "ConfigFlags").
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

class DeviceDatabaseClassInstaller final : public ClassInstaller {
 public:
  struct Record {
    uint32_t install_function = 0;
    std::string instance_id;
    uint32_t state_change = 0;
    bool operator==(const Record&) const = default;
  };

  bool Call(uint32_t install_function, const std::string& instance_id, const PropertyChangeParams& params) override;

  std::vector<Record> Calls() const;
  // The next calls fail with error (0: they succeed again), recorded all the same.
  void FailWith(uint32_t error);

 private:
  mutable std::mutex mutex_;
  std::vector<Record> calls_;
  uint32_t failure_ = 0;
};

}  // namespace platform
