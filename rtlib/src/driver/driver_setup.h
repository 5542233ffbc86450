// DriverSetup: one kernel-driver service, installed, started, stopped and
// removed through the service control manager, as the driver object
// installs its kernel driver on demand.
#pragma once

#include <bvc/string.h>

#include <memory>

#include "base/error_codes.h"

namespace platform {
class ServiceControlManager;
class ServiceHandle;
}  // namespace platform

namespace vemrel {

class DriverSetup {
 public:
  // Opens the manager (all access, else the rights to look only; else a
  // trace record and no manager) and the service when it exists.
  explicit DriverSetup(const BVC::String& service_name);
  ~DriverSetup();
  DriverSetup(const DriverSetup&) = delete;
  DriverSetup& operator=(const DriverSetup&) = delete;

  // A missing service is created as a kernel driver started with the system,
  // with the kernel file found along the standard directories or beside this
  // library (its whole path stored); one whose stored file does not exist is
  // registered again so (mendStoredKernelFile); then, with start, the
  // service is started (also one that existed).
  ErrorCode install(const BVC::String& display_name, const BVC::String& kernel_file, bool start);
  ErrorCode start();
  ErrorCode stop();
  // With stop_first a failing stop is the result. A service still marked for
  // deletion is stopped once more.
  ErrorCode remove(bool stop_first);

  // The kernel file's whole path: along the current, program, Windows, system
  // and drivers directories and PATH, then beside this library (a host path
  // when that lies outside the Windows root); empty when not found.
  static BVC::String findKernelFile(const BVC::String& kernel_file);

 private:
  // kNoServiceManager without a manager, else 0.
  ErrorCode managerCheck() const;
  // For a service that exists: 0 when its stored kernel file exists or was
  // registered again to the one found now; else the refusal, the stored
  // path named on standard error and in the error report.
  ErrorCode mendStoredKernelFile(const BVC::String& kernel_file);

  BVC::String service_name_;
  std::unique_ptr<platform::ServiceControlManager> manager_;
  std::unique_ptr<platform::ServiceHandle> service_;
};

}  // namespace vemrel
