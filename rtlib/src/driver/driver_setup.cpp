// The kernel driver's service over the service control manager.
#include "driver/driver_setup.h"

#include <bvc/error_report.h>
#include <bvc/reg_value.h>
#include <bvc/search_path.h>

#include "platform/program_files.h"
#include "platform/service_manager.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kLookOnlyRights =
    platform::kScManagerConnect | platform::kScManagerEnumerateService | platform::kScManagerQueryLockStatus;

ErrorCode systemFailure(ErrorCode constant) { return BVC::codeWithSystemError(constant, platform::LastError()); }

// The folder of this library's file (the program's for a program that holds it).
std::string libraryFolder() {
  const std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&libraryFolder));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

DriverSetup::DriverSetup(const BVC::String& service_name) : service_name_(service_name) {
  manager_ = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
  if (manager_ == nullptr) manager_ = platform::ServiceControlManager::Open(kLookOnlyRights);
  if (manager_ == nullptr) {
    BVC::reportError(systemFailure(kServiceManagerNotOpened), "cannot open service manager", "drvsetup", __LINE__);
    return;
  }
  service_ = manager_->OpenService(service_name_.text(), platform::kServiceAllAccess);
}

DriverSetup::~DriverSetup() = default;

ErrorCode DriverSetup::managerCheck() const { return manager_ != nullptr ? 0 : kNoServiceManager; }

BVC::String DriverSetup::findKernelFile(const BVC::String& kernel_file) {
  BVC::SearchPath path;
  path.addStandardDirs(BVC::SearchPath::kCurrentDirectory | BVC::SearchPath::kProgramDirectory |
                       BVC::SearchPath::kWindowsDirectory | BVC::SearchPath::kSystemDirectory |
                       BVC::SearchPath::kDriversDirectory | BVC::SearchPath::kPathVariable);
  const BVC::FileName found = path.find(kernel_file.text());
  if (!found.isEmpty()) return found;
  // The suite installs its libraries in one output folder, outside the
  // Windows root, with the kernel file beside the library.
  const std::optional<std::string> beside = platform::FindFileNoCase(libraryFolder() + "/" + kernel_file.text());
  if (!beside) return BVC::String();
  const std::string windows = platform::WindowsPathOf(*beside);
  return BVC::String((windows.empty() ? *beside : windows).c_str());
}

ErrorCode DriverSetup::install(const BVC::String& display_name, const BVC::String& kernel_file, bool start_it) {
  if (const ErrorCode check = managerCheck(); check != 0) return check;
  if (service_ == nullptr) {
    const BVC::String binary = findKernelFile(kernel_file);
    if (binary.isEmpty()) return kCannotFindKernel;
    platform::ServiceConfig config;
    config.type = platform::kServiceKernelDriver;
    config.start_type = platform::kServiceSystemStart;
    config.error_control = platform::kServiceErrorNormal;
    config.binary_path = binary.text();
    config.display_name = display_name.text();
    service_ = manager_->Create(service_name_.text(), platform::kServiceAllAccess, config);
    if (service_ == nullptr) return systemFailure(kServiceCreateRefused);
  }
  return start_it ? start() : 0;
}

ErrorCode DriverSetup::start() {
  if (const ErrorCode check = managerCheck(); check != 0) return check;
  if (service_ == nullptr) return kCannotOpenKernel;
  return service_->Start() ? 0 : systemFailure(kServiceStartRefused);
}

ErrorCode DriverSetup::stop() {
  if (const ErrorCode check = managerCheck(); check != 0) return check;
  if (service_ == nullptr) return kCannotOpenKernel;
  platform::ServiceStatus status;
  return service_->Control(platform::kServiceControlStop, status) ? 0 : systemFailure(kServiceStopRefused);
}

ErrorCode DriverSetup::remove(bool stop_first) {
  if (const ErrorCode check = managerCheck(); check != 0) return check;
  if (service_ == nullptr) return kCannotOpenKernel;
  if (stop_first) {
    if (const ErrorCode stopped = stop(); stopped != 0) return stopped;
  }
  if (!service_->Delete()) return systemFailure(kServiceDeleteRefused);
  BVC::String key(platform::kServicesKey);
  key += "\\";
  key += service_name_;
  if (BVC::RegValue(BVC::RegKey(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), key), "DeleteFlag").exists()) stop();
  return 0;
}

}  // namespace vemrel
