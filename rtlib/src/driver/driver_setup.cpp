// The kernel driver's service over the service control manager.
#include "driver/driver_setup.h"

#include <bvc/error_report.h>
#include <bvc/reg_value.h>
#include <bvc/search_path.h>

#include <limits.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Paths as the store keeps them: whole, so that each names the same file
// for every later start, whatever its working folder. Empty when there is
// no whole form.
std::string wholeWindowsPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;  // a host path along PATH
  return platform::FullWindowsPath(path);
}

std::string wholeHostPath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool fileExists(const std::string& path) {
  const std::string host = !path.empty() && path.front() == '/' ? path : platform::HostPathOf(path);
  struct stat info {};
  return !host.empty() && stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
  if (!found.isEmpty()) {
    const std::string whole = wholeWindowsPath(found.text());
    if (!whole.empty()) return BVC::String(whole.c_str());
  }
  // The suite installs its libraries in one output folder, outside the
  // Windows root, with the kernel file beside the library.
  const std::optional<std::string> beside = platform::FindFileNoCase(libraryFolder() + "/" + kernel_file.text());
  if (!beside) return BVC::String();
  const std::string host = wholeHostPath(*beside);
  if (host.empty()) return BVC::String();
  const std::string windows = platform::WindowsPathOf(host);
  return BVC::String((windows.empty() ? host : windows).c_str());
}

// A service whose stored file is gone (a relative path an earlier start
// stored, a folder moved away) would refuse every start for good: it is
// registered again to the kernel file found now, or the start is refused
// with the stored path named.
ErrorCode DriverSetup::mendStoredKernelFile(const BVC::String& kernel_file) {
  platform::ServiceConfig config;
  if (!service_->QueryConfig(config)) return 0;  // the start says what is wrong
  const std::string stored = platform::ServiceBinaryFile(service_name_.text(), config);
  if (fileExists(stored)) return 0;
  const BVC::String binary = findKernelFile(kernel_file);
  platform::ServiceConfigChange change;
  change.binary_path = binary.text();
  if (!binary.isEmpty() && service_->ChangeConfig(change)) {
    std::fprintf(stderr, "vemrel: the kernel file of the service %s, %s, does not exist; registered again to %s\n",
                 service_name_.text(), config.binary_path.c_str(), binary.text());
    return 0;
  }
  const ErrorCode refused = binary.isEmpty() ? kCannotFindKernel : systemFailure(kServiceStartRefused);
  char text[1024];
  std::snprintf(text, sizeof text, "the kernel file of the service %s, %s, does not exist%s", service_name_.text(),
                config.binary_path.c_str(),
                binary.isEmpty() ? " and none was found" : "; it cannot be registered again");
  std::fprintf(stderr, "vemrel: %s\n", text);
  BVC::reportError(refused, text, "drvsetup", __LINE__);
  return refused;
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
  } else if (const ErrorCode mended = mendStoredKernelFile(kernel_file); mended != 0) {
    return mended;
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
